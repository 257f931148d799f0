// Stamps and week names read back: what is refused, how stamps order (the sequence as a
// number), and week spans and ages checked day by day against the plug-in's own stamp
// texts for the same seconds.
#include "store/stamp.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "recording/stamp.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;
using testing_support::utc;

// Each table row is parsed, and an accepted stamp is formatted again and compared with its text,
// so reading and writing hold each other to one form. The week tests take the plug-in's
// makeStampTexts as the reference for the tool's own arithmetic, then pin the edges of a year to
// civil dates. The ordering and membership tests build their stamps through stamp(), which fails
// the test when a text does not parse.
struct StampCase {
    const char* name;
    const char* text;
    bool valid;
    uint32_t sequence;
};

// After YYMMDD-HHMMSS comes a sequence of at least two digits, with no leading zero once there are
// three: 7 is written 07, so 007 is refused. One above 2147483647 must be refused, not wrapped.
const StampCase kStampCases[] = {
    {"first of a second", "030415-14250100", true, 0},
    {"two-digit sequence", "030415-14250199", true, 99},
    {"three digits after 99", "030415-142501100", true, 100},
    {"largest int32 sequence", "030415-1425012147483647", true, 2147483647u},
    {"sequence past int32", "030415-1425012147483648", false, 0},
    {"one sequence digit", "030415-1425011", false, 0},
    {"no sequence", "030415-142501", false, 0},
    {"three digits with a leading zero", "030415-142501007", false, 0},
    {"29 February in a year divisible by 4", "040229-00000000", true, 0},
    {"29 February otherwise", "030229-00000000", false, 0},
    {"31 April", "030431-00000000", false, 0},
    {"month 13", "031315-00000000", false, 0},
    {"day 0", "030400-00000000", false, 0},
    {"hour 24", "030415-24000000", false, 0},
    {"second 60", "030415-14256000", false, 0},
    {"no hyphen", "030415_14250100", false, 0},
    {"a letter among the digits", "03041a-14250100", false, 0},
};

class StampTable : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampTable, ParsesOrRefuses) {
    const StampCase& c = GetParam();
    StoreStamp s{};
    bool got = parseStamp(c.text, s);
    ASSERT_EQ(got, c.valid) << c.text << ": got " << got << ", want " << c.valid;
    if (!c.valid) return;
    EXPECT_EQ(s.sequence, c.sequence);
    // Catches what the sequence check cannot, such as a misread date field or a sequence 0 not
    // padded to 00.
    EXPECT_EQ(formatStamp(s), c.text) << "written back differently";
}

INSTANTIATE_TEST_SUITE_P(Table, StampTable, ::testing::ValuesIn(kStampCases),
                         [](const auto& info) { return caseName(info.param.name); });

// EXPECT_TRUE is used because ASSERT_TRUE needs a function returning void; after a failure the
// caller still goes on with the returned stamp.
StoreStamp stamp(const char* text) {
    StoreStamp s{};
    EXPECT_TRUE(parseStamp(text, s)) << text;
    return s;
}

TEST(StampOrder, SequenceIsComparedAsANumberWithinItsSecond) {
    EXPECT_LT(compareStamps(stamp("030415-14250199"), stamp("030415-142501100")), 0)
        << "99 must come before 100, although \"100\" sorts first as text";
    EXPECT_LT(compareStamps(stamp("030415-142501100"), stamp("030415-14250200")), 0)
        << "a later second comes after any sequence of an earlier one";
    EXPECT_EQ(compareStamps(stamp("030415-14250107"), stamp("030415-14250107")), 0);
    EXPECT_GT(compareStamps(stamp("030416-00000000"), stamp("030415-23595999")), 0);
}

// Day d of the year, counted from 0, lies in week (d + 6) / 7. A 365-day year ends at 370 / 7 = 52
// and a leap year at 371 / 7 = 53, so week 53 exists in 2000 and 2004 but not in 1900 or 2003.
TEST(WeekNames, RefuseWhatThePluginCannotWrite) {
    struct Row {
        const char* name;
        bool valid;
    } rows[] = {
        {"200315", true},  {"200300", true},  {"200352", true},  {"200353", false},
        {"200453", true},  {"190053", false}, {"200053", true},  {"200354", false},
        {"20031", false},  {"2003150", false}, {"2003a5", false}, {"", false},
    };
    for (const Row& r : rows) {
        WeekName w{};
        EXPECT_EQ(parseWeekName(r.name, w), r.valid) << r.name;
    }
}

// Every day of a few years, including century years, gives the week that the plug-in's
// own stamp texts give it, and lies within that week's span.
TEST(WeekSpans, AgreeWithThePluginsPeriodNamesDayByDay) {
    for (int year : {1999, 2000, 2003, 2004, 2100}) {
        // Starting at noon keeps each step of 86400 seconds well inside its day; the last one
        // tested is noon on 31 December.
        for (int64_t t = utc(year, 1, 1, 12); t < utc(year + 1, 1, 1); t += 86400) {
            StampTexts texts{};
            makeStampTexts(t, 0, texts);
            WeekName w = weekOfSeconds(t);
            const std::string name = formatWeek(w);
            ASSERT_EQ(name, texts.periodName) << "at " << t;
            int64_t first, last, day = t / 86400;
            weekSpan(w, first, last);
            ASSERT_TRUE(first <= day && day <= last) << name << " does not hold day " << day;
            // The age counts from the week's last day, so it is 0 there and -6 on the first day of
            // a full week.
            EXPECT_EQ(weekAgeDays(w, day), day - last);
            StoreStamp s = stamp(texts.messageStamp);
            ASSERT_TRUE(stampInWeek(s, w)) << texts.messageStamp << " not in " << name;
        }
    }
}

TEST(WeekSpans, FirstAndLastWeeksOfAYear) {
    int64_t first, last;
    weekSpan(WeekName{2003, 0}, first, last);
    EXPECT_EQ(first, daysFromCivil(2003, 1, 1));
    EXPECT_EQ(last, daysFromCivil(2003, 1, 1)) << "week 0 is 1 January alone";
    weekSpan(WeekName{2003, 1}, first, last);
    EXPECT_EQ(first, daysFromCivil(2003, 1, 2));
    EXPECT_EQ(last, daysFromCivil(2003, 1, 8));
    // Week 0 and 52 full weeks make 1 + 364 = 365 days, which ends 2003 exactly; the 366th day of
    // 2004 is left alone in week 53.
    weekSpan(WeekName{2003, 52}, first, last);
    EXPECT_EQ(last, daysFromCivil(2003, 12, 31));
    weekSpan(WeekName{2004, 53}, first, last);
    EXPECT_EQ(first, daysFromCivil(2004, 12, 31));
    EXPECT_EQ(last, daysFromCivil(2004, 12, 31));
}

TEST(WeekSpans, StampOutsideItsWeekIsTold) {
    WeekName w{2003, 15};
    EXPECT_TRUE(stampInWeek(stamp("030415-14250100"), w));
    EXPECT_FALSE(stampInWeek(stamp("030422-14250100"), w)) << "a day of week 16";
    EXPECT_FALSE(stampInWeek(stamp("130415-14250100"), w)) << "another year";
    // The stamp parses, since its year has two digits; only the week supplies the century.
    // Unchecked, 29 February would count as day 59 and fall in week (59 + 6) / 7 = 9.
    EXPECT_FALSE(stampInWeek(stamp("000229-00000000"), WeekName{2100, 9}))
        << "2100 has no 29 February although 00 is divisible by 4";
}

}  // namespace
}  // namespace store
}  // namespace brindlow
