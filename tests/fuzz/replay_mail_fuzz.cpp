// Fuzz target: brindlow-replay's reading of a mail file, the input being the file. Read
// in one piece or in pieces of a few bytes, the answer is the same. What is accepted is
// what Korvane could hand over: a message file's header lines and the rest from its
// blank line reassemble to the file; an mbox's spans lie in order, never overlap, and
// between them stand only separator lines (each after the one blank line the mbox puts
// after a message); each message read with unquoting is its span with one '>' taken from
// every quoted "From " line; and no header line handed over holds a NUL byte or a CR
// without a line feed. A file the scan accepts is never refused when its messages are read.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "replay/mail_source.h"
#include "replay/tests/test_support.h"

namespace brindlow {
namespace {

using fuzz::show;
using replay::BodySink;
using replay::MailFile;
using replay::MessageSpan;
using replay::SplitMessage;
using replay::testing::BytesFile;

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

// The mboxrd unquoting, the long way: line by line.
std::string unquoted(const std::string& bytes) {
    std::string out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        const std::string line = bytes.substr(at, end - at);
        const size_t quotes = line.find_first_not_of('>');
        const bool quoted = quotes != std::string::npos && quotes > 0 && line.compare(quotes, 5, "From ") == 0;
        out += quoted ? line.substr(1) : line;
        at = end;
    }
    return out;
}

bool isBlankLine(const std::string& s) { return s == "\n" || s == "\r\n"; }

void checkHeaderLines(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        FUZZ_CHECK(!line.empty(), "an empty header line");
        FUZZ_CHECK(line.find('\0') == std::string::npos, "a NUL byte handed over: " + show(line));
        for (size_t k = 0; k < line.size(); ++k)
            FUZZ_CHECK(line[k] != '\r' || (k + 1 < line.size() && line[k + 1] == '\n'),
                       "a lone CR handed over: " + show(line));
        FUZZ_CHECK(i + 1 == lines.size() || line.back() == '\n', "a header line without its line end");
        FUZZ_CHECK(!isBlankLine(line), "the blank line taken for a header line");
    }
}

tools::Status scan(const std::string& bytes, size_t maxRead, MailFile* mail) {
    BytesFile file(bytes, 0, maxRead);
    return replay::scanMailFile(file, "f", mail);
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MailFile mail, again;
    const tools::Status whole = scan(bytes, 1u << 20, &mail);
    const tools::Status pieces = scan(bytes, 1 + size % 7, &again);
    FUZZ_CHECK(whole.ok() == pieces.ok(), "the size of the reads changed the verdict");
    FUZZ_CHECK(whole.message() == pieces.message(), "the size of the reads changed the refusal: " +
                                                        show(whole.message()) + " / " + show(pieces.message()));
    if (!whole.ok()) {
        FUZZ_CHECK(whole.path() == "f", "a refusal without the file's path");
        FUZZ_CHECK(!whole.message().empty(), "a refusal without words");
        return 0;
    }
    FUZZ_CHECK(size > 0, "an empty file accepted");
    FUZZ_CHECK(mail.mbox == again.mbox && mail.spans.size() == again.spans.size(), "different spans");
    FUZZ_CHECK(!mail.spans.empty(), "a file accepted with no message");

    if (!mail.mbox) {
        FUZZ_CHECK(mail.spans.size() == 1, "a message file of several messages");
        BytesFile file(bytes, 0, 1 + size % 5);
        SplitMessage split;
        const tools::Status read = replay::readMessage(file, "f", mail.spans[0], false, &split, nullptr);
        FUZZ_CHECK(read.ok(), "accepted by the scan, refused when read: " + tools::describe(read));
        checkHeaderLines(split.headerLines);
        FUZZ_CHECK(split.bodyOffset <= size, "the rest starts past the end");
        FUZZ_CHECK(joined(split.headerLines) + bytes.substr(split.bodyOffset) == bytes,
                   "header lines and rest do not make the file: " + show(bytes));
        return 0;
    }

    uint64_t previousEnd = 0;
    for (size_t i = 0; i < mail.spans.size(); ++i) {
        const MessageSpan& span = mail.spans[i];
        FUZZ_CHECK(span.start == again.spans[i].start && span.end == again.spans[i].end, "different spans");
        FUZZ_CHECK(span.end != replay::kToEnd && span.start < span.end && span.end <= size,
                   "a span out of order or empty");
        FUZZ_CHECK(previousEnd <= span.start, "spans overlap");
        // Between two messages: the blank line the mbox added (not before the first),
        // then the separator line.
        std::string gap = bytes.substr(previousEnd, span.start - previousEnd);
        if (i > 0) {
            const size_t blank = gap.compare(0, 2, "\r\n") == 0 ? 2 : gap.compare(0, 1, "\n") == 0 ? 1 : 0;
            gap.erase(0, blank);
        }
        FUZZ_CHECK(gap.compare(0, 5, "From ") == 0, "no separator before a message: " + show(gap));
        FUZZ_CHECK(gap.find('\n') == gap.size() - 1, "more than the separator line between messages: " + show(gap));
        previousEnd = span.end;

        std::string rest;
        BodySink sink = [&rest](std::string_view b) {
            rest.append(b);
            return tools::Status();
        };
        BytesFile file(bytes, span.start, 1 + i % 6);
        SplitMessage split;
        const tools::Status read = replay::readMessage(file, "f", span, true, &split, &sink);
        FUZZ_CHECK(read.ok(), "accepted by the scan, refused when read: " + tools::describe(read));
        checkHeaderLines(split.headerLines);
        const std::string message = bytes.substr(span.start, span.end - span.start);
        FUZZ_CHECK(joined(split.headerLines) + rest == unquoted(message),
                   "message " + std::to_string(i) + " is not its span unquoted: " + show(message));
    }
    const std::string tail = bytes.substr(previousEnd);
    FUZZ_CHECK(tail.empty() || isBlankLine(tail), "bytes after the last message: " + show(tail));
    return 0;
}
