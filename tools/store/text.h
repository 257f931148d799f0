// Texts the store tool shows: header values made readable (RFC 2047 encoded words
// decoded, 8-bit text turned into UTF-8), CSV fields and text search. Called by the
// search and export commands; input that cannot be decoded is shown as stored, never
// dropped. What comes out is UTF-8 meant for tools::safeText, which the callers apply
// before a person sees it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlow {
namespace store {

// Turns bytes of a named character set into UTF-8. On Windows the charset names a code
// page (MultiByteToWideChar); tests give a small table of their own.
class Charsets {
public:
    virtual ~Charsets() = default;
    // Appends the UTF-8 form of bytes and returns true; returns false, appending nothing,
    // when the charset is unknown or the bytes are not valid in it. charset is the name
    // from an encoded word, any RFC 2231 language suffix ("*en") already removed.
    virtual bool toUtf8(std::string_view charset, std::string_view bytes, std::string* out) = 0;
    // 8-bit header text that is not UTF-8, in the system's own code page (the one the
    // plug-in's host runs in).
    virtual void localToUtf8(std::string_view bytes, std::string* out) = 0;
};

// Appends text as UTF-8: unchanged when it is UTF-8 already, else through localToUtf8.
void appendReadable(std::string_view text, Charsets& charsets, std::string* out);

// Decodes the encoded words ("=?charset?Q?...?=" and "?B?") of a header value into
// UTF-8: the blanks between two encoded words are dropped, the bytes of neighbouring
// words in the same charset are joined before conversion (so a character split between
// two words survives), and the rest is appended as by appendReadable. A word that does
// not decode, or whose bytes the charset refuses, is appended as stored. Memory: the
// decoded bytes of one run of words, at most the text's length.
void decodeHeaderText(std::string_view text, Charsets& charsets, std::string* out);

// A From value: its display name (everything before the first '<') decoded as
// decodeHeaderText does, the address from the '<' on only made readable, since an
// address never holds encoded words.
void decodeFromText(std::string_view text, Charsets& charsets, std::string* out);

// Whether haystack holds needle, ASCII letters compared without regard to case and every
// other byte as it is; an empty needle is found everywhere.
bool containsFolded(std::string_view haystack, std::string_view needle);

// Appends one CSV field: always in double quotes, each quote doubled, the text through
// tools::safeText (so no control byte, line end or bidirectional override is left in
// it). With fromTree (a text that came from the tree: a header value, a result text) a
// field whose text begins with '=', '+', '-', '@', a tab or a carriage return gets a
// "'" in front, so that no spreadsheet takes it for a formula.
void appendCsvField(std::string& out, std::string_view text, bool fromTree);

// The byte count of the longest prefix of UTF-8 text with at most maxCodePoints code
// points, never cutting a sequence; and the code points of a text.
size_t utf8Prefix(std::string_view text, size_t maxCodePoints);
size_t utf8Length(std::string_view text);

}  // namespace store
}  // namespace brindlow
