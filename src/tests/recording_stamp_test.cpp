// Stamps and week names for given times, the calendar conversion behind them (checked
// against the C library over a wide span), and the same-second sequence.
#include "recording/stamp.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::caseName;

using testing_support::utc;

struct StampCase {
    const char* name;
    int64_t now;
    int32_t sequence;
    const char* messageStamp;
    const char* periodName;
};

const StampCase kStampCases[] = {
    {"third stamp of a second", utc(2003, 4, 15, 14, 25, 1), 2, "030415-14250102", "200315"},
    {"first stamp of a second", utc(2003, 4, 15, 14, 25, 1), 0, "030415-14250100", "200315"},
    {"1 January is week 0", utc(2003, 1, 1), 0, "030101-00000000", "200300"},
    {"2 January starts week 1", utc(2003, 1, 2), 0, "030102-00000000", "200301"},
    {"8 January ends week 1", utc(2003, 1, 8, 23, 59, 59), 0, "030108-23595900", "200301"},
    {"9 January starts week 2", utc(2003, 1, 9), 0, "030109-00000000", "200302"},
    {"31 December of a common year", utc(2003, 12, 31, 23, 59, 59), 0, "031231-23595900", "200352"},
    {"31 December of a leap year", utc(2004, 12, 31), 0, "041231-00000000", "200453"},
    {"29 February 2000", utc(2000, 2, 29, 12), 1, "000229-12000001", "200009"},
    {"2000 is a leap year", utc(2000, 12, 31), 0, "001231-00000000", "200053"},
    {"1900 is not a leap year", utc(1900, 12, 31), 0, "001231-00000000", "190052"},
    {"2100 is not a leap year", utc(2100, 12, 31), 0, "001231-00000000", "210052"},
    {"1 March 2100 follows 28 February", utc(2100, 3, 1), 0, "000301-00000000", "210009"},
    {"sequence 99", utc(2003, 4, 15), 99, "030415-00000099", "200315"},
    {"sequence past 99 grows", utc(2003, 4, 15), 100, "030415-000000100", "200315"},
    {"largest sequence", utc(2003, 4, 15), INT32_MAX, "030415-000000" "2147483647", "200315"},
    {"negative sequence as printf", utc(2003, 4, 15), -5, "030415-000000-5", "200315"},
    {"epoch", 0, 0, "700101-00000000", "197000"},
    {"one second before the epoch", -1, 0, "691231-23595900", "196952"},
    {"before 1901", utc(1850, 6, 1, 6, 7, 8), 3, "500601-06070803", "185022"},
    {"past 2038", utc(2038, 1, 19, 3, 14, 8), 0, "380119-03140800", "203803"},
    {"year 10000 has five digits", utc(10000, 1, 1), 0, "000101-00000000", "1000000"},
    {"year 999 is zero filled", utc(999, 1, 9), 0, "990109-00000000", "099902"},
};

class Stamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(Stamp, FormatsStampAndPeriod) {
    const StampCase& c = GetParam();
    StampTexts texts;
    std::memset(&texts, '#', sizeof texts);
    makeStampTexts(c.now, c.sequence, texts);
    EXPECT_STREQ(texts.messageStamp, c.messageStamp) << "messageStamp";
    EXPECT_STREQ(texts.periodName, c.periodName) << "periodName";
}

INSTANTIATE_TEST_SUITE_P(Table, Stamp, ::testing::ValuesIn(kStampCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(WeekOfYear, CountsSevenDaysFromTheSecondOfJanuary) {
    const struct {
        int32_t yearDay, week;
    } cases[] = {{0, 0}, {1, 1}, {7, 1}, {8, 2}, {14, 2}, {15, 3}, {104, 15}, {358, 52}, {364, 52}, {365, 53}};
    for (const auto& c : cases) {
        EXPECT_EQ(weekOfYear(c.yearDay), c.week) << "yearDay " << c.yearDay;
    }
}

void expectMatchesGmtime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm want{};
    ASSERT_NE(gmtime_r(&t, &want), nullptr) << seconds;
    const CivilTime got = civilFromSeconds(seconds);
    EXPECT_EQ(got.year, static_cast<int64_t>(want.tm_year) + 1900) << seconds;
    EXPECT_EQ(got.month, want.tm_mon + 1) << seconds;
    EXPECT_EQ(got.day, want.tm_mday) << seconds;
    EXPECT_EQ(got.hour, want.tm_hour) << seconds;
    EXPECT_EQ(got.minute, want.tm_min) << seconds;
    EXPECT_EQ(got.second, want.tm_sec) << seconds;
    EXPECT_EQ(got.yearDay, want.tm_yday) << seconds;
}

TEST(CivilFromSeconds, AgreesWithTheCLibraryEveryDayFrom1895To2105) {
    for (int64_t s = utc(1895, 1, 1) + 3661; s < utc(2105, 1, 1); s += 86400) {
        expectMatchesGmtime(s);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(CivilFromSeconds, AgreesWithTheCLibraryAcrossMillennia) {
    // A fixed stride that is prime to days and years visits every time of day and many
    // calendar positions, negative years included.
    const int64_t span = INT64_C(60000000000000);  // about 1.9 million years each way
    for (int64_t s = -span; s < span; s += INT64_C(9999999967)) {
        expectMatchesGmtime(s);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(CivilFromSeconds, HandlesTheWholeInt64Range) {
    const CivilTime last = civilFromSeconds(INT64_MAX);
    EXPECT_EQ(last.year, INT64_C(292277026596));
    EXPECT_EQ(last.month, 12);
    EXPECT_EQ(last.day, 4);
    EXPECT_EQ(last.hour, 15);
    EXPECT_EQ(last.minute, 30);
    EXPECT_EQ(last.second, 7);

    for (int64_t s : {INT64_MIN, INT64_MIN + 1, INT64_MAX - 1}) {
        const CivilTime t = civilFromSeconds(s);
        EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 &&
                    t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
                    t.second < 60 && t.yearDay >= 0 && t.yearDay <= 365)
            << s;
        StampTexts texts;
        makeStampTexts(s, INT32_MIN, texts);
        EXPECT_LT(std::strlen(texts.messageStamp), StampTexts::kStampCapacity);
        EXPECT_LT(std::strlen(texts.periodName), StampTexts::kPeriodCapacity);
        EXPECT_EQ(std::strlen(texts.messageStamp), 13u + 11u) << texts.messageStamp;
    }
    StampTexts first;
    makeStampTexts(INT64_MIN, 0, first);
    EXPECT_EQ(first.periodName[0], '-') << first.periodName;
}

TEST(NextStamp, CountsWithinASecondAndRestartsOnAnyOther) {
    StampClock clock;
    clock.lastStampTime = 1000;
    clock.sameSecondCount = 0;
    const struct {
        int64_t now;
        int32_t sequence;
    } steps[] = {{1000, 1}, {1000, 2}, {1001, 0}, {1001, 1}, {999, 0}, {1001, 0}, {-5, 0}, {-5, 1}};
    for (const auto& step : steps) {
        nextStamp(clock, step.now);
        EXPECT_EQ(clock.lastStampTime, step.now);
        EXPECT_EQ(clock.sameSecondCount, step.sequence) << "at " << step.now;
    }
    clock.sameSecondCount = INT32_MAX;
    nextStamp(clock, -5);
    EXPECT_EQ(clock.sameSecondCount, INT32_MAX) << "saturates rather than overflowing";
}

}  // namespace
}  // namespace brindlow
