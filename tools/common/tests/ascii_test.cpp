// The ASCII fold: letters match whatever their case, every other byte (UTF-8 included)
// only itself, at each end of a text and in its middle.
#include "common/text/ascii.h"

#include <string>

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

// The fold is tried on a mixed text and then on each of the 256 byte values, so a byte wrongly
// folded outside A to Z is named by its number. 'A' (65) must become 'a' (97), while 0xC3 and
// 0x89, the two bytes of a capital E acute, must come back unchanged.
TEST(AsciiFold, OnlyAsciiLettersFold) {
    EXPECT_EQ(asciiLowered("MiXeD 09 @[`{ \xC3\x89t\xC3\xA9"), "mixed 09 @[`{ \xC3\x89t\xC3\xA9");
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        const char want = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : byte;
        // The int is printed, since the byte itself may be a control character or half of a UTF-8
        // sequence.
        EXPECT_EQ(asciiLower(byte), want) << c;
    }
}

struct FoldCase {
    const char* what;
    std::string text, other;
    bool equals, starts, ends, contains;  // other as the whole, prefix, suffix, part of text
};

TEST(AsciiFold, ComparesWithoutRegardToCase) {
    // '@' is 0x40 and '`' is 0x60, so a fold that merely set bit 0x20 would call them equal; the
    // last two rows catch that.
    const FoldCase cases[] = {
        {"same letters, other case", "SpamLog.LOG", "spamlog.log", true, true, true, true},
        {"prefix", "Content-Type", "CONTENT-", false, true, false, true},
        {"suffix", "message.EML", ".eml", false, false, true, true},
        {"in the middle", "Quarterly Report \xC3\xA9t\xC3\xA9", "quarterly report", false, true, false, true},
        {"UTF-8 matched byte for byte", "Quarterly Report \xC3\xA9t\xC3\xA9", "\xC3\xA9t", false, false, false, true},
        {"UTF-8 capital does not fold", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false, false, false, false},
        {"longer than the text", "ab", "abc", false, false, false, false},
        {"one letter more", "Quarterly Report", "reports", false, false, false, false},
        {"empty is found everywhere", "x", "", false, true, true, true},
        {"both empty", "", "", true, true, true, true},
        {"@ is not ` (0x20 apart, no letters)", "@", "`", false, false, false, false},
        {"[ is not {", "[", "{", false, false, false, false},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(equalsFolded(c.text, c.other), c.equals) << c.what;
        // Only equality is asked both ways round, because the other three depend on which text is
        // the longer: "ab" does not start with "abc", but "abc" does start with "ab".
        EXPECT_EQ(equalsFolded(c.other, c.text), c.equals) << c.what << " (turned round)";
        EXPECT_EQ(startsWithFolded(c.text, c.other), c.starts) << c.what;
        EXPECT_EQ(endsWithFolded(c.text, c.other), c.ends) << c.what;
        EXPECT_EQ(containsFolded(c.text, c.other), c.contains) << c.what;
    }
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
