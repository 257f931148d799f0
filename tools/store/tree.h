// What belongs in a configuration's record tree, and what its settings make of each
// message kind: the names the plug-in writes at each depth, whether a log line calls
// for a quarantine copy, and whether every copy has a line. Pure rules over names and
// settings, used by verify, search and prune; any other name is foreign to the tree.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/config_record.h"
#include "store/log_line.h"
#include "store/stamp.h"

namespace brindlow {
namespace store {

// Below a week directory: the week itself is depth 0, a server or user directory depth
// 1, a user directory below a server directory depth 2.
constexpr int kDeepestOutputDir = 2;

enum class TreeEntry {
    spamLog,       // "spamlog.log"
    mailLog,       // "maillog.log"
    copy,          // "<stamp>.txt"
    outputDir,     // a server or user directory
    foreign,       // anything else
};

// Names are compared as the plug-in writes them; Windows matches file names without
// regard to case, so the log names and the ".txt" of a copy are matched that way too.
// stamp is set for a copy. A link is never any of these: callers take it for foreign
// before they ask.
TreeEntry classifyEntry(std::string_view name, bool isDirectory, int depth, StoreStamp* stamp);

// The configuration directory's own entries: week directories and the settings file.
enum class TopEntry { week, settingsFile, other };
TopEntry classifyTopEntry(std::string_view name, bool isDirectory, WeekName* week);

enum class CopyDue { yes, no, cannotTell };

// Whether a message logged with these markers and this result got a copy under the
// settings: by spam-or-not (a whitelisted message counts as not spam), unless the
// settings spare whitelist-by-From matches, which the line shows only as its first
// words, and a time-out's line does not show at all.
CopyDue copyDue(const ConfigRecord& settings, bool isSpam, bool isWhitelisted, ResultKind kind);

// Whether the settings log every message they quarantine, so that a copy without a log
// line is damage; when false such a copy may belong to a message that was not logged.
bool everyCopyHasLine(const ConfigRecord& settings);

}  // namespace store
}  // namespace brindlow
