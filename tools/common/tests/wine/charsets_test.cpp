// The code pages behind the table: real texts in real code pages through
// MultiByteToWideChar, bytes a code page refuses or replaces, code pages the system
// lacks, the ANSI code page (Wine's default is 1252), and the tests' stand-in, whose
// tables must read every byte it defines as Windows reads it.
#include "common/win/charsets.h"

#include <string>

#include <gtest/gtest.h>

#include "common/text/fake_charsets.h"

namespace {

using brindlow::tools::Charset;
using brindlow::tools::FakeCharsets;
using brindlow::tools::lookUpCharset;
using brindlow::tools::OnInvalid;
using brindlow::tools::win::WinCharsets;

Charset named(const char* name) {
    const std::optional<Charset> c = lookUpCharset(name);
    EXPECT_TRUE(c.has_value()) << name;
    return c.value_or(Charset());
}

struct RealText {
    const char* charset;  // as mail names it
    std::string bytes;
    std::string utf8;
};

TEST(WinCharsets, RealCodePagesReadRealTexts) {
    const RealText cases[] = {
        {"KOI8-R", "\xD0\xD2\xC9\xD7\xC5\xD4", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"windows-1251", "\xEF\xF0\xE8\xE2\xE5\xF2", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"cyrillic", "\xDF\xE0\xD8\xD2\xD5\xE2", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"latin2", "\xA3\xF3\x64\xBC", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
        {"greek", "\xC5\xEB\xEB\xDC\xE4\xE1", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"},
        {"latin5", "T\xFCrk\xE7" "e", "T\xC3\xBCrk\xC3\xA7" "e"},
        {"Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"GB2312", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"Big5", "\xA4\xA4\xA4\xE5", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"ks_c_5601-1987", "\xC7\xD1\xB1\xB9\xBE\xEE", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
        {"cp852", "\x9D\xA2" "d\xAB", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
    };
    const WinCharsets charsets;
    for (const RealText& c : cases) {
        const Charset charset = named(c.charset);
        ASSERT_TRUE(charsets.converts(charset)) << c.charset << " (code page " << charset.codePage << ")";
        for (const OnInvalid onInvalid : {OnInvalid::refuse, OnInvalid::bestEffort}) {
            std::string out = "kept:";
            EXPECT_TRUE(charsets.toUtf8(charset, c.bytes, onInvalid, &out)) << c.charset;
            EXPECT_EQ(out, "kept:" + c.utf8) << c.charset;
        }
    }
}

TEST(WinCharsets, BytesACodePageRefusesOrReplaces) {
    const WinCharsets charsets;
    // Shift_JIS: a lead byte cut off by the end, and a byte that begins nothing. What
    // stands in for them is the system's (Windows has U+30FB for a cut lead byte, Wine
    // drops what begins nothing); the rest is kept.
    const struct {
        std::string bytes, before, after;
    } cases[] = {{"ab\x93", "ab", ""}, {"a\xA0\x80z", "a", "z"}};
    for (const auto& c : cases) {
        std::string out = "kept:";
        EXPECT_FALSE(charsets.toUtf8(named("Shift_JIS"), c.bytes, OnInvalid::refuse, &out));
        EXPECT_EQ(out, "kept:");
        EXPECT_TRUE(charsets.toUtf8(named("Shift_JIS"), c.bytes, OnInvalid::bestEffort, &out));
        EXPECT_EQ(out.substr(0, 5 + c.before.size()), "kept:" + c.before) << out;
        EXPECT_EQ(out.substr(out.size() - c.after.size()), c.after) << out;
    }
}

TEST(WinCharsets, CodePagesTheSystemLacksAreNotConverted) {
    const WinCharsets charsets;
    Charset none;
    EXPECT_FALSE(charsets.converts(none));
    EXPECT_FALSE(charsets.converts(named("cp123456")));
    std::string out;
    EXPECT_FALSE(charsets.toUtf8(named("cp123456"), "abc", OnInvalid::bestEffort, &out));
    EXPECT_EQ(out, "");
}

TEST(WinCharsets, TextWithoutACharsetIsInTheAnsiCodePage) {
    ASSERT_EQ(GetACP(), 1252u) << "the tests' prefix runs in code page 1252";
    const WinCharsets charsets;
    std::string out;
    charsets.localToUtf8("caf\xE9 \x80", &out);
    EXPECT_EQ(out, "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(WinCharsets, TheTestsStandInReadsItsBytesAsWindowsDoes) {
    const WinCharsets windows;
    const FakeCharsets fake;
    size_t defined = 0;
    for (const char* name : {"koi8-r", "iso-8859-5", "windows-1251"}) {
        const Charset charset = named(name);
        ASSERT_TRUE(fake.converts(charset)) << name;
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            std::string fromFake, fromWindows;
            if (!fake.toUtf8(charset, byte, OnInvalid::refuse, &fromFake)) continue;
            ++defined;
            ASSERT_TRUE(windows.toUtf8(charset, byte, OnInvalid::refuse, &fromWindows)) << name << " byte " << b;
            EXPECT_EQ(fromFake, fromWindows) << name << " byte " << b;
        }
    }
    EXPECT_EQ(defined, 3u * (128 + 66));  // ASCII, А-я, Ё and ё in each
}

}  // namespace
