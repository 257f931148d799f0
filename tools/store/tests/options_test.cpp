// The command line: what each command takes, and every refusal naming what was wrong,
// with the nearest known word for a typo; help and version wherever they are asked for.
#include "store/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;

// Feeds argument lists to the store tool's command-line parser and checks what comes back: the
// outcome, the message or help text, and the option fields. Table rows go through one
// parameterized test that compares the outcome and looks for a fragment of the text. The plain
// tests after it check what the table doesn't look at: the values stored in the options, the
// conversion of ages to days, and the width and completeness of the help. The parser is called
// directly, so no process is started.
struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    Parsed want;
    const char* textPart;  // in the error or the help; null: not looked at
};

// The arguments stand as the program receives them, already split and without the program name.
// That is why the folder typed as "C:\dir\" appears here as C:\dir followed by a quote: under the
// Windows splitting rules a backslash before a quote makes the quote a literal character. A row
// with outcome run and a null textPart also demands an empty text, so a run that prints a note
// must name that note.
const ArgsCase kArgsCases[] = {
    {"verify with a folder", {"verify", "C:\\cfg"}, Parsed::run, nullptr},
    {"search with every filter",
     {"search", "C:\\cfg", "--weeks", "202601-202610", "--stamp", "260312-10150000", "--stamp", "260312-101500-01",
      "--spam", "--not-whitelisted", "--from", "ann", "--to", "bob", "--subject", "Caf\xC3\xA9", "--csv", "--bom"},
     Parsed::run, nullptr},
    {"export to mbox", {"export", "C:\\cfg", "--mbox", "out.mbox"}, Parsed::run, nullptr},
    {"export as eml, the option first", {"export", "--eml=D:\\out", "C:\\cfg"}, Parsed::run, nullptr},
    {"prune dry run", {"prune", "C:\\cfg", "--older-than", "8w", "--dry-run"}, Parsed::run, nullptr},
    {"nothing at all", {}, Parsed::refused, "no command"},
    {"help", {"--help"}, Parsed::help, "usage: brindlow-store COMMAND"},
    {"help the Windows way", {"/?"}, Parsed::help, "brindlow-store prune"},
    {"help of one command", {"search", "/?"}, Parsed::help, "--subject TEXT"},
    {"help wins over a bad line", {"search", "--frob", "--help"}, Parsed::help, "--csv"},
    {"version", {"--version"}, Parsed::version, nullptr},
    {"version after a command", {"verify", "--version"}, Parsed::version, nullptr},
    {"unknown command near a known one", {"vrify", "C:\\cfg"}, Parsed::refused, "did you mean verify?"},
    {"unknown command", {"check", "C:\\cfg"}, Parsed::refused, "unknown command \"check\""},
    {"unknown option near a known one", {"search", "C:\\cfg", "--subjct", "x"}, Parsed::refused,
     "did you mean --subject?"},
    {"no folder", {"verify"}, Parsed::refused, "needs the configuration folder"},
    {"two folders", {"verify", "a", "b"}, Parsed::refused, "unexpected argument \"b\""},
    {"option of another command", {"verify", "a", "--csv"}, Parsed::refused, "--csv"},
    {"value missing", {"search", "a", "--subject"}, Parsed::refused, "--subject needs a value"},
    {"value given twice", {"search", "a", "--to", "x", "--to", "y"}, Parsed::refused, "more than once"},
    {"spam and not spam", {"search", "a", "--spam", "--not-spam"}, Parsed::refused, "exclude each other"},
    {"week that does not exist", {"search", "a", "--weeks", "200353"}, Parsed::refused, "--weeks"},
    {"weeks out of order", {"search", "a", "--weeks", "202610-202601"}, Parsed::refused, "--weeks"},
    {"stamp that is no stamp", {"search", "a", "--stamp", "260312-1015"}, Parsed::refused, "--stamp"},
    {"bom without csv", {"search", "a", "--bom"}, Parsed::refused, "--bom goes with --csv"},
    {"export without a target", {"export", "a"}, Parsed::refused, "exactly one of --mbox"},
    {"export with two targets", {"export", "a", "--mbox", "m", "--eml", "d"}, Parsed::refused,
     "exactly one of --mbox"},
    {"export with a stamps file", {"export", "a", "--stamps-from", "s.txt", "--mbox", "m"}, Parsed::run, nullptr},
    {"stamps file with an empty name", {"export", "a", "--stamps-from=", "--mbox", "m"}, Parsed::refused,
     "the file of --stamps-from is empty"},
    {"stamps file outside export", {"search", "a", "--stamps-from", "s.txt"}, Parsed::refused, "--stamps-from"},
    {"export's help names the stamps file", {"export", "--help"}, Parsed::help, "--stamps-from FILE"},
    {"prune without an age", {"prune", "a"}, Parsed::refused, "needs --older-than"},
    {"prune with a bad age", {"prune", "a", "--older-than", "8x"}, Parsed::refused, "--older-than"},
    {"prune with a negative age", {"prune", "a", "--older-than=-1"}, Parsed::refused, "is not N"},
    {"dry run and delete", {"prune", "a", "--older-than", "1", "--dry-run", "--delete"}, Parsed::refused,
     "exclude each other"},
    {"a folder that cmd made of \"C:\\dir\\\"", {"verify", "C:\\dir\""}, Parsed::refused,
     "drop the closing backslash"},
    {"help as /help", {"/help"}, Parsed::help, "usage: brindlow-store COMMAND"},
    {"help as -?", {"-?"}, Parsed::help, "usage: brindlow-store COMMAND"},
    {"help of one command as /help", {"report", "/help"}, Parsed::help, "--out FILE.html"},
    {"help of one command as -?", {"export", "-?"}, Parsed::help, "--mbox FILE"},
    {"search's help says how case is ignored", {"search", "--help"}, Parsed::help, "ASCII letters only"},
    {"a folder cut at a blank", {"verify", "C:\\My", "Mail\\cfg"}, Parsed::refused,
     "unexpected argument \"Mail\\cfg\" (put a path with blanks in double quotes: \"C:\\My Mail\\cfg\")"},
    {"a folder for the page, as cmd hands over \"C:\\Mail\\\"", {"report", "C:\\cfg", "--out", "C:\\Mail\""},
     Parsed::refused, "--out names a file ending in .html, not a folder: write \"C:\\Mail\\report.html\""},
    {"a page named .html has no note", {"report", "C:\\cfg", "--out", "C:\\Mail\\r.HTML"}, Parsed::run, nullptr},
    {"a page named otherwise is written, and told", {"report", "C:\\cfg", "--out", "C:\\Mail\\report"},
     Parsed::run, "report: writes C:\\Mail\\report (a page; name it .html to open it with a double click)"},
};

// The instantiated suite runs as Table/Args, while the plain tests below form a separate suite
// named Args. A filter meant for both needs a leading wildcard, as in *Args.*.
class Args : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Args, AreTakenOrRefusedWithAReason) {
    const ArgsCase& c = GetParam();
    StoreOptions o;
    std::string text;
    const Parsed got = parseStoreCommandLine(c.args, &o, &text);
    // The text is printed on a mismatch because it tells why a line was refused. The check doesn't
    // stop the test, so the text is still examined after a wrong outcome.
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.want)) << text;
    // The guard is needed because find must not be given a null pointer. Only a fragment is
    // compared, so the wording around it may change without touching the table.
    if (c.textPart != nullptr) {
        EXPECT_NE(text.find(c.textPart), std::string::npos)
            << "got \"" << text << "\", want it to mention \"" << c.textPart << "\"";
    }
    if (got == Parsed::run && c.textPart == nullptr) EXPECT_EQ(text, "") << c.name;
    // Not even a closing line feed is allowed in a refusal; ending the line is left to the caller.
    if (got == Parsed::refused) {
        EXPECT_EQ(text.find('\n'), std::string::npos) << "one line: " << text;
    }
}

// Row names hold blanks and punctuation, which Google Test doesn't accept in a test name, so
// caseName converts them. The converted names must stay unique within the table.
INSTANTIATE_TEST_SUITE_P(Table, Args, ::testing::ValuesIn(kArgsCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(Args, ValuesLandInTheirFields) {
    // One options object serves all three calls on purpose: what the prune call set must be gone
    // after the search call.
    StoreOptions o;
    std::string text;
    ASSERT_EQ(parseStoreCommandLine({"prune", "D:\\mail\\", "--older-than", "30d", "--delete", "--dll", "x.dll"}, &o,
                                    &text),
              Parsed::run)
        << text;
    EXPECT_EQ(o.command, Command::prune);
    // The closing backslash is kept as typed.
    EXPECT_EQ(o.directory, "D:\\mail\\");
    EXPECT_EQ(o.olderThanDays, 30);
    EXPECT_TRUE(o.remove);
    EXPECT_EQ(o.dll, "x.dll");

    ASSERT_EQ(parseStoreCommandLine({"search", "d", "--weeks", "202612", "--whitelisted", "--stamp",
                                     "260312-101500-07", "--stamp", "260312-10150100"},
                                    &o, &text),
              Parsed::run)
        << text;
    // A single week stands for a range of one, so 202612 becomes both ends.
    EXPECT_EQ(o.filter.firstWeek, 202612);
    EXPECT_EQ(o.filter.lastWeek, 202612);
    EXPECT_EQ(o.filter.whitelisted, Tristate::yes);
    // A repeated --stamp adds to the list in the order given, unlike --to, which the table refuses
    // when given twice. The check must stop the test here, since the next lines index the list.
    ASSERT_EQ(o.filter.stamps.size(), 2u);
    EXPECT_EQ(formatStamp(o.filter.stamps[0]), "260312-10150007") << "the dash before the sequence is taken";
    EXPECT_EQ(formatStamp(o.filter.stamps[1]), "260312-10150100");
    EXPECT_FALSE(o.remove) << "options start from their defaults";
    EXPECT_FALSE(o.filter.subject.has_value());

    // The --dll value comes after --version, so the parser has to read on past --version to fill
    // it.
    ASSERT_EQ(parseStoreCommandLine({"--version", "--dll", "C:\\p\\brindlow.dll"}, &o, &text), Parsed::version);
    EXPECT_EQ(o.dll, "C:\\p\\brindlow.dll") << "--version reports the DLL named";
}

// A bare number counts weeks: "8" and "8w" both give 8 * 7 = 56 days, while a "d" suffix takes the
// number as days. Zero is a valid age. The last value has 20 digits, more than int64_t can hold,
// and must be refused rather than wrapped. For refused input only the return value is checked, not
// what is left in days.
TEST(Args, AgesInWeeksOrDays) {
    int64_t days = -1;
    EXPECT_TRUE(parseAge("8", days));
    EXPECT_EQ(days, 56);
    EXPECT_TRUE(parseAge("8w", days));
    EXPECT_EQ(days, 56);
    EXPECT_TRUE(parseAge("0d", days));
    EXPECT_EQ(days, 0);
    EXPECT_FALSE(parseAge("", days));
    EXPECT_FALSE(parseAge("w", days));
    EXPECT_FALSE(parseAge("99999999999999999999", days));
}

// A help line fits an 80-column console with a column to spare.
TEST(Args, HelpLinesFitTheConsole) {
    for (const char* name : {"verify", "search", "export", "prune", "report"}) {
        StoreOptions o;
        std::string help;
        ASSERT_EQ(parseStoreCommandLine({name, "--help"}, &o, &help), Parsed::help);
        size_t start = 0;
        while (start < help.size()) {
            size_t end = help.find('\n', start);
            // A last line without a line feed ends at the end of the text. Without this, end + 1
            // would wrap from npos to 0 and the loop would start over forever.
            if (end == std::string::npos) end = help.size();
            // The line feed isn't counted. The length is in bytes, so a non-ASCII character in
            // UTF-8 would count more than once.
            EXPECT_LE(end - start, 79u) << name << ": " << help.substr(start, end - start);
            start = end + 1;
        }
    }
}

// Every option of every command is in its help, and the general help names each command.
TEST(Args, HelpShowsEveryOption) {
    for (Command command : {Command::verify, Command::search, Command::exportMessages, Command::prune}) {
        // Indexed by the enum's value, so these names must keep the order of the Command
        // enumerators, starting at 0.
        const char* names[] = {"verify", "search", "export", "prune"};
        const std::string name = names[static_cast<int>(command)];
        StoreOptions o;
        std::string help;
        ASSERT_EQ(parseStoreCommandLine({name, "--help"}, &o, &help), Parsed::help);
        // The options come from the declarations themselves, so one added to these commands is
        // checked without a change here.
        for (const tools::OptionDecl& decl : optionDecls(command))
            EXPECT_NE(help.find("--" + decl.name), std::string::npos) << name << " help lacks --" << decl.name;
        // The blank after the name keeps a longer command name from matching.
        EXPECT_NE(usageText().find("brindlow-store " + name + " "), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace store
}  // namespace brindlow
