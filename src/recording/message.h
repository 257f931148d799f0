// The message pipeline: plan the message's records, then write the log line and the
// quarantine copy under the lock. Called by the processedMessage export once it has
// found the configuration; it reports nothing and skips whatever it cannot write.
#pragma once

#include <cstdint>

#include "config/config_record.h"
#include "host/records.h"
#include "os/os.h"
#include "recording/message_plan.h"
#include "recording/stamp_clock.h"

namespace brindlow {

// The file output of a complete plan: the log line when one is due, then the copy when
// one is due (read from messageFile), both in the plan's output directory, whose
// directories are made only when an open fails. A refused directory writes nothing and
// reads nothing. REQUIRES: the lock is held.
void writePlannedMessage(Os& os, const MessagePlan& plan, MessageHandle messageFile);

// Records one message for an already found configuration. A message that gets neither
// a log line nor a copy returns before any header is read, the lock is taken or the
// clock is read. Otherwise the clock is read once under the lock, the stamp clock steps,
// and the log line (when due) and then the copy (when due) are written before the lock
// is left; the copy does not depend on the line having been written.
void recordMessage(Os& os, StampClock& clock, const ConfigRecord& config,
                   const char* const* headerLines, int32_t headerCount,
                   MessageHandle messageFile, const MessageInfo& info);

}  // namespace brindlow
