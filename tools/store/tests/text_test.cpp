// Readable texts: encoded words decoded through the charsets of the table and the
// tools' stand-in for the Windows code pages, everything undecodable kept as stored;
// the From's display name decoded, its address not; CSV fields quoted, escaped and
// kept from being formulas.
#include "store/text.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;
using testing_support::show;

using tools::FakeCharsets;

// The strings are C strings, so a case can hold neither a zero byte in its stored text nor one in
// its wanted result. The name becomes part of the test's name through caseName, and googletest
// wants those names distinct within the table.
struct DecodeCase {
    const char* name;
    const char* stored;
    const char* want;
};

// Where stored and want are equal, the row checks that a fault leaves the text byte for byte. The
// empty encoded text is written as two literals because question mark, question mark, equals sign
// in a row is a trigraph for # before C++17. In the split character row the first word yields only
// C3 and the second only A9; neither is UTF-8 alone, so the bytes must be joined before the
// charset sees them.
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
    {"8-bit bytes that are not UTF-8 in US-ASCII shown as stored", "=?us-ascii?Q?caf=E9?=", "=?us-ascii?Q?caf=E9?="},
    {"a byte the platform's charset refuses shown as stored", "=?koi8-r?Q?=D0=80?=", "=?koi8-r?Q?=D0=80?="},
    {"the platform's charset", "=?KOI8-R?Q?=D0=D2=C9=D7=C5=D4?=", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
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

// The table's tests register as the suite Table/Decode, so the plain TEST(Decode, ...) further
// down forms a suite of its own and does not clash with this fixture.
class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesReadableText) {
    const DecodeCase& c = GetParam();
    FakeCharsets charsets;
    std::string out;
    decodeHeaderText(c.stored, charsets, &out);
    EXPECT_EQ(out, std::string(c.want)) << "got " << show(out) << ", want " << show(c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return caseName(info.param.name); });

// A run of words as long as the whole text is decoded in one piece, whatever its
// length: no scratch of a fixed size cuts it.
TEST(Decode, LongRunsOfWordsAreJoinedWhole) {
    FakeCharsets charsets;
    std::string stored, want;
    for (int i = 0; i < 2000; ++i) {
        // The blank after a word is dropped when another word follows, so 1999 of the 2000 blanks
        // vanish and the last one stays, which is why the result must be want plus one blank. At
        // 17 bytes a word the stored text is 34,000 bytes long.
        stored += "=?utf-8?B?w6k=?= ";  // one "é" a word
        want += "\xC3\xA9";
    }
    std::string out;
    decodeHeaderText(stored, charsets, &out);
    EXPECT_EQ(out, want + " ");
    // A character split between words 1999 words apart from the run's start.
    std::string split;
    for (int i = 0; i < 1999; ++i) split += "=?utf-8?Q?a?=";
    // These words follow one another with no blank between them. C3 ends the first of the two and
    // A9 opens the second, so decoding the long run in pieces that part them would lose the
    // character.
    split += "=?utf-8?Q?=C3?==?utf-8?Q?=A9?=";
    out.clear();
    decodeHeaderText(split, charsets, &out);
    EXPECT_EQ(out, std::string(1999, 'a') + "\xC3\xA9");
}

struct FromCase {
    const char* name;
    const char* stored;
    const char* want;
};

// The row with a word between the angle brackets guards the address: decoding it would show an
// address other than the stored one. With no brackets there is no address to spare, so the whole
// value goes through decoding.
const FromCase kFromCases[] = {
    {"display name in Q", "=?utf-8?Q?Caf=C3=A9_Owner?= <cafe@example.org>", "Caf\xC3\xA9 Owner <cafe@example.org>"},
    {"display name in B, latin-1", "=?iso-8859-1?B?Suly9G1l?= <j@example.org>", "J\xC3\xA9r\xC3\xB4me <j@example.org>"},
    {"an encoded word inside the address is left as stored", "x <=?utf-8?Q?admin?=@bank.example>",
     "x <=?utf-8?Q?admin?=@bank.example>"},
    {"no address: the whole value is decoded", "=?utf-8?Q?Ann?=", "Ann"},
    {"address alone", "<ann@example.org>", "<ann@example.org>"},
    {"undecodable display name as stored", "=?x-bogus?Q?abc?= <a@b>", "=?x-bogus?Q?abc?= <a@b>"},
};

TEST(DecodeFrom, DecodesTheDisplayNameOnly) {
    FakeCharsets charsets;
    // One test walks the table, so the case's name is put into the message. EXPECT rather than
    // ASSERT lets the later rows run after one has failed.
    for (const FromCase& c : kFromCases) {
        std::string out;
        decodeFromText(c.stored, charsets, &out);
        EXPECT_EQ(out, c.want) << c.name << ": got " << show(out);
    }
}

TEST(Csv, EveryFieldIsQuotedAndEscaped) {
    struct Row {
        const char* name;
        std::string field;
        // True for text taken from the mail tree, which gets an apostrophe in front when it starts
        // with a formula character; false for the tool's own values, so that -1 stays a number.
        bool fromTree;
        std::string want;
    } rows[] = {
        {"plain", "plain", false, "\"plain\""},
        {"empty", "", true, "\"\""},
        {"comma", "a,b", true, "\"a,b\""},
        {"quotes doubled", "say \"hi\"", true, "\"say \"\"hi\"\"\""},
        {"line ends escaped, never raw", "two\r\nlines", true, "\"two\\x0D\\x0Alines\""},
        {"escape sequence and bell", "\x1B[2J\x07", true, "\"\\x1B[2J\\x07\""},
        {"bidi override", "abc\xE2\x80\xAE" "fed", true, "\"abc\\u202Efed\""},
        {"backslash of the text doubled", "C:\\x", true, "\"C:\\\\x\""},
        {"invalid byte", "caf\xE9", true, "\"caf\\xE9\""},
        {"formula from the tree", "=HYPERLINK(\"x\")", true, "\"'=HYPERLINK(\"\"x\"\")\""},
        {"plus", "+1", true, "\"'+1\""},
        {"minus", "-1", true, "\"'-1\""},
        {"at", "@SUM(A1)", true, "\"'@SUM(A1)\""},
        {"tab first", "\t=1", true, "\"'\t=1\""},
        {"carriage return first", "\r=1", true, "\"'\\x0D=1\""},
        {"the tool's own field is never prefixed", "-1", false, "\"-1\""},
        {"a formula character later is harmless", "a=b", true, "\"a=b\""},
    };
    // The prefix is chosen by the field's first raw character, before escaping: a leading carriage
    // return gives an apostrophe and then \x0D. Doubling the text's own backslashes keeps a stored
    // C:\x apart from an escape the writer made. The bidi row splits its literal because the hex
    // escape would otherwise swallow the letters fed.
    for (const Row& r : rows) {
        std::string out;
        appendCsvField(out, r.field, r.fromTree);
        EXPECT_EQ(out, r.want) << r.name << ": got " << show(out);
        // Checked for each row, but the invalid byte row is the one that needs it: a raw E9 passed
        // through would make the output something other than UTF-8.
        EXPECT_TRUE(tools::isUtf8(out)) << r.name;
    }
}

}  // namespace
}  // namespace store
}  // namespace brindlow
