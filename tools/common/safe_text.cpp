#include "common/safe_text.h"

#include <cstdint>

#include "common/text/utf8.h"

namespace brindlow {
namespace tools {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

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
            const Utf8Unit u = utf8At(text, i);
            if (!u.valid) {
                appendByteEscape(out, b);  // each byte of an ill-formed sequence on its own
                ++i;
            } else {
                if (isHiddenControl(u.codePoint)) {
                    appendCodePointEscape(out, u.codePoint);
                } else {
                    out.append(text.data() + i, u.length);
                }
                i += u.length;
            }
        }
    }
}

std::string safeText(std::string_view text) {
    std::string out;
    appendSafeText(out, text);
    return out;
}

}  // namespace tools
}  // namespace brindlow
