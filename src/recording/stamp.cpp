// Stamp texts, the calendar conversion of our own (a days-to-civil computation on
// 400-year eras, exact for every int64 second count) and the two readers. Called by
// recordMessage, which no input makes fail, every text built within its named capacity;
// the readers check each byte they look at and look at none past the text's end.
#include "recording/stamp.h"

#include <climits>

#include "os/text.h"

namespace brindlow {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t floorDivide(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if (value % divisor < 0) --quotient;
    return quotient;
}

// Counts years from 1 March so that the leap day falls last: each era of 400 years
// is then the same, and only the era number depends on the sign of the day count.
void civilFromDays(int64_t days, CivilTime& out) {
    const int64_t shifted = days + kEpochShift;
    const int64_t era = floorDivide(shifted, kDaysPerEra);
    const int64_t dayOfEra = shifted - era * kDaysPerEra;  // 0 .. 146096
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // 0 .. 399
    const int64_t dayOfMarchYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t marchMonth = (5 * dayOfMarchYear + 2) / 153;  // 0 = March .. 11 = February
    out.day = static_cast<int32_t>(dayOfMarchYear - (153 * marchMonth + 2) / 5 + 1);
    out.month = static_cast<int32_t>(marchMonth < 10 ? marchMonth + 3 : marchMonth - 9);
    out.year = yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0);
    out.yearDay = dayOfYear(out.year, out.month, out.day);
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The two digits at text[at], at + 1 as a number; false unless both are digits.
// REQUIRES: at + 2 <= text.size().
bool twoDigits(std::string_view text, size_t at, int32_t& out) {
    if (!isDigit(text[at]) || !isDigit(text[at + 1])) return false;
    out = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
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

bool readMessageStamp(std::string_view text, StampFields& out) {
    const size_t length = text.size();
    if (length < StampFields::kTimeLength + StampFields::kMinSequenceDigits ||
        length > StampFields::kMaxLength)
        return false;
    StampFields s{};
    if (!twoDigits(text, 0, s.year2) || !twoDigits(text, 2, s.month) || !twoDigits(text, 4, s.day) ||
        text[6] != '-' || !twoDigits(text, 7, s.hour) || !twoDigits(text, 9, s.minute) ||
        !twoDigits(text, 11, s.second))
        return false;
    // Without the century a year divisible by 4 keeps its 29 February; whoever knows the
    // full year (the week directory's) checks the day against it.
    if (s.month < 1 || s.month > 12 || s.day < 1) return false;
    const int32_t longest = s.month == 2 ? (s.year2 % 4 == 0 ? 29 : 28) : daysInMonth(2001, s.month);
    if (s.day > longest || s.hour > 23 || s.minute > 59 || s.second > 59) return false;

    const size_t first = StampFields::kTimeLength;
    if (length - first > StampFields::kMinSequenceDigits && text[first] == '0') return false;
    uint64_t value = 0;  // ten digits at most: no overflow
    for (size_t i = first; i < length; ++i) {
        if (!isDigit(text[i])) return false;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (value > INT32_MAX) return false;
    s.sequence = static_cast<uint32_t>(value);
    out = s;
    return true;
}

bool readPeriodName(std::string_view name, PeriodFields& out) {
    if (name.size() != PeriodFields::kLength) return false;
    for (char c : name)
        if (!isDigit(c)) return false;
    PeriodFields p{};
    p.year = (name[0] - '0') * 1000 + (name[1] - '0') * 100 + (name[2] - '0') * 10 + (name[3] - '0');
    p.week = (name[4] - '0') * 10 + (name[5] - '0');
    if (p.week > lastWeekOfYear(p.year)) return false;
    out = p;
    return true;
}

}  // namespace brindlow
