// The one escaping rule for text a person reads: each kind of dangerous or invisible
// character, bytes that are not UTF-8, and text that must pass untouched.
#include "common/safe_text.h"

#include <string>

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

// Checks safeText and appendSafeText against a table of exact input and output pairs, then against
// a string holding every byte value. Each table row becomes a test of its own: the row is copied
// into the suite, fetched by the test body, and run through both functions, which must agree on
// the wanted text. The second test names no exact output and checks only what must hold for
// arbitrary bytes: valid UTF-8 and no ASCII control character but tab.
struct SafeCase {
    const char* what;
    // A std::string and not a char pointer, so that a NUL inside the text is carried: the row
    // "a\0b" with length 3 reaches the function as three bytes.
    std::string in;
    std::string want;
};

class SafeTextTable : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeTextTable, EscapesWhatCanFoolAReader) {
    const SafeCase& c = GetParam();
    EXPECT_EQ(safeText(c.in), c.want) << c.what;
    // Starts with text so that the append shows it adds to the string and leaves what was there:
    // for "ring" and byte 07 the result is "kept:ring\x07", the escape being four visible
    // characters.
    std::string appended = "kept:";
    appendSafeText(appended, c.in);
    EXPECT_EQ(appended, "kept:" + c.want) << c.what;
}

// Cases with NUL bytes are spelled with explicit lengths.
const SafeCase kSafeCases[] = {
    {"plain ASCII", "Subject: hello", "Subject: hello"},
    {"empty", "", ""},
    {"tab kept", "a\tb", "a\tb"},
    {"screen clear", "\x1B[2J", "\\x1B[2J"},
    {"bell", "ring\x07", "ring\\x07"},
    {"backspace", "ab\bc", "ab\\x08c"},
    {"carriage return", "fake\rreal", "fake\\x0Dreal"},
    {"line feed", "one\ntwo", "one\\x0Atwo"},
    {"NUL", std::string("a\0b", 3), "a\\x00b"},
    {"unit separator", "\x1F", "\\x1F"},
    {"DEL", "x\x7Fy", "x\\x7Fy"},
    {"backslash doubled", "C:\\dir", "C:\\\\dir"},
    {"a typed escape cannot pass for one", "\\x1B", "\\\\x1B"},
    {"a typed escape next to a real one", "\\\x1B", "\\\\\\x1B"},
    {"right-to-left override", "gpj.\xE2\x80\xAE" "exe", "gpj.\\u202Eexe"},
    {"left-to-right embedding", "\xE2\x80\xAA", "\\u202A"},
    {"LRM and RLM", "\xE2\x80\x8E\xE2\x80\x8F", "\\u200E\\u200F"},
    {"isolates U+2066-U+2069",
     "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066\\u2067\\u2068\\u2069"},
    {"U+2065 is not an isolate", "\xE2\x81\xA5", "\xE2\x81\xA5"},
    {"U+206A is past the isolates", "\xE2\x81\xAA", "\xE2\x81\xAA"},
    {"Arabic letter mark", "\xD8\x9C", "\\u061C"},
    {"line separator", "a\xE2\x80\xA8z", "a\\u2028z"},
    {"paragraph separator", "\xE2\x80\xA9", "\\u2029"},
    {"U+202F narrow space kept", "\xE2\x80\xAF", "\xE2\x80\xAF"},
    {"C1 next line", "\xC2\x85", "\\u0085"},
    {"C1 CSI", "\xC2\x9B" "2J", "\\u009B2J"},
    {"C1 first and last", "\xC2\x80\xC2\x9F", "\\u0080\\u009F"},
    {"U+00A0 is not C1", "\xC2\xA0", "\xC2\xA0"},
    {"e acute", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"U+10FFFF kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"Latin-1 byte", "caf\xE9", "caf\\xE9"},
    {"stray continuation byte", "\x80", "\\x80"},
    {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"overlong NUL", "\xC0\x80", "\\xC0\\x80"},
    {"overlong three bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
    {"overlong four bytes", "\xF0\x80\x80\xAF", "\\xF0\\x80\\x80\\xAF"},
    {"overlong C1 (C2 85 written in three bytes)", "\xE0\x82\x85", "\\xE0\\x82\\x85"},
    {"surrogate D800", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"surrogate DFFF", "\xED\xBF\xBF", "\\xED\\xBF\\xBF"},
    {"last before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"F5 lead", "\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80"},
    {"FF and FE", "\xFF\xFE", "\\xFF\\xFE"},
    {"two-byte form cut at the end", "ab\xC3", "ab\\xC3"},
    {"three-byte form cut at the end", "\xE2\x80", "\\xE2\\x80"},
    {"four-byte form cut at the end", "\xF0\x9F\x98", "\\xF0\\x9F\\x98"},
    {"cut form followed by ASCII", "\xE2\x80z", "\\xE2\\x80z"},
    {"cut override before good text", "\xE2\x80\xC3\xA9", "\\xE2\\x80\xC3\xA9"},
};

// Must stand after the table, whose rows ValuesIn copies. Tests are numbered by row from 0, so a
// row put in the middle shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Cases, SafeTextTable, ::testing::ValuesIn(kSafeCases));

TEST(SafeText, ResultIsValidUtf8WithNoControlsWhateverTheBytes) {
    std::string all;
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // Doubling the run gives 512 bytes and adds the one pair the ascending order lacks, FF
    // followed by 00.
    const std::string out = safeText(all + all);
    EXPECT_TRUE(isUtf8(out));
    // Read as unsigned: where char is signed, a byte from 80 up would be negative and fail the
    // comparison with 0x20.
    for (unsigned char c : out) {
        // Line feed is not excepted, so it has to come out escaped; the cast prints a failing byte
        // as a number.
        EXPECT_TRUE(c == '\t' || (c >= 0x20 && c != 0x7F)) << static_cast<int>(c);
    }
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
