#include "common/safe_text.h"

#include <cstdint>

namespace brindlow {
namespace tools {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The length of the well-formed UTF-8 sequence at text[i] and its code point, or 0
// when the bytes there are not one (overlong, a surrogate, past U+10FFFF, a stray
// continuation byte, cut short).
size_t decodeAt(std::string_view text, size_t i, uint32_t* codePoint) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        *codePoint = b0;
        return 1;
    }
    size_t length;
    uint32_t cp;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;   // no overlong form
        if (b0 == 0xED) high = 0x9F;  // no surrogate
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;   // no overlong form
        if (b0 == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    *codePoint = cp;
    return length;
}

// Code points that are valid text but can reorder it, break a line where none shows,
// or act as a control: C1, the bidirectional marks, embeddings, overrides and
// isolates, the Arabic letter mark, the line and paragraph separators.
bool isHiddenControl(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

void appendByteEscape(std::string& out, unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

void appendCodePointEscape(std::string& out, uint32_t cp) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
}

}  // namespace

void appendSafeText(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size());
    size_t i = 0;
    while (i < text.size()) {
        // Runs of plain printable ASCII are copied at once.
        size_t j = i;
        while (j < text.size()) {
            const unsigned char b = static_cast<unsigned char>(text[j]);
            if (b < 0x20 || b >= 0x7F || b == '\\') {
                if (b != '\t') break;
            }
            ++j;
        }
        out.append(text.data() + i, j - i);
        i = j;
        if (i == text.size()) break;

        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '\\') {
            out += "\\\\";
            ++i;
        } else if (b < 0x80) {  // a C0 control or DEL
            appendByteEscape(out, b);
            ++i;
        } else {
            uint32_t cp = 0;
            const size_t length = decodeAt(text, i, &cp);
            if (length == 0) {
                appendByteEscape(out, b);
                ++i;
            } else {
                if (isHiddenControl(cp)) {
                    appendCodePointEscape(out, cp);
                } else {
                    out.append(text.data() + i, length);
                }
                i += length;
            }
        }
    }
}

std::string safeText(std::string_view text) {
    std::string out;
    appendSafeText(out, text);
    return out;
}

bool isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp;
        const size_t length = decodeAt(text, i, &cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace tools
}  // namespace brindlow
