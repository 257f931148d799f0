// The exit codes of every Brindlow tool, in one table; the README's table is this one.
#pragma once

namespace brindlow {
namespace tools {

enum ExitCode : int {
    kExitOk = 0,           // all well
    kExitProblems = 1,     // problems found (verify's damage, check's warning lines), or
                           // input refused before anything was done
    kExitUsage = 2,        // a command line the tool does not take
    kExitPartial = 3,      // partly done: some inputs skipped, some copies not exported
    kExitPlugin = 4,       // the plug-in could not be loaded, refused the version or
                           // could not load the configuration (replay)
    kExitInterrupted = 130 // interrupted by Ctrl-C
};

}  // namespace tools
}  // namespace brindlow
