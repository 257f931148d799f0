// The store tool's commands over the tool environment and the charsets that are the
// store's own: on Windows the real ones (main.cpp), in tests the in-memory file system
// and machine and a string console. runStore is the whole program but for main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "common/machine.h"
#include "report/mime/preview.h"
#include "common/text/charsets.h"
#include "store/text.h"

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

// The tool environment (its stop flag looked at between lines, files and weeks) and
// what only the store asks for.
struct StoreEnv : tools::ToolEnv {
    // The charsets beyond the ones the portable code decodes itself (on Windows,
    // MultiByteToWideChar's code pages), for encoded words and previews alike, and the
    // system's code page.
    const tools::Charsets& charsets;
    size_t lineBound = tools::kDefaultLineBound;  // the longest log line read whole
    size_t chunkSize = 64u << 10;  // the read buffer of each file being read
    ReportBudget reportBudget{};   // tests make it small
    // Waits before a copy the plug-in may be writing is looked at again (live_copy.h);
    // none: looked at again at once.
    std::function<void(unsigned milliseconds)> pause;
};

// args: the arguments after the program's name (UTF-8). Returns the exit code
// (tools/common/exit_codes.h).
int runStore(const std::vector<std::string>& args, StoreEnv& env);

}  // namespace store
}  // namespace brindlow
