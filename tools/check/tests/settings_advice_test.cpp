// brindlow-check's advice on settings lines: which lines are warnings, which key was
// probably meant, and the notes for lines the plug-in reads differently than they look.
// Verdicts come from the plug-in's own judgeSettingsLine, as the tool gets them.
#include "check/settings_advice.h"

#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/test_text.h"

namespace brindlow {
namespace check {
namespace {

using testing_support::show;

// The bytes as they are: enough for ASCII lines, and it shows what the shown form adds.
std::string asIs(std::string_view bytes) { return std::string(bytes); }

TEST(SettingsAdvice, EditDistanceCountsSingleEditsAndSwaps) {
    // With a limit of 2, a result of 3 means only "more than 2": WIDTH needs five inserts to
    // become WIDTH_FROM, and the empty text four for ABCD, yet both give 3. A swap of neighbours
    // costs 1, so LOG_SAPM is one edit away and LGO_SAPM, with two swaps, is two. Case costs
    // nothing.
    const struct {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"LOG_SPAM", "LOG_SPAM", 0},  {"log_spam", "LOG_SPAM", 0}, {"LOG_SAPM", "LOG_SPAM", 1},
        {"LOGSPAM", "LOG_SPAM", 1},   {"LOG-SPAM", "LOG_SPAM", 1}, {"LOG_SPM", "LOG_SPAM", 1},
        {"LGO_SAPM", "LOG_SPAM", 2},  {"WIDTH", "WIDTH_FROM", 3},  {"", "ABCD", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editDistance(c.a, c.b, 2), c.want) << c.a << " vs " << c.b;
}

// A null key is checked, as it asserts that no key is suggested; a null says merely leaves the
// wording open.
struct AdviceCase {
    const char* name;
    const char* line;
    LineAdvice::Kind kind;
    const char* key;   // the likely key, or null
    const char* says;  // part of the text, or null
};

const char* kindName(LineAdvice::Kind kind) {
    return kind == LineAdvice::warning ? "warning" : kind == LineAdvice::note ? "note" : "none";
}

TEST(SettingsAdvice, LinesGetTheRightAdvice) {
    constexpr auto W = LineAdvice::warning;
    constexpr auto N = LineAdvice::note;
    constexpr auto X = LineAdvice::none;
    // The rows come in three groups: lines that mean what they say, lines that draw a box, and
    // lines that name a key but act otherwise. The byte-order mark puts three foreign bytes before
    // the key, already more than the two edits allowed, so LOG_SPAM has to be found there by other
    // means than the distance. "WIDTH FROM 40" is only one change away. Of the widths, "=60"
    // yields 0 because no number follows the key, while "40px" yields the digits it starts with.
    const AdviceCase cases[] = {
        {"a setting as meant", "LOG_SPAM\n", X, nullptr, nullptr},
        {"a width as meant", "WIDTH_TO 60\n", X, nullptr, nullptr},
        {"a width with CR LF read in text mode", "WIDTH_TO 60\r\n", X, nullptr, nullptr},
        {"a comment", "# LOG_SPAM\n", X, nullptr, nullptr},
        {"a blank line", "\n", X, nullptr, nullptr},
        {"swapped letters", "LOG_SAPM\n", W, "LOG_SPAM", "did you mean LOG_SPAM?"},
        {"a missing underscore", "QUARANTINESPAM\n", W, "QUARANTINE_SPAM", "did you mean QUARANTINE_SPAM?"},
        {"a blank for the underscore, then more", "WIDTH FROM 40\n", W, "WIDTH_FROM", nullptr},
        {"a missing letter of a long key", "DONT_QUARANTINE_WLST_FROM\n", W, "DONT_QUARANTINE_WLIST_FROM", nullptr},
        {"the key later in the line", "SET LOG_NON_SPAM\n", W, "LOG_NON_SPAM", "a key must begin the line"},
        {"a byte-order mark before the key", "\xEF\xBB\xBFLOG_SPAM\n", W, "LOG_SPAM", "byte-order mark"},
        {"nothing like a key", "hello world\n", W, nullptr, "Unknown plugin setting"},
        {"a blank before a key", " LOG_NON_SPAM\n", N, "LOG_NON_SPAM", "begins with white space"},
        {"a tab before a width", "\tWIDTH_TO 3\n", N, "WIDTH_TO", "begins with white space"},
        {"a flag followed by 0", "LOG_SPAM 0\n", N, "LOG_SPAM", "to leave it off"},
        {"a flag followed by a word", "SPLIT_LOGS yes please\n", N, "SPLIT_LOGS", "whatever follows the key"},
        {"a width after an equals sign", "WIDTH_TO=60\n", N, "WIDTH_TO", "WIDTH_TO becomes 0"},
        {"a width with a unit", "WIDTH_FROM 40px\n", N, "WIDTH_FROM", "WIDTH_FROM becomes 40"},
    };
    for (const AdviceCase& c : cases) {
        // The verdict is computed here by the plug-in's own function, because adviseLine takes it
        // from the piece. The false says that the piece begins its line, and strlen gives the full
        // size since none of these lines holds a NUL.
        SettingsPiece piece{c.line, 1, false, judgeSettingsLine(c.line), std::strlen(c.line)};
        LineAdvice advice = adviseLine(piece, asIs);
        EXPECT_EQ(advice.kind, c.kind) << c.name << ": got " << kindName(advice.kind) << ", want "
                                       << kindName(c.kind) << " (" << advice.text << ")";
        const char* key = advice.likelyKey ? advice.likelyKey->key : nullptr;
        // EXPECT_STREQ accepts two null pointers as equal and fails on one null, so cases with and
        // without a key go through the same check.
        EXPECT_STREQ(key, c.key) << c.name;
        if (c.says != nullptr) {
            EXPECT_NE(advice.text.find(c.says), std::string::npos)
                << c.name << ": got \"" << advice.text << "\", want it to say \"" << c.says << "\"";
        }
    }
}

TEST(SettingsAdvice, TheRestOfALongLineIsCalledSo) {
    const char* rest = "more words of a long comment\n";
    // Both pieces carry the same text, line number and verdict; only the third value differs, so
    // the wording about a long line can depend on nothing else.
    SettingsPiece piece{rest, 4, true, judgeSettingsLine(rest), std::strlen(rest)};
    LineAdvice advice = adviseLine(piece, asIs);
    EXPECT_EQ(advice.kind, LineAdvice::warning);
    EXPECT_NE(advice.text.find("longer than 1023 characters"), std::string::npos) << advice.text;

    SettingsPiece first{rest, 4, false, judgeSettingsLine(rest), std::strlen(rest)};
    EXPECT_EQ(adviseLine(first, asIs).text.find("longer than"), std::string::npos)
        << "only a later piece is the rest of a line";
}

// A NUL byte hides the rest of its piece from the plug-in; the advice says how much,
// and adds to what the part before it draws.
TEST(SettingsAdvice, ANulByteHidesTheRestOfItsPiece) {
    // The count of hidden bytes leaves out the line end: " off" is 4 although 5 bytes follow the
    // NUL. The kind comes from the part before the NUL: a known key or a comment gives a note, an
    // unknown text a warning. A NUL at the very start leaves an empty text, which draws a box,
    // unlike the blank line "\n".
    const struct {
        const char* name;
        std::string bytes;  // the whole read, NULs included
        LineAdvice::Kind kind;
        const char* says;
    } cases[] = {
        {"after a flag", std::string("LOG_SPAM\0 off\n", 14), LineAdvice::note,
         "a NUL byte follows its first 8 bytes: the plug-in reads the line only up to it, so the 4 "
         "bytes after it are not read"},
        {"after an unknown text", std::string("LOG_SAPM\0\n", 10), LineAdvice::warning,
         "did you mean LOG_SPAM?; a NUL byte follows its first 8 bytes: the plug-in reads the line "
         "only up to it"},
        {"at the start", std::string("\0LOG_SPAM\n", 10), LineAdvice::warning,
         "box; a NUL byte begins it: the plug-in reads the line only up to it, so the 8 bytes after "
         "it are not read"},
        {"one byte hidden, no line end", std::string("#\0x", 3), LineAdvice::note,
         "follows its first 1 byte: the plug-in reads the line only up to it, so the 1 byte after "
         "it is not read"},
    };
    for (const auto& c : cases) {
        // The judge sees a C string and so stops at the NUL, as the plug-in does, while the last
        // value is the size of the whole read. The gap between the two is what tells adviseLine
        // how much is hidden, so passing strlen here would lose the finding.
        SettingsPiece piece{c.bytes.c_str(), 1, false, judgeSettingsLine(c.bytes.c_str()), c.bytes.size()};
        LineAdvice advice = adviseLine(piece, asIs);
        EXPECT_EQ(advice.kind, c.kind) << c.name << ": " << advice.text;
        EXPECT_NE(advice.text.find(c.says), std::string::npos)
            << c.name << ": got \"" << advice.text << "\", want it to say \"" << c.says << "\"";
    }
}

TEST(SettingsAdvice, LinesAreShownSafely) {
    EXPECT_EQ(showLine("LOG_SPAM\n", asIs), "\"LOG_SPAM\"");
    // Only the final \n is dropped; a CR left before it is shown as \x0D and not silently removed.
    EXPECT_EQ(showLine("a\tb\r\n", asIs), "\"a\tb\\x0D\"") << "a tab is shown as it is";
    // The input is the typed characters \x1B followed by a real escape byte. Doubling the typed
    // backslash is what keeps the two apart in the result.
    EXPECT_EQ(showLine("C:\\x1B\x1b", asIs), "\"C:\\\\x1B\\x1B\"") << "a backslash is doubled";
    EXPECT_EQ(showLine("\xEF\x01", asIs), "\"\\xEF\\x01\"") << "bytes that are not UTF-8";
    // A decoder that repeats its input also shows the order of the steps: the line end is gone
    // before decoding, or a line end would stand between the two copies of "ab".
    const auto twice = [](std::string_view b) { return std::string(b) + std::string(b); };
    EXPECT_EQ(showLine("ab\n", twice), "\"abab\"") << "the decoder's text is what is shown";
    // The dots come on top of the limit: 500 letters give 80 and "...", whereas exactly 80 below
    // are shown whole and without dots.
    std::string shown = showLine(std::string(500, 'x'), asIs);
    EXPECT_EQ(shown, "\"" + std::string(kShownCharacters, 'x') + "...\"") << show(shown);
    EXPECT_EQ(showLine(std::string(kShownCharacters, 'x'), asIs),
              "\"" + std::string(kShownCharacters, 'x') + "\"") << "no cut at the bound";
}

}  // namespace
}  // namespace check
}  // namespace brindlow
