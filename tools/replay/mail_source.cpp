// Reads stored messages in pieces of one buffer that each call owns, whatever their size;
// a piece that starts a line always shows enough of it to tell a separator or a quoted
// "From " (a run of '>' up to the buffer's 64 KiB, less five bytes). Header lines are checked as they are read, so a fault is named at its line.
#include "replay/mail_source.h"

#include <cstring>
#include <memory>
#include <utility>

namespace brindlow {
namespace replay {

using tools::ReadableFile;
using tools::Status;

namespace {

struct Piece {
    const char* data;
    size_t size;
    uint64_t offset;  // in the file
    uint64_t line;    // the line the piece belongs to
    bool startsLine;
    bool endsLine;    // its last byte is a line feed
};

class PieceReader {
public:
    static constexpr size_t kBufferSize = 64 * 1024;
    // A piece that starts a line holds at least this much of it (or the whole line).
    static constexpr size_t kLineStartView = 256;

    // Reads length bytes (kToEnd: to the end of the file) from file, which stands at
    // offset; the first line read is line firstLine.
    PieceReader(ReadableFile& file, uint64_t offset, uint64_t length, uint64_t firstLine)
        : file_(file), buffer_(new char[kBufferSize]), offset_(offset), remaining_(length),
          line_(firstLine) {}

    // The bytes read ahead (at least 5 unless the input is shorter).
    std::string_view head() {
        if (length_ - at_ < 5) fill();
        return std::string_view(buffer_.get() + at_, length_ - at_);
    }

    // The next piece, or false at the end of the input or on a read error (status()).
    bool next(Piece* piece) {
        size_t have = length_ - at_;
        if (std::memchr(buffer_.get() + at_, '\n', have) == nullptr &&
            (have < kLineStartView || (atLineStart_ && quoteRun(have) + 5 > have))) {
            fill();
            have = length_ - at_;
        }
        if (have == 0) return false;
        const char* start = buffer_.get() + at_;
        const void* lineFeed = std::memchr(start, '\n', have);
        const size_t size =
            lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - start) + 1 : have;
        *piece = {start, size, offset_, line_, atLineStart_, lineFeed != nullptr};
        at_ += size;
        offset_ += size;
        atLineStart_ = piece->endsLine;
        if (piece->endsLine) ++line_;
        return true;
    }

    const Status& status() const { return status_; }
    uint64_t offset() const { return offset_; }
    uint64_t line() const { return line_; }

private:
    // The '>' bytes that begin the buffered part of a line: a line-starting piece shows
    // them all and five bytes more, to tell a quoted "From " (up to the buffer's size).
    size_t quoteRun(size_t have) const {
        size_t run = 0;
        while (run < have && buffer_[at_ + run] == '>') ++run;
        return run;
    }

    void fill() {
        std::memmove(buffer_.get(), buffer_.get() + at_, length_ - at_);
        length_ -= at_;
        at_ = 0;
        while (length_ < kBufferSize && remaining_ != 0 && status_.ok()) {
            size_t want = kBufferSize - length_;
            if (remaining_ != kToEnd && want > remaining_) want = static_cast<size_t>(remaining_);
            size_t got = 0;
            status_ = file_.read(buffer_.get() + length_, want, &got);
            if (got > want) got = want;
            length_ += got;
            if (remaining_ != kToEnd) remaining_ -= got;
            if (got == 0) remaining_ = 0;  // the end of the file (or an error)
        }
    }

    ReadableFile& file_;
    std::unique_ptr<char[]> buffer_;
    uint64_t offset_;     // of buffer_[at_] in the file
    uint64_t remaining_;  // bytes not yet read into the buffer; kToEnd: up to the end
    uint64_t line_;
    bool atLineStart_ = true;
    size_t at_ = 0, length_ = 0;
    Status status_;
};

bool startsWith(const Piece& piece, const char* text) {
    const size_t n = std::strlen(text);
    return piece.size >= n && std::memcmp(piece.data, text, n) == 0;
}

bool isBlankLine(const Piece& piece) {
    if (!piece.startsLine || !piece.endsLine) return false;
    return piece.size == 1 || (piece.size == 2 && piece.data[0] == '\r');
}

bool isSeparator(const Piece& piece) { return piece.startsLine && startsWith(piece, "From "); }

// The bytes of a line-starting piece that are quoted mbox-style: one or more '>' and
// then "From ". Such a line loses its first '>'.
bool isQuotedFrom(const Piece& piece) {
    if (!piece.startsLine) return false;
    size_t i = 0;
    while (i < piece.size && piece.data[i] == '>') ++i;
    return i > 0 && piece.size - i >= 5 && std::memcmp(piece.data + i, "From ", 5) == 0;
}

constexpr char kNulInHeader[] =
    "a NUL byte in a header line: Korvane hands header lines over as NUL-terminated "
    "texts, which cannot carry it (is the file UTF-16 text?)";
constexpr char kLoneCr[] =
    "a CR without a line feed: line ends of CR alone are not taken (convert the file to "
    "CR LF or LF line ends)";

// What a header line cannot hold, looked for piece by piece: a NUL byte, and a CR that
// no line feed follows (the line's end, or a CR-only file read as one line).
class LineCheck {
public:
    explicit LineCheck(bool nulAllowed = false) : nulAllowed_(nulAllowed) {}
    void reset() { pendingCr_ = false; }
    // The fault in these bytes of the line, or null.
    const char* feed(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (pendingCr_ && c != '\n') return kLoneCr;
            pendingCr_ = c == '\r';
            if (c == '\0' && !nulAllowed_) return kNulInHeader;
        }
        return nullptr;
    }
    // At the end of the input: a CR last of all had no line feed after it.
    const char* finish() const { return pendingCr_ ? kLoneCr : nullptr; }

private:
    bool nulAllowed_;
    bool pendingCr_ = false;
};

Status atLine(const std::string& path, uint64_t line, const std::string& what) {
    return Status::error("line " + std::to_string(line) + ": " + what, path);
}

// A read failure, with the file's path when the file did not give one.
Status readFailure(const Status& s, const std::string& path) {
    return s.withMessage(s.message().empty() ? "cannot be read" : s.message())
        .withPath(s.path().empty() ? path : s.path());
}

std::string headerTooLong() {
    return "no blank line ends the header within " + std::to_string(kMaxHeaderBytes >> 20) +
           " MiB; is this a message?";
}

Status readWith(PieceReader& reader, const std::string& path, uint64_t start, bool unquote,
                SplitMessage* split, const BodySink* sink) {
    split->headerLines.clear();
    split->bodyOffset = start;
    bool inHeader = true;
    size_t headerBytes = 0;
    LineCheck check;
    Piece piece;
    while (reader.next(&piece)) {
        const char* data = piece.data;
        size_t size = piece.size;
        if (unquote && isQuotedFrom(piece)) {
            ++data;
            --size;
        }
        if (inHeader && isBlankLine(piece)) {
            inHeader = false;
            split->bodyOffset = piece.offset;
            if (sink == nullptr) return Status();
        }
        if (inHeader) {
            headerBytes += size;
            if (headerBytes > kMaxHeaderBytes) return atLine(path, piece.line, headerTooLong());
            if (const char* fault = check.feed(piece.data, piece.size))
                return atLine(path, piece.line, fault);
            if (piece.startsLine) split->headerLines.emplace_back();
            split->headerLines.back().append(data, size);
        } else {
            Status stored = (*sink)(std::string_view(data, size));
            if (!stored.ok()) return stored;
        }
    }
    if (!reader.status().ok()) return readFailure(reader.status(), path);
    if (inHeader) {
        if (const char* fault = check.finish()) return atLine(path, reader.line(), fault);
        split->bodyOffset = reader.offset();
    }
    return Status();
}

Status scanMbox(PieceReader& reader, const std::string& path, std::vector<MessageSpan>* spans) {
    spans->clear();
    bool inSeparator = false;  // the rest of a separator line still to come
    bool inHeader = false;     // within a message's header
    bool open = false;         // a message has started
    uint64_t separatorLine = 0;
    uint64_t lastLineStart = 0;
    bool lastLineBlank = false;  // the message's latest whole line was an empty line
    size_t headerBytes = 0;
    LineCheck separatorCheck(/*nulAllowed=*/true), headerCheck;
    const auto close = [&](uint64_t at) -> Status {
        if (!open) return Status();
        MessageSpan& span = spans->back();
        span.end = lastLineBlank ? lastLineStart : at;
        if (span.end <= span.start) {
            span.end = span.start;
            return atLine(path, separatorLine,
                          "message " + std::to_string(spans->size()) +
                              " of the mbox is empty (nothing between its separator line and "
                              "the next)");
        }
        return Status();
    };
    Piece piece;
    while (reader.next(&piece)) {
        if (isSeparator(piece)) {
            Status closed = close(piece.offset);
            if (!closed.ok()) return closed;
            spans->push_back(MessageSpan{});
            open = true;
            inSeparator = true;
            inHeader = false;
            separatorLine = piece.line;
            lastLineBlank = false;
            separatorCheck.reset();
        } else if (!inSeparator) {
            if (piece.startsLine) {
                lastLineStart = piece.offset;
                lastLineBlank = isBlankLine(piece);
            } else {
                lastLineBlank = false;
            }
            if (inHeader) {
                if (isBlankLine(piece)) {
                    inHeader = false;
                } else {
                    headerBytes += piece.size;
                    if (headerBytes > kMaxHeaderBytes) return atLine(path, piece.line, headerTooLong());
                    if (const char* fault = headerCheck.feed(piece.data, piece.size))
                        return atLine(path, piece.line, fault);
                }
            }
        }
        if (inSeparator) {
            if (const char* fault = separatorCheck.feed(piece.data, piece.size))
                return atLine(path, piece.line, fault);
            if (piece.endsLine) {
                inSeparator = false;
                spans->back().start = piece.offset + piece.size;
                spans->back().firstLine = piece.line + 1;
                inHeader = true;
                headerBytes = 0;
                headerCheck.reset();
            }
        }
    }
    if (!reader.status().ok()) return readFailure(reader.status(), path);
    if (inSeparator) {
        if (const char* fault = separatorCheck.finish()) return atLine(path, reader.line(), fault);
        spans->back().start = reader.offset();
        spans->back().firstLine = reader.line();
    }
    if (inHeader) {
        if (const char* fault = headerCheck.finish()) return atLine(path, reader.line(), fault);
    }
    return close(reader.offset());
}

}  // namespace

bool looksLikeMbox(std::string_view head) { return head.substr(0, 5) == "From "; }

Status scanMailFile(ReadableFile& file, const std::string& path, MailFile* out) {
    out->mbox = false;
    out->spans.clear();
    PieceReader reader(file, 0, kToEnd, 1);
    const std::string_view head = reader.head();
    if (!reader.status().ok()) return readFailure(reader.status(), path);
    if (head.empty())
        return Status::error("the file is empty (0 bytes): there is no message to hand over", path);
    if (head.size() >= 2 && ((head[0] == '\xFF' && head[1] == '\xFE') ||
                             (head[0] == '\xFE' && head[1] == '\xFF'))) {
        return atLine(path, 1,
                      std::string("UTF-16 text (the file begins with the byte-order mark ") +
                          (head[0] == '\xFF' ? "FF FE" : "FE FF") +
                          "): Korvane hands a message over as the bytes it came as, never as "
                          "UTF-16");
    }
    if (looksLikeMbox(head)) {
        out->mbox = true;
        return scanMbox(reader, path, &out->spans);
    }
    SplitMessage split;
    Status checked = readWith(reader, path, 0, false, &split, nullptr);
    if (!checked.ok()) return checked;
    out->spans.push_back(MessageSpan{});
    return Status();
}

Status readMessage(ReadableFile& file, const std::string& path, const MessageSpan& span,
                   bool unquote, SplitMessage* split, const BodySink* sink) {
    const uint64_t length = span.end == kToEnd ? kToEnd : span.end - span.start;
    PieceReader reader(file, span.start, length, span.firstLine);
    return readWith(reader, path, span.start, unquote, split, sink);
}

}  // namespace replay
}  // namespace brindlow
