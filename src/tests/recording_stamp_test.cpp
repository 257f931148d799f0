// Stamps and week names for given times, the calendar conversion behind them (checked
// against the C library over a wide span), the same-second sequence, and reading stamps
// and week names back: what is refused, and that whatever the writer makes reads back as
// the time it was made for.
#include "recording/stamp.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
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

// ---- the calendar's rules ----

TEST(Calendar, LeapYearsAndMonthLengths) {
    const struct {
        int64_t year;
        bool leap;
    } years[] = {{2003, false}, {2004, true}, {1900, false}, {2000, true}, {2100, false},
                 {2400, true}, {0, true}, {1, false}, {-1, false}, {-4, true}, {-100, false},
                 {-400, true}, {INT64_C(292277026596), true}};
    for (const auto& y : years) {
        EXPECT_EQ(isLeapYear(y.year), y.leap) << y.year;
        EXPECT_EQ(daysInMonth(y.year, 2), y.leap ? 29 : 28) << y.year;
        EXPECT_EQ(lastWeekOfYear(y.year), y.leap ? 53 : 52) << y.year;
    }
    const int32_t common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int32_t month = 1; month <= 12; ++month) {
        EXPECT_EQ(daysInMonth(2003, month), common[month - 1]) << "month " << month;
        if (month != 2) {
            EXPECT_EQ(daysInMonth(2004, month), common[month - 1]) << "month " << month;
        }
    }
}

TEST(Calendar, FixedDayCounts) {
    const struct {
        const char* name;
        int64_t year;
        int32_t month, day;
        int64_t days;
    } cases[] = {
        {"the epoch", 1970, 1, 1, 0},
        {"the day before it", 1969, 12, 31, -1},
        {"1 March 2000", 2000, 3, 1, 11017},
        {"29 February 2000", 2000, 2, 29, 11016},
        {"the era's start, 1 March of year 0", 0, 3, 1, -kEpochShift},
        {"one era later", 400, 3, 1, kDaysPerEra - kEpochShift},
        {"a day past the month's end counts on", 2003, 4, 31, 12173},
    };
    for (const auto& c : cases) EXPECT_EQ(daysFromCivil(c.year, c.month, c.day), c.days) << c.name;
    EXPECT_EQ(daysFromCivil(2003, 5, 1), 12173);
}

int64_t floorDays(int64_t seconds) { return seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0); }

// daysFromCivil and dayOfYear undo civilFromSeconds, which the C library checks above.
void expectDaysUndoCivil(int64_t seconds) {
    const CivilTime t = civilFromSeconds(seconds);
    EXPECT_EQ(daysFromCivil(t.year, t.month, t.day), floorDays(seconds)) << seconds;
    EXPECT_EQ(dayOfYear(t.year, t.month, t.day), t.yearDay) << seconds;
}

TEST(Calendar, DaysFromCivilUndoesCivilFromSeconds) {
    for (int64_t s = utc(1895, 1, 1) + 3661; s < utc(2105, 1, 1); s += 86400) {
        expectDaysUndoCivil(s);
        if (::testing::Test::HasFailure()) return;
    }
    const int64_t span = INT64_C(60000000000000);
    for (int64_t s = -span; s < span; s += INT64_C(9999999967)) {
        expectDaysUndoCivil(s);
        if (::testing::Test::HasFailure()) return;
    }
    for (int64_t s : {INT64_MIN, INT64_MIN + 86399, INT64_MAX - 86400, INT64_MAX}) expectDaysUndoCivil(s);
}

TEST(Calendar, TheLastWeekHoldsTheYearsLastDay) {
    for (int64_t year = -800; year <= 2800; ++year) {
        ASSERT_EQ(weekOfYear(dayOfYear(year, 12, 31)), lastWeekOfYear(year)) << year;
    }
}

// ---- reading a stamp back ----

struct ReadStampCase {
    const char* name;
    const char* text;
    bool valid;
    uint32_t sequence;
};

const ReadStampCase kReadStampCases[] = {
    {"first of a second", "030415-14250100", true, 0},
    {"two-digit sequence", "030415-14250199", true, 99},
    {"two digits with a leading zero", "030415-14250107", true, 7},
    {"three digits after 99", "030415-142501100", true, 100},
    {"ten digits", "030415-1425011000000000", true, 1000000000},
    {"largest int32 sequence", "030415-1425012147483647", true, 2147483647u},
    {"sequence past int32", "030415-1425012147483648", false, 0},
    {"ten nines", "030415-1425019999999999", false, 0},
    {"eleven digits", "030415-14250110000000000", false, 0},
    {"one sequence digit", "030415-1425011", false, 0},
    {"no sequence", "030415-142501", false, 0},
    {"empty", "", false, 0},
    {"three digits with a leading zero", "030415-142501007", false, 0},
    {"ten digits with a leading zero", "030415-1425010123456789", false, 0},
    {"a negative sequence as the writer prints it", "030415-142501-5", false, 0},
    {"a sign before the sequence", "030415-142501+5", false, 0},
    {"a blank after the stamp", "030415-14250100 ", false, 0},
    {"29 February in a year divisible by 4", "040229-00000000", true, 0},
    {"29 February of year 00", "000229-00000000", true, 0},
    {"29 February otherwise", "030229-00000000", false, 0},
    {"31 April", "030431-00000000", false, 0},
    {"31 December", "031231-23595900", true, 0},
    {"month 13", "031315-00000000", false, 0},
    {"month 0", "030015-00000000", false, 0},
    {"day 0", "030400-00000000", false, 0},
    {"hour 24", "030415-24000000", false, 0},
    {"minute 60", "030415-14600000", false, 0},
    {"second 60", "030415-14256000", false, 0},
    {"no hyphen", "030415_14250100", false, 0},
    {"a letter among the digits", "03041a-14250100", false, 0},
    {"a letter in the sequence", "030415-1425010a", false, 0},
};

class ReadStamp : public ::testing::TestWithParam<ReadStampCase> {};

TEST_P(ReadStamp, ReadsOrRefuses) {
    const ReadStampCase& c = GetParam();
    const StampFields untouched{-1, -1, -1, -1, -1, -1, 12345};
    StampFields s = untouched;
    const bool got = readMessageStamp(c.text, s);
    ASSERT_EQ(got, c.valid) << c.text << ": got " << got << ", want " << c.valid;
    if (!c.valid) {
        EXPECT_EQ(s.year2, -1) << "a refused stamp must leave the fields alone";
        EXPECT_EQ(s.sequence, 12345u);
        return;
    }
    EXPECT_EQ(s.sequence, c.sequence);
    const std::string text = c.text;
    EXPECT_EQ(s.year2, std::stoi(text.substr(0, 2)));
    EXPECT_EQ(s.month, std::stoi(text.substr(2, 2)));
    EXPECT_EQ(s.day, std::stoi(text.substr(4, 2)));
    EXPECT_EQ(s.hour, std::stoi(text.substr(7, 2)));
    EXPECT_EQ(s.minute, std::stoi(text.substr(9, 2)));
    EXPECT_EQ(s.second, std::stoi(text.substr(11, 2)));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadStamp, ::testing::ValuesIn(kReadStampCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Every stamp the writer makes for a sequence of 0 or more reads back as its second.
TEST(ReadStamp, WhatTheWriterMakesReadsBackAsItsSecond) {
    const int32_t sequences[] = {0, 1, 9, 10, 99, 100, 12345, INT32_MAX};
    int n = 0;
    for (int64_t t = utc(1890, 1, 1) + 1; t < utc(2110, 1, 1); t += 86400 + 3607) {
        const int32_t sequence = sequences[n++ % 8];
        StampTexts texts;
        makeStampTexts(t, sequence, texts);
        StampFields s{};
        ASSERT_TRUE(readMessageStamp(texts.messageStamp, s)) << texts.messageStamp;
        const CivilTime c = civilFromSeconds(t);
        ASSERT_EQ(s.year2, c.year % 100) << texts.messageStamp;
        ASSERT_EQ(s.month, c.month) << texts.messageStamp;
        ASSERT_EQ(s.day, c.day) << texts.messageStamp;
        ASSERT_EQ(s.hour, c.hour) << texts.messageStamp;
        ASSERT_EQ(s.minute, c.minute) << texts.messageStamp;
        ASSERT_EQ(s.second, c.second) << texts.messageStamp;
        ASSERT_EQ(s.sequence, static_cast<uint32_t>(sequence)) << texts.messageStamp;
    }
}

// Each prefix lies alone in a buffer of its own size, so a read past its end is seen by
// the sanitizers; a prefix is a stamp from its second sequence digit on.
TEST(ReadStamp, EveryPrefixIsReadWithinItsBounds) {
    const std::string whole = "030415-1425012147483647";
    for (size_t length = 0; length <= whole.size(); ++length) {
        std::unique_ptr<char[]> exact(new char[length == 0 ? 1 : length]);
        std::memcpy(exact.get(), whole.data(), length);
        StampFields s{};
        EXPECT_EQ(readMessageStamp(std::string_view(exact.get(), length), s), length >= 15)
            << whole.substr(0, length);
    }
}

TEST(StampOrder, SequenceIsComparedAsANumberWithinItsSecond) {
    auto stamp = [](const char* text) {
        StampFields s{};
        EXPECT_TRUE(readMessageStamp(text, s)) << text;
        return s;
    };
    EXPECT_LT(compareStamps(stamp("030415-14250199"), stamp("030415-142501100")), 0)
        << "99 must come before 100, although \"100\" sorts first as text";
    EXPECT_LT(compareStamps(stamp("030415-142501100"), stamp("030415-14250200")), 0)
        << "a later second comes after any sequence of an earlier one";
    EXPECT_EQ(compareStamps(stamp("030415-14250107"), stamp("030415-14250107")), 0);
    EXPECT_GT(compareStamps(stamp("030416-00000000"), stamp("030415-23595999")), 0);
    EXPECT_GT(compareStamps(stamp("040101-00000000"), stamp("031231-23595999")), 0);
    EXPECT_TRUE(stamp("030415-14250107") == stamp("030415-14250107"));
    EXPECT_TRUE(stamp("030415-14250107") != stamp("030415-14250108"));
    EXPECT_TRUE(stamp("030415-14250107") < stamp("030415-14250108"));
}

// ---- reading a week directory's name back ----

TEST(ReadPeriod, RefusesWhatThePluginCannotWrite) {
    const struct {
        const char* name;
        bool valid;
        int32_t year, week;
    } rows[] = {
        {"200315", true, 2003, 15}, {"200300", true, 2003, 0},  {"200352", true, 2003, 52},
        {"200353", false, 0, 0},    {"200453", true, 2004, 53}, {"190053", false, 0, 0},
        {"200053", true, 2000, 53}, {"210053", false, 0, 0},    {"000053", true, 0, 53},
        {"999952", true, 9999, 52}, {"999953", false, 0, 0},    {"200354", false, 0, 0},
        {"200399", false, 0, 0},    {"20031", false, 0, 0},     {"2003150", false, 0, 0},
        {"1000000", false, 0, 0},   {"-00101", false, 0, 0},    {"2003a5", false, 0, 0},
        {"2003 5", false, 0, 0},    {"", false, 0, 0},
    };
    for (const auto& r : rows) {
        PeriodFields p{-1, -1};
        ASSERT_EQ(readPeriodName(r.name, p), r.valid) << r.name;
        EXPECT_EQ(p.year, r.valid ? r.year : -1) << r.name;
        EXPECT_EQ(p.week, r.valid ? r.week : -1) << r.name;
    }
}

// Every day of a few years, century years among them: the name the writer gives the day
// reads back as the day's year and week.
TEST(ReadPeriod, WhatTheWriterMakesReadsBackAsItsWeek) {
    for (int year : {1900, 1999, 2000, 2003, 2004, 2100}) {
        for (int64_t t = utc(year, 1, 1, 12); t < utc(year + 1, 1, 1); t += 86400) {
            StampTexts texts;
            makeStampTexts(t, 0, texts);
            PeriodFields p{};
            ASSERT_TRUE(readPeriodName(texts.periodName, p)) << texts.periodName;
            const CivilTime c = civilFromSeconds(t);
            ASSERT_EQ(p.year, c.year) << texts.periodName;
            ASSERT_EQ(p.week, weekOfYear(c.yearDay)) << texts.periodName;
        }
    }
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

// The days a week holds are exactly the days that weekOfYear puts in it, in common and
// leap years alike: every day of the year in one week, and each week's span unbroken.
TEST(WeekDays, EachWeekHoldsTheDaysWeekOfYearGivesIt) {
    for (int64_t year : {int64_t{2003}, int64_t{2004}, int64_t{1900}, int64_t{2000}}) {
        SCOPED_TRACE(year);
        int32_t expectedFirst = 0;
        for (int32_t week = 0; week <= lastWeekOfYear(year); ++week) {
            EXPECT_EQ(firstDayOfWeek(week), expectedFirst) << "week " << week;
            const int32_t last = lastDayOfWeek(year, week);
            for (int32_t day = firstDayOfWeek(week); day <= last; ++day) EXPECT_EQ(weekOfYear(day), week) << day;
            expectedFirst = last + 1;
        }
        EXPECT_EQ(expectedFirst, lastDayOfYear(year) + 1) << "the weeks end with the year";
    }
}

}  // namespace
}  // namespace brindlow
