// Stamp texts and the calendar conversion of our own: a days-to-civil computation on
// 400-year eras, exact for every int64 second count. Called by recordMessage; there is
// no input it refuses, and every text is built within its named capacity.
#include "recording/stamp.h"

#include <climits>

#include "os/text.h"

namespace brindlow {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysPerEra = 146097;  // 400 Gregorian years
constexpr int64_t kEpochShift = 719468;  // days from 0000-03-01 to 1970-01-01

int64_t floorDivide(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if (value % divisor < 0) --quotient;
    return quotient;
}

bool isLeapYear(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days before the first of each month in a common year.
constexpr int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Counts years from 1 March so that the leap day falls last: each era of 400 years
// is then the same, and only the era number depends on the sign of the day count.
void civilFromDays(int64_t days, CivilTime& out) {
    const int64_t shifted = days + kEpochShift;
    const int64_t era = floorDivide(shifted, kDaysPerEra);
    const int64_t dayOfEra = shifted - era * kDaysPerEra;  // 0 .. 146096
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0 .. 399
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t marchMonth = (5 * dayOfYear + 2) / 153;  // 0 = March .. 11 = February
    out.day = static_cast<int32_t>(dayOfYear - (153 * marchMonth + 2) / 5 + 1);
    out.month = static_cast<int32_t>(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
    out.year = yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0);
    out.yearDay = kDaysBeforeMonth[out.month - 1] + out.day - 1 +
                  (out.month > 2 && isLeapYear(out.year) ? 1 : 0);
}

void appendDigits(TextBuilder& out, uint64_t value, int minimumDigits) {
    char digits[20];
    int n = 0;
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (; n < minimumDigits; ++n) digits[sizeof digits - 1 - n] = '0';
    out.append(digits + sizeof digits - n, static_cast<size_t>(n));
}

// printf's "%0*lld": the width counts the sign too. Safe for INT64_MIN.
void appendSigned(TextBuilder& out, int64_t value, int width) {
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        out.append('-');
        magnitude = 0 - magnitude;
        --width;
    }
    appendDigits(out, magnitude, width);
}

}  // namespace

CivilTime civilFromSeconds(int64_t seconds) {
    CivilTime t{};
    // Quotient and remainder separately: days * 86400 would overflow near INT64_MIN.
    int64_t days = seconds / kSecondsPerDay;
    int64_t secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    civilFromDays(days, t);
    t.hour = static_cast<int32_t>(secondOfDay / 3600);
    t.minute = static_cast<int32_t>(secondOfDay / 60 % 60);
    t.second = static_cast<int32_t>(secondOfDay % 60);
    return t;
}

int32_t weekOfYear(int32_t yearDay) { return (yearDay + 6) / 7; }

void nextStamp(StampClock& clock, int64_t now) {
    if (now == clock.lastStampTime) {
        // Two billion stamps in one second cannot happen; saturating keeps it defined.
        if (clock.sameSecondCount < INT32_MAX) ++clock.sameSecondCount;
    } else {
        clock.lastStampTime = now;
        clock.sameSecondCount = 0;
    }
}

void makeStampTexts(int64_t now, int32_t sequence, StampTexts& out) {
    const CivilTime t = civilFromSeconds(now);

    TextBuilder stamp(out.messageStamp, StampTexts::kStampCapacity);
    const int64_t yearInCentury = (t.year % 100 + 100) % 100;
    appendDigits(stamp, static_cast<uint64_t>(yearInCentury), 2);
    appendDigits(stamp, static_cast<uint64_t>(t.month), 2);
    appendDigits(stamp, static_cast<uint64_t>(t.day), 2);
    stamp.append('-');
    appendDigits(stamp, static_cast<uint64_t>(t.hour), 2);
    appendDigits(stamp, static_cast<uint64_t>(t.minute), 2);
    appendDigits(stamp, static_cast<uint64_t>(t.second), 2);
    appendSigned(stamp, sequence, 2);

    TextBuilder period(out.periodName, StampTexts::kPeriodCapacity);
    appendSigned(period, t.year, 4);
    appendDigits(period, static_cast<uint64_t>(weekOfYear(t.yearDay)), 2);
}

}  // namespace brindlow
