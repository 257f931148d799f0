// brindlow-check's Windows entry: the arguments re-read as UTF-8 from GetCommandLineW, the
// machine's file system and console, and the plug-in's settings code over an OS table
// of W calls. The command itself is check_report.cpp; no exception gets past main.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <exception>
#include <memory>
#include <string>

#include "check/report.h"
#include "common/exit_codes.h"
#include "common/win/console.h"
#include "common/win/file_system.h"
#include "common/win/settings_os.h"
#include "common/win/system.h"
#include "common/win/text.h"

namespace brindlow {
namespace check {
namespace {

namespace win = tools::win;

class WinCheckSystem final : public CheckSystem {
public:
    tools::FileSystem& files() override { return files_; }
    std::unique_ptr<Os> settingsOs(const std::string& modulePath) override {
        return std::make_unique<win::SettingsOs>(modulePath);
    }
    std::optional<std::string> ansiName(const std::string& utf8) override {
        return win::ansiNameForPlugin(utf8);
    }
    std::string utf8FromAnsi(std::string_view ansi) override { return win::utf8FromAnsi(ansi); }
    unsigned ansiCodePage() override { return GetACP(); }
    std::string fileVersion(const std::string& path) override { return win::fileVersion(path); }
    std::string programPath() override { return win::programPath(); }

private:
    win::WinFileSystem files_;
};

}  // namespace
}  // namespace check
}  // namespace brindlow

int main() {
    using namespace brindlow;
    tools::win::WinConsole console;
    try {
        // The check only reads, and takes moments: a Ctrl-C lets it finish the report
        // it is writing, then says so and exits as every tool does when interrupted.
        const tools::StopFlag& stop = tools::win::installStopHandler();
        check::WinCheckSystem system;
        const int code = check::runCheck(tools::win::commandLineArguments(), system, console);
        if (stop.requested()) {
            console.err("brindlow-check: interrupted by Ctrl-C\n");
            return tools::kExitInterrupted;
        }
        return code;
    } catch (const std::exception& e) {
        console.err(std::string("brindlow-check: stopped by an unexpected error: ") + e.what() + "\n");
    } catch (...) {
        console.err("brindlow-check: stopped by an unexpected error\n");
    }
    return tools::kExitProblems;
}
