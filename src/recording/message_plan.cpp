// planMessage and its two halves. Called by recordMessage and the benchmarks; plain rules
// over their inputs with no input they refuse: a refused directory is a plan that
// writes nothing.
#include "recording/message_plan.h"

namespace brindlow {

bool planMessageTexts(const ConfigRecord& config, const char* const* headerLines,
                      int32_t headerCount, const MessageInfo& info, MessagePlan& out) {
    out.config = &config;
    out.info = &info;
    out.headerLines = headerLines;
    out.headerCount = headerCount;
    out.decision = decide(info, config);
    if (!out.decision.doLog && !out.decision.doQuarantine) return false;

    describeResult(info.match, out.resultText, kResultTextCapacity);
    captureHeaders(headerLines, headerCount, out.headers);
    out.texts = deriveLogTexts(out.headers);
    return true;
}

void planMessageStamp(int64_t now, const StampClock& clock, MessagePlan& plan) {
    plan.clock = clock;
    nextStamp(plan.clock, now);
    makeStampTexts(now, plan.clock.sameSecondCount, plan.stamp);
    plan.hasOutputDir = planOutputDir(*plan.info, *plan.config, plan.stamp.periodName, plan.outputDir);
    plan.logName = logNameFor(*plan.info, *plan.config);
    plan.line = logLineFields(*plan.info, *plan.config, plan.stamp.messageStamp, plan.resultText,
                              plan.texts);
}

bool planMessage(const ConfigRecord& config, const char* const* headerLines, int32_t headerCount,
                 const MessageInfo& info, int64_t now, const StampClock& clock, MessagePlan& out) {
    if (!planMessageTexts(config, headerLines, headerCount, info, out)) return false;
    planMessageStamp(now, clock, out);
    return true;
}

}  // namespace brindlow
