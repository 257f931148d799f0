#include "common/machine.h"

namespace brindlow {
namespace tools {

std::string pluginBesideProgram(Machine& machine) {
    const std::string self = machine.programPath();
    const size_t slash = self.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "brindlow.dll";
}

}  // namespace tools
}  // namespace brindlow
