#include "common/win/tool_main.h"

#include <exception>

#include "common/exit_codes.h"
#include "common/tool_text.h"
#include "common/win/console.h"
#include "common/win/file_system.h"
#include "common/win/machine.h"
#include "common/win/system.h"

namespace brindlow {
namespace tools {
namespace win {

int runToolMain(const char* tool, const ToolCommand& command) {
    WinConsole console;
    try {
        WinFileSystem fs;
        WinMachine machine;
        ToolEnv env{fs, console, installStopHandler(), machine};
        return command(commandLineArguments(), env);
    } catch (const std::exception& e) {
        // A progress line may be on the screen: the message starts a line of its own.
        console.endStatus();
        console.err(internalErrorText(tool, e.what()));
    } catch (...) {
        console.endStatus();
        console.err(internalErrorText(tool, ""));
    }
    return kExitProblems;
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
