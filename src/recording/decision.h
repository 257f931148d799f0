// Whether one message gets a log line, a quarantine copy, both or neither, from its
// classification and its configuration's flags. Called by recordMessage before anything
// is read or locked; every int32 flag counts as on when non-zero, so no input is bad.
#pragma once

#include "config/config_record.h"
#include "host/records.h"

namespace brindlow {

struct Decision {
    bool countsAsSpam;  // spam and not whitelisted: a whitelisted message follows the non-spam flags
    bool doLog;
    bool doQuarantine;
};

// The two whitelisted-by-From exceptions look at listType alone, whatever isSpam says.
Decision decide(const MessageInfo& info, const ConfigRecord& config);

}  // namespace brindlow
