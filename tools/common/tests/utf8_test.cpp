// UTF-8: what a well-formed sequence is (at each limit of each lead byte), how much of an
// ill-formed one is taken, characters counted and texts cut, and code points written;
// the whole-text reading checked against writing every code point of a range.
#include "common/text/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

struct UnitCase {
    const char* what;
    std::string text;  // the unit is read at its start
    size_t length;
    bool valid;
    char32_t codePoint;
};

TEST(Utf8At, ReadsOneSequenceOrItsLongestValidBeginning) {
    const UnitCase cases[] = {
        {"ASCII", "A", 1, true, 0x41},
        {"NUL", std::string(1, '\0'), 1, true, 0},
        {"two bytes, lowest", "\xC2\x80", 2, true, 0x80},
        {"two bytes, highest", "\xDF\xBF", 2, true, 0x7FF},
        {"three bytes, lowest", "\xE0\xA0\x80", 3, true, 0x800},
        {"three bytes before the surrogates", "\xED\x9F\xBF", 3, true, 0xD7FF},
        {"three bytes after the surrogates", "\xEE\x80\x80", 3, true, 0xE000},
        {"three bytes, highest", "\xEF\xBF\xBF", 3, true, 0xFFFF},
        {"four bytes, lowest", "\xF0\x90\x80\x80", 4, true, 0x10000},
        {"four bytes, highest", "\xF4\x8F\xBF\xBF", 4, true, 0x10FFFF},
        {"followed by more", "\xC3\xA9xyz", 2, true, 0xE9},
        {"continuation byte alone", "\x80", 1, false, 0},
        {"C0 and C1 begin overlong forms", "\xC1\xBF", 1, false, 0},
        {"C0", "\xC0\x80", 1, false, 0},
        {"F5 begins nothing", "\xF5\x80\x80\x80", 1, false, 0},
        {"FF", "\xFF", 1, false, 0},
        {"overlong three bytes: E0 then below A0", "\xE0\x9F\xBF", 1, false, 0},
        {"surrogate: ED then above 9F", "\xED\xA0\x80", 1, false, 0},
        {"overlong four bytes: F0 then below 90", "\xF0\x8F\xBF\xBF", 1, false, 0},
        {"past U+10FFFF: F4 then above 8F", "\xF4\x90\x80\x80", 1, false, 0},
        {"cut after the lead", "\xE2", 1, false, 0},
        {"cut after two of three", "\xE2\x82", 2, false, 0},
        {"cut after three of four", "\xF0\x9F\x98", 3, false, 0},
        {"a lead where a continuation belongs", "\xE2\x82\xC3\xA9", 2, false, 0},
        {"ASCII where a continuation belongs", "\xC3(", 1, false, 0},
    };
    for (const UnitCase& c : cases) {
        const Utf8Unit u = utf8At(c.text, 0);
        EXPECT_EQ(u.length, c.length) << c.what;
        EXPECT_EQ(u.valid, c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(u.codePoint, c.codePoint) << c.what;
        }
    }
}

TEST(Utf8At, AgreesWithWritingEveryCodePoint) {
    // Every sequence of one to three bytes is well formed exactly when it is what
    // appendUtf8 writes for a code point that is no surrogate; four-byte ones with every
    // lead and second byte.
    const auto check = [](const std::string& bytes) {
        const Utf8Unit u = utf8At(bytes, 0);
        bool written = false;
        if (u.valid && u.length == bytes.size()) {
            std::string again;
            appendUtf8(again, u.codePoint);
            written = again == bytes && !(u.codePoint >= 0xD800 && u.codePoint <= 0xDFFF) && u.codePoint <= 0x10FFFF;
            EXPECT_TRUE(written) << "read as U+" << std::hex << static_cast<uint32_t>(u.codePoint);
        }
        return u.valid && u.length == bytes.size();
    };
    size_t wellFormed = 0;
    for (int a = 0; a < 256; ++a) {
        wellFormed += check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            wellFormed += check(two);
            if (a < 0xE0) continue;
            for (int c = 0; c < 256; ++c) {
                const std::string three = two + static_cast<char>(c);
                if (a < 0xF0) {
                    wellFormed += check(three);
                } else if (c == 0x80) {
                    wellFormed += check(three + '\x80');
                }
            }
        }
    }
    // 128 of one byte, 1,920 of two, 61,440 of three (U+0800 to U+FFFF less the
    // surrogates) and, with the third and fourth bytes 0x80, the second bytes that the
    // leads F0 to F4 allow.
    EXPECT_EQ(wellFormed, 128u + 1920u + 61440u + (48u + 3 * 64u + 16u));
}

struct Utf8Case {
    const char* what;
    std::string text;
    bool valid;
};

TEST(IsUtf8, AcceptsWellFormedTextOnly) {
    const Utf8Case cases[] = {
        {"empty", "", true},
        {"ASCII with controls", std::string("a\0\x1B\x7F", 4), true},
        {"two, three and four bytes", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"control characters are still UTF-8", "\xE2\x80\xAE\xC2\x85", true},
        {"Latin-1", "\xE9", false},
        {"overlong", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut at the end", "a\xF0\x9F\x98", false},
        {"lone continuation", "\xBF", false},
    };
    for (const Utf8Case& c : cases) EXPECT_EQ(isUtf8(c.text), c.valid) << c.what;
}

struct CountCase {
    const char* what;
    std::string text;
    size_t length;           // utf8Length
    size_t limit, prefix;    // utf8Prefix(text, limit)
};

TEST(Utf8Count, CountsCharactersAndCutsBetweenThem) {
    const std::string mixed = "a\xC3\xA9" "b\xE2\x82\xAC";  // a é b €
    const CountCase cases[] = {
        {"none", "", 0, 3, 0},
        {"a limit of nothing", mixed, 4, 0, 0},
        {"cut after the first two", mixed, 4, 2, 3},
        {"exactly all", mixed, 4, 4, 7},
        {"more than there is", mixed, 4, 10, 7},
        {"cut before a four-byte character", "x\xF0\x9F\x98\x80y", 3, 1, 1},
        {"a four-byte character whole", "x\xF0\x9F\x98\x80y", 3, 2, 5},
        {"each ill-formed byte is one character", "a\xFF\xE2\x82z", 5, 3, 3},
        {"a stray continuation byte counts too", "\x80\x80", 2, 1, 1},
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(utf8Length(c.text), c.length) << c.what;
        EXPECT_EQ(utf8Prefix(c.text, c.limit), c.prefix) << c.what;
    }
}

TEST(AppendUtf8, WritesEachLengthAtItsLimits) {
    const struct {
        char32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},          {0x800, "\xE0\xA0\x80"}, {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},     {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<uint32_t>(c.codePoint);
    }
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
