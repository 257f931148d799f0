// The store tool's texts for stamps and weeks, and the week arithmetic that ages a week.
// Called by the store tool's checks and commands; the reading and the calendar are the
// plug-in's own.
#include "store/stamp.h"

#include <cstdio>

namespace brindlow {
namespace store {

std::string formatStamp(const StoreStamp& s) {
    char text[StoreStamp::kMaxLength + 16];
    std::snprintf(text, sizeof text, "%02d%02d%02d-%02d%02d%02d%02u", static_cast<int>(s.year2),
                  static_cast<int>(s.month), static_cast<int>(s.day), static_cast<int>(s.hour),
                  static_cast<int>(s.minute), static_cast<int>(s.second),
                  static_cast<unsigned>(s.sequence));
    return text;
}

std::string formatWeek(const WeekName& week) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d", static_cast<int>(week.year), static_cast<int>(week.week));
    return text;
}

WeekName weekOfSeconds(int64_t seconds) {
    CivilTime t = civilFromSeconds(seconds);
    return WeekName{static_cast<int32_t>(t.year), weekOfYear(t.yearDay)};
}

void weekSpan(const WeekName& week, int64_t& firstDay, int64_t& lastDay) {
    int32_t firstYearDay = week.week == 0 ? 0 : 7 * week.week - 6;
    int32_t lastYearDay = 7 * week.week;
    int32_t yearEnd = isLeapYear(week.year) ? 365 : 364;
    if (lastYearDay > yearEnd) lastYearDay = yearEnd;
    int64_t january1 = daysFromCivil(week.year, 1, 1);
    firstDay = january1 + firstYearDay;
    lastDay = january1 + lastYearDay;
}

int64_t weekAgeDays(const WeekName& week, int64_t today) {
    int64_t first, last;
    weekSpan(week, first, last);
    return today - last;
}

bool stampInWeek(const StoreStamp& stamp, const WeekName& week) {
    if (stamp.year2 != week.year % 100) return false;
    if (stamp.day > daysInMonth(week.year, stamp.month)) return false;
    return weekOfYear(dayOfYear(week.year, stamp.month, stamp.day)) == week.week;
}

}  // namespace store
}  // namespace brindlow
