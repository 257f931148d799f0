// Fuzz target: the escaping of text a person reads. Whatever the bytes, the result is
// UTF-8 with no control, no DEL, none of the characters that reorder or hide text, and
// it is reversible: reading its escapes back gives the bytes again. isUtf8 agrees with
// the escapes made for bytes that are not UTF-8.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "common/safe_text.h"

namespace brindlow {
namespace {

using fuzz::gotWant;
using fuzz::show;

bool isHidden(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F || cp == 0x2028 ||
           cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// Decodes well-formed UTF-8 (the result is checked to be so first).
uint32_t decode(const std::string& s, size_t* i) {
    const unsigned char b0 = static_cast<unsigned char>(s[*i]);
    const int length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
    *i += length;
    return cp;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is never made
}

// The bytes the escapes stand for; *highEscapes counts "\xNN" escapes of bytes >= 0x80.
bool unescape(const std::string& s, std::string* out, int* highEscapes) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            *out += s[i];
            continue;
        }
        if (i + 1 >= s.size()) return false;
        const char kind = s[++i];
        if (kind == '\\') {
            *out += '\\';
        } else if (kind == 'x' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            const int b = hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]);
            if (b >= 0x80) ++*highEscapes;
            *out += static_cast<char>(b);
            i += 2;
        } else if (kind == 'u' && i + 4 < s.size()) {
            uint32_t cp = 0;
            for (int k = 1; k <= 4; ++k) {
                const int h = hexValue(s[i + k]);
                if (h < 0) return false;
                cp = cp * 16 + static_cast<uint32_t>(h);
            }
            if (!isHidden(cp)) return false;  // only those are ever written as \u
            appendUtf8(*out, cp);
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string out = tools::safeText(in);

    FUZZ_CHECK(tools::isUtf8(out), "not UTF-8: " + show(out) + " from " + show(in));
    for (size_t i = 0; i < out.size();) {
        const uint32_t cp = decode(out, &i);
        FUZZ_CHECK(cp == '\t' || (cp >= 0x20 && cp != 0x7F), "a control is left: " + show(out));
        FUZZ_CHECK(!isHidden(cp), "a hidden control is left: " + show(out));
    }

    std::string back;
    int highEscapes = 0;
    FUZZ_CHECK(unescape(out, &back, &highEscapes), "an escape that reads as nothing: " + show(out));
    FUZZ_CHECK(back == in, "not reversible: " + gotWant(back, in));
    FUZZ_CHECK(tools::isUtf8(in) == (highEscapes == 0),
               "isUtf8 says " + std::to_string(tools::isUtf8(in)) + " but " + std::to_string(highEscapes) +
                   " bytes were escaped as not UTF-8: " + show(in));

    bool plain = true;
    for (unsigned char c : in) plain = plain && (c == '\t' || (c >= 0x20 && c < 0x7F && c != '\\'));
    if (plain) FUZZ_CHECK(out == in, "plain text changed: " + gotWant(out, in));

    std::string appended = "prefix\\";
    tools::appendSafeText(appended, in);
    FUZZ_CHECK(appended == "prefix\\" + out, "appendSafeText differs: " + gotWant(appended, "prefix\\" + out));
    return 0;
}
