// The Machine of a Windows tool: its own path from GetModuleFileNameW, version records
// read with GetFileVersionInfoW, the ANSI code page of GetACP, the plug-in's settings
// code over SettingsOs, the system's clock, Sleep, and processes by OpenProcess and
// GetProcessTimes.
#pragma once

#include "common/machine.h"

namespace brindlow {
namespace tools {
namespace win {

class WinMachine final : public Machine {
public:
    std::string programPath() override;
    std::string fileVersion(const std::string& path) override;
    std::optional<std::string> ansiName(const std::string& utf8) override;
    std::string utf8FromAnsi(std::string_view ansi) override;
    unsigned ansiCodePage() override;
    std::unique_ptr<Os> settingsOs(const std::string& modulePath) override;
    int64_t now() override;
    void sleepMilliseconds(unsigned milliseconds) override;
    ProcessName thisProcess() override;
    bool processRunning(const ProcessName& process) override;
};

}  // namespace win
}  // namespace tools
}  // namespace brindlow
