// Texts the store tool shows: header values made readable (RFC 2047 encoded words
// decoded, 8-bit text turned into UTF-8) and CSV fields. Called by the search, export
// and report commands; input that cannot be decoded is shown as stored, never
// dropped. What comes out is UTF-8 meant for tools::safeText, which the callers apply
// before a person sees it.
#pragma once

#include <string>
#include <string_view>

#include "common/text/charsets.h"

namespace brindlow {
namespace store {

// Appends text as UTF-8: unchanged when it is UTF-8 already, else through localToUtf8.
void appendReadable(std::string_view text, const tools::Charsets& charsets, std::string* out);

// Decodes the encoded words ("=?charset?Q?...?=" and "?B?") of a header value into
// UTF-8: the blanks between two encoded words are dropped, the bytes of neighbouring
// words in the same charset are joined before conversion (so a character split between
// two words survives), and the rest is appended as by appendReadable. Charsets are
// looked up and decoded as the report's preview decodes them (tools::decodeCharset);
// the charset is the name from the word, any RFC 2231 language suffix ("*en") removed.
// A word that does not decode, or whose bytes the charset refuses, is appended as
// stored. Memory: the decoded bytes of one run of words, at most the text's length.
void decodeHeaderText(std::string_view text, const tools::Charsets& charsets, std::string* out);

// A From value: its display name (everything before the first '<') decoded as
// decodeHeaderText does, the address from the '<' on only made readable, since an
// address never holds encoded words.
void decodeFromText(std::string_view text, const tools::Charsets& charsets, std::string* out);

// Appends one CSV field: always in double quotes, each quote doubled, the text through
// tools::safeText (so no control byte, line end or bidirectional override is left in
// it). With fromTree (a text that came from the tree: a header value, a result text) a
// field whose text begins with '=', '+', '-', '@', a tab or a carriage return gets a
// "'" in front, so that no spreadsheet takes it for a formula.
void appendCsvField(std::string& out, std::string_view text, bool fromTree);

// The field without the white space (bytes 9 to 13 and blanks) at either end, as the
// plug-in counts white space.
void trimWhiteSpace(std::string& field);

}  // namespace store
}  // namespace brindlow
