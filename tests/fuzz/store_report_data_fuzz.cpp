// Fuzz target: the report's data rules (store/report.h). Input: a text, then a copy's
// bytes after a NUL. Properties: the JSON string writer's output holds no '<', '>', '&',
// raw C0 control, U+2028 or U+2029, is valid UTF-8, and reads back with nlohmann-json to
// the text, each byte outside well-formed UTF-8 as one U+FFFD; parseReason keeps the text
// and its pieces give it back whole unless it says unclear; splitFrom's answers are
// trimmed and follow its rule when there is no '<'; cmdArgument's result, read as cmd
// reads it, is the text, with every special byte inside quotes; readDetail's answer
// does not depend on the read size, keeps its header bound and reads back from its JSON.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "common/text/fake_charsets.h"
#include "common/text/utf8.h"
#include "store/report.h"

namespace brindlow {
namespace {

using fuzz::show;
using store::ReportReason;

// The text as the writer documents it must read back: well-formed UTF-8 as it is, every
// other byte as U+FFFD. Written from Unicode's table of well-formed sequences, apart
// from the tools' UTF-8 module.
std::string readBackModel(std::string_view text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[at]);
        size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b < 0x80) n = 1;
        else if (b >= 0xC2 && b <= 0xDF) n = 2;
        else if (b == 0xE0) n = 3, lo = 0xA0;
        else if (b == 0xED) n = 3, hi = 0x9F;
        else if (b >= 0xE1 && b <= 0xEF) n = 3;
        else if (b == 0xF0) n = 4, lo = 0x90;
        else if (b == 0xF4) n = 4, hi = 0x8F;
        else if (b >= 0xF1 && b <= 0xF3) n = 4;
        bool ok = n > 0 && at + n <= text.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[at + k]);
            ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        }
        if (ok) {
            out.append(text.substr(at, n));
            at += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return out;
}

void checkJsonString(const std::string& text) {
    std::string out;
    store::appendJsonString(out, text);
    FUZZ_CHECK(out.size() >= 2 && out.front() == '"' && out.back() == '"', "not one quoted string: " + show(out));
    for (unsigned char c : out) {
        FUZZ_CHECK(c != '<' && c != '>' && c != '&', "a '<', '>' or '&' written as it is: " + show(out));
        FUZZ_CHECK(c >= 0x20, "a raw control character written: " + show(out));
    }
    FUZZ_CHECK(out.find("\xE2\x80\xA8") == std::string::npos && out.find("\xE2\x80\xA9") == std::string::npos,
               "U+2028 or U+2029 written as it is: " + show(out));
    FUZZ_CHECK(tools::isUtf8(out), "not valid UTF-8: " + show(out));
    const nlohmann::json parsed = nlohmann::json::parse(out, nullptr, false);
    FUZZ_CHECK(parsed.is_string(), "not read back as a JSON string: " + show(out));
    FUZZ_CHECK(parsed.get<std::string>() == readBackModel(text),
               "reads back as " + fuzz::gotWant(parsed.get<std::string>(), readBackModel(text)));
}

bool isDottedAddress(const std::string& text) {
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && (at >= text.size() || text[at++] != '.')) return false;
        const size_t start = at;
        int value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 3)
            value = value * 10 + (text[at++] - '0');
        if (at == start || value > 255) return false;
    }
    return at == text.size();
}

// The result text that the reading's pieces make.
std::string kindPiece(const ReportReason& r) {
    FUZZ_CHECK(!(r.body && r.hasMatch), "both the body and a match");
    return r.body ? " body" : r.hasMatch ? " " + r.match : "";
}

void checkReason(const std::string& text) {
    const ReportReason r = store::parseReason(text);
    FUZZ_CHECK(r.text == text, "the text is not kept: " + fuzz::gotWant(r.text, text));
    FUZZ_CHECK(std::string(store::listName(r.list)) != "", "a list without a name");
    const bool byAddress = r.by == ReportReason::By::address;
    if (byAddress || r.list == ReportReason::List::named)
        FUZZ_CHECK(isDottedAddress(r.address), "an address that is none: " + show(r.address));
    else
        FUZZ_CHECK(r.address.empty(), "an address without an address piece");
    std::string rebuilt;
    switch (r.list) {
    case ReportReason::List::blist:
    case ReportReason::List::wlist:
    case ReportReason::List::aWlist:
        FUZZ_CHECK(r.by != ReportReason::By::none, "a fixed list neither by From nor by address");
        rebuilt = std::string(" ") + store::listName(r.list) + (byAddress ? " " + r.address : " from") + kindPiece(r);
        break;
    case ReportReason::List::named:
        FUZZ_CHECK(r.by == ReportReason::By::none, "a named list by From or address");
        rebuilt = " " + r.name + " " + r.address + kindPiece(r);
        break;
    case ReportReason::List::words:
        // Korvane's own words, never split into a list text and a match text.
        FUZZ_CHECK(!r.name.empty(), "words without words");
        FUZZ_CHECK(!r.hasMatch && !r.body, "words read as pieces of their own");
        rebuilt = " " + r.name;
        break;
    case ReportReason::List::timeOut:
        rebuilt = r.name.empty() && text == " time-out" ? text : " time-out " + r.name;
        break;
    case ReportReason::List::none: {
        FUZZ_CHECK(!r.hasMatch && r.name.empty(), "nothing, yet a match or a name");
        bool blank = true;
        for (unsigned char c : text) blank = blank && fuzz::isCSpace(c);
        rebuilt = r.body ? " body" : blank ? text : "(not blank)";
        break;
    }
    case ReportReason::List::unclear: return;
    }
    FUZZ_CHECK(rebuilt == text, std::string("read as ") + store::listName(r.list) + ", whose pieces make " +
                                    fuzz::gotWant(rebuilt, text));
}

bool isBlank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

void checkFrom(const std::string& text, const tools::Charsets& charsets) {
    std::string name, address;
    store::splitFrom(text, charsets, &name, &address);
    for (const std::string* part : {&name, &address}) {
        if (part->empty()) continue;
        FUZZ_CHECK(!isBlank(part->front()) && !isBlank(part->back()), "not trimmed: " + show(*part));
    }
    if (text.find('<') == std::string::npos) {
        if (text.find('@') != std::string::npos) FUZZ_CHECK(name.empty(), "an address alone gave a name");
        else FUZZ_CHECK(address.empty(), "a value without '@' or '<' gave an address");
    }
}

// A command-line word as cmd.exe passes it on (no special character outside quotes) and
// as the program's C runtime reads it: quotes open and close literal runs, and 2n
// backslashes before a quote are n backslashes (2n + 1: n and a literal quote).
void checkCmdArgument(const std::string& text) {
    if (text.find('"') != std::string::npos) return;  // no Windows path holds one
    const std::string out = store::cmdArgument(text);
    std::string read;
    bool quoted = false;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\\') {
            size_t n = 0;
            while (i + n < out.size() && out[i + n] == '\\') ++n;
            const bool beforeQuote = i + n < out.size() && out[i + n] == '"';
            read.append(beforeQuote ? n / 2 : n, '\\');
            FUZZ_CHECK(!beforeQuote || n % 2 == 0, "a backslash escapes a quote: " + show(out));
            i += n - 1;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted)
            FUZZ_CHECK(c != ' ' && c != '\t' && std::string_view("&|<>^()%!,;=").find(c) == std::string_view::npos,
                       "a special character outside quotes: " + show(out));
        read += c;
    }
    FUZZ_CHECK(!quoted, "a quote left open: " + show(out));
    FUZZ_CHECK(read == text, "the program reads " + fuzz::gotWant(read, text));
    FUZZ_CHECK(!out.empty(), "an empty argument that cmd would drop");
}

class BytesFile final : public tools::ReadableFile {
public:
    explicit BytesFile(std::string_view bytes) : bytes_(bytes) {}
    tools::Status read(char* buffer, size_t capacity, size_t* got) override {
        *got = bytes_.copy(buffer, capacity, at_);
        at_ += *got;
        return tools::Status();
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

store::MessageDetail detailOf(std::string_view copy, size_t chunkSize, uint64_t headerBytes,
                              const tools::Charsets& charsets) {
    BytesFile file(copy);
    std::vector<char> chunk(chunkSize);
    store::MessageDetail detail;
    const tools::Status s = store::readDetail(file, chunk.data(), chunk.size(), headerBytes, &charsets, &detail);
    FUZZ_CHECK(s.ok(), "a read that cannot fail failed");
    return detail;
}

void checkDetail(std::string_view copy, size_t chunkSize, uint64_t headerBytes, const tools::Charsets& charsets) {
    const store::MessageDetail whole = detailOf(copy, 1 << 16, headerBytes, charsets);
    const store::MessageDetail pieces = detailOf(copy, chunkSize, headerBytes, charsets);
    FUZZ_CHECK(whole.headers == pieces.headers && whole.headersCut == pieces.headersCut,
               "the header lines depend on the read size " + std::to_string(chunkSize));
    FUZZ_CHECK(whole.preview == pieces.preview && whole.previewNote == pieces.previewNote,
               "the preview depends on the read size " + std::to_string(chunkSize) + ": " +
                   fuzz::gotWant(pieces.preview, whole.preview));
    uint64_t total = 0;
    for (const std::string& h : whole.headers) {
        total += h.size();
        FUZZ_CHECK(!h.empty(), "an empty header line kept");
        FUZZ_CHECK(tools::isUtf8(h), "a header line that is not UTF-8: " + show(h));
        for (unsigned char c : h) FUZZ_CHECK(c >= 0x20 || c == '\t', "a control byte in a header line: " + show(h));
    }
    FUZZ_CHECK(total <= headerBytes, "header lines past their bound: " + std::to_string(total) + " of " +
                                         std::to_string(headerBytes));
    std::string json;
    store::appendDetailJson(json, whole);
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    FUZZ_CHECK(parsed.is_object(), "the detail is no JSON object: " + show(json));
    std::vector<std::string> headers;
    for (const std::string& h : whole.headers) headers.push_back(readBackModel(h));
    FUZZ_CHECK(parsed["headers"].get<std::vector<std::string>>() == headers, "the header lines do not read back");
    FUZZ_CHECK(parsed["headersCut"].get<bool>() == whole.headersCut, "headersCut does not read back");
    FUZZ_CHECK(parsed["preview"].get<std::string>() == readBackModel(whole.preview), "the preview does not read back");
    FUZZ_CHECK(parsed["previewNote"].get<std::string>() == readBackModel(whole.previewNote),
               "the note does not read back");
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const std::string text = fields.text();
    checkJsonString(text);
    checkReason(text);
    checkCmdArgument(text);
    static const tools::FakeCharsets charsets;
    checkFrom(text, charsets);
    // The copy: a read size and a header bound from the first two bytes, the rest as it is.
    const size_t at = text.size() + 1;
    if (at + 2 <= size) {
        const size_t chunkSize = 1 + data[at] % 64;
        const uint64_t headerBytes = uint64_t{data[at + 1]} * 16;
        checkDetail(std::string_view(reinterpret_cast<const char*>(data) + at + 2, size - at - 2), chunkSize,
                    headerBytes, charsets);
    }
    return 0;
}
