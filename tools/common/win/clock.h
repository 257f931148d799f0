// The system's clock for the tools on Windows: the settings reader's OS table and
// brindlow-store (prune's "today", the report's date). A file of its own, so that only
// the programs that read the clock import it.
#pragma once

#include <cstdint>

namespace brindlow {
namespace tools {
namespace win {

// Seconds since 1970-01-01 UTC by the system's clock (GetSystemTimeAsFileTime).
int64_t secondsSince1970();
// The same count for a FILETIME's 100 ns ticks since 1601 (a file's last write).
int64_t secondsSince1970(uint64_t fileTimeTicks);
// Waits milliseconds (Sleep): brindlow-store looking again at a copy being written.
void pause(unsigned milliseconds);

}  // namespace win
}  // namespace tools
}  // namespace brindlow
