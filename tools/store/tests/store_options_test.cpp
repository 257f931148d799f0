// The command line: what each command takes, and every refusal naming what was wrong.
#include "store_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;

// Each table row becomes an argument list that goes through parseStoreOptions, which must either
// accept it or leave an error text holding the expected words. The plain tests below the table
// look at what an accepted command line stores, and at parseAge on its own. Matching part of the
// message leaves its wording free while still proving that the right rule refused the line.
struct ArgsCase {
    const char* name;
    std::vector<const char*> args;  // after the program name
    const char* errorPart;          // null: accepted
};

// Rows marked as refused break one rule each, so the expected words point to that rule. Week
// 200353 has the right shape but 2003 ends with week 52, and the age -1 must be read as the
// option's value and refused as a bad number.
const ArgsCase kArgsCases[] = {
    {"verify with a directory", {"verify", "C:\\cfg"}, nullptr},
    {"search with every filter", {"search", "C:\\cfg", "--weeks", "202601-202610", "--spam", "--not-whitelisted",
                                  "--from", "ann", "--to", "bob", "--subject", "Caf\xC3\xA9", "--csv"}, nullptr},
    {"export to mbox", {"export", "C:\\cfg", "--mbox", "out.mbox"}, nullptr},
    {"prune dry run", {"prune", "C:\\cfg", "--older-than", "8w", "--dry-run"}, nullptr},
    {"unknown command", {"vrify", "C:\\cfg"}, "unknown command"},
    {"no directory", {"verify"}, "needs the configuration directory"},
    {"two directories", {"verify", "a", "b"}, "unexpected argument"},
    {"option of another command", {"verify", "a", "--csv"}, "does not take --csv"},
    {"value missing", {"search", "a", "--subject"}, "--subject needs a value"},
    {"value given twice", {"search", "a", "--to", "x", "--to", "y"}, "given twice"},
    {"spam and not spam", {"search", "a", "--spam", "--not-spam"}, "conflicts"},
    {"week that does not exist", {"search", "a", "--weeks", "200353"}, "--weeks"},
    {"weeks out of order", {"search", "a", "--weeks", "202610-202601"}, "--weeks"},
    {"export without a target", {"export", "a"}, "exactly one of --mbox"},
    {"export with two targets", {"export", "a", "--mbox", "m", "--eml", "d"}, "exactly one of --mbox"},
    {"prune without an age", {"prune", "a"}, "needs --older-than"},
    {"prune with a bad age", {"prune", "a", "--older-than", "8x"}, "--older-than"},
    {"prune with a negative age", {"prune", "a", "--older-than", "-1"}, "is not N"},
    {"dry run and delete", {"prune", "a", "--older-than", "1", "--dry-run", "--delete"}, "exclude each other"},
};

class Args : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Args, AreTakenOrRefusedWithAReason) {
    const ArgsCase& c = GetParam();
    // The parser expects argv as main receives it, with the program name first and counted in
    // argc.
    std::vector<const char*> argv = {"brindlow-store"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    StoreOptions o;
    char error[kOptionsErrorCapacity];
    bool ok = parseStoreOptions(static_cast<int>(argv.size()), argv.data(), o, error, sizeof error);
    if (c.errorPart == nullptr) {
        EXPECT_TRUE(ok) << "refused: " << error;
    } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(error).find(c.errorPart), std::string::npos)
            << "got \"" << error << "\", want it to mention \"" << c.errorPart << "\"";
    }
}

// GoogleTest takes only letters, digits and underscores in these names and needs them unique, so
// the rows' free text goes through caseName.
INSTANTIATE_TEST_SUITE_P(Table, Args, ::testing::ValuesIn(kArgsCases),
                         [](const auto& info) { return caseName(info.param.name); });

// A plain TEST may share the name Args because the table's tests are registered as Table/Args.
TEST(Args, ValuesLandInTheirFields) {
    const char* argv[] = {"brindlow-store", "prune", "D:\\mail\\", "--older-than", "30d", "--delete"};
    StoreOptions o;
    char error[kOptionsErrorCapacity];
    ASSERT_TRUE(parseStoreOptions(6, argv, o, error, sizeof error)) << error;
    EXPECT_EQ(o.command, Command::prune);
    EXPECT_STREQ(o.directory, "D:\\mail\\");
    EXPECT_EQ(o.olderThanDays, 30);
    EXPECT_TRUE(o.remove);

    // The same o is parsed into again on purpose: the prune command above left remove set, and the
    // second parse must clear it.
    const char* search[] = {"brindlow-store", "search", "d", "--weeks", "202612", "--whitelisted"};
    ASSERT_TRUE(parseStoreOptions(6, search, o, error, sizeof error)) << error;
    // Weeks are held as year * 100 + week, and a single week fills both ends of the range.
    EXPECT_EQ(o.filter.firstWeek, 202612);
    EXPECT_EQ(o.filter.lastWeek, 202612);
    EXPECT_EQ(o.filter.whitelisted, Tristate::yes);
    EXPECT_FALSE(o.remove) << "options start from their defaults";
}

// A bare number means weeks, so 8 and 8w both give 8 * 7 = 56 days. Zero is a valid age, a unit
// without digits is not, and the 20-digit number exceeds int64_t and must be refused, not wrapped.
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

}  // namespace
}  // namespace store
}  // namespace brindlow
