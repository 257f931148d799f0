// The message stamp and the week directory's name for one clock reading, the UTC
// calendar conversion behind them, and the same-second sequence. Called by recordMessage
// under the lock; every int64 time converts (proleptic Gregorian, no clamping).
#pragma once

#include <cstddef>
#include <cstdint>

#include "recording/stamp_clock.h"

namespace brindlow {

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

// (yearDay + 6) / 7: 1 January alone is week 0, 2 to 8 January week 1, up to 53.
int32_t weekOfYear(int32_t yearDay);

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

}  // namespace brindlow
