// What brindlow-check says about one settings line beyond the plug-in's own verdict: the
// key probably meant by a line that draws a warning, and notes on lines that do something
// other than they seem to. Plain rules; any bytes are acceptable input.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace brindlow {
namespace check {

// The settings file is read as the plug-in reads it, in the ANSI code page's bytes; this
// turns such bytes into UTF-8 (win::utf8FromAnsi in the tool, a stand-in in tests).
using AnsiDecoder = std::function<std::string(std::string_view ansi)>;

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
// flag lines that say more than the key (which is still turned on), width lines whose
// number is not read as written, and pieces holding a NUL byte, after which the plug-in
// reads nothing of the piece. Only a piece with continuesLine is called the rest of a
// long line.
LineAdvice adviseLine(const SettingsPiece& piece, const AnsiDecoder& decode);

// Settings-file bytes as a short text a person can read: decoded from the ANSI code
// page, line end dropped, cut after kShownCharacters with "...", made safe by
// tools::safeText and put in double quotes.
constexpr size_t kShownCharacters = 80;
std::string showLine(std::string_view ansi, const AnsiDecoder& decode);

}  // namespace check
}  // namespace brindlow
