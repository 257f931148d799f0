/*
 * Joins and splits paths purely as text, taking backslash and slash alike as separators; nothing
 * on disk is looked at.
 */
#include "common/file_system.h"

namespace brindlow {
namespace tools {

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string out(dir);
    const bool dirEnds = !out.empty() && (out.back() == '\\' || out.back() == '/');
    const bool nameStarts = !name.empty() && (name.front() == '\\' || name.front() == '/');
    if (dirEnds && nameStarts) {
        name.remove_prefix(1);
    } else if (!dirEnds && !nameStarts && !out.empty() && !name.empty()) {
        // Added only between two non-empty parts: "" and "x" give "x", not "\x", which would start
        // at the root.
        out += '\\';
    }
    out.append(name);
    return out;
}

std::string folderOf(std::string_view path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace tools
}  // namespace brindlow
