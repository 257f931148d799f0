// The message pipeline: decide, capture, stamp, then write the log line and the
// quarantine copy under the lock. Called by the processedMessage export once it has
// found the configuration; it reports nothing and skips whatever it cannot write.
#pragma once

#include <cstdint>

#include "config/config_record.h"
#include "host/records.h"
#include "os/os.h"
#include "recording/stamp_clock.h"

namespace brindlow {

// Records one message for an already found configuration. A message that gets neither
// a log line nor a copy returns before any header is read, the lock is taken or the
// clock is read. Otherwise the clock is read once under the lock, the stamp clock steps,
// and the log line (when due) and then the copy (when due) are written before the lock
// is left; the copy does not depend on the line having been written.
void recordMessage(Os& os, StampClock& clock, const ConfigRecord& config,
                   const char* const* headerLines, int32_t headerCount,
                   MessageHandle messageFile, const MessageInfo& info);

}  // namespace brindlow
