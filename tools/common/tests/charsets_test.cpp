// The charset table and its lookup: every name and alias of every row finds its row,
// in any case, quoted or with '_' for '-'; the names mail programs write that the tools
// knew before all still resolve; code pages by number; unknown names refused; and the
// one decoding path (built-in tables here, the rest through the platform's Charsets).
#include "common/text/charsets.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text/ascii.h"
#include "common/text/fake_charsets.h"

namespace brindlow {
namespace tools {
namespace {

using B = BuiltInCharset;

// Puts the row's own name first, then its aliases, split at single blanks. Two blanks together, or
// one at the start, give an empty name, which the table test reports; a single blank at the end
// leaves nothing to split and goes unseen.
std::vector<std::string> namesOf(const CharsetEntry& e) {
    std::vector<std::string> names{e.name};
    std::string_view aliases = e.aliases;
    while (!aliases.empty()) {
        const size_t blank = aliases.find(' ');
        names.emplace_back(aliases.substr(0, blank));
        // Without this break npos + 1 would wrap to 0, remove_prefix would take nothing away and
        // the last alias would be added for ever. With no blank left, substr(0, npos) has already
        // taken the whole rest.
        if (blank == std::string_view::npos) break;
        aliases.remove_prefix(blank + 1);
    }
    return names;
}

// Raises ASCII letters only, by 32 ('a' 97 to 'A' 65), and leaves digits, '-', '_' and ':' alone,
// so the result is another spelling of the same name.
std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// Walks the table itself, so a row added there is tested without a change here. A name standing in
// two rows of different names fails for one of them: the lookup gives one row for a spelling, and
// its name cannot equal both.
TEST(CharsetTable, EveryNameOfARowFindsThatRowAndNoOther) {
    const CharsetTable table = charsetTable();
    // An empty table would pass the loops below without a single check.
    ASSERT_GT(table.size, 0u);
    for (size_t i = 0; i < table.size; ++i) {
        const CharsetEntry& e = table.entries[i];
        EXPECT_NE(e.codePage, 0u) << e.name;
        for (const std::string& name : namesOf(e)) {
            ASSERT_FALSE(name.empty()) << e.name << ": two blanks in its aliases";
            // The spellings are the table's own, all lower, all upper, in double quotes, and
            // between a blank and a tab. '_' for '-' is not among them; "cp_1252" in the code page
            // test covers it.
            for (const std::string& written : {name, asciiLowered(name), upper(name), "\"" + name + "\"", " " + name + "\t"}) {
                const std::optional<Charset> found = lookUpCharset(written);
                // ASSERT, since found is dereferenced next; it ends the whole test at the first
                // spelling not found.
                ASSERT_TRUE(found.has_value()) << written;
                EXPECT_STREQ(found->name, e.name) << written << " (a name of two rows?)";
                EXPECT_EQ(found->codePage, e.codePage) << written;
                EXPECT_EQ(found->builtIn, e.builtIn) << written;
            }
        }
    }
}

// The code page and the table that decodes can differ: "latin1" keeps code page 28591 yet is
// decoded as windows-1252, and "ascii" keeps 20127 yet is read as UTF-8. B::none marks a charset
// left to the platform.
struct NameCase {
    const char* name;
    unsigned codePage;
    BuiltInCharset builtIn;
};

// The names the store's header decoding and the report's preview each knew before they
// shared the table, and what the table makes of them.
const NameCase kNamesInUse[] = {
    {"utf-8", 65001, B::utf8}, {"utf8", 65001, B::utf8}, {"unicode-1-1-utf-8", 65001, B::utf8},
    {"x-unicode20utf8", 65001, B::utf8}, {"us-ascii", 20127, B::utf8}, {"ascii", 20127, B::utf8},
    {"ansi_x3.4-1968", 20127, B::utf8}, {"ansi_x3.4-1986", 20127, B::utf8}, {"iso-ir-6", 20127, B::utf8},
    {"iso646-us", 20127, B::utf8}, {"iso_646.irv:1991", 20127, B::utf8}, {"us", 20127, B::utf8},
    {"ibm367", 20127, B::utf8}, {"cp367", 20127, B::utf8}, {"csascii", 20127, B::utf8},
    {"iso-8859-1", 28591, B::windows1252}, {"iso8859-1", 28591, B::windows1252},
    {"iso_8859-1", 28591, B::windows1252}, {"iso_8859-1:1987", 28591, B::windows1252},
    {"iso88591", 28591, B::windows1252}, {"latin1", 28591, B::windows1252}, {"latin-1", 28591, B::windows1252},
    {"l1", 28591, B::windows1252}, {"cp819", 28591, B::windows1252}, {"ibm819", 28591, B::windows1252},
    {"csisolatin1", 28591, B::windows1252}, {"iso-ir-100", 28591, B::windows1252},
    {"windows-1252", 1252, B::windows1252}, {"cp1252", 1252, B::windows1252}, {"x-cp1252", 1252, B::windows1252},
    {"cp-1252", 1252, B::windows1252}, {"windows1252", 1252, B::windows1252},
    {"iso-8859-15", 28605, B::iso885915}, {"iso8859-15", 28605, B::iso885915}, {"iso_8859-15", 28605, B::iso885915},
    {"iso885915", 28605, B::iso885915}, {"latin-9", 28605, B::iso885915}, {"latin9", 28605, B::iso885915},
    {"l9", 28605, B::iso885915}, {"csisolatin9", 28605, B::iso885915}, {"iso_8859-15:1998", 28605, B::iso885915},
    {"iso-8859-2", 28592, B::none}, {"latin2", 28592, B::none}, {"iso-8859-3", 28593, B::none},
    {"iso-8859-4", 28594, B::none}, {"iso-8859-5", 28595, B::none}, {"iso-8859-6", 28596, B::none},
    {"iso-8859-7", 28597, B::none}, {"iso-8859-8", 28598, B::none}, {"iso-8859-8-i", 38598, B::none},
    {"iso-8859-9", 28599, B::none}, {"latin5", 28599, B::none}, {"iso-8859-13", 28603, B::none},
    {"windows-1250", 1250, B::none}, {"windows-1251", 1251, B::none}, {"windows-1253", 1253, B::none},
    {"windows-1254", 1254, B::none}, {"windows-1255", 1255, B::none}, {"windows-1256", 1256, B::none},
    {"windows-1257", 1257, B::none}, {"windows-1258", 1258, B::none}, {"cp1250", 1250, B::none},
    {"cp1251", 1251, B::none}, {"cp1258", 1258, B::none}, {"koi8-r", 20866, B::none},
    {"koi8-u", 21866, B::none}, {"ibm866", 866, B::none}, {"cp866", 866, B::none}, {"cp850", 850, B::none},
    {"ibm850", 850, B::none}, {"cp437", 437, B::none}, {"ibm437", 437, B::none}, {"windows-874", 874, B::none},
    {"tis-620", 874, B::none}, {"shift_jis", 932, B::none}, {"shift-jis", 932, B::none}, {"sjis", 932, B::none},
    {"x-sjis", 932, B::none}, {"windows-31j", 932, B::none}, {"cp932", 932, B::none}, {"euc-jp", 20932, B::none},
    {"iso-2022-jp", 50220, B::none}, {"csiso2022jp", 50220, B::none}, {"gb2312", 936, B::none},
    {"gbk", 936, B::none}, {"cp936", 936, B::none}, {"x-gbk", 936, B::none}, {"gb18030", 54936, B::none},
    {"hz-gb-2312", 52936, B::none}, {"big5", 950, B::none}, {"big5-hkscs", 950, B::none}, {"cp950", 950, B::none},
    {"euc-kr", 949, B::none}, {"ks_c_5601-1987", 949, B::none}, {"cp949", 949, B::none},
    {"iso-2022-kr", 50225, B::none}, {"utf-7", 65000, B::none}, {"macintosh", 10000, B::none},
    {"x-mac-roman", 10000, B::none},
};

// kNamesInUse is written out by hand, apart from the table, so an alias dropped from the table
// fails here, though the walk over the table's own rows would still pass.
TEST(CharsetLookup, TheNamesMailUsesResolve) {
    for (const NameCase& c : kNamesInUse) {
        const std::optional<Charset> found = lookUpCharset(c.name);
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(found->codePage, c.codePage) << c.name;
        EXPECT_EQ(found->builtIn, c.builtIn) << c.name;
    }
}

// A prefix with a number resolves even where the table has no row, and the code page is then the
// number itself. Where a row has that number, the row is found: "cp65001" gives UTF-8. Resolving
// does not mean the page can be decoded: "cp852" resolves here, but decoding it below gives
// Decoded::unknown.
TEST(CharsetLookup, CodePagesByNumber) {
    const struct {
        const char* name;
        const char* row;  // "" for a code page the table has no row of
        unsigned codePage;
    } cases[] = {
        {"cp852", "", 852},
        {"IBM852", "", 852},
        {"windows-1361", "", 1361},
        {"x-cp1251", "windows-1251", 1251},
        {"ibm866", "IBM866", 866},
        {"cp65001", "UTF-8", 65001},
        {"CP28591", "ISO-8859-1", 28591},
        {"cp_1252", "windows-1252", 1252},  // '_' is '-', and "cp-1252" is a name of its own
        {"cp123456", "", 123456},
    };
    for (const auto& c : cases) {
        const std::optional<Charset> found = lookUpCharset(c.name);
        ASSERT_TRUE(found.has_value()) << c.name;
        // STREQ tells a null from "", so a code page without a row must carry an empty name, not a
        // null one.
        EXPECT_STREQ(found->name, c.row) << c.name;
        EXPECT_EQ(found->codePage, c.codePage) << c.name;
    }
}

// Near misses: known names cut short ("koi8") or with something added ("utf-8x", "latin1;"), and
// malformed numbers. Zero, a letter among the digits and seven digits are refused, where the six
// of "cp123456" pass. "cp-12" is refused although "cp-1252" resolves, because that one is a name
// in the table.
TEST(CharsetLookup, RefusesWhatItDoesNotKnow) {
    for (const char* name : {"", "  ", "\"\"", "x-unheard-of", "utf-8x", "xutf-8", "iso-8859", "koi8",
                             "utf-8*en", "iso 8859-1", "latin1;", "cp", "cp0", "cp12a", "cp-12", "windows-",
                             "cp1234567", "ibm", "utf-8\x1B"}) {
        // The quotes make an empty or blank name visible in the failure text.
        EXPECT_FALSE(lookUpCharset(name).has_value()) << "\"" << name << "\"";
    }
}

// The bare name loses the white space and quotes around it but keeps its case and '_'; the
// normalized one is also lowered and has '_' turned into '-'. A blank inside a name stays in both.
TEST(CharsetNames, NormalizedAsTheyAreCompared) {
    const struct {
        const char* given;
        const char* bare;
        const char* normalized;
    } cases[] = {
        {"UTF-8", "UTF-8", "utf-8"},
        {"\"ISO_8859-1\" ", "ISO_8859-1", "iso-8859-1"},
        {" 'Shift_JIS'\t", "Shift_JIS", "shift-jis"},
        {"\t KOI8-R ", "KOI8-R", "koi8-r"},
        {"a b", "a b", "a b"},
        {"\"\"", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bareCharsetName(c.given), c.bare) << c.given;
        EXPECT_EQ(normalizeCharsetName(c.given), c.normalized) << c.given;
    }
}

// A name not found is recorded as a failure and a default Charset returned, so the calling test
// goes on. ASSERT_TRUE would not compile here, as it needs a function returning void.
Charset named(const char* name) {
    const std::optional<Charset> c = lookUpCharset(name);
    EXPECT_TRUE(c.has_value()) << name;
    return c.value_or(Charset());
}

struct DecodeCase {
    const char* what;
    const char* charset;
    std::string bytes;
    OnInvalid onInvalid;
    Decoded result;
    std::string utf8;  // appended when ok
};

TEST(DecodeCharset, BuiltInTablesAndThePlatform) {
    // "\x93" and "caf" are separate literals because a hex escape takes every hex digit after it,
    // and c, a and f are hex digits. In the first row 0x81, which has no character in
    // windows-1252, becomes U+0081, written C2 81.
    const DecodeCase cases[] = {
        {"windows-1252's quotes, euro and an unassigned byte", "windows-1252", "\x80\x93ok\x94\x81",
         OnInvalid::refuse, Decoded::ok, "\xE2\x82\xAC\xE2\x80\x9Cok\xE2\x80\x9D\xC2\x81"},
        {"ISO-8859-1 read as windows-1252", "latin1", "\x93" "caf\xE9\x94", OnInvalid::refuse, Decoded::ok,
         "\xE2\x80\x9C" "caf\xC3\xA9\xE2\x80\x9D"},
        {"ISO-8859-15's euro and S caron, and a letter Latin-1 has too", "ISO-8859-15", "\xA4\xA6\xE9",
         OnInvalid::refuse, Decoded::ok, "\xE2\x82\xAC\xC5\xA0\xC3\xA9"},
        {"UTF-8 whole", "utf-8", "caf\xC3\xA9", OnInvalid::refuse, Decoded::ok, "caf\xC3\xA9"},
        {"ill-formed UTF-8 refused", "utf-8", "caf\xE9", OnInvalid::refuse, Decoded::invalid, ""},
        {"ill-formed UTF-8 kept for the escaping", "utf-8", "caf\xE9", OnInvalid::bestEffort, Decoded::ok, "caf\xE9"},
        {"US-ASCII holding UTF-8 read as UTF-8", "us-ascii", "caf\xC3\xA9", OnInvalid::refuse, Decoded::ok,
         "caf\xC3\xA9"},
        {"US-ASCII holding Latin-1 refused", "us-ascii", "caf\xE9", OnInvalid::refuse, Decoded::invalid, ""},
        {"KOI8-R through the platform", "KOI8-R", "\xD0\xD2\xC9\xD7\xC5\xD4", OnInvalid::refuse, Decoded::ok,
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"a byte the platform refuses", "koi8-r", "\xD0\x80", OnInvalid::refuse, Decoded::invalid, ""},
        {"a byte the platform replaces", "koi8-r", "\xD0\x80", OnInvalid::bestEffort, Decoded::ok,
         "\xD0\xBF\xEF\xBF\xBD"},
        {"a code page the platform lacks", "cp852", "abc", OnInvalid::refuse, Decoded::unknown, ""},
    };
    for (const DecodeCase& c : cases) {
        // A new fake for each case, so that calls holds only what this one decode asked for.
        FakeCharsets platform;
        // The text already in out shows that decodeCharset appends. It also shows that a failure
        // leaves nothing behind: in "\xD0\x80" as KOI8-R the first byte is good, yet after the
        // refusal out must still be just "kept:".
        std::string out = "kept:";
        EXPECT_EQ(decodeCharset(named(c.charset), c.bytes, c.onInvalid, &platform, &out), c.result) << c.what;
        EXPECT_EQ(out, "kept:" + (c.result == Decoded::ok ? c.utf8 : std::string())) << c.what;
        const bool builtIn = named(c.charset).builtIn != B::none;
        // A refusal by the platform still counts as a call: KOI8-R with Decoded::invalid makes the
        // right side false, so calls must not be empty. For "cp852" the result is unknown, and no
        // call may be recorded.
        EXPECT_EQ(platform.calls.empty(), builtIn || c.result == Decoded::unknown)
            << c.what << ": the platform is asked only for what the table does not decode";
    }
}

// Best effort does not help without a platform: KOI8-R is still unknown. Both calls share out, so
// the last check also proves that the first one appended nothing.
TEST(DecodeCharset, WithoutAPlatformOnlyTheBuiltInOnes) {
    std::string out;
    EXPECT_EQ(decodeCharset(named("koi8-r"), "\xD0", OnInvalid::bestEffort, nullptr, &out), Decoded::unknown);
    EXPECT_EQ(decodeCharset(named("iso-8859-1"), "\xE9", OnInvalid::bestEffort, nullptr, &out), Decoded::ok);
    EXPECT_EQ(out, "\xC3\xA9");
}

// The two tables place the euro differently: windows-1252 has it at 0x80, ISO-8859-15 at 0xA4.
// Each is therefore asked for both bytes, and the one that is not its euro must map to its own
// value.
TEST(DecodeCharset, SingleBytesOfTheBuiltInTables) {
    EXPECT_EQ(singleByteCodePoint(B::windows1252, 'A'), U'A');
    EXPECT_EQ(singleByteCodePoint(B::windows1252, 0x80), 0x20ACu);
    EXPECT_EQ(singleByteCodePoint(B::windows1252, 0xA4), 0xA4u);
    EXPECT_EQ(singleByteCodePoint(B::iso885915, 0x80), 0x80u);
    EXPECT_EQ(singleByteCodePoint(B::iso885915, 0xA4), 0x20ACu);
    EXPECT_EQ(singleByteCodePoint(B::iso885915, 0xFF), 0xFFu);
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
