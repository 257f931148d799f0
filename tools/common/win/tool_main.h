// The Windows entry of every tool: the console, the file system, the machine and the
// stop flag of Ctrl-C, the arguments re-read as UTF-8 from GetCommandLineW, and the one
// place where an exception ends a tool (its words from tools::internalErrorText, exit
// kExitProblems). Each tool's main.cpp calls it with its command.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/machine.h"

namespace brindlow {
namespace tools {
namespace win {

using ToolCommand = std::function<int(const std::vector<std::string>& args, ToolEnv& env)>;

// Runs command over the machine's tool environment; returns the exit code.
int runToolMain(const char* tool, const ToolCommand& command);

}  // namespace win
}  // namespace tools
}  // namespace brindlow
