// What a replay wrote, told from the configuration directory's files alone: two
// snapshots of the tree, before and after, and the difference between them. Used by
// brindlow-replay's summary; a file that shrank or vanished counts as nothing written.
// The walk goes through tools::FileSystem: links are reported, never entered, and logs
// are counted in chunks, whatever their size.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/status.h"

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

struct TreeWalk {
    TreeSnapshot files;
    std::vector<std::string> links;       // relative paths of links (any reparse point)
    std::vector<tools::Status> problems;  // folders and logs that could not be read
};

// Every file below root, with its size and, for the logs, its line feeds. A link is
// listed in links and never entered (a loop costs nothing). A failure to list root
// itself is returned; any failure below it is kept in problems and the walk goes on.
tools::Status walkTree(tools::FileSystem& fs, const std::string& root, TreeWalk* out);

// The line feeds in a file, read in chunks of buffer (which must not be empty), so
// that a log of any size takes the buffer's memory and no more.
tools::Status countLineFeeds(tools::FileSystem& fs, const std::string& path,
                             std::vector<char>& buffer, uint64_t* count);

bool isActivityLog(const std::string& path);
bool isQuarantineCopy(const std::string& path);

TreeChange compareTrees(const TreeSnapshot& before, const TreeSnapshot& after);

}  // namespace replay
}  // namespace brindlow
