// brindlow-check's Windows entry: the arguments re-read as UTF-8 from GetCommandLineW, the
// machine's file system, console and machine, and the plug-in's settings code over an OS
// table of W calls. The command itself is report.cpp; no exception gets past main.
#include <exception>
#include <string>

#include "check/report.h"
#include "common/exit_codes.h"
#include "common/win/console.h"
#include "common/win/file_system.h"
#include "common/win/machine.h"
#include "common/win/system.h"

int main() {
    using namespace brindlow;
    tools::win::WinConsole console;
    try {
        tools::win::WinFileSystem fs;
        tools::win::WinMachine machine;
        tools::ToolEnv env{fs, console, tools::win::installStopHandler(), machine};
        return check::runCheck(tools::win::commandLineArguments(), env);
    } catch (const std::exception& e) {
        console.err(std::string("brindlow-check: stopped by an unexpected error: ") + e.what() + "\n");
    } catch (...) {
        console.err("brindlow-check: stopped by an unexpected error\n");
    }
    return tools::kExitProblems;
}
