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

std::string WinMachine::programPath() { return win::programPath(); }

std::string WinMachine::fileVersion(const std::string& path) { return win::fileVersion(path); }

std::optional<std::string> WinMachine::ansiName(const std::string& utf8) { return ansiNameForPlugin(utf8); }

std::string WinMachine::utf8FromAnsi(std::string_view ansi) { return win::utf8FromAnsi(ansi); }

unsigned WinMachine::ansiCodePage() { return GetACP(); }

std::unique_ptr<Os> WinMachine::settingsOs(const std::string& modulePath) {
    return std::make_unique<SettingsOs>(modulePath);
}

int64_t WinMachine::now() { return secondsSince1970(); }

}  // namespace win
}  // namespace tools
}  // namespace brindlow
