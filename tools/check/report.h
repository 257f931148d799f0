// brindlow-check's command: its options, the checks on the folder and files it is given,
// the plug-in's own reading of the settings, and the report. Portable: the Windows entry
// (main.cpp) hands it the machine's tool environment, tests the in-memory one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/machine.h"
#include "common/status.h"

namespace brindlow {
namespace check {

// Runs brindlow-check over its arguments (UTF-8, the program's name left out): writes
// the report to standard output and refusals to standard error, and returns the exit
// code (tools/common/exit_codes.h): kExitOk, kExitProblems when a line would draw a
// warning box, a line or the file may not do what it seems to (a note), or a folder or
// file given is refused, kExitUsage for a command line it does not take. The check only
// reads and takes moments: after Ctrl-C it finishes what it is writing, then says so and
// returns kExitInterrupted.
int runCheck(const std::vector<std::string>& args, tools::ToolEnv& env);

// The first Ctrl-Z (0x1A) of a file's raw bytes: the C runtime's text mode, in which the
// plug-in reads its settings, takes it for the end of the file.
struct CtrlZ {
    uint64_t line = 0;        // its physical line (counted by line feeds), from 1; 0: none
    uint64_t column = 0;      // its byte in that line, from 1
    bool restOfLine = false;  // a byte other than CR, LF or Ctrl-Z follows it on its line
    uint64_t linesAfter = 0;  // physical lines after its line
    bool laterText = false;   // one of them holds a byte other than CR, LF or Ctrl-Z
    // Whether the plug-in misses anything because of it.
    bool hidesText() const { return restOfLine || laterText; }
};

// Reads file to its end in chunks (memory flat in the file's size) and fills *out.
tools::Status findCtrlZ(tools::ReadableFile& file, CtrlZ* out);

// Whether a file's first bytes are text saved as UTF-16 (Notepad's "Unicode"): a
// byte-order mark FF FE or FE FF, or, without one, a NUL byte in every other place of
// the first line (ASCII text in UTF-16). The plug-in reads such a file byte by byte and
// finds no setting in it.
enum class Utf16Form { none, littleEndian, bigEndian };
Utf16Form utf16FormOf(std::string_view firstBytes);

}  // namespace check
}  // namespace brindlow
