// Stamps and week directory names as the store tool reads them back: parsing, ordering,
// the days a week covers and how old it is. Called by the verify, search and prune code;
// any text that is not exactly what the plug-in writes is refused, never guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brindlow {
namespace store {

// A messageStamp read back: "yymmdd-HHMMSS" then the same-second sequence as "%02d".
struct StoreStamp {
    static constexpr size_t kTimeLength = 13;        // "yymmdd-HHMMSS"
    static constexpr size_t kMaxSequenceDigits = 10;  // a non-negative int32
    static constexpr size_t kMaxLength = kTimeLength + kMaxSequenceDigits;

    int32_t year2;  // 0 .. 99
    int32_t month, day, hour, minute, second;
    uint32_t sequence;  // compared as a number: 99 comes before 100
};

// Reads text as one whole stamp. The sequence has at least two digits and a
// leading zero only in its two-digit form ("07", never "007"), and it fits an int32; the
// date and time are those of a real UTC second (29 February only in a year divisible by 4).
bool parseStamp(std::string_view text, StoreStamp& out);

// The stamp's second as one number that orders seconds within a century.
int64_t stampSecondKey(const StoreStamp& stamp);

// <0, 0, >0 as a is before, the same as, or after b: by second, then by sequence.
int compareStamps(const StoreStamp& a, const StoreStamp& b);

bool operator==(const StoreStamp& a, const StoreStamp& b);
inline bool operator!=(const StoreStamp& a, const StoreStamp& b) { return !(a == b); }
inline bool operator<(const StoreStamp& a, const StoreStamp& b) { return compareStamps(a, b) < 0; }

// The stamp back in the plug-in's form.
std::string formatStamp(const StoreStamp& stamp);

// A week directory's name: the four-digit year and the two-digit week number.
struct WeekName {
    static constexpr size_t kLength = 6;

    int32_t year;  // 0 .. 9999
    int32_t week;  // 0 .. 53
};

// Exactly six digits naming a week that the calendar has: week 53 only in a leap year.
bool parseWeekName(std::string_view name, WeekName& out);

// "yyyyww", the directory's name.
std::string formatWeek(const WeekName& week);

// year * 100 + week: orders weeks.
inline int32_t weekKey(const WeekName& week) { return week.year * 100 + week.week; }

// The week that the plug-in files a second under (UTC).
WeekName weekOfSeconds(int64_t seconds);

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int32_t month, int32_t day);
bool isLeapYear(int64_t year);
int32_t daysInMonth(int64_t year, int32_t month);

// The first and last day of a week, as days since 1970-01-01. Week 0 is 1 January alone;
// week n holds the days of the year (counted from 0) 7n - 6 to 7n, cut at 31 December.
void weekSpan(const WeekName& week, int64_t& firstDay, int64_t& lastDay);

// Whole days from the week's last day to today: 0 while the week is still running (or
// ended today), negative for a week that has not ended yet.
int64_t weekAgeDays(const WeekName& week, int64_t today);

// Whether the stamp's second lies in the week: the same two-digit year, a real day of the
// week's year, and that day falls in the week.
bool stampInWeek(const StoreStamp& stamp, const WeekName& week);

}  // namespace store
}  // namespace brindlow
