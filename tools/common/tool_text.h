// The words every tool says alike, made here once: a command line it does not take, an
// internal error that stopped it, and Ctrl-C. Each is a whole text for standard error,
// the tool's name first. Called by the tools' commands and their Windows entries.
#pragma once

#include <string>
#include <string_view>

namespace brindlow {
namespace tools {

// A command line the tool does not take (exit kExitUsage):
//   brindlow-check: no configuration folder given
//   usage: brindlow-check [--dll PATH | --default-file PATH] CONFIG_DIR
//   (brindlow-check --help says more)
// synopsis: the command line's form, the program's name first; helpCommand: what to run
// with --help ("brindlow-store export" for one command's options).
std::string usageErrorText(std::string_view tool, std::string_view error, std::string_view synopsis,
                           std::string_view helpCommand);

// An exception that ended the tool: "brindlow-store: stopped by an internal error: WHAT";
// what may be empty.
std::string internalErrorText(std::string_view tool, std::string_view what);

// The last line of a tool that Ctrl-C stopped at a safe point (exit kExitInterrupted):
// "brindlow-replay: interrupted by Ctrl-C: 3 of 50 messages handed over, ...", what was
// done after the colon; done may be empty.
std::string interruptedText(std::string_view tool, std::string_view done);

// The phrase for a piece of work that Ctrl-C cut short, inside a tool's own sentence:
// "200315: interrupted by Ctrl-C before its checks were done".
constexpr char kInterrupted[] = "interrupted by Ctrl-C";

// A configuration folder that is not there, alike in every tool: "the configuration
// folder C:\Mail\cfg does not exist (the plug-in never creates it)".
std::string missingFolderText(std::string_view path);

// The next step for an argument that may be the rest of a path cmd cut at a blank.
constexpr char kQuoteBlanksHint[] = "put a path with blanks in double quotes";

// The next step when the plug-in cannot be loaded or the file named is no DLL.
constexpr char kDllHint[] = "put brindlow.dll beside the tool, or name it with --dll";

}  // namespace tools
}  // namespace brindlow
