// The message stamp and the week directory's name for one clock reading, the UTC
// calendar behind them, the same-second sequence, and the readers that take a stamp or
// a week directory's name back apart. Called by recordMessage under the lock, and by the
// tools and tests that read a record tree; every int64 time converts (proleptic
// Gregorian, no clamping), and a reader refuses any text that makeStampTexts could not
// have written for a real clock reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recording/stamp_clock.h"

namespace brindlow {

// ---- the calendar: proleptic Gregorian, UTC ----

constexpr int64_t kDaysPerEra = 146097;  // 400 Gregorian years
constexpr int64_t kEpochShift = 719468;  // days from 0000-03-01 to 1970-01-01

// Divisible by 4, and not by 100 unless by 400. Any int64 year.
constexpr bool isLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// 28 .. 31. REQUIRES: 1 <= month <= 12.
constexpr int32_t daysInMonth(int64_t year, int32_t month) {
    constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The day's place in its year, 0 for 1 January .. 365 for 31 December of a leap year.
// REQUIRES: 1 <= month <= 12; the day is not checked against the month.
constexpr int32_t dayOfYear(int64_t year, int32_t month, int32_t day) {
    constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return kDaysBeforeMonth[month - 1] + day - 1 + (month > 2 && isLeapYear(year) ? 1 : 0);
}

// (yearDay + 6) / 7: 1 January alone is week 0, 2 to 8 January week 1, up to 53.
constexpr int32_t weekOfYear(int32_t yearDay) { return (yearDay + 6) / 7; }

// The year's last day: 364, or 365 in a leap year.
constexpr int32_t lastDayOfYear(int64_t year) { return isLeapYear(year) ? 365 : 364; }

// The year's last week: 52, or 53 (31 December alone) in a leap year.
constexpr int32_t lastWeekOfYear(int64_t year) { return weekOfYear(lastDayOfYear(year)); }

// The days of the year (counted from 0) that weekOfYear puts in week: 7 * week - 6 to
// 7 * week, week 0 being 1 January alone, cut at the year's last day.
// REQUIRES: 0 <= week <= lastWeekOfYear(year).
constexpr int32_t firstDayOfWeek(int32_t week) { return week == 0 ? 0 : 7 * week - 6; }
constexpr int32_t lastDayOfWeek(int64_t year, int32_t week) {
    return 7 * week < lastDayOfYear(year) ? 7 * week : lastDayOfYear(year);
}

// Days since 1970-01-01 of a date, negative before it. Counts years from 1 March, so
// that the leap day falls last in each 400-year era. Exact for every date that
// civilFromSeconds gives and far beyond (the count fits int64 for |year| < 2.5e16).
// REQUIRES: 1 <= month <= 12; a day outside its month counts on from the month's start.
constexpr int64_t daysFromCivil(int64_t year, int32_t month, int32_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = year / 400 - (year % 400 < 0 ? 1 : 0);  // floor division
    const int64_t yearOfEra = year - era * 400;                   // 0 .. 399
    const int64_t marchMonth = month > 2 ? month - 3 : month + 9;  // 0 = March .. 11 = February
    const int64_t dayOfMarchYear = (153 * marchMonth + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfMarchYear;
    return era * kDaysPerEra + dayOfEra - kEpochShift;
}

// A UTC calendar time. The year is 64-bit because whole int64 seconds reach years of
// about +-2.9e11.
struct CivilTime {
    int64_t year;
    int32_t month;    // 1 .. 12
    int32_t day;      // 1 .. 31
    int32_t hour;     // 0 .. 23
    int32_t minute;   // 0 .. 59
    int32_t second;   // 0 .. 59
    int32_t yearDay;  // 0 for 1 January .. 365
};

// seconds since 1970-01-01 00:00:00 UTC, negative ones included; no time zone applies.
CivilTime civilFromSeconds(int64_t seconds);

// ---- writing the stamp texts ----

// The stamp clock's step for one recorded message: the same second as the last stamp
// counts on (saturating at INT32_MAX), any other second restarts at 0.
void nextStamp(StampClock& clock, int64_t now);

struct StampTexts {
    // "yymmdd-HHMMSS" (13) and any int32 sequence as "%02d" (at most 11), and the NUL.
    static constexpr size_t kStampCapacity = 13 + 11 + 1;
    // Any int64 year (at most 20 characters with its sign), two week digits, the NUL.
    static constexpr size_t kPeriodCapacity = 20 + 2 + 1;

    char messageStamp[kStampCapacity];
    char periodName[kPeriodCapacity];
};

// messageStamp: "%y%m%d-%H%M%S" of now, then sequence as "%02d". periodName: the year
// as "%Y", then weekOfYear as "%02d". For years outside 1000 .. 9999, which have no
// agreed strftime form, "%y" is the year modulo 100 (always 00 .. 99) and "%Y" is the
// year as "%04lld" (year 5: 0005; year -1: -001; year 12345: 12345).
void makeStampTexts(int64_t now, int32_t sequence, StampTexts& out);

// ---- reading them back ----

// A messageStamp taken apart: "yymmdd-HHMMSS", then the same-second sequence as "%02d".
struct StampFields {
    static constexpr size_t kTimeLength = 13;         // "yymmdd-HHMMSS"
    static constexpr size_t kMinSequenceDigits = 2;   // "%02d"
    static constexpr size_t kMaxSequenceDigits = 10;  // a non-negative int32
    static constexpr size_t kMaxLength = kTimeLength + kMaxSequenceDigits;

    int32_t year2;  // 0 .. 99: the year modulo 100
    int32_t month, day, hour, minute, second;
    uint32_t sequence;  // 0 .. INT32_MAX, compared as a number: 99 comes before 100
};

// Reads text as one whole stamp: twelve digits of a real UTC second with the hyphen
// after the sixth, then a sequence of two or more digits with a leading zero only in its
// two-digit form ("07", never "007"), no larger than INT32_MAX. The century is not in a
// stamp, so 29 February passes in every year divisible by 4. False, with out untouched,
// for anything else; never reads outside text and allocates nothing.
bool readMessageStamp(std::string_view text, StampFields& out);

// The stamp's second as one number that orders seconds within a century.
constexpr int64_t stampSecondKey(const StampFields& s) {
    return ((((static_cast<int64_t>(s.year2) * 100 + s.month) * 100 + s.day) * 100 + s.hour) * 100 +
            s.minute) * 100 + s.second;
}

// <0, 0, >0 as a is before, the same as, or after b: by second, then by sequence.
constexpr int compareStamps(const StampFields& a, const StampFields& b) {
    const int64_t ka = stampSecondKey(a), kb = stampSecondKey(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    if (a.sequence != b.sequence) return a.sequence < b.sequence ? -1 : 1;
    return 0;
}

constexpr bool operator==(const StampFields& a, const StampFields& b) { return compareStamps(a, b) == 0; }
constexpr bool operator!=(const StampFields& a, const StampFields& b) { return compareStamps(a, b) != 0; }
constexpr bool operator<(const StampFields& a, const StampFields& b) { return compareStamps(a, b) < 0; }

// A week directory's name taken apart: the year as four digits, the week as two.
struct PeriodFields {
    static constexpr size_t kLength = 6;

    int32_t year;  // 0 .. 9999
    int32_t week;  // 0 .. lastWeekOfYear(year)
};

// Reads name as exactly six digits naming a week that its year has: week 53 only in a
// leap year. The other forms makeStampTexts writes (a year beyond 9999 or before 0) are
// refused. False, with out untouched, for anything else; allocates nothing.
bool readPeriodName(std::string_view name, PeriodFields& out);

}  // namespace brindlow
