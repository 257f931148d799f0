// brindlow-store.exe: the store tool's Windows entry. Gives the portable commands the
// machine's file system (W calls, long paths, links as leaves), the console (WriteConsoleW
// on a console, UTF-8 to pipes and files, the code page never changed), the command line
// from GetCommandLineW, Ctrl-C as a stop request, the plug-in's settings code with an
// OS table that never shows a box, and the DLL's version record. Exceptions end here,
// with a message.
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "common/exit_codes.h"
#include "store/commands.h"
#include "store/system.h"
#include "common/win/console.h"
#include "common/win/file_system.h"
#include "common/win/settings_os.h"
#include "common/win/system.h"
#include "common/win/text.h"
#include "store/win_charsets.h"

namespace brindlow {
namespace store {
namespace {

namespace win = tools::win;

class WinStoreSystem final : public StoreSystem {
public:
    Charsets& charsets() override { return charsets_; }
    std::optional<std::string> pluginName(const std::string& utf8) override { return win::ansiNameForPlugin(utf8); }
    std::string fromPluginName(std::string_view ansi) override { return win::utf8FromAnsi(ansi); }
    std::unique_ptr<Os> settingsOs(const std::string& modulePath) override {
        return std::make_unique<win::SettingsOs>(modulePath);
    }
    int64_t now() override { return static_cast<int64_t>(std::time(nullptr)); }
    std::string defaultDllPath() override {
        const std::string self = win::programPath();
        const size_t slash = self.find_last_of("\\/");
        return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "brindlow.dll";
    }
    std::string dllVersion(const std::string& path) override { return win::fileVersion(path); }
    const report::Charsets* previewCharsets() override { return &previewCharsets_; }

private:
    WinCharsets charsets_;
    WinPreviewCharsets previewCharsets_;
};

int run() {
    win::WinConsole console;
    try {
        const tools::StopFlag& stop = win::installStopHandler();
        win::WinFileSystem fs;
        WinStoreSystem system;
        StoreEnv env{fs, console, system, stop};
        return runStore(win::commandLineArguments(), env);
    } catch (const std::exception& e) {
        console.err(std::string("brindlow-store: stopped by an internal error: ") + e.what() + "\n");
    } catch (...) {
        console.err("brindlow-store: stopped by an internal error\n");
    }
    return tools::kExitProblems;
}

}  // namespace
}  // namespace store
}  // namespace brindlow

int main() { return brindlow::store::run(); }
