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

int64_t secondsSince1970() {
    constexpr uint64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns ticks
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
