// brindlow-store.exe: the store tool's Windows entry. Gives the portable commands the
// tools' Windows entry (the machine's file system: W calls, long paths, links as leaves;
// the console: WriteConsoleW on a console, UTF-8 to pipes and files, the code page never
// changed; the command line from GetCommandLineW; Ctrl-C as a stop request; the machine:
// the plug-in's settings code with an OS table that never shows a box, the DLL's version
// record) and the Windows code pages as charsets.
#include <string>
#include <vector>

#include "common/win/clock.h"
#include "common/win/tool_main.h"
#include "store/commands.h"
#include "common/win/charsets.h"

int main() {
    using namespace brindlow;
    return tools::win::runToolMain("brindlow-store", [](const std::vector<std::string>& args, tools::ToolEnv& tool) {
        tools::win::WinCharsets charsets;
        store::StoreEnv env{tool, charsets};
        env.pause = tools::win::pause;
        return store::runStore(args, env);
    });
}
