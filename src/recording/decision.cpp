// The per-message recording decision. Called by recordMessage; a plain rule over the
// message's flags and the configuration, with no input it can reject.
#include "recording/decision.h"

namespace brindlow {

Decision decide(const MessageInfo& info, const ConfigRecord& config) {
    Decision d{};
    d.countsAsSpam = info.isSpam != 0 && info.isWhitelisted == 0;
    const bool fromWhitelist = info.match.listType == MatchInfo::kListWhitelistFrom;
    d.doLog = (d.countsAsSpam ? config.logSpam : config.logNonSpam) != 0 &&
              !(fromWhitelist && config.dontLogWlistFrom != 0);
    d.doQuarantine = (d.countsAsSpam ? config.quarantineSpam : config.quarantineNonSpam) != 0 &&
                     !(fromWhitelist && config.dontQuarantineWlistFrom != 0);
    return d;
}

}  // namespace brindlow
