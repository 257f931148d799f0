/*
 * Checks that a host's version text is judged as one decimal number, not as dotted parts, and that
 * reading it does not depend on the C locale. A table drives the yes-or-no answer of
 * korvaneVersionSuffices around the limit 1.07, while separate tests compare the value from
 * leadingDecimal with literals. The locale test changes state shared by the whole process and
 * restores it at its end.
 */
#include "host/version_text.h"

#include <clocale>
#include <cmath>

#include <gtest/gtest.h>

#include "support/test_text.h"

namespace brindlow {
namespace {

struct VersionCase {
    const char* name;
    const char* text;
    bool suffices;
};

// 1.1 passes because it reads as 1.10, while 1.007 fails because it is less than 1.07. Text with
// no number at its start expects false, and so do inf and 0x2, which strtod would accept.
const VersionCase kVersionCases[] = {
    {"exactly required", "1.07", true},
    {"just below", "1.06", false},
    {"below by a thousandth", "1.069", false},
    {"next hundredth", "1.08", true},
    {"one decimal counts as tenths", "1.1", true},
    {"larger tenths", "1.7", true},
    {"whole number", "2", true},
    {"leading blank", " 1.08", true},
    {"leading tab and newline", "\t\n1.08", true},
    {"trailing letters ignored", "1.07beta", true},
    {"three decimals below", "1.007", false},
    {"empty", "", false},
    {"letters only", "abc", false},
    {"letter before number", "v1.07", false},
    {"exponent", "107e-2", true},
    {"exponent just below", "106.9e-2", false},
    {"incomplete exponent", "1.07e", true},
    {"incomplete signed exponent", "1.07e+", true},
    {"plus sign", "+1.08", true},
    {"minus sign", "-1.08", false},
    {"leading point", ".9", false},
    {"trailing point", "2.", true},
    {"lone point", ".", false},
    {"comma is not a decimal point", "1,08", false},
    {"no infinity", "inf", false},
    {"no nan", "nan", false},
    {"no hexadecimal", "0x2", false},
    {"huge exponent overflows to infinity", "1e999999999999", true},
    {"tiny exponent underflows to zero", "1e-999999999999", false},
    {"long zeros before digits", "0.000000000000000000000000000000000000000000000001e48", false},
    {"many digits", "1.0700000000000000000000000000000000000000000000000000001", true},
};

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, ComparesWithRequiredVersion) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(korvaneVersionSuffices(c.text), c.suffices) << "text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Table, VersionText, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// Exact equality is meant: the literals are doubles converted by the compiler, so a result off by
// one last bit fails.
TEST(VersionTextValue, MatchesCorrectlyRoundedConversion) {
    EXPECT_EQ(leadingDecimal("1.07"), 1.07);
    EXPECT_EQ(leadingDecimal("  -2.5e3xyz"), -2500.0);
    EXPECT_EQ(leadingDecimal("0.1"), 0.1);
    EXPECT_EQ(leadingDecimal("123456789012345678901234567890"), 123456789012345678901234567890.0);
    EXPECT_TRUE(std::isinf(leadingDecimal("9e400")));
    EXPECT_EQ(leadingDecimal("junk"), 0.0);
}

TEST(VersionTextValue, IgnoresTheProcessLocale) {
    // A host may switch to a locale whose decimal point is a comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text behind the returned pointer.
    std::string saved = previous ? previous : "C";
    // Where the German locale is not installed, setlocale returns null and the checks run under C.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(leadingDecimal("1.07"), 1.07);
    EXPECT_FALSE(korvaneVersionSuffices("1,08"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace brindlow
