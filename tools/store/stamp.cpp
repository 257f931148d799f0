// The store tool's texts for stamps and weeks, and the week arithmetic that ages a week.
// Called by the store tool's checks and commands; the reading and the calendar are the
// plug-in's own.
#include "store/stamp.h"


namespace brindlow {
namespace store {

// Both are written by the plug-in's own makeStampTexts, from a second they name: the
// stamp's in the century 2000 (its text holds only the year's last two digits), the
// week's first day.
std::string formatStamp(const StoreStamp& s) {
    const int64_t seconds = daysFromCivil(2000 + s.year2, s.month, s.day) * 86400 + s.hour * 3600 +
                            s.minute * 60 + s.second;
    StampTexts texts;
    makeStampTexts(seconds, static_cast<int32_t>(s.sequence), texts);
    return texts.messageStamp;
}

std::string formatWeek(const WeekName& week) {
    StampTexts texts;
    makeStampTexts((daysFromCivil(week.year, 1, 1) + firstDayOfWeek(week.week)) * 86400, 0, texts);
    return texts.periodName;
}

WeekName weekOfSeconds(int64_t seconds) {
    CivilTime t = civilFromSeconds(seconds);
    return WeekName{static_cast<int32_t>(t.year), weekOfYear(t.yearDay)};
}

int64_t stampSeconds(const StoreStamp& s, const WeekName& week) {
    const int64_t year = week.year - week.year % 100 + s.year2;
    return daysFromCivil(year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
}

void weekSpan(const WeekName& week, int64_t& firstDay, int64_t& lastDay) {
    const int64_t january1 = daysFromCivil(week.year, 1, 1);
    firstDay = january1 + firstDayOfWeek(week.week);
    lastDay = january1 + lastDayOfWeek(week.year, week.week);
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
