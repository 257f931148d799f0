// The settings of a replay through the plug-in's pipeline (tools::readSettingsPieces,
// which lets nothing be thrown through the core) and the plug-in's own decision rule,
// so that what replay says is recorded is what the plug-in records.
#include "replay/settings_note.h"

#include "common/settings_pieces.h"
#include "config/settings.h"
#include "host/records.h"
#include "recording/decision.h"

namespace brindlow {
namespace replay {

namespace {

struct FlagState {
    const char* name;
    bool on;
};

// "A and B are off", "A is off and B is on".
std::string bothFlags(const FlagState& a, const FlagState& b) {
    if (a.on == b.on) return std::string(a.name) + " and " + b.name + (a.on ? " are on" : " are off");
    return std::string(a.name) + (a.on ? " is on" : " is off") + " and " + b.name + (b.on ? " is on" : " is off");
}

}  // namespace

ReplaySettings readReplaySettings(Os& os, const std::string& ansiFolder) {
    ReplaySettings out;
    setDefaults(out.record);
    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, ansiFolder.c_str(), path);
    if (file == nullptr) return out;
    out.found = true;
    // A failure of the visitor cannot happen here (it keeps nothing), and the record is
    // whole whatever the status says.
    tools::readSettingsPieces(os, file, out.record, [](const SettingsPiece&) {});
    return out;
}

std::string notRecordedReason(const ConfigRecord& record, const Classification& c) {
    MessageInfo info{};
    info.isSpam = c.isSpam;
    info.isWhitelisted = c.isWhitelisted;
    info.match.listType = c.listType;
    const Decision d = decide(info, record);
    if (d.doLog || d.doQuarantine) return std::string();
    const bool spam = d.countsAsSpam;
    const bool logOn = (spam ? record.logSpam : record.logNonSpam) != 0;
    const bool copyOn = (spam ? record.quarantineSpam : record.quarantineNonSpam) != 0;
    // A flag that is on can only have been undone by its whitelist exception.
    const FlagState log = logOn ? FlagState{"DONT_LOG_WLIST_FROM", true}
                                : FlagState{spam ? "LOG_SPAM" : "LOG_NON_SPAM", false};
    const FlagState copy = copyOn ? FlagState{"DONT_QUARANTINE_WLIST_FROM", true}
                                  : FlagState{spam ? "QUARANTINE_SPAM" : "QUARANTINE_NON_SPAM", false};
    std::string what;
    if (logOn || copyOn) {
        what = spam ? "spam whitelisted by its From address (list type 3)"
                    : "mail whitelisted by its From address (list type 3)";
    } else {
        what = spam ? "spam" : "mail that is not spam";
    }
    return bothFlags(log, copy) + ": " + what + " is not recorded";
}

}  // namespace replay
}  // namespace brindlow
