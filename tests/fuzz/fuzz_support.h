// Shared pieces of the libFuzzer targets: the input read as NUL-separated fields (so
// seeds stay readable and every text field is a C string), exact-size heap copies for
// AddressSanitizer to guard, and the check that stops a run with a readable message.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace brindlow {
namespace fuzz {

// A failed property: print what was wrong and abort, which libFuzzer reports as a
// crash and saves the input that caused it.
[[noreturn]] inline void failed(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, what)                                             \
    do {                                                                        \
        if (!(condition)) ::brindlow::fuzz::failed(__FILE__, __LINE__, (what)); \
    } while (0)

// Control and high bytes made visible, cut for a message.
inline std::string show(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (out.size() > 200) {
            out += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\" (" + std::to_string(bytes.size()) + " bytes)";
}

inline std::string gotWant(const std::string& got, const std::string& want) {
    return "got " + show(got) + ", want " + show(want);
}

// The input as fields separated by NUL bytes; a missing field reads as empty.
class Fields {
public:
    Fields(const uint8_t* data, size_t size)
        : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    bool more() const { return pos_ < size_; }

    std::string text() {
        if (pos_ >= size_) return std::string();
        const char* start = data_ + pos_;
        const void* nul = std::memchr(start, '\0', size_ - pos_);
        const size_t length =
            nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - start) : size_ - pos_;
        pos_ += length + 1;
        return std::string(start, length);
    }

    // A decimal number (strtoll's reading, saturating at the int64 limits); 0 when the
    // field is missing or holds no digits.
    int64_t number() {
        const std::string t = text();
        return std::strtoll(t.c_str(), nullptr, 10);
    }

    // The number saturated to the int32 range, so INT32_MIN and INT32_MAX are reached
    // by any longer run of digits as well.
    int32_t number32() {
        const int64_t n = number();
        if (n < INT32_MIN) return INT32_MIN;
        if (n > INT32_MAX) return INT32_MAX;
        return static_cast<int32_t>(n);
    }

private:
    const char* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A heap copy with exactly its NUL after it, so any read past the end is caught.
inline std::unique_ptr<char[]> exactCopy(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// The C locale's white space, as every rule of the core reads it.
inline bool isCSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace fuzz
}  // namespace brindlow
