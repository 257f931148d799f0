// recordMessage: the one message end to end, and the writer of its plan. Called by the
// processedMessage export; everything that needs no clock (decision, result text,
// capture) is planned before the lock is taken, so the lock covers only the stamp, the
// rest of the plan and the file output.
#include "recording/message.h"

#include "recording/log_line.h"
#include "recording/quarantine.h"

namespace brindlow {

void writePlannedMessage(Os& os, const MessagePlan& plan, MessageHandle messageFile) {
    if (!plan.hasOutputDir) return;
    if (plan.decision.doLog) writeLogLine(os, plan.outputDir, plan.logName, plan.line);
    if (plan.decision.doQuarantine) {
        writeQuarantineCopy(os, plan.outputDir, plan.stamp.messageStamp, plan.headerLines,
                            plan.headerCount, messageFile);
    }
}

void recordMessage(Os& os, StampClock& clock, const ConfigRecord& config,
                   const char* const* headerLines, int32_t headerCount,
                   MessageHandle messageFile, const MessageInfo& info) {
    MessagePlan plan;
    if (!planMessageTexts(config, headerLines, headerCount, info, plan)) return;

    OsLock lock(os);
    planMessageStamp(os.now(), clock, plan);
    clock = plan.clock;
    writePlannedMessage(os, plan, messageFile);
}

}  // namespace brindlow
