// brindlow-store.exe: the store tool's Windows entry. Gives the portable commands the
// machine's file system (W calls, long paths, links as leaves), the console (WriteConsoleW
// on a console, UTF-8 to pipes and files, the code page never changed), the command line
// from GetCommandLineW, Ctrl-C as a stop request, the machine (the plug-in's settings
// code with an OS table that never shows a box, the DLL's version record) and the
// Windows code pages as charsets. Exceptions end here, with a message.
#include <exception>
#include <string>

#include "common/exit_codes.h"
#include "common/win/console.h"
#include "common/win/file_system.h"
#include "common/win/machine.h"
#include "common/win/system.h"
#include "store/commands.h"
#include "store/win_charsets.h"

namespace brindlow {
namespace store {
namespace {

namespace win = tools::win;

int run() {
    win::WinConsole console;
    try {
        win::WinFileSystem fs;
        win::WinMachine machine;
        WinCharsets charsets;
        WinPreviewCharsets previewCharsets;
        StoreEnv env{{fs, console, win::installStopHandler(), machine}, charsets, &previewCharsets};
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
