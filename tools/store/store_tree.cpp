// The tree's names and the settings' verdict per message kind. Called by the store
// tool's commands for every directory entry and log line; unknown names are foreign.
#include "store_tree.h"

#include <cstring>

#include "config/settings.h"

namespace brindlow {
namespace store {
namespace {

// Turns listed names and settings switches into verdicts, without touching the disk or keeping
// anything between calls. A caller walking the tree passes each entry through the two classify
// functions, which match fixed names through equalsFolded and leave the rest to the stamp and week
// parsers. copyDue then judges one log line and everyCopyHasLine the settings as a whole, so both
// read the same quarantine switches.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsFolded(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

}  // namespace

TreeEntry classifyEntry(const char* name, bool isDirectory, int depth, StoreStamp* stamp) {
    if (isDirectory) {
        bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        return depth < kDeepestOutputDir && !dots && name[0] != '\0' ? TreeEntry::outputDir
                                                                     : TreeEntry::foreign;
    }
    if (equalsFolded(name, "spamlog.log")) return TreeEntry::spamLog;
    if (equalsFolded(name, "maillog.log")) return TreeEntry::mailLog;
    size_t length = std::strlen(name);
    if (length > 4 && equalsFolded(name + length - 4, ".txt")) {
        StoreStamp s;
        if (parseStamp(name, length - 4, s)) {
            if (stamp != nullptr) *stamp = s;
            return TreeEntry::copy;
        }
    }
    return TreeEntry::foreign;
}

TopEntry classifyTopEntry(const char* name, bool isDirectory, WeekName* week) {
    WeekName w;
    if (isDirectory && parseWeekName(name, w)) {
        if (week != nullptr) *week = w;
        return TopEntry::week;
    }
    if (!isDirectory && equalsFolded(name, kSettingsFileName)) return TopEntry::settingsFile;
    return TopEntry::other;
}

CopyDue copyDue(const ConfigRecord& settings, bool isSpam, bool isWhitelisted, ResultKind kind) {
    bool countsAsSpam = isSpam && !isWhitelisted;
    if (!(countsAsSpam ? settings.quarantineSpam : settings.quarantineNonSpam)) return CopyDue::no;
    if (!settings.dontQuarantineWlistFrom) return CopyDue::yes;
    // Only a result that rules out a From match proves a copy is due; every other kind stays open.
    return kind == ResultKind::notWlistFrom ? CopyDue::yes : CopyDue::cannotTell;
}

bool everyCopyHasLine(const ConfigRecord& settings) {
    // Tries the four message kinds. With spam both logged and quarantined but only
    // dontLogWlistFrom set, spam matched by From is copied and not logged, so the answer is false.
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
