// Reading stamps and week names back, and the calendar arithmetic that ages a week.
// Called by the store tool's checks and commands; refuses every text the plug-in could
// not have written (wrong length, a digit missing, a day the calendar does not have).
#include "store/stamp.h"

#include <cstdio>

#include "recording/stamp.h"

namespace brindlow {
namespace store {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits at text; false unless both are digits.
bool twoDigits(std::string_view text, size_t at, int32_t& out) {
    text = text.substr(at);
    if (!isDigit(text[0]) || !isDigit(text[1])) return false;
    out = (text[0] - '0') * 10 + (text[1] - '0');
    return true;
}

constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

int32_t yearDayOf(int64_t year, int32_t month, int32_t day) {
    return kDaysBeforeMonth[month - 1] + day - 1 + (month > 2 && isLeapYear(year) ? 1 : 0);
}

}  // namespace

bool isLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t daysInMonth(int64_t year, int32_t month) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool parseStamp(std::string_view text, StoreStamp& out) {
    const size_t length = text.size();
    if (length < StoreStamp::kTimeLength + 2 || length > StoreStamp::kMaxLength) return false;
    StoreStamp s{};
    if (!twoDigits(text, 0, s.year2) || !twoDigits(text, 2, s.month) || !twoDigits(text, 4, s.day) ||
        text[6] != '-' || !twoDigits(text, 7, s.hour) || !twoDigits(text, 9, s.minute) ||
        !twoDigits(text, 11, s.second))
        return false;
    // The century is not in the stamp; a year divisible by 4 is allowed its 29 February
    // here, and stampInWeek checks the day against the week's full year.
    if (s.month < 1 || s.month > 12 || s.day < 1) return false;
    int32_t longest = s.month == 2 ? (s.year2 % 4 == 0 ? 29 : 28) : daysInMonth(2001, s.month);
    if (s.day > longest || s.hour > 23 || s.minute > 59 || s.second > 59) return false;

    const std::string_view digits = text.substr(StoreStamp::kTimeLength);
    const size_t count = digits.size();
    if (count > 2 && digits[0] == '0') return false;  // "%02d" pads to two digits only
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!isDigit(digits[i])) return false;
        value = value * 10 + static_cast<uint64_t>(digits[i] - '0');
    }
    if (value > INT32_MAX) return false;
    s.sequence = static_cast<uint32_t>(value);
    out = s;
    return true;
}

int64_t stampSecondKey(const StoreStamp& s) {
    return ((((static_cast<int64_t>(s.year2) * 100 + s.month) * 100 + s.day) * 100 + s.hour) * 100 +
            s.minute) * 100 + s.second;
}

int compareStamps(const StoreStamp& a, const StoreStamp& b) {
    int64_t ka = stampSecondKey(a), kb = stampSecondKey(b);
    if (ka != kb) return ka < kb ? -1 : 1;
    if (a.sequence != b.sequence) return a.sequence < b.sequence ? -1 : 1;
    return 0;
}

bool operator==(const StoreStamp& a, const StoreStamp& b) { return compareStamps(a, b) == 0; }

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

bool parseWeekName(std::string_view name, WeekName& out) {
    if (name.size() != WeekName::kLength) return false;
    for (size_t i = 0; i < WeekName::kLength; ++i)
        if (!isDigit(name[i])) return false;
    WeekName w{};
    w.year = (name[0] - '0') * 1000 + (name[1] - '0') * 100 + (name[2] - '0') * 10 + (name[3] - '0');
    w.week = (name[4] - '0') * 10 + (name[5] - '0');
    int32_t lastWeek = brindlow::weekOfYear(isLeapYear(w.year) ? 365 : 364);
    if (w.week > lastWeek) return false;
    out = w;
    return true;
}

WeekName weekOfSeconds(int64_t seconds) {
    CivilTime t = civilFromSeconds(seconds);
    return WeekName{static_cast<int32_t>(t.year), brindlow::weekOfYear(t.yearDay)};
}

// Counts from 1 March so that the leap day falls last in each year of an era.
int64_t daysFromCivil(int64_t year, int32_t month, int32_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t marchMonth = month > 2 ? month - 3 : month + 9;
    const int64_t dayOfYear = (153 * marchMonth + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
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
    return brindlow::weekOfYear(yearDayOf(week.year, stamp.month, stamp.day)) == week.week;
}

}  // namespace store
}  // namespace brindlow
