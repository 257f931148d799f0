// What --version prints for every tool: its own version and build, and the version
// record of the brindlow.dll it would use, read from the file without loading it.
#pragma once

#include <string>

namespace brindlow {
namespace tools {

// The build's commit (short hash, "-dirty" when the tree had changes), or "unknown";
// set at build time through BRINDLOW_BUILD_ID.
const char* buildId();

// "brindlow-store 0.0.9 (build 1a2b3c4)\nbrindlow.dll: 0.0.9.0 (PATH)\n", with
// "brindlow.dll: not found (PATH)" when dllVersion is empty, and a warning line when
// the DLL's version differs from the tool's.
std::string versionReport(const std::string& tool, const std::string& dllPath,
                          const std::string& dllVersion);

}  // namespace tools
}  // namespace brindlow
