// UTF-8 (utf8.h). Every read is bounded by the text given; nothing here allocates but
// appendUtf8's growth of its caller's string.
#include "common/text/utf8.h"

namespace brindlow {
namespace tools {

// C0 and C1 could begin only overlong forms, and F5 and up only values past U+10FFFF.
size_t utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Only the byte after the lead can have a narrower range; later places take 0x80 to 0xBF whatever
// the lead.
bool utf8Continues(unsigned char lead, size_t index, unsigned char b) {
    if (b < 0x80 || b > 0xBF) return false;
    if (index != 1) return true;
    switch (lead) {
    case 0xE0: return b >= 0xA0;  // no overlong form
    case 0xED: return b <= 0x9F;  // no surrogate
    case 0xF0: return b >= 0x90;  // no overlong form
    case 0xF4: return b <= 0x8F;  // nothing past U+10FFFF
    default: return true;
    }
}

Utf8Unit utf8At(std::string_view text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = utf8SequenceLength(lead);
    Utf8Unit u;
    // The defaults stand: one byte, not valid, so a caller that adds length moves on.
    if (length == 0) return u;
    if (length == 1) {
        u.codePoint = lead;
        u.valid = true;
        return u;
    }
    // The shift leaves the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        // The text ends inside the sequence: E2 82 at the end is an invalid unit of length 2.
        if (at + k >= text.size()) {
            u.length = k;
            return u;
        }
        const unsigned char b = static_cast<unsigned char>(text[at + k]);
        // The byte that does not fit is left out of the length, so the next read starts at it: in
        // E2 41 the unit is E2 alone, and 41 is still read as "A".
        if (!utf8Continues(lead, k, b)) {
            u.length = k;
            return u;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    u.length = length;
    u.codePoint = cp;
    u.valid = true;
    return u;
}

bool isUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Utf8Unit u = utf8At(text, i);
        if (!u.valid) return false;
        i += u.length;
    }
    return true;
}

size_t utf8Length(std::string_view text) {
    size_t i = 0, characters = 0;
    while (i < text.size()) {
        const Utf8Unit u = utf8At(text, i);
        // E2 82 41 counts 3: two for the cut sequence, one for "A".
        characters += u.valid ? 1 : u.length;
        i += u.length;
    }
    return characters;
}

size_t utf8Prefix(std::string_view text, size_t maxCharacters) {
    size_t i = 0, characters = 0;
    while (i < text.size() && characters < maxCharacters) {
        const Utf8Unit u = utf8At(text, i);
        // An ill-formed sequence is its bytes, each a character of its own.
        const size_t take = u.valid ? u.length : 1;
        // Stepping one byte into an ill-formed sequence agrees with utf8Length, since the bytes
        // left of it are continuation bytes and each reads as invalid with length 1. E2 82 41 with
        // a maximum of 2 gives 2.
        i += take;
        ++characters;
    }
    return i;
}

void appendUtf8(std::string& out, char32_t c) {
    // The lead takes the bits above the six that each later byte holds: U+20AC becomes E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace tools
}  // namespace brindlow
