// The process's side of a tool on Windows: its arguments, its own file name, error
// texts, Ctrl-C, and the version record of a DLL read without loading it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "common/stop.h"

namespace brindlow {
namespace tools {
namespace win {

// The command line as UTF-8, re-read from GetCommandLineW (argv[0] left out).
std::vector<std::string> commandLineArguments();
// This program's own full path (UTF-8).
std::string programPath();
// FormatMessageW's text for an error code as osTextForPeople makes it (one line, no
// full stop, no "%1"); "error N" when the system has none.
std::string errorText(uint32_t code);
// A failure of an OS call, the one place where a Win32 code becomes a Status: its code
// (GetLastError, taken right after the call), the code's text, and "not found" for
// ERROR_FILE_NOT_FOUND and ERROR_PATH_NOT_FOUND.
Status osError(std::string message, std::string path, uint32_t code);

// Installs a console control handler that sets the process's stop flag on Ctrl-C and
// Ctrl-Break (and returns TRUE, so the process goes on to a safe point); a second
// Ctrl-C is also taken. The flag belongs to this module and lives as long as the
// process, since the handler may run until it ends: callers look at it, never own it.
const StopFlag& installStopHandler();


// The version record's file version "a.b.c.d" of the file at path, read with
// GetFileVersionInfoW (the DLL is not loaded); empty when the file is missing or has
// no version record.
std::string fileVersion(const std::string& path);

}  // namespace win
}  // namespace tools
}  // namespace brindlow
