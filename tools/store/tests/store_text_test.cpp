// Readable texts: encoded words decoded through a small table of charsets (the Windows
// code pages stand behind the same interface), everything undecodable kept as stored;
// CSV fields as RFC 4180 writes them; case-blind search; UTF-8 prefixes.
#include "store_text.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "store_test_support.h"
#include "test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;
using testing_support::show;

using test::StringSink;
using test::TableCharsets;

// Stored header texts go through decodeHeaderText with a scratch buffer for decoded bytes and a
// TextBuilder for the result, and the tests compare the result with readable UTF-8. The remaining
// tests call the smaller text functions directly: the UTF-8 check, CSV quoting, case-blind search
// and cutting by characters. Strings are measured with strlen, so no sample may hold a zero byte.
struct DecodeCase {
    const char* name;
    const char* stored;
    const char* want;
};

// Neighbouring words of one charset are joined as bytes before conversion: ww== is C3 and qQ== is
// A9, each invalid alone but together one character. The price is that a joined run the charset
// refuses stays stored as a whole. Five base64 letters are refused because the fifth carries only
// 6 bits. The empty word's literal is split so that its two question marks and equals sign do not
// form a trigraph.
const DecodeCase kDecodeCases[] = {
    {"plain text unchanged", "You have won a prize", "You have won a prize"},
    {"Q with underscores and escapes", "=?utf-8?Q?Caf=C3=A9_au_lait?=", "Caf\xC3\xA9 au lait"},
    {"B with padding", "=?UTF-8?B?Q2Fmw6k=?=", "Caf\xC3\xA9"},
    {"letters of encoding and escapes in small letters", "=?ISO-8859-1?q?caf=e9?=", "caf\xC3\xA9"},
    {"blanks between two words dropped", "=?utf-8?Q?a?= \t =?utf-8?Q?b?=", "ab"},
    {"blank between a word and text kept", "=?utf-8?Q?a?= b", "a b"},
    {"text before a word kept", "Re: =?utf-8?Q?x?=", "Re: x"},
    {"character split between two words", "=?utf-8?B?ww==?= =?utf-8?B?qQ==?=", "\xC3\xA9"},
    {"neighbouring words of different charsets", "=?iso-8859-1?Q?=E9?= =?utf-8?Q?=C3=A9?=", "\xC3\xA9\xC3\xA9"},
    {"language suffix of the charset", "=?utf-8*en?Q?hi?=", "hi"},
    {"empty encoded text", "=?utf-8?Q?" "?=", ""},
    {"trailing blanks after a word kept", "=?utf-8?Q?a?=  ", "a  "},
    {"unknown charset shown as stored", "=?x-bogus?Q?abc?=", "=?x-bogus?Q?abc?="},
    {"bad Q escape shown as stored", "=?utf-8?Q?a=ZZ?=", "=?utf-8?Q?a=ZZ?="},
    {"bad B letters shown as stored", "=?utf-8?B?!!!!?=", "=?utf-8?B?!!!!?="},
    {"B of a length no encoder writes", "=?utf-8?B?QUJDR?=", "=?utf-8?B?QUJDR?="},
    {"bytes the charset refuses shown as stored", "=?utf-8?Q?=FF?=", "=?utf-8?Q?=FF?="},
    {"joined run the charset refuses shown whole as stored", "=?utf-8?Q?=C3?= =?utf-8?Q?=28?=",
     "=?utf-8?Q?=C3?= =?utf-8?Q?=28?="},
    {"bad word between good ones keeps its blanks", "=?utf-8?Q?a?= =?utf-8?Q?=ZZ?= =?utf-8?Q?b?=",
     "a =?utf-8?Q?=ZZ?= b"},
    {"word cut off by a column width", "Offer =?utf-8?Q?Caf=C3", "Offer =?utf-8?Q?Caf=C3"},
    {"blank inside a word makes it text", "=?utf-8?Q?a b?=", "=?utf-8?Q?a b?="},
    {"unknown encoding letter", "=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
    {"8-bit text in the local code page", "caf\xE9", "caf\xC3\xA9"},
    {"8-bit text that is UTF-8 already", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"lone =? at the end", "a =?", "a =?"},
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesReadableText) {
    const DecodeCase& c = GetParam();
    TableCharsets charsets;
    unsigned char scratch[256];
    char out[512];
    TextBuilder b(out, sizeof out);
    decodeHeaderText(c.stored, std::strlen(c.stored), charsets, scratch, sizeof scratch, b);
    // Reading out as a C string relies on the builder keeping it terminated, also when nothing was
    // appended, as for the empty encoded word.
    EXPECT_EQ(std::string(out), std::string(c.want)) << "got " << show(out) << ", want " << show(c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Scratch limits decoded bytes: abc and def need 6 together but 3 each, so they fit the 4 bytes
// one at a time, while abcdef never does and stays as stored. The output buffer is ample, so only
// the scratch can be the cause.
TEST(Decode, ScratchBoundsTheWordsNotTheText) {
    TableCharsets charsets;
    unsigned char scratch[4];
    struct Row {
        const char* stored;
        const char* want;
    } rows[] = {
        // Together too big for the scratch: each is decoded on its own.
        {"=?utf-8?Q?abc?= =?utf-8?Q?def?=", "abcdef"},
        // One word bigger than the scratch cannot be decoded at all.
        {"=?utf-8?Q?abcdef?=", "=?utf-8?Q?abcdef?="},
    };
    for (const Row& r : rows) {
        char out[128];
        TextBuilder b(out, sizeof out);
        decodeHeaderText(r.stored, std::strlen(r.stored), charsets, scratch, sizeof scratch, b);
        EXPECT_EQ(std::string(out), r.want) << "got " << show(out);
    }
}

// Besides broken sequences, the refused rows hold forms that look complete: C0 AF and E0 80 AF are
// overlong spellings of a slash, ED A0 80 is a surrogate, and F4 90 80 80 lies just above
// U+10FFFF.
TEST(Utf8, WellFormedOnly) {
    struct Row {
        const char* bytes;
        bool valid;
    } rows[] = {
        {"plain", true},         {"\xC3\xA9", true},          {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true}, {"\xC3", false},           {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},  {"\xED\xA0\x80", false},     {"\xF4\x90\x80\x80", false},
        {"\xA9", false},          {"\xC3\x28", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(isUtf8(reinterpret_cast<const unsigned char*>(r.bytes), std::strlen(r.bytes)), r.valid)
            << show(r.bytes);
}

// A comma, a quote or a line break forces quoting, but blanks at the ends do not. A field of one
// quote becomes four: the opening one, the quote doubled, and the closing one.
TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Row {
        const char* field;
        const char* want;
    } rows[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"  blanks  ", "  blanks  "},
    };
    for (const Row& r : rows) {
        StringSink sink;
        putCsvField(sink, r.field, std::strlen(r.field));
        EXPECT_EQ(sink.text, r.want) << "field " << show(r.field);
    }
}

TEST(Search, LettersMatchWithoutRegardToCaseOtherBytesExactly) {
    const char hay[] = "Quarterly Report \xC3\xA9t\xC3\xA9";
    EXPECT_TRUE(containsFolded(hay, std::strlen(hay), "quarterly report", 16));
    EXPECT_TRUE(containsFolded(hay, std::strlen(hay), "\xC3\xA9t", 3));
    // The text matches up to "report" and then has a blank where the s should be, so a partial
    // match must not count.
    EXPECT_FALSE(containsFolded(hay, std::strlen(hay), "reports", 7));
    EXPECT_TRUE(containsFolded(hay, std::strlen(hay), "", 0));
    // A search text longer than the searched one must be refused by length, before any comparison
    // runs past the end.
    EXPECT_FALSE(containsFolded("ab", 2, "abc", 3));
}

TEST(Utf8, PrefixNeverCutsASequence) {
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    const char text[] = "a\xC3\xA9" "b\xE2\x82\xAC";
    // The limit counts characters and the result counts bytes: the sequences take 1, 2, 1 and 3
    // bytes, so 2 characters end at byte 3 and 4 at byte 7. A limit beyond the text gives its
    // whole length.
    EXPECT_EQ(utf8Prefix(text, std::strlen(text), 2), 3u);
    EXPECT_EQ(utf8Prefix(text, std::strlen(text), 4), 7u);
    EXPECT_EQ(utf8Prefix(text, std::strlen(text), 10), 7u);
    EXPECT_EQ(utf8Length(text, std::strlen(text)), 4u);
}

}  // namespace
}  // namespace store
}  // namespace brindlow
