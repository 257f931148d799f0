/*
 * Answers what a tool asks of the machine it runs on, mostly by passing the call to a free
 * function or a single Win32 call. Processes take more: thisProcess() pairs an id with a creation
 * time and processRunning() compares both, since Windows gives the id of an ended process out
 * again.
 */
#include "common/win/machine.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "common/win/settings_os.h"
#include "common/win/clock.h"
#include "common/win/system.h"
#include "common/win/text.h"

namespace brindlow {
namespace tools {
namespace win {

// The win:: is needed: a bare programPath() would find this method first and call itself without
// end.
std::string WinMachine::programPath() { return win::programPath(); }

std::string WinMachine::fileVersion(const std::string& path) { return win::fileVersion(path); }

std::optional<std::string> WinMachine::ansiName(const std::string& utf8) { return ansiNameForPlugin(utf8); }

std::string WinMachine::utf8FromAnsi(std::string_view ansi) { return win::utf8FromAnsi(ansi); }

unsigned WinMachine::ansiCodePage() { return GetACP(); }

std::unique_ptr<Os> WinMachine::settingsOs(const std::string& modulePath) {
    return std::make_unique<SettingsOs>(modulePath);
}

int64_t WinMachine::now() { return secondsSince1970(); }

void WinMachine::sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

namespace {

uint64_t startOf(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace

ProcessName WinMachine::thisProcess() { return {GetCurrentProcessId(), startOf(GetCurrentProcess())}; }

// A zero-length wait that times out means still running, as a process handle is signalled once its
// process ends. When access is denied the creation time cannot be compared, so the id alone
// decides.
bool WinMachine::processRunning(const ProcessName& process) {
    // PROCESS_QUERY_INFORMATION, not the limited right: that one came with Vista.
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, process.id);
    if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's
    // A handle keeps an ended process's id from being given again: ended is ended.
    const bool running = startOf(h) == process.started && WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
