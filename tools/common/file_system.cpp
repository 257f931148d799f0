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
        out += '\\';
    }
    out.append(name);
    return out;
}

}  // namespace tools
}  // namespace brindlow
