// What the configuration's settings record of the messages a replay hands over, read
// before the plug-in is loaded with the plug-in's own settings code, as loadConfig will
// read them. Called by brindlow-replay's run for its warnings and its summary.
#pragma once

#include <string>

#include "config/config_record.h"
#include "os/os.h"
#include "replay/classification.h"

namespace brindlow {
namespace replay {

struct ReplaySettings {
    bool found = false;  // false: neither config.dat nor default_config.dat opens
    ConfigRecord record{};
};

// Defaults, then the first settings file that opens for ansiFolder (the plug-in's form
// of the configuration folder, ending in its separator), read through os as the
// plug-in at os's module reads it. No box is shown.
ReplaySettings readReplaySettings(Os& os, const std::string& ansiFolder);

// Why settings record neither a log line nor a copy of a message so classified:
// "LOG_SPAM and QUARANTINE_SPAM are off: spam is not recorded"; empty when it gets one.
std::string notRecordedReason(const ConfigRecord& record, const Classification& c);

}  // namespace replay
}  // namespace brindlow
