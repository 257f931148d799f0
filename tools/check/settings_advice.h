// What brindlow-check says about one settings line beyond the plug-in's own verdict: the
// key probably meant by a line that draws a warning, and notes on lines that do something
// other than they seem to. Plain rules; any bytes are acceptable input.
#pragma once

#include <string>

#include "config/settings.h"

namespace brindlow {
namespace check {

struct LineAdvice {
    enum Kind { none, warning, note } kind = none;
    const SettingsKey* likelyKey = nullptr;  // the key probably meant, or null
    std::string text;                        // the explanation; empty for none
};

// The number of single-byte edits (insert, delete, change, or swap of two neighbours)
// between two texts, letters compared without regard to case; gives up with limit + 1
// as soon as the answer is known to exceed limit.
int editDistance(const std::string& a, const std::string& b, int limit);

// The key a line most probably meant: the one whose text lies within two edits of the
// line's start (a prefix of the key's length, give or take two). Null when none does.
const SettingsKey* likelyKeyFor(const char* line);

// Advice for one piece. Unknown pieces (those the plug-in shows in a box) are warnings;
// notes cover lines that are ignored although they name a key (white space before it),
// flag lines that say more than the key (which is still turned on), and width lines
// whose number is not read as written. continuesLine: the piece is the rest of a line
// longer than one read.
LineAdvice adviseLine(const SettingsPiece& piece);

// The piece as a short printable text: quoted, line end dropped, control and high
// bytes escaped, long texts cut with "...".
std::string showLine(const char* text);

}  // namespace check
}  // namespace brindlow
