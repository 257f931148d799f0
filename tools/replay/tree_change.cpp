// The difference between two snapshots of a configuration's tree, by the kinds of file
// the plug-in writes there. Called by brindlow-replay after its last message; names are
// compared without regard to letter case in their suffix, as Windows would.
#include "replay/tree_change.h"
#include "recording/quarantine.h"

#include <algorithm>
#include <memory>
#include <set>

#include "common/text/ascii.h"

namespace brindlow {
namespace replay {

namespace {

// A file directly in the root has no backslash and gives "", so the root appears in outputDirs as
// an empty string.
std::string folderPart(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Bytes equal to '\n' are counted, so a last line without one is left out. When a read fails,
// count keeps what the earlier chunks gave.
tools::Status countLineFeeds(tools::FileSystem& fs, const std::string& path,
                             std::vector<char>& buffer, uint64_t* count) {
    *count = 0;
    std::unique_ptr<tools::ReadableFile> file;
    tools::Status s = fs.openRead(path, &file);
    if (!s.ok()) return s;
    for (;;) {
        size_t got = 0;
        s = file->read(buffer.data(), buffer.size(), &got);
        if (!s.ok()) return s;
        if (got == 0) return tools::Status();
        // Keeps the count inside the buffer, whatever length read reports.
        got = std::min(got, buffer.size());
        *count += static_cast<uint64_t>(std::count(buffer.data(), buffer.data() + got, '\n'));
    }
}

// Folders wait on an explicit stack instead of recursion, so deep nesting costs heap, not call
// stack. One buffer serves every log.
tools::Status walkTree(tools::FileSystem& fs, const std::string& root, TreeWalk* out) {
    out->files.clear();
    out->links.clear();
    out->problems.clear();
    std::vector<char> buffer(64 * 1024);
    std::vector<std::string> pending = {std::string()};  // relative folders still to list
    bool first = true;
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        const std::string folder = relative.empty() ? root : tools::joinPath(root, relative);
        std::vector<tools::DirEntry> entries;
        tools::Status listed = fs.list(folder, &entries);
        if (!listed.ok()) {
            // Still true only while the root is being listed: the root is alone on the stack at
            // the start, and a failure there ends the walk.
            if (first) return listed;
            out->problems.push_back(listed);
            continue;
        }
        first = false;
        // Listed in reverse so that the stack takes the folders in name order.
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            const std::string path = relative.empty() ? e->name : relative + "\\" + e->name;
            switch (e->kind) {
                case tools::EntryKind::directory: pending.push_back(path); break;
                case tools::EntryKind::link: out->links.push_back(path); break;
                case tools::EntryKind::file: {
                    FileFacts facts;
                    facts.size = e->size;
                    if (isActivityLog(path)) {
                        tools::Status counted =
                            countLineFeeds(fs, tools::joinPath(root, path), buffer, &facts.lineFeeds);
                        // The log still goes into files below, with its size and the line feeds
                        // counted before the failure.
                        if (!counted.ok()) out->problems.push_back(counted);
                    }
                    out->files[path] = facts;
                    break;
                }
                case tools::EntryKind::other: break;
            }
        }
    }
    // Links were gathered folder by folder in reverse; files needs no sorting because a map keeps
    // its keys in order.
    std::sort(out->links.begin(), out->links.end());
    return tools::Status();
}

bool isActivityLog(const std::string& path) { return tools::endsWithFolded(path, ".log"); }
bool isQuarantineCopy(const std::string& path) { return tools::endsWithFolded(path, kQuarantineSuffix); }

// Walks the after snapshot only, so a file that vanished is never looked at.
TreeChange compareTrees(const TreeSnapshot& before, const TreeSnapshot& after) {
    TreeChange change;
    std::set<std::string> folders;
    for (const auto& [path, facts] : after) {
        auto old = before.find(path);
        const bool isNew = old == before.end();
        // A new file is measured against zeros, so all its lines count as added.
        const FileFacts was = isNew ? FileFacts{} : old->second;
        // A new file gets past this even when empty: an empty new ".txt" counts as a copy, while
        // an empty new ".log" drops out at added == 0.
        if (!isNew && facts.size == was.size && facts.lineFeeds == was.lineFeeds) continue;
        if (isActivityLog(path)) {
            // The subtraction is unsigned, hence the test first: 10 line feeds then 14 adds 4, 10
            // then 4 adds 0 instead of wrapping.
            uint64_t added = facts.lineFeeds > was.lineFeeds ? facts.lineFeeds - was.lineFeeds : 0;
            if (added == 0) continue;
            change.logLines += added;
            // Logs of one name in different folders share an entry: 3 lines in a\spamlog.log and 2
            // in b\spamlog.log give 5.
            change.logLinesByName[namePart(path)] += added;
        } else if (isQuarantineCopy(path)) {
            if (!isNew && facts.size <= was.size) continue;
            ++change.copies;
        } else {
            ++change.otherFiles;
        }
        // Reached only by files counted above; the set drops repeated folders and hands them over
        // sorted.
        folders.insert(folderPart(path));
    }
    change.outputDirs.assign(folders.begin(), folders.end());
    return change;
}

}  // namespace replay
}  // namespace brindlow
