// The plan of one message's records: everything they need that no OS call gives, made
// by pure functions from the configuration, the header lines, the message's records, one
// clock reading and the stamp clock. Called by recordMessage (the clock-free half before
// the lock, the rest under it) and by the benchmarks; the plan lives on the caller's
// stack in fixed buffers, whatever the message holds.
#pragma once

#include <cstdint>

#include "config/config_record.h"
#include "host/records.h"
#include "recording/decision.h"
#include "recording/header_capture.h"
#include "recording/log_line.h"
#include "recording/output_dir.h"
#include "recording/result_text.h"
#include "recording/stamp.h"
#include "recording/stamp_clock.h"

namespace brindlow {

// Its texts point into itself, so a plan is never copied.
struct MessagePlan {
    // Borrowed from the caller, who keeps them alive until the plan is written.
    const ConfigRecord* config;
    const MessageInfo* info;
    const char* const* headerLines;
    int32_t headerCount;

    // From planMessageTexts.
    Decision decision;
    char resultText[kResultTextCapacity];
    CapturedHeaders headers;
    LogTexts texts;  // into headers

    // From planMessageStamp.
    StampClock clock;  // the stamp clock once this message has its stamp
    StampTexts stamp;
    bool hasOutputDir;  // false: the directory was refused, and nothing is written
    OutputDir outputDir;
    const char* logName;
    LogLineFields line;  // into this plan

    MessagePlan() = default;
    MessagePlan(const MessagePlan&) = delete;
    MessagePlan& operator=(const MessagePlan&) = delete;
};

// The headers take most of it; what is left must stay small beside the copy's 32 KiB.
static_assert(sizeof(MessagePlan) < sizeof(CapturedHeaders) + 1536, "the plan outgrew its stack budget");

// The half that needs no clock: the decision, then, when a log line or a copy is due,
// the result text, the captured headers and the derived texts. False when the message
// gets neither; the texts are then left unset.
bool planMessageTexts(const ConfigRecord& config, const char* const* headerLines,
                      int32_t headerCount, const MessageInfo& info, MessagePlan& out);

// The half for one clock reading: the stamp clock's step from clock, the stamp texts,
// the output directory (built, nothing made), the log's name and the line's fields.
// REQUIRES: planMessageTexts returned true for plan.
void planMessageStamp(int64_t now, const StampClock& clock, MessagePlan& plan);

// The whole plan of one message recorded at now. False, with plan.clock left unset,
// when nothing is due; the caller's stamp clock then does not step.
bool planMessage(const ConfigRecord& config, const char* const* headerLines, int32_t headerCount,
                 const MessageInfo& info, int64_t now, const StampClock& clock, MessagePlan& out);

}  // namespace brindlow
