// Fuzz target: the tools' line reader and verify's per-folder judging on top of it
// (common/line_reader.h, store/verify.h). Input: five widths, a read size, a line bound,
// a mode, then either a log's bytes (mode "raw") or messages whose lines the plug-in's
// own composer writes (four texts and a flag each). Properties: a log reads as the same
// lines at any read size, those of a plain model of the reader's rule (LF ends a line,
// a CR before it is the line's end, a lone CR, the file's last byte too, ends one only
// when asked, a line past the bound is cut to it and measured); the judging of a week
// folder holding that log, on the in-memory file system, names no line past the log's
// last; and a log the composer wrote has no damage.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/log_line_text.h"
#include "common/memory_file_system.h"
#include "recording/header_capture.h"
#include "recording/log_line.h"
#include "store/verify.h"

namespace brindlow {
namespace {

using fuzz::show;

struct ReadLine {
    std::string text;
    uint64_t number, length, offset;
    tools::LineEnd end;
    bool operator==(const ReadLine& o) const {
        return text == o.text && number == o.number && length == o.length && offset == o.offset && end == o.end;
    }
};

std::string describe(const std::vector<ReadLine>& lines) {
    std::string out;
    for (const ReadLine& l : lines)
        out += "[" + std::to_string(l.number) + " at " + std::to_string(l.offset) + " length " +
               std::to_string(l.length) + " end " + std::to_string(static_cast<int>(l.end)) + " " + show(l.text) + "]";
    return out;
}

std::vector<ReadLine> readLines(tools::MemoryFileSystem& fs, const std::string& path, size_t chunkSize, size_t bound,
                                bool splitCr) {
    std::unique_ptr<tools::ReadableFile> file;
    FUZZ_CHECK(fs.openRead(path, &file).ok(), "the log cannot be opened");
    std::vector<char> chunk(chunkSize);
    tools::LineReader reader(*file, chunk.data(), chunk.size(), bound, splitCr);
    std::vector<ReadLine> lines;
    tools::Line line;
    while (reader.next(&line)) {
        FUZZ_CHECK(line.text.size() <= bound, "a line past the bound");
        FUZZ_CHECK(reader.lineBufferCapacity() <= std::max<size_t>(2 * bound + 64, 4096),
                   "the line buffer grew to " + std::to_string(reader.lineBufferCapacity()));
        lines.push_back(ReadLine{std::string(line.text), line.number, line.length, line.offset, line.end});
    }
    FUZZ_CHECK(reader.status().ok(), "a read that cannot fail failed");
    return lines;
}

// The reader's rule, the plain way.
std::vector<ReadLine> modelLines(const std::string& bytes, size_t bound, bool splitCr) {
    std::vector<ReadLine> lines;
    size_t start = 0;
    auto add = [&](size_t end, size_t next, tools::LineEnd kind) {
        const size_t length = end - start;
        lines.push_back(ReadLine{bytes.substr(start, std::min(length, bound)), lines.size() + 1, length, start, kind});
        start = next;
    };
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\n') {
            if (at > start && bytes[at - 1] == '\r') add(at - 1, at + 1, tools::LineEnd::crlf);
            else add(at, at + 1, tools::LineEnd::lf);
        } else if (splitCr && bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')) {
            add(at, at + 1, tools::LineEnd::cr);
        }
    }
    if (start < bytes.size()) add(bytes.size(), bytes.size(), tools::LineEnd::none);
    return lines;
}

struct Finding {
    store::Severity severity;
    std::string file;
    uint64_t line;
    std::string text;
};

class Collect final : public store::Findings {
public:
    void report(store::Severity severity, std::string_view file, uint64_t line, std::string_view text) override {
        all.push_back({severity, std::string(file), line, std::string(text)});
    }
    std::string dump() const {
        std::string out;
        for (const Finding& f : all)
            out += std::string(f.severity == store::Severity::damage ? "damage " : "notice ") + f.file + ":" +
                   std::to_string(f.line) + " " + f.text + "\n";
        return out;
    }
    std::vector<Finding> all;
};

int32_t width(fuzz::Fields& fields) { return static_cast<int32_t>(fields.number() % 300); }

// The log of messages the composer writes, each with its CR LF; false when a text put a
// line break or a lone CR inside a line (the file then holds other lines than written).
bool composedLog(fuzz::Fields& fields, const ConfigRecord& settings, std::string* log) {
    bool whole = true;
    for (int i = 0; i < 12 && fields.more(); ++i) {
        const std::string subject = "Subject:" + fields.text() + "\r\n";
        const std::string from = "From:" + fields.text() + "\r\n";
        const std::string to = "To:" + fields.text() + "\r\n";
        std::string result = fields.text();
        if (result.size() > 258) result.resize(258);
        if (!result.empty()) result.insert(result.begin(), ' ');  // result texts start with a blank
        const std::string flags = fields.text();
        const char* lines[] = {subject.c_str(), from.c_str(), to.c_str()};
        CapturedHeaders headers;
        captureHeaders(lines, 3, headers);
        const std::string stamp = "030415-142501" + std::string(1, char('0' + i / 10)) + char('0' + i % 10);
        LogLineFields f{};
        f.messageStamp = stamp.c_str();
        f.isSpam = flags.size() % 2 == 1;
        f.isWhitelisted = flags.size() % 3 == 1;
        f.resultText = result.c_str();
        f.texts = deriveLogTexts(headers);
        f.widthFrom = settings.widthFrom;
        f.widthSubject = settings.widthSubject;
        f.widthTo = settings.widthTo;
        f.widthFullFrom = settings.widthFullFrom;
        f.widthFullSubject = settings.widthFullSubject;
        LogLineSegments segments;
        composeLogLine(f, segments);
        std::string line = testing_support::lineBytes(segments);
        line.pop_back();  // its line feed: the file holds CR LF
        whole = whole && line.find_first_of("\r\n") == std::string::npos;
        *log += line + "\r\n";
    }
    return whole;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    ConfigRecord settings{};
    settings.logSpam = settings.logNonSpam = 1;  // no copies are due, none are held
    settings.widthFrom = width(fields);
    settings.widthSubject = width(fields);
    settings.widthTo = width(fields);
    settings.widthFullFrom = width(fields);
    settings.widthFullSubject = width(fields);
    const size_t chunkSize = 1 + static_cast<size_t>(fields.number() & 0xffff) % 97;
    const int64_t b = fields.number();
    const size_t bound = b <= 0 ? tools::kDefaultLineBound : 1 + static_cast<size_t>(b % 2048);
    const std::string mode = fields.text();
    std::string log;
    const bool composed = mode != "raw" && composedLog(fields, settings, &log);
    if (mode == "raw") log = fields.text();

    tools::MemoryFileSystem fs;
    const std::string path = "C:\\cfg\\200315\\spamlog.log";
    fs.addFile(path, log);
    for (bool splitCr : {false, true}) {
        const std::vector<ReadLine> want = modelLines(log, bound, splitCr);
        const std::vector<ReadLine> whole = readLines(fs, path, log.size() + 1, bound, splitCr);
        FUZZ_CHECK(whole == want, "read whole as " + describe(whole) + ", want " + describe(want));
        const std::vector<ReadLine> pieces = readLines(fs, path, chunkSize, bound, splitCr);
        FUZZ_CHECK(pieces == want, "read " + std::to_string(chunkSize) + " bytes at a time as " + describe(pieces) +
                                       ", want " + describe(want));
    }

    // verify's bound holds a line's stamp and markers at least (the tool's is 4 MiB).
    const size_t verifyBound = std::max<size_t>(bound, 64);
    Collect findings;
    store::DirectoryCheck check(settings, store::WeekName{2003, 15}, findings, verifyBound);
    std::unique_ptr<tools::ReadableFile> file;
    FUZZ_CHECK(fs.openRead(path, &file).ok(), "the log cannot be opened");
    std::vector<char> chunk(chunkSize);
    tools::LineReader reader(*file, chunk.data(), chunk.size(), verifyBound);
    check.beginLog(store::TreeEntry::spamLog, "spamlog.log");
    tools::Line line;
    uint64_t lines = 0;
    while (reader.next(&line)) {
        check.line(line);
        ++lines;
    }
    check.endLog(true, log.size());
    // The clock within a few seconds of the stamps (2003-04-15 14:25:01 UTC) or well
    // past them, so that the newest line is judged in hand and not.
    check.finish(1050416701 - 6 + static_cast<int64_t>(log.size() % 16));
    FUZZ_CHECK(check.lineCount() == lines, "lines counted: " + std::to_string(check.lineCount()));
    for (const Finding& f : findings.all) {
        FUZZ_CHECK(f.line <= lines, "a finding past the log's " + std::to_string(lines) + " lines:\n" + findings.dump());
        FUZZ_CHECK(!f.text.empty(), "a finding without words");
        if (composed)
            FUZZ_CHECK(f.severity == store::Severity::notice,
                       "damage in a log the plug-in wrote: " + show(log) + "\n" + findings.dump());
    }
    return 0;
}
