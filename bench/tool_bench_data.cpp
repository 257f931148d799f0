// The data for the tools' speed bench (`make bench-tools`), written natively into the
// build tree: record trees as the plug-in writes them (its own stamp, capture and log-line
// code, each copy with its line, about 200 copies to a week folder), mboxes and manifests
// of small messages for replay, and a configuration that records nothing. Writes
// sizes.txt last, so a run that was cut short leaves no data that looks complete.
//
//   tool_bench_data DIR [--scale F]
//
// Under DIR (emptied first): see the layout below; sizes.txt names every data set and its
// message count, and is what tool_bench.exe reads.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data_files.h"
#include "config/config_record.h"
#include "config/settings.h"
#include "host/records.h"
#include "support/log_line_text.h"
#include "recording/header_capture.h"
#include "recording/log_line.h"
#include "recording/result_text.h"
#include "recording/stamp.h"

namespace {

using brindlow::ConfigRecord;

constexpr const char* kProgram = "tool_bench_data";

void makeDir(const std::string& path) { bench_data::makeDir(kProgram, path); }
void writeFile(const std::string& path, const std::string& bytes) { bench_data::writeFile(kProgram, path, bytes); }

// Message i: 16 header lines (From, To and Subject among them, one folded field), then a
// short body with a line that an mbox must quote. About 1 KiB with CR LF line ends;
// bodyBytes adds lines of text up to that many more bytes.
std::vector<std::string> headerLines(size_t i) {
    char n[32];
    std::snprintf(n, sizeof n, "%06zu", i);
    const std::string id = n;
    return {
        "Return-Path: <sender" + id + "@example.org>\r\n",
        "Received: from mx1.example.org (mx1.example.org [192.0.2.10])\r\n",
        "\tby mail.example.net (Postfix) with ESMTP id " + id + "\r\n",
        "Message-ID: <" + id + ".bench@example.org>\r\n",
        "Date: Tue, 15 Apr 2003 14:25:01 +0000\r\n",
        "From: Sender " + id + " <sender" + id + "@example.org>\r\n",
        "To: reader@example.net\r\n",
        "Subject: " + std::string(i % 2 ? "Weekly offer" : "Meeting notes") + " number " + id + "\r\n",
        "MIME-Version: 1.0\r\n",
        "Content-Type: text/plain; charset=\"us-ascii\"\r\n",
        "Content-Transfer-Encoding: 7bit\r\n",
        "X-Mailer: Bench Sender 1.0\r\n",
        "X-Priority: 3 (Normal)\r\n",
        "List-Unsubscribe: <mailto:unsubscribe@example.org?subject=" + id + ">\r\n",
        "X-Spam-Level: " + std::string(i % 2 ? "*****" : "") + "\r\n",
        "\r\n",
    };
}

std::string body(size_t bodyBytes) {
    std::string b =
        "Hello,\r\n\r\nthis is a short message of the tools' bench.\r\n"
        "From the second paragraph on, nothing here matters.\r\n"
        ">From a quoted line, too.\r\n\r\n-- \r\nThe bench\r\n";
    const std::string line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod.\r\n";
    while (b.size() < bodyBytes) b += line;
    return b;
}

std::string message(size_t i, size_t bodyBytes) {
    std::string m;
    for (const std::string& h : headerLines(i)) m += h;
    return m + body(bodyBytes);
}

// CR LF to LF, as an mbox on Unix holds its messages.
std::string toLf(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// mboxrd quoting: one more '>' before every line that is '>'s and then "From ".
std::string quoted(const std::string& m) {
    std::string out;
    size_t start = 0;
    while (start < m.size()) {
        size_t end = m.find('\n', start);
        end = end == std::string::npos ? m.size() : end + 1;
        size_t q = start;
        while (q < end && m[q] == '>') ++q;
        if (m.compare(q, 5, "From ") == 0) out += '>';
        out.append(m, start, end - start);
        start = end;
    }
    return out;
}

void writeMbox(const std::string& path, size_t count, size_t bodyBytes) {
    bench_data::OutFile out(kProgram, path);
    for (size_t i = 0; i < count; ++i)
        out.put("From sender@example.org Tue Apr 15 14:25:01 2003\n" + quoted(toLf(message(i, bodyBytes))) + "\n");
}

std::string folderName(size_t i) {
    char n[24];
    std::snprintf(n, sizeof n, "%03zu", i / 200);
    return n;
}

// "000" + separator + "00000.eml".
std::string emlName(size_t i, char separator) {
    char n[32];
    std::snprintf(n, sizeof n, "%05zu.eml", i);
    return folderName(i) + separator + n;
}

// The .eml files named by the manifests, 200 to a folder: eml/000/00000.eml ...
void writeEmls(const std::string& dir, size_t count) {
    makeDir(dir);
    for (size_t i = 0; i < count; ++i) {
        if (i % 200 == 0) makeDir(dir + "/" + folderName(i));
        writeFile(dir + "/" + emlName(i, '/'), message(i, 0));
    }
}

// A manifest of the first count files: every other entry an object with a
// classification, the others plain paths; and the same files as a plain list, for the
// baseline that only reads them.
void writeManifest(const std::string& dir, const std::string& name, size_t count) {
    std::string json =
        "{\n  \"defaults\": {\"server\": \"pop.example.org\", \"user\": \"reader\"},\n  \"messages\": [\n";
    std::string list;
    for (size_t i = 0; i < count; ++i) {
        const std::string plain = "eml\\" + emlName(i, '\\');
        std::string path;  // as a JSON string: each backslash doubled
        for (char c : plain) path += c == '\\' ? std::string("\\\\") : std::string(1, c);
        if (i % 2) {
            json += "    {\"file\": \"" + path +
                    "\", \"spam\": true, \"listType\": 2, \"address\": \"203.0.113.7\", \"matchKind\": 4, "
                    "\"matchText\": \"offer\"}";
        } else {
            json += "    \"" + path + "\"";
        }
        json += i + 1 < count ? ",\n" : "\n";
        list += plain + "\n";
    }
    json += "  ]\n}\n";
    writeFile(dir + "/" + name + ".json", json);
    writeFile(dir + "/" + name + ".txt", list);
}

// A record tree of count messages as the plug-in writes them with every message logged
// and quarantined at the default widths: a message every 3024 seconds from 1 January
// 2003, so a week folder gets about 200; half of them spam, listed by address.
void writeStore(const std::string& dir, size_t count, size_t bodyBytes) {
    makeDir(dir);
    writeFile(dir + "/config.dat",
              "# The tools' bench: every message logged and quarantined, default widths.\r\n"
              "LOG_SPAM\r\nLOG_NON_SPAM\r\nQUARANTINE_SPAM\r\nQUARANTINE_NON_SPAM\r\n");
    ConfigRecord config{};
    brindlow::setDefaults(config);
    config.logSpam = config.logNonSpam = config.quarantineSpam = config.quarantineNonSpam = 1;

    constexpr int64_t kStart = 1041379200;  // 2003-01-01 00:00:00 UTC
    constexpr int64_t kStep = 3024;         // 604800 / 200
    std::string week, log;
    const auto flushLog = [&] {
        if (!week.empty()) writeFile(dir + "/" + week + "/" + brindlow::kSpamLogName, log);
        log.clear();
    };
    for (size_t i = 0; i < count; ++i) {
        brindlow::StampTexts stamp;
        brindlow::makeStampTexts(kStart + static_cast<int64_t>(i) * kStep, 0, stamp);
        if (week != stamp.periodName) {
            flushLog();
            week = stamp.periodName;
            makeDir(dir + "/" + week);
        }
        brindlow::MessageInfo info{};
        info.isSpam = i % 2 ? 1 : 0;
        if (info.isSpam) {
            info.match.listType = 2;
            const uint8_t address[4] = {203, 0, 113, static_cast<uint8_t>(i % 250 + 1)};
            std::memcpy(info.match.address, address, sizeof address);
        }
        char result[brindlow::kResultTextCapacity];
        brindlow::describeResult(info.match, result, sizeof result);

        const std::vector<std::string> lines = headerLines(i);
        std::vector<const char*> pointers;
        for (const std::string& l : lines) pointers.push_back(l.c_str());
        brindlow::CapturedHeaders headers;
        brindlow::captureHeaders(pointers.data(), static_cast<int32_t>(pointers.size()), headers);
        const brindlow::LogTexts texts = brindlow::deriveLogTexts(headers);
        brindlow::LogLineSegments segments;
        brindlow::composeLogLine(brindlow::logLineFields(info, config, stamp.messageStamp, result, texts), segments);
        std::string line = brindlow::testing_support::lineBytes(segments);
        line.insert(line.size() - 1, "\r");  // the plug-in writes its log in text mode
        log += line;

        writeFile(dir + "/" + week + "/" + stamp.messageStamp + ".txt", message(i, bodyBytes));
    }
    flushLog();
}

size_t scaled(size_t n, double scale) {
    const size_t s = static_cast<size_t>(static_cast<double>(n) * scale + 0.5);
    return s < 2 ? 2 : s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--scale") == 0)) {
        std::fprintf(stderr, "usage: tool_bench_data DIR [--scale F]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const double scale = argc == 4 ? std::atof(argv[3]) : 1.0;
    if (!(scale > 0 && scale <= 1)) {
        std::fprintf(stderr, "tool_bench_data: --scale takes a number above 0, at most 1\n");
        return 2;
    }
    makeDir(dir);
    std::remove((dir + "/sizes.txt").c_str());

    // Replay: a configuration that records nothing (no LOG_ or QUARANTINE_ setting).
    makeDir(dir + "/config-quiet");
    writeFile(dir + "/config-quiet/config.dat",
              "# The tools' bench: nothing is logged or quarantined.\r\nWIDTH_FROM 32\r\n");

    const size_t mboxSmall = scaled(5000, scale), mboxLarge = scaled(50000, scale);
    const size_t manifestSmall = scaled(2000, scale), manifestLarge = scaled(20000, scale);
    const size_t storeMid = scaled(1000, scale), storeSmall = scaled(10000, scale), storeLarge = scaled(100000, scale);
    constexpr size_t kBigMessages = 16, kBigBytes = 4u << 20;  // memory in message size

    std::string sizes;
    const auto note = [&](const char* name, size_t count) {
        sizes += std::string(name) + "\t" + std::to_string(count) + "\n";
    };

    writeMbox(dir + "/mbox-tiny.mbox", 1, 0);
    writeMbox(dir + "/mbox-small.mbox", mboxSmall, 0);
    writeMbox(dir + "/mbox-large.mbox", mboxLarge, 0);
    writeMbox(dir + "/mbox-big.mbox", kBigMessages, kBigBytes);
    note("mbox-tiny", 1);
    note("mbox-small", mboxSmall);
    note("mbox-large", mboxLarge);
    note("mbox-big", kBigMessages);

    writeEmls(dir + "/eml", manifestLarge);
    writeManifest(dir, "manifest-tiny", 1);
    writeManifest(dir, "manifest-small", manifestSmall);
    writeManifest(dir, "manifest-large", manifestLarge);
    note("manifest-tiny", 1);
    note("manifest-small", manifestSmall);
    note("manifest-large", manifestLarge);

    writeStore(dir + "/store-tiny", 1, 0);
    writeStore(dir + "/store-mid", storeMid, 0);
    writeStore(dir + "/store-small", storeSmall, 0);
    writeStore(dir + "/store-large", storeLarge, 0);
    writeStore(dir + "/store-big", kBigMessages, kBigBytes);
    note("store-tiny", 1);
    note("store-mid", storeMid);
    note("store-small", storeSmall);
    note("store-large", storeLarge);
    note("store-big", kBigMessages);

    writeFile(dir + "/sizes.txt", sizes);
    return 0;
}
