// The store tool's commands over a file system, a console and a system of their own:
// on Windows the real ones (store_main.cpp), in tests the in-memory file system and a
// string console. runStore is the whole program but for main.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console.h"
#include "file_system.h"
#include "line_reader.h"
#include "stop.h"
#include "store_system.h"

namespace brindlow {
namespace store {

struct StoreEnv {
    tools::FileSystem& fs;
    tools::Console& console;
    StoreSystem& system;
    const tools::StopFlag& stop;   // Ctrl-C: looked at between lines, files and weeks
    size_t lineBound = tools::kDefaultLineBound;  // the longest log line read whole
    size_t chunkSize = 64u << 10;  // the read buffer of each file being read
};

// args: the arguments after the program's name (UTF-8). Returns the exit code
// (tools/common/exit_codes.h).
int runStore(const std::vector<std::string>& args, StoreEnv& env);

}  // namespace store
}  // namespace brindlow
