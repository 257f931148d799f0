// recordMessage: the one message end to end. Called by the processedMessage export;
// everything that needs no lock (result text, decision, capture) is done before it is
// taken, so the lock covers only the stamp and the file output.
#include "recording/message.h"

#include "recording/decision.h"
#include "recording/header_capture.h"
#include "recording/log_line.h"
#include "recording/quarantine.h"
#include "recording/result_text.h"
#include "recording/stamp.h"

namespace brindlow {

void recordMessage(Os& os, StampClock& clock, const ConfigRecord& config,
                   const char* const* headerLines, int32_t headerCount,
                   MessageHandle messageFile, const MessageInfo& info) {
    char resultText[kResultTextCapacity];
    describeResult(info.match, resultText, kResultTextCapacity);

    const Decision decision = decide(info, config);
    if (!decision.doLog && !decision.doQuarantine) return;

    CapturedHeaders headers;
    captureHeaders(headerLines, headerCount, headers);
    const LogTexts texts = deriveLogTexts(headers);

    OsLock lock(os);
    const int64_t now = os.now();
    nextStamp(clock, now);
    StampTexts stamp;
    makeStampTexts(now, clock.sameSecondCount, stamp);
    if (decision.doLog) {
        writeLogLine(os, info, config, stamp.messageStamp, stamp.periodName, resultText, texts);
    }
    if (decision.doQuarantine) {
        writeQuarantineCopy(os, headerLines, headerCount, messageFile, info, config,
                            stamp.messageStamp, stamp.periodName);
    }
}

}  // namespace brindlow
