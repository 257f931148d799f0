// The tree's names and the settings' verdict per message kind. Called by the store
// tool's commands for every directory entry and log line; unknown names are foreign.
#include "store/tree.h"
#include "recording/log_line.h"
#include "recording/quarantine.h"

#include "common/text/ascii.h"
#include "config/settings.h"
#include "replay/replay_files.h"

namespace brindlow {
namespace store {

using tools::equalsFolded;

TreeEntry classifyEntry(std::string_view name, bool isDirectory, int depth, StoreStamp* stamp) {
    if (isDirectory) {
        const bool dots = name == "." || name == "..";
        // With the limit at 2, depths 0 and 1 pass and depth 2 does not, so nothing nested deeper
        // than a user directory below a server directory is accepted. The dot entries are refused
        // as well, so they are never taken for a level of the tree.
        return depth < kDeepestOutputDir && !dots && !name.empty() ? TreeEntry::outputDir : TreeEntry::foreign;
    }
    if (equalsFolded(name, kSpamLogName)) return TreeEntry::spamLog;
    if (equalsFolded(name, kMailLogName)) return TreeEntry::mailLog;
    const size_t length = name.size();
    // The size of the suffix without its closing null. The strict comparison below keeps a name
    // that is nothing but the suffix away from parseStamp, and keeps the subtraction from
    // wrapping.
    const size_t suffix = sizeof kQuarantineSuffix - 1;
    if (length > suffix && equalsFolded(name.substr(length - suffix), kQuarantineSuffix)) {
        // Parsed into a local, so the caller's stamp is written only when the whole name is
        // accepted.
        StoreStamp s;
        if (parseStamp(name.substr(0, length - suffix), s)) {
            if (stamp != nullptr) *stamp = s;
            return TreeEntry::copy;
        }
    }
    return TreeEntry::foreign;
}

TopEntry classifyTopEntry(std::string_view name, bool isDirectory, WeekName* week) {
    WeekName w;
    // A plain file named like a week fails this test and ends as other, as does a directory named
    // like the settings file.
    if (isDirectory && parseWeekName(name, w)) {
        if (week != nullptr) *week = w;
        return TopEntry::week;
    }
    // brindlow-replay's lock and last stamp belong to the folder as the settings do.
    if (!isDirectory && (equalsFolded(name, kSettingsFileName) || replay::isReplayFileName(name)))
        return TopEntry::settingsFile;
    return TopEntry::other;
}

CopyDue copyDue(const ConfigRecord& settings, bool isSpam, bool isWhitelisted, ResultKind kind) {
    // Whitelisted spam is judged by quarantineNonSpam, not by quarantineSpam.
    bool countsAsSpam = isSpam && !isWhitelisted;
    if (!(countsAsSpam ? settings.quarantineSpam : settings.quarantineNonSpam)) return CopyDue::no;
    if (!settings.dontQuarantineWlistFrom) return CopyDue::yes;
    // Only notWlistFrom rules the exception out; every other kind leaves the question open.
    return kind == ResultKind::notWlistFrom ? CopyDue::yes : CopyDue::cannotTell;
}

bool everyCopyHasLine(const ConfigRecord& settings) {
    // Tries all four kinds of message. For example, with spam both quarantined and logged but only
    // dontLogWlistFrom set, the round with spam 1 and wlistFrom 1 is copied and not logged, so the
    // answer is false.
    for (int spam = 0; spam < 2; ++spam) {
        for (int wlistFrom = 0; wlistFrom < 2; ++wlistFrom) {
            bool copied = (spam ? settings.quarantineSpam : settings.quarantineNonSpam) &&
                          !(settings.dontQuarantineWlistFrom && wlistFrom);
            bool logged = (spam ? settings.logSpam : settings.logNonSpam) &&
                          !(settings.dontLogWlistFrom && wlistFrom);
            if (copied && !logged) return false;
        }
    }
    return true;
}

}  // namespace store
}  // namespace brindlow
