// The option parser against one table of options like the tools declare: each form of
// option and value (optional values and paths too), what is refused and with which
// words, help and version, and the typo suggestions.
#include "common/options.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

const std::vector<OptionDecl>& decls() {
    static const std::vector<OptionDecl> table = {
        {"config", 'c', ArgKind::required, "DIR", "the configuration folder", false, ValueKind::path},
        {"subject", 's', ArgKind::required, "TEXT", "messages whose subject holds TEXT", true},
        {"spam", 0, ArgKind::none, "", "spam only", false},
        {"verbose", 'v', ArgKind::none, "", "say more", false},
        {"quiet", 'q', ArgKind::none, "", "say less", true},
        {"eml", 0, ArgKind::required, "FOLDER", "export as .eml files", false, ValueKind::path},
        {"level", 'l', ArgKind::optional, "[N]", "how much; alone: 1", true, ValueKind::text,
         [](const std::string& next) {
             return !next.empty() && next.find_first_not_of("0123456789") == std::string::npos;
         },
         "1"},
        {"out", 0, ArgKind::required, "FILE.html", "the page", false, ValueKind::path, nullptr, "", "report.html"},
    };
    return table;
}

using Values = std::map<std::string, std::vector<std::string>>;
using Args = std::vector<std::string>;

struct Accepted {
    const char* what;
    Args args;
    Values values;
    Args positional;
    bool help = false;
    bool version = false;
};

TEST(ParseArgs, AcceptsEveryDeclaredForm) {
    const Accepted cases[] = {
        {"nothing", {}, {}, {}},
        {"long with a separate value", {"--config", "C:\\cfg"}, {{"config", {"C:\\cfg"}}}, {}},
        {"long with =", {"--config=C:\\cfg"}, {{"config", {"C:\\cfg"}}}, {}},
        {"= keeps the rest, = included", {"--subject=a=b"}, {{"subject", {"a=b"}}}, {}},
        {"an empty value given with =", {"--subject="}, {{"subject", {""}}}, {}},
        {"short with a separate value", {"-c", "D:\\x"}, {{"config", {"D:\\x"}}}, {}},
        {"short with the value attached", {"-cD:\\x"}, {{"config", {"D:\\x"}}}, {}},
        {"a value may start with one dash", {"--subject", "-5"}, {{"subject", {"-5"}}}, {}},
        {"flags", {"--spam", "-v"}, {{"spam", {""}}, {"verbose", {""}}}, {}},
        {"short flags together", {"-vq"}, {{"verbose", {""}}, {"quiet", {""}}}, {}},
        {"short flags then a value", {"-vcC:\\x"}, {{"verbose", {""}}, {"config", {"C:\\x"}}}, {}},
        {"repeatable values kept in order", {"-s", "one", "--subject=two", "-sthree"},
         {{"subject", {"one", "two", "three"}}}, {}},
        {"a repeatable flag", {"-q", "-q", "--quiet"}, {{"quiet", {"", "", ""}}}, {}},
        {"positional between options", {"search", "--spam", "C:\\tree"}, {{"spam", {""}}}, {"search", "C:\\tree"}},
        {"one dash alone is positional", {"-"}, {}, {"-"}},
        {"-- ends the options", {"--spam", "--", "--verbose", "-v", "/?"}, {{"spam", {""}}}, {"--verbose", "-v", "/?"}},
        {"non-ASCII text", {"--subject", "\xE6\x97\xA5\xE6\x9C\xAC", "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0"},
         {{"subject", {"\xE6\x97\xA5\xE6\x9C\xAC"}}}, {"\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0"}},
        {"a quote inside a value that is no path", {"--subject", "say \"hi\""}, {{"subject", {"say \"hi\""}}}, {}},
        {"an optional value alone", {"--level"}, {{"level", {"1"}}}, {}},
        {"an optional value from the next argument that passes its check", {"--level", "3", "x"},
         {{"level", {"3"}}}, {"x"}},
        {"... and not from one that does not", {"--level", "x"}, {{"level", {"1"}}}, {"x"}},
        {"... nor from an option", {"--level", "--spam"}, {{"level", {"1"}}, {"spam", {""}}}, {}},
        {"... nor from /?", {"--level", "/?"}, {}, {}, true},
        {"an optional value with = is whatever follows", {"--level=x", "--level="}, {{"level", {"x", ""}}}, {}},
        {"a short optional value attached or next", {"-l7", "-l", "8", "-vl"},
         {{"level", {"7", "8", "1"}}, {"verbose", {""}}}, {}},
        {"an optional value at the end", {"x", "-l"}, {{"level", {"1"}}}, {"x"}},
        {"/? asks for help", {"/?"}, {}, {}, true},
        {"-h asks for help", {"-h"}, {}, {}, true},
        {"/help asks for help", {"/help"}, {}, {}, true},
        {"-? asks for help", {"-?"}, {}, {}, true},
        {"/help is never taken for a value", {"--config", "/help"}, {}, {}, true},
        {"... nor for an optional one", {"--level", "-?"}, {}, {}, true},
        {"/help after -- is an argument", {"--", "/help", "-?"}, {}, {"/help", "-?"}},
        {"--help asks for help", {"--spam", "--help"}, {{"spam", {""}}}, {}, true},
        {"help wins over a refused line", {"--bogus", "C:\\dir\"", "/?"}, {}, {}, true},
        {"/? is never taken for a value", {"--config", "/?"}, {}, {}, true},
        {"--version", {"--version"}, {}, {}, false, true},
    };
    for (const Accepted& c : cases) {
        ParsedArgs parsed;
        std::string error = "untouched";
        ASSERT_TRUE(parseArgs(decls(), c.args, &parsed, &error)) << c.what << ": " << error;
        EXPECT_EQ(error, "") << c.what;
        EXPECT_EQ(parsed.help, c.help) << c.what;
        EXPECT_EQ(parsed.version, c.version) << c.what;
        if (c.help) continue;  // the rest of a help line is not looked at
        EXPECT_EQ(parsed.values, c.values) << c.what;
        EXPECT_EQ(parsed.positional, c.positional) << c.what;
    }
}

struct Refused {
    const char* what;
    Args args;
    std::string error;  // all of it
};

TEST(ParseArgs, RefusesWithOneClearLine) {
    const std::string hint = "drop the closing backslash: write \"C:\\dir\"";
    const Refused cases[] = {
        {"unknown, with a typo", {"--subjcet", "x"}, "unknown option --subjcet (did you mean --subject?)"},
        {"unknown, case differs", {"--Config", "x"}, "unknown option --Config (did you mean --config?)"},
        {"unknown, a prefix", {"--verb"}, "unknown option --verb (did you mean --verbose?)"},
        {"unknown, nothing near", {"--frobnicate"}, "unknown option --frobnicate"},
        {"unknown, near a built-in", {"--versoin"}, "unknown option --versoin (did you mean --version?)"},
        {"unknown, with =", {"--spma=1"}, "unknown option --spma (did you mean --spam?)"},
        {"a long name with one dash", {"-config", "x"}, "unknown option -config (did you mean --config?)"},
        {"a typo with one dash", {"-ebml"}, "unknown option -ebml (did you mean --eml?)"},
        {"unknown short", {"-x"}, "unknown option -x"},
        {"unknown short among flags", {"-vx"}, "unknown option -x in -vx"},
        {"a value to a flag", {"--spam=yes"}, "option --spam takes no value"},
        {"a value to a flag, empty", {"--verbose="}, "option --verbose takes no value"},
        {"a missing value at the end", {"--config"}, "option --config needs a value (--config DIR)"},
        {"a missing value before an option", {"--config", "--spam"}, "option --config needs a value (--config DIR)"},
        {"a missing short value", {"-c"}, "option -c needs a value (-c DIR)"},
        {"a missing value before --", {"--subject", "--"}, "option --subject needs a value (--subject TEXT)"},
        {"given twice", {"--config", "a", "-c", "b"}, "option -c given more than once"},
        {"a flag given twice", {"--spam", "--spam"}, "option --spam given more than once"},
        {"the first error is the one told", {"--spam=1", "--bogus"}, "option --spam takes no value"},
        {"a folder ending in a quote", {"C:\\dir\""}, "argument C:\\dir\" ends in a quote: " + hint},
        {"... with options after it (cmd made one argument)", {"C:\\dir\" --verbose"},
         "argument C:\\dir\" --verbose holds a quote: " + hint},
        {"... after --", {"--", "C:\\dir\""}, "argument C:\\dir\" ends in a quote: " + hint},
        {"... with the user's own folder in the hint", {"D:\\Post\\Inbox\""},
         "argument D:\\Post\\Inbox\" ends in a quote: drop the closing backslash: write \"D:\\Post\\Inbox\""},
        // The hint is quoted: unquoted, a path with blanks is cut at its first blank.
        {"a folder with blanks (--dll \"C:\\Program Files\\Korvane\\plugins\\\")",
         {"--config", "C:\\Program Files\\Korvane\\plugins\""},
         "the value of --config ends in a quote: drop the closing backslash: write "
         "\"C:\\Program Files\\Korvane\\plugins\""},
        {"a drive's root keeps its backslash, unquoted", {"--config", "D:\""},
         "the value of --config ends in a quote: drop the quotes: write D:\\"},
        {"a folder where a file is named gets a file in it", {"--out", "C:\\Mail\""},
         "the value of --out ends in a quote: --out names a file ending in .html, not a folder: write "
         "\"C:\\Mail\\report.html\""},
        {"... with blanks too", {"--out", "C:\\My Mail\" --force"},
         "the value of --out holds a quote: --out names a file ending in .html, not a folder: write "
         "\"C:\\My Mail\\report.html\""},
        {"a folder value ending in a quote", {"--config", "C:\\dir\""},
         "the value of --config ends in a quote: " + hint},
        {"a folder value in = form", {"--eml=C:\\dir\""}, "option --eml=C:\\dir\" ends in a quote: " + hint},
        {"a folder value holding a quote (cmd made one argument of two)", {"--eml", "C:\\dir\" --spam"},
         "the value of --eml holds a quote: " + hint},
        {"a short folder value with a quote", {"-c", "C:\\dir\""}, "the value of -c ends in a quote: " + hint},
        {"an option-looking argument ending in a quote", {"--spam\""}, "option --spam\" ends in a quote: " + hint},
        {"a short option ending in a quote", {"-cC:\\dir\""}, "option -cC:\\dir\" ends in a quote: " + hint},
    };
    for (const Refused& c : cases) {
        ParsedArgs parsed;
        std::string error;
        EXPECT_FALSE(parseArgs(decls(), c.args, &parsed, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_FALSE(parsed.help) << c.what;
    }
}

TEST(ParseArgs, StartsFromNothingEachTime) {
    ParsedArgs parsed;
    parsed.positional = {"stale"};
    parsed.values["spam"] = {""};
    std::string error;
    ASSERT_TRUE(parseArgs(decls(), {"now"}, &parsed, &error));
    EXPECT_EQ(parsed.positional, Args{"now"});
    EXPECT_TRUE(parsed.values.empty());
}

TEST(ParsedArgsValue, GivesTheLastValueOrTheFallback) {
    ParsedArgs parsed;
    std::string error;
    ASSERT_TRUE(parseArgs(decls(), {"-s", "a", "-s", "b", "--spam"}, &parsed, &error));
    EXPECT_EQ(parsed.value("subject"), "b");
    EXPECT_EQ(parsed.value("config", "C:\\default"), "C:\\default");
    EXPECT_EQ(parsed.value("spam", "fallback"), "");
    EXPECT_TRUE(parsed.has("spam"));
    EXPECT_FALSE(parsed.has("verbose"));
}

TEST(NearestWord, TypoDistanceAndPrefixes) {
    const std::vector<std::string> known = {"config", "subject", "spam", "since", "until", "eml", "mbox"};
    struct Case {
        const char* word;
        const char* want;
    };
    const Case cases[] = {
        {"config", "config"},     {"CONFIG", "config"},   {"confg", "config"},  {"cnofig", "config"},
        {"subjcet", "subject"},   {"sub", "subject"},     {"spma", "spam"},     {"sapm", "spam"},
        {"emll", "eml"},          {"mbx", "mbox"},        {"unitl", "until"},   {"x", ""},
        {"frobnicate", ""},       {"", ""},               {"subjectline", ""},  {"conflagration", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(nearestWord(c.word, known), c.want) << c.word;
    EXPECT_EQ(nearestWord("spam", {}), "");
}

TEST(ParseInteger, WholeDecimalNumbersInRange) {
    struct Case {
        const char* text;
        long long min, max;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"0", 0, 10, true, 0},
        {"10", 0, 10, true, 10},
        {"11", 0, 10, false, 0},
        {"-1", 0, 10, false, 0},
        {"-1", -5, 10, true, -1},
        {"-0", 0, 10, true, 0},
        {"007", 0, 10, true, 7},
        {"9223372036854775807", LLONG_MIN, LLONG_MAX, true, LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN, LLONG_MAX, true, LLONG_MIN},
        {"9223372036854775808", LLONG_MIN, LLONG_MAX, false, 0},
        {"-9223372036854775809", LLONG_MIN, LLONG_MAX, false, 0},
        {"99999999999999999999999", LLONG_MIN, LLONG_MAX, false, 0},
        {"", 0, 10, false, 0},
        {"-", -10, 10, false, 0},
        {"+1", 0, 10, false, 0},
        {"1x", 0, 10, false, 0},
        {" 1", 0, 10, false, 0},
        {"1 ", 0, 10, false, 0},
        {"0x10", 0, 100, false, 0},
        {"1.5", 0, 10, false, 0},
    };
    for (const Case& c : cases) {
        long long value = 12345;
        EXPECT_EQ(parseInteger(c.text, c.min, c.max, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;
    }
}

TEST(OptionsHelp, ListsEachOptionWithItsValueAndHelp) {
    const std::vector<OptionDecl> table = {
        {"config", 'c', ArgKind::required, "DIR", "the configuration folder\nthe default: beside the tool", false},
        {"spam", 0, ArgKind::none, "", "spam only", false},
        {"whitelisted", 0, ArgKind::optional, "[BOOL]", "whitelisted only; alone: true", false},
    };
    EXPECT_EQ(optionsHelp(table),
              "  -c, --config DIR\n"
              "      the configuration folder\n"
              "      the default: beside the tool\n"
              "  --spam\n"
              "      spam only\n"
              "  --whitelisted [BOOL]\n"
              "      whitelisted only; alone: true\n"
              "  -h, --help, /?\n"
              "      show this help\n"
              "  --version\n"
              "      show the version of the tool and of brindlow.dll\n");
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
