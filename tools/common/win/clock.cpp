// The one conversion of the tools from a FILETIME to seconds since 1970 (clock.h).
#include "common/win/clock.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace brindlow {
namespace tools {
namespace win {

int64_t secondsSince1970(uint64_t fileTimeTicks) {
    constexpr uint64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns ticks
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    return static_cast<int64_t>(fileTimeTicks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

int64_t secondsSince1970() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return secondsSince1970((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

void pause(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace win
}  // namespace tools
}  // namespace brindlow
