// The store tool's commands over a file system, a console and a system of their own:
// on Windows the real ones (store_main.cpp), in tests the in-memory file system and a
// string console. runStore is the whole program but for main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/file_system.h"
#include "common/line_reader.h"
#include "common/stop.h"
#include "store/system.h"

namespace brindlow {
namespace store {

// The report's size rule (brindlow-store report; the README states it): the list row
// of every message the filters take is always in the page (its fields are those of its
// log line, escaped: at most about 12 bytes per byte of the line, and some 500 more).
// Then, while the page stays within kReportPageBudget bytes: each message's detail,
// newest first, up to the first that would not fit (its header lines held to
// kReportHeaderBytes of text, its preview to the previewer's bound,
// report::kPreviewBytes); then whole quarantine copies for Save as .eml, newest first,
// each that fits in what is left; a copy larger than kReportCopyMax is never embedded.
// What is left out is said in the page with the export command that gets it.
constexpr uint64_t kReportPageBudget = 64u << 20;
constexpr uint64_t kReportHeaderBytes = 16u << 10;
constexpr uint64_t kReportCopyMax = 10u << 20;

struct ReportBudget {
    uint64_t page = kReportPageBudget;
    uint64_t headers = kReportHeaderBytes;
    uint64_t copy = kReportCopyMax;
};

struct StoreEnv {
    tools::FileSystem& fs;
    tools::Console& console;
    StoreSystem& system;
    const tools::StopFlag& stop;   // Ctrl-C: looked at between lines, files and weeks
    size_t lineBound = tools::kDefaultLineBound;  // the longest log line read whole
    size_t chunkSize = 64u << 10;  // the read buffer of each file being read
    ReportBudget reportBudget{};   // tests make it small
};

// args: the arguments after the program's name (UTF-8). Returns the exit code
// (tools/common/exit_codes.h).
int runStore(const std::vector<std::string>& args, StoreEnv& env);

}  // namespace store
}  // namespace brindlow
