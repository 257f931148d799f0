// What --version prints for every tool: its own version and build, and the version
// record of the brindlow.dll it would use, read from the file without loading it.
#pragma once

#include <string>

#include "common/file_system.h"
#include "common/machine.h"

namespace brindlow {
namespace tools {

// The build's commit (short hash, "-dirty" when the tree had changes), or "unknown";
// set at build time through BRINDLOW_BUILD_ID.
const char* buildId();

// This version in the form of the version records (the DLL's and the tools' own): the
// four numbers, "0.0.0.9".
std::string versionNumbersText();

// "brindlow-store 0.0.0.9 (build 1a2b3c4)\nbrindlow.dll: 0.0.0.9 (PATH)\n": the tool
// and the DLL in the one form of the version record. When dllVersion is empty:
// "brindlow.dll: not found (PATH)" when nothing is there, and "not a DLL" when a file
// is there (dllExists) without a version record. A warning line follows when the DLL's
// version differs from the tool's.
std::string versionReport(const std::string& tool, const std::string& dllPath,
                          const std::string& dllVersion, bool dllExists);
// The same for the DLL at dllPath: its record read by machine, whether a file is there
// asked of fs.
std::string versionReport(const std::string& tool, const std::string& dllPath, FileSystem& fs, Machine& machine);

}  // namespace tools
}  // namespace brindlow
