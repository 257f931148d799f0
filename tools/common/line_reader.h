// Reads a file as lines of any length in bounded memory: a chunk buffer that its caller
// owns, and a line buffer that never holds more than the bound. A line longer than the
// bound is measured to its end and delivered cut to the bound, marked as such; nothing
// is dropped and no line is ever held whole past the bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace brindlow {
namespace tools {

// Lines up to this many bytes (without their line end) are delivered whole.
constexpr size_t kDefaultLineBound = 4u << 20;

enum class LineEnd { crlf, lf, cr, none };  // cr: a lone CR before a non-LF byte
                                             // none: the file's last line has no end

struct Line {
    std::string_view text;  // the line without its line end; at most the bound's bytes
    uint64_t number = 0;    // from 1
    uint64_t length = 0;    // bytes the whole line has without its line end
    uint64_t offset = 0;    // where the line starts in the file
    LineEnd end = LineEnd::lf;
    bool cut() const { return length > text.size(); }
};

class LineReader {
public:
    // Lines end at LF (CR LF or a lone LF). With splitCr, a lone CR ends a line too
    // (LineEnd::cr); without, a lone CR is part of the line.
    // REQUIRES: chunk.size() > 0; file and chunk outlive the reader.
    LineReader(ReadableFile& file, char* chunk, size_t chunkSize,
               size_t bound = kDefaultLineBound, bool splitCr = false);
    // The next line into *line (valid until the next call); false at the end of the
    // file or on a read error, which status() then holds.
    bool next(Line* line);
    const Status& status() const { return status_; }

private:
    bool fill();
    ReadableFile& file_;
    char* chunk_;
    size_t chunkSize_, bound_;
    bool splitCr_;
    size_t pos_ = 0, have_ = 0;
    uint64_t fileOffset_ = 0, number_ = 0;
    bool eof_ = false;
    std::string line_;
    Status status_;

    // Added with the implementation: the state of a line that spans chunks, and the
    // size of the line buffer for the tests that hold it to the bound.
    void appendPart(const char* bytes, size_t n);
    uint64_t lineStart_ = 0;   // where the line in hand starts in the file
    uint64_t partLength_ = 0;  // its bytes seen so far in earlier chunks
    bool partCr_ = false;      // the last byte seen was a CR whose meaning is not known yet

public:
    size_t lineBufferCapacity() const { return line_.capacity(); }
};

}  // namespace tools
}  // namespace brindlow
