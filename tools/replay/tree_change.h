// What a replay wrote, told from the configuration directory's files alone: two
// snapshots of the tree, before and after, and the difference between them. Used by
// brindlow-replay's summary; a file that shrank or vanished counts as nothing written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brindlow {
namespace replay {

struct FileFacts {
    uint64_t size = 0;
    uint64_t lineFeeds = 0;  // counted for activity logs (".log") only
};

// Files by their path relative to the tree's root, backslashes between components.
using TreeSnapshot = std::map<std::string, FileFacts>;

struct TreeChange {
    uint64_t logLines = 0;                       // lines added to every ".log" file
    std::map<std::string, uint64_t> logLinesByName;  // by file name: "spamlog.log" -> lines
    uint64_t copies = 0;                         // ".txt" files that are new or grew
    uint64_t otherFiles = 0;                     // any other file that is new or changed
    std::vector<std::string> outputDirs;         // folders of the changed files, sorted
};

bool isActivityLog(const std::string& path);
bool isQuarantineCopy(const std::string& path);

TreeChange compareTrees(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace replay
}  // namespace brindlow
