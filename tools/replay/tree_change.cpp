// The difference between two snapshots of a configuration's tree, by the kinds of file
// the plug-in writes there. Called by brindlow-replay after its last message; names are
// compared without regard to letter case in their suffix, as Windows would.
#include "tree_change.h"

#include <set>

namespace brindlow {
namespace replay {

namespace {

bool endsWithNoCase(const std::string& text, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = text[text.size() - n + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

std::string folderPart(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isActivityLog(const std::string& path) { return endsWithNoCase(path, ".log"); }
bool isQuarantineCopy(const std::string& path) { return endsWithNoCase(path, ".txt"); }

TreeChange compareTrees(const TreeSnapshot& before, const TreeSnapshot& after) {
    TreeChange change;
    std::set<std::string> folders;
    for (const auto& [path, facts] : after) {
        auto old = before.find(path);
        const bool isNew = old == before.end();
        const FileFacts was = isNew ? FileFacts{} : old->second;
        if (!isNew && facts.size == was.size && facts.lineFeeds == was.lineFeeds) continue;
        if (isActivityLog(path)) {
            uint64_t added = facts.lineFeeds > was.lineFeeds ? facts.lineFeeds - was.lineFeeds : 0;
            if (added == 0) continue;
            change.logLines += added;
            change.logLinesByName[namePart(path)] += added;
        } else if (isQuarantineCopy(path)) {
            if (!isNew && facts.size <= was.size) continue;
            ++change.copies;
        } else {
            ++change.otherFiles;
        }
        folders.insert(folderPart(path));
    }
    change.outputDirs.assign(folders.begin(), folders.end());
    return change;
}

}  // namespace replay
}  // namespace brindlow
