// The one rule that makes text from mail or files safe for a person to read, used by
// every human-readable output of every tool (console, CSV, listings, the report page).
// Nothing in the result can move the cursor, ring, erase, reorder text or pass for a
// different character: such characters are shown as escapes, and a backslash of the
// text itself is doubled, so an escape can never be mistaken for the same characters
// typed literally.
#pragma once

#include <string>
#include <string_view>

#include "common/text/utf8.h"  // isUtf8, the other callers' test of the same rule

namespace brindlow {
namespace tools {

// text is UTF-8 (or meant to be). Shown as escapes:
//   a backslash                               "\\"
//   C0 controls but tab (U+0000-U+001F), DEL   "\x1B", "\x7F"
//   a byte that is not valid UTF-8             "\xFF" (each such byte)
//   C1 controls U+0080-U+009F; U+061C, U+200E, U+200F, U+2028, U+2029,
//   U+202A-U+202E, U+2066-U+2069              "\u202E"
// Everything else, tab included, is copied as it is.
std::string safeText(std::string_view text);
// Appends safeText(text) to out.
void appendSafeText(std::string& out, std::string_view text);

}  // namespace tools
}  // namespace brindlow
