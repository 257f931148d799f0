// UTF-8 for every tool: the one definition of a well-formed sequence (no overlong form,
// no surrogate, nothing past U+10FFFF), read whole or a byte at a time, code points
// counted, texts cut between characters, code points written. Used by safeText, the
// Windows edge's widen, the store's columns and page data and the report's preview.
//
// A sequence that is not well formed is taken as its longest beginning that a
// well-formed one could have (at least one byte, as Unicode recommends): widen makes
// one U+FFFD of it, safeText and the counts take each of its bytes on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlow {
namespace tools {

// The length of the sequence that lead begins: 1 for ASCII, 2 to 4, or 0 when lead
// begins none (a continuation byte, C0, C1, F5 to FF).
size_t utf8SequenceLength(unsigned char lead);

// Whether b may stand at place `index` (1 to length - 1) of a sequence that lead
// begins: a continuation byte, within the narrower range that E0, ED, F0 and F4 allow
// at place 1.
bool utf8Continues(unsigned char lead, size_t index, unsigned char b);

struct Utf8Unit {
    size_t length = 1;         // the bytes it takes; at least 1
    char32_t codePoint = 0;    // when valid
    bool valid = false;
};

// The sequence that starts at text[at]. REQUIRES: at < text.size().
Utf8Unit utf8At(std::string_view text, size_t at);

bool isUtf8(std::string_view text);

// The characters of text as a person sees them counted: code points, each byte that is
// not part of a well-formed sequence counting as one.
size_t utf8Length(std::string_view text);

// The byte count of the longest prefix of text with at most maxCharacters characters (as
// utf8Length counts them); a well-formed sequence is never cut.
size_t utf8Prefix(std::string_view text, size_t maxCharacters);

// Appends the UTF-8 form of codePoint. REQUIRES: codePoint <= 0x10FFFF.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace tools
}  // namespace brindlow
