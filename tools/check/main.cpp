// brindlow-check's Windows entry: the tools' Windows entry (the machine's file system,
// console and machine, the plug-in's settings code over an OS table of W calls) around
// the command, which is report.cpp.
#include "check/report.h"
#include "common/win/tool_main.h"

int main() { return brindlow::tools::win::runToolMain("brindlow-check", brindlow::check::runCheck); }
