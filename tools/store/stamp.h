// Stamps and week directory names as the store tool reads them back: parsing, ordering,
// the days a week covers and how old it is. Called by the verify, search and prune code;
// any text that is not exactly what the plug-in writes is refused, never guessed at. The
// reading and the calendar are the plug-in's own (recording/stamp.h); this layer adds the
// tool's texts and the week arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "recording/stamp.h"

namespace brindlow {
namespace store {

// A messageStamp read back: "yymmdd-HHMMSS" then the same-second sequence as "%02d".
using StoreStamp = StampFields;

// Reads text as one whole stamp (readMessageStamp's rules).
inline bool parseStamp(std::string_view text, StoreStamp& out) { return readMessageStamp(text, out); }

using brindlow::compareStamps;
using brindlow::stampSecondKey;
using brindlow::operator==;
using brindlow::operator!=;
using brindlow::operator<;

// The stamp back in the plug-in's form.
std::string formatStamp(const StoreStamp& stamp);

// A week directory's name: the four-digit year and the two-digit week number.
using WeekName = PeriodFields;

// Exactly six digits naming a week that the calendar has (readPeriodName's rules).
inline bool parseWeekName(std::string_view name, WeekName& out) { return readPeriodName(name, out); }

// "yyyyww", the directory's name.
std::string formatWeek(const WeekName& week);

// year * 100 + week: orders weeks.
inline int32_t weekKey(const WeekName& week) { return week.year * 100 + week.week; }

// The week that the plug-in files a second under (UTC).
WeekName weekOfSeconds(int64_t seconds);

using brindlow::daysFromCivil;
using brindlow::daysInMonth;
using brindlow::isLeapYear;

// The first and last day of a week, as days since 1970-01-01. Week 0 is 1 January alone;
// week n holds the days of the year (counted from 0) 7n - 6 to 7n, cut at 31 December.
void weekSpan(const WeekName& week, int64_t& firstDay, int64_t& lastDay);

// Whole days from the week's last day to today: 0 while the week is still running (or
// ended today), negative for a week that has not ended yet.
int64_t weekAgeDays(const WeekName& week, int64_t today);

// The stamp's second, seconds since 1970 UTC: its two-digit year in the century of the
// week folder that holds it.
int64_t stampSeconds(const StoreStamp& stamp, const WeekName& week);

// Whether the stamp's second lies in the week: the same two-digit year, a real day of the
// week's year, and that day falls in the week.
bool stampInWeek(const StoreStamp& stamp, const WeekName& week);

}  // namespace store
}  // namespace brindlow
