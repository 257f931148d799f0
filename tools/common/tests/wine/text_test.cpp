// Text at the Windows edge: UTF-8 and UTF-16 both ways, paths for W calls, and the
// ANSI names the plug-in would use (Wine's default ANSI code page is 1252).
#include "common/win/text.h"

#include <gtest/gtest.h>

#include "support/win/win_test_support.h"

namespace {

using brindlow::tools::win::ansiNameForPlugin;
using brindlow::tools::win::narrow;
using brindlow::tools::win::utf8FromAnsi;
using brindlow::tools::win::widen;
using brindlow::tools::win::widenPath;

// One case for either direction: the widening test feeds utf8 and expects utf16, the narrowing
// test the reverse. Cases with damaged input hold in one direction only, as the replacement
// character does not turn back into the bad bytes.
struct Conversion {
    const char* what;
    std::string utf8;
    std::wstring utf16;
};

TEST(WinText, WidenDecodesUtf8AndReplacesEachBadSequence) {
    // A sequence that starts well and is cut counts as one error: E6 97 before "z" gives one
    // U+FFFD. Where the second byte is already impossible, each byte counts alone: 80 may not
    // follow E0, so E0 80 AF gives three, and C0 starts no sequence at all, so C0 AF gives two.
    const Conversion cases[] = {
        {"ASCII", "plain", L"plain"},
        {"two, three and four bytes", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x93\xA7",
         L"caf\u00E9 \u65E5 \U0001F4E7"},
        {"a NUL byte stays", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"a stray continuation byte", "a\x80z", L"a\uFFFDz"},
        {"a byte never in UTF-8", "a\xFF\xFEz", L"a\uFFFD\uFFFDz"},
        {"a cut sequence is one replacement", "a\xE6\x97z", L"a\uFFFDz"},
        {"a sequence cut by the end", "a\xF0\x9F\x93", L"a\uFFFD"},
        {"an overlong form", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"Latin-1 text taken for UTF-8", "caf\xE9!", L"caf\uFFFD!"},
    };
    // The text of the case is printed on failure, since all cases share this one line.
    for (const Conversion& c : cases) EXPECT_EQ(widen(c.utf8), c.utf16) << c.what;
}

TEST(WinText, NarrowEncodesUtf16AndReplacesLoneSurrogates) {
    // EF BF BD is U+FFFD in UTF-8. The lone halves are built from numbers because a universal
    // character name may not denote a surrogate. Halves in the wrong order form no pair, so they
    // give two replacements.
    const Conversion cases[] = {
        {"ASCII", "plain", L"plain"},
        {"BMP and a pair", "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0 \xF0\x9F\x93\xA7",
         L"\u041F\u043E\u0447\u0442\u0430 \U0001F4E7"},
        {"a lone high surrogate", "a\xEF\xBF\xBDz", std::wstring(L"a") + wchar_t(0xD83D) + L"z"},
        {"a lone low surrogate", "a\xEF\xBF\xBD", std::wstring(L"a") + wchar_t(0xDCE7)},
        {"a high surrogate at the end", "\xEF\xBF\xBD", std::wstring(1, wchar_t(0xD83D))},
        {"swapped halves", "\xEF\xBF\xBD\xEF\xBF\xBD",
         std::wstring(1, wchar_t(0xDCE7)) + wchar_t(0xD83D)},
    };
    for (const Conversion& c : cases) EXPECT_EQ(narrow(c.utf16), c.utf8) << c.what;
}

TEST(WinText, WidenPathIsAbsoluteAndPrefixedAtEveryLength) {
    std::wstring cwd(32768, L'\0');
    // With a buffer that is large enough, the call returns the length without the NUL, and the
    // resize cuts the string to just the text.
    cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), &cwd[0]));
    // Only a drive's root ends in a separator. Dropping it lets the expected values below add
    // "\\rel" without doubling it.
    if (cwd.back() == L'\\') cwd.pop_back();
    // "C:\" and a name that brings the whole to exactly n characters.
    auto ofLength = [](size_t n) { return "C:\\" + std::string(n - 3, 'x'); };

    EXPECT_EQ(widenPath("C:\\short\\name.txt"), L"\\\\?\\C:\\short\\name.txt");
    EXPECT_EQ(widenPath("C:/short/name.txt"), L"\\\\?\\C:\\short\\name.txt");
    // Dot segments are resolved in the text, before the prefix goes on: "a\\.." cancels out
    // although no such folder need exist.
    EXPECT_EQ(widenPath("C:\\a\\..\\b\\.\\c"), L"\\\\?\\C:\\b\\c");
    EXPECT_EQ(widenPath("rel\\name"), L"\\\\?\\" + cwd + L"\\rel\\name");
    EXPECT_EQ(widenPath("C:\\\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0"), L"\\\\?\\C:\\\u041F\u043E\u0447\u0442\u0430");
    // A device's name is the file of that name in its folder, never "\\.\aux".
    EXPECT_EQ(widenPath("C:\\mail\\aux.eml"), L"\\\\?\\C:\\mail\\aux.eml");
    EXPECT_EQ(widenPath("C:\\mail\\con"), L"\\\\?\\C:\\mail\\con");
    // The device-like name is relative here, so it must also be joined to the current folder like
    // any other.
    EXPECT_EQ(widenPath("com1.eml"), L"\\\\?\\" + cwd + L"\\com1.eml");
    EXPECT_EQ(widenPath("C:\\a\\..\\nul.eml"), L"\\\\?\\C:\\nul.eml");
    EXPECT_EQ(widenPath("C:\\mail\\."), L"\\\\?\\C:\\mail");

    // These two lengths lie on either side of the classic limit: 260 counts the terminating NUL,
    // so 259 characters is the longest plain path. Both must come out in the same form.
    EXPECT_EQ(widenPath(ofLength(259)), L"\\\\?\\" + widen(ofLength(259)));
    EXPECT_EQ(widenPath(ofLength(260)), L"\\\\?\\" + widen(ofLength(260)));
    // The prefixed form is taken literally by the system: no "/", no "..", no ".".
    const std::string longName(300, 'y');
    EXPECT_EQ(widenPath("C:/a/../" + longName + "/./f"), L"\\\\?\\C:\\" + widen(longName) + L"\\f");
    // For a share, the two leading separators give way to the prefix and "UNC\\"; putting the bare
    // prefix in front would not name the share.
    EXPECT_EQ(widenPath("\\\\server\\share\\" + longName),
              L"\\\\?\\UNC\\server\\share\\" + widen(longName));
    EXPECT_EQ(widenPath("//server/share/" + longName),
              L"\\\\?\\UNC\\server\\share\\" + widen(longName));
    // Already in the literal form: left alone, short or long.
    EXPECT_EQ(widenPath("\\\\?\\C:\\x\\..\\y"), L"\\\\?\\C:\\x\\..\\y");
    EXPECT_EQ(widenPath("\\\\?\\C:\\" + longName), L"\\\\?\\C:\\" + widen(longName));
}

TEST(WinText, AnsiNamesExistOnlyForTextTheCodePageHolds) {
    // The expected bytes below are those of one code page; under another, such as a Japanese one,
    // the cases that must fail could well succeed.
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are for ANSI code page 1252, not " << GetACP();
    struct Case {
        const char* what;
        std::string utf8;
        bool hasForm;
        std::string ansi;
    };
    // Some literals are split because a "b" after an escape would be read as one more hex digit.
    // The empty name counts as having a form, so callers must tell an empty result from none.
    const Case cases[] = {
        {"ASCII", "C:\\Mail\\config\\", true, "C:\\Mail\\config\\"},
        {"the empty name", "", true, ""},
        {"Latin-1 letters", "C:\\Caf\xC3\xA9\\\xC3\x9C" "ber", true, "C:\\Caf\xE9\\\xDC" "ber"},
        {"1252's own beyond Latin-1 (euro, en dash)", "\xE2\x82\xAC\xE2\x80\x93", true, "\x80\x96"},
        {"Japanese", "C:\\\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.eml", false, ""},
        {"Cyrillic", "C:\\\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0", false, ""},
        // Best fit would make these "a" and "O": another file's name.
        {"a with macron", "\xC4\x81", false, ""},
        {"O with double acute", "\xC5\x90", false, ""},
        {"one such letter among others", "caf\xC3\xA9-\xC4\x81.txt", false, ""},
        {"outside the BMP", "\xF0\x9F\x93\xA7", false, ""},
        {"not UTF-8", "caf\xE9", false, ""},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> got = ansiNameForPlugin(c.utf8);
        EXPECT_EQ(got.has_value(), c.hasForm) << c.what;
        // Only a result that was also expected is looked into. A wrong answer in either direction
        // has been reported by the line above, and an empty optional is never dereferenced.
        if (got && c.hasForm) {
            EXPECT_EQ(*got, c.ansi) << c.what;
            // The way back must give the very same UTF-8, which proves that no character was
            // swapped for a similar one.
            EXPECT_EQ(utf8FromAnsi(*got), c.utf8) << c.what;
        }
    }
}

}  // namespace
