// Fixed-capacity NUL-terminated texts: the one way the core builds a text into a
// caller's buffer. Appends never write past the capacity; what does not fit is cut
// and remembered, so a caller that must refuse (paths) and one that may truncate
// (the result text) share the same code.
#pragma once

#include <cstddef>
#include <cstring>

namespace brindlow {

class TextBuilder {
public:
    // REQUIRES: capacity >= 1. The buffer is made an empty text at once.
    TextBuilder(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
        buffer_[0] = '\0';
    }

    void append(const char* text, size_t length) {
        size_t room = capacity_ - 1 - length_;
        if (length > room) {
            length = room;
            overflowed_ = true;
        }
        std::memcpy(buffer_ + length_, text, length);
        length_ += length;
        buffer_[length_] = '\0';
    }
    // Reads text only as far as there is room, plus one byte to notice the overflow.
    void append(const char* text) { append(text, strnlen(text, capacity_ - length_)); }
    void append(char c) { append(&c, 1); }
    void appendUnsigned(unsigned value) {
        char digits[10];
        size_t n = 0;
        do {
            digits[sizeof digits - 1 - n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        append(digits + sizeof digits - n, n);
    }

    bool overflowed() const { return overflowed_; }
    size_t length() const { return length_; }
    const char* text() const { return buffer_; }

private:
    char* buffer_;
    size_t capacity_;
    size_t length_ = 0;
    bool overflowed_ = false;
};

inline size_t boundedLength(const char* text, size_t limit) { return strnlen(text, limit); }

}  // namespace brindlow
