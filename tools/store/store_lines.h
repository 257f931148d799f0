// Splits a log file's bytes into lines as they are read, chunk by chunk, through one
// fixed buffer. Used by the verify and search code; an overlong line is cut to the
// buffer and flagged, a last line without its line end is flagged, nothing is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brindlow {
namespace store {

struct RawLine {
    const char* bytes;    // the line without its line end (CR LF, or a lone LF)
    size_t length;        // bytes kept: at most the buffer's capacity
    uint64_t fullLength;  // bytes the line had without its line end
    uint64_t number;      // from 1
    bool endsWithLf;      // false only for a last line that stops at the end of the file
    bool endsWithCrLf;
    bool cut;             // longer than the buffer: only its first bytes are kept
};

class LineSplitter {
public:
    using Visit = void (*)(void* context, const RawLine& line);

    // REQUIRES: capacity >= 1; the buffer outlives the splitter.
    LineSplitter(char* buffer, size_t capacity, Visit visit, void* context)
        : buffer_(buffer), capacity_(capacity), visit_(visit), context_(context) {}

    void feed(const char* data, size_t size);
    // Delivers a last line that has no line end; call once, at the end of the file.
    void finish();

private:
    void deliver(bool endsWithLf);

    char* buffer_;
    size_t capacity_;
    Visit visit_;
    void* context_;
    size_t kept_ = 0;
    uint64_t full_ = 0;
    uint64_t number_ = 0;
    bool lastWasCr_ = false;  // the last byte of the line so far, even when it was cut
};

}  // namespace store
}  // namespace brindlow
