// Reads stored messages in pieces through one fixed buffer, whatever their size; a piece
// that starts a line always shows enough of it to tell a separator or a quoted "From ".
// Called through mail_source.h by brindlow-replay; read errors end the message with false.
#include "mail_source.h"

#include <cstring>
#include <memory>

namespace brindlow {
namespace replay {

namespace {

bool seekTo(std::FILE* file, int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

struct Piece {
    const char* data;
    size_t size;
    int64_t offset;    // in the file
    bool startsLine;
    bool endsLine;     // its last byte is a line feed
};

class PieceReader {
public:
    static constexpr size_t kBufferSize = 64 * 1024;
    // A piece that starts a line holds at least this much of it (or the whole line).
    static constexpr size_t kLineStartView = 256;

    PieceReader(std::FILE* file, const MessageSpan& span)
        : file_(file), offset_(span.start),
          remaining_(span.end < 0 ? -1 : span.end - span.start) {
        seekOk_ = seekTo(file, span.start);
    }

    // The next piece, or false at the end of the span (check failed() after).
    bool next(Piece* piece) {
        if (!seekOk_) return false;
        size_t have = length_ - at_;
        if (have < kLineStartView && std::memchr(buffer_ + at_, '\n', have) == nullptr) {
            fill();
            have = length_ - at_;
        }
        if (have == 0) return false;
        const char* start = buffer_ + at_;
        const void* lineFeed = std::memchr(start, '\n', have);
        size_t size = lineFeed ? static_cast<size_t>(static_cast<const char*>(lineFeed) - start) + 1
                               : have;
        *piece = {start, size, offset_, atLineStart_, lineFeed != nullptr};
        at_ += size;
        offset_ += static_cast<int64_t>(size);
        atLineStart_ = piece->endsLine;
        return true;
    }
    bool failed() const { return !seekOk_ || readError_; }
    int64_t offset() const { return offset_; }

private:
    void fill() {
        std::memmove(buffer_, buffer_ + at_, length_ - at_);
        length_ -= at_;
        at_ = 0;
        while (length_ < kBufferSize && remaining_ != 0) {
            size_t want = kBufferSize - length_;
            if (remaining_ > 0 && static_cast<int64_t>(want) > remaining_)
                want = static_cast<size_t>(remaining_);
            size_t got = std::fread(buffer_ + length_, 1, want, file_);
            length_ += got;
            if (remaining_ > 0) remaining_ -= static_cast<int64_t>(got);
            if (got < want) {
                readError_ = std::ferror(file_) != 0;
                remaining_ = 0;
            }
        }
    }

    std::FILE* file_;
    int64_t offset_;     // of buffer_[at_] in the file
    int64_t remaining_;  // bytes of the span not yet read into the buffer; -1 unlimited
    bool seekOk_ = false;
    bool readError_ = false;
    bool atLineStart_ = true;
    size_t at_ = 0, length_ = 0;
    char buffer_[kBufferSize];
};

bool startsWith(const Piece& piece, const char* text) {
    size_t n = std::strlen(text);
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

}  // namespace

bool looksLikeMbox(std::FILE* file) {
    char head[5];
    bool mbox = seekTo(file, 0) && std::fread(head, 1, 5, file) == 5 &&
                std::memcmp(head, "From ", 5) == 0;
    seekTo(file, 0);
    return mbox;
}

bool scanMbox(std::FILE* file, std::vector<MessageSpan>* spans, std::string* error) {
    spans->clear();
    auto reader = std::make_unique<PieceReader>(file, MessageSpan{});
    Piece piece;
    bool inSeparator = false;     // the rest of a separator line still to come
    bool open = false;            // a message has started
    int64_t lastLineStart = 0;
    bool lastLineBlank = false;   // the message's latest whole line was an empty line
    auto close = [&](int64_t at) {
        if (open) spans->back().end = lastLineBlank ? lastLineStart : at;
    };
    while (reader->next(&piece)) {
        if (isSeparator(piece)) {
            close(piece.offset);
            spans->push_back(MessageSpan{0, -1});
            open = true;
            inSeparator = true;
            lastLineBlank = false;
        } else if (piece.startsLine && !inSeparator) {
            lastLineStart = piece.offset;
            lastLineBlank = isBlankLine(piece);
        } else if (!inSeparator) {
            lastLineBlank = false;
        }
        if (inSeparator && piece.endsLine) {
            inSeparator = false;
            spans->back().start = piece.offset + static_cast<int64_t>(piece.size);
        }
    }
    if (reader->failed()) {
        *error = "read error";
        return false;
    }
    if (inSeparator) spans->back().start = reader->offset();
    close(reader->offset());
    return true;
}

bool readMessage(std::FILE* file, const MessageSpan& span, bool unquote, SplitMessage* split,
                 const BodySink* sink, std::string* error) {
    split->headerLines.clear();
    auto reader = std::make_unique<PieceReader>(file, span);
    Piece piece;
    bool inHeader = true;
    size_t headerBytes = 0;
    split->bodyOffset = span.start;
    while (reader->next(&piece)) {
        const char* data = piece.data;
        size_t size = piece.size;
        if (unquote && isQuotedFrom(piece)) {
            ++data;
            --size;
        }
        if (inHeader && isBlankLine(piece)) {
            inHeader = false;
            split->bodyOffset = piece.offset;
            if (sink == nullptr) return true;
        }
        if (inHeader) {
            headerBytes += size;
            if (headerBytes > kMaxHeaderBytes) {
                *error = "no blank line ends the header within " +
                         std::to_string(kMaxHeaderBytes >> 20) + " MiB; is this a message?";
                return false;
            }
            if (piece.startsLine) split->headerLines.emplace_back();
            split->headerLines.back().append(data, size);
        } else if (!(*sink)(data, size)) {
            *error = "cannot store the message's body";
            return false;
        }
    }
    if (reader->failed()) {
        *error = "read error";
        return false;
    }
    if (inHeader) split->bodyOffset = reader->offset();
    return true;
}

}  // namespace replay
}  // namespace brindlow
