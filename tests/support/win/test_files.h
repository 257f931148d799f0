// Test support for the Windows programs: paths in Wine's Windows form, the DLL under
// test, temporary folders, whole files, trees (links are leaves), and child programs run
// with their output captured. Used by the Wine tests and the benchmarks, never shipped.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

// A Linux path (as CMake and the shell give it) in the form Wine's Windows side
// understands; a path that already has a drive letter is returned with backslashes.
std::string windowsPath(const std::string& path);
// The DLL named by the BRINDLOW_DLL environment variable, in Windows form.
std::string dllUnderTest();
// A new empty directory below the user's temporary folder, ending in a backslash.
std::string makeTempDir(const std::string& tag);
bool writeFile(const std::string& path, const std::string& bytes);
bool readFile(const std::string& path, std::string* bytes);
bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// Every file below a directory, as paths relative to it with backslashes, sorted; a
// folder ends in a backslash. A link (any entry with FILE_ATTRIBUTE_REPARSE_POINT,
// whatever its tag) is a leaf: listed (a folder link as a folder) but never entered.
std::vector<std::string> listTree(const std::string& dir);
// Removes the tree; a link is removed as itself, never entered, and nothing is deleted
// through it. False when anything could not be removed.
bool removeTree(const std::string& dir);

// A child program's run: its exit code and what it wrote to stdout and stderr.
struct ProgramRun {
    bool started = false;
    bool finished = false;  // false: killed after the timeout (or never started)
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};
// One argument quoted as CommandLineToArgvW reads it back.
std::string quotedArgument(const std::string& arg);
// Runs exe with the arguments (UTF-8) and its output in two files of scratchDir (a
// folder ending in a backslash); kills it after timeoutMs.
ProgramRun runProgram(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& scratchDir, DWORD timeoutMs = 60000);

// Whether the plug-in, an ANSI program's guest, could name this path (UTF-8): every
// character has a form in the ANSI code page, without a best-fit stand-in.
bool hasAnsiForm(const std::string& utf8);

// The week folder's name that the plug-in gives a UTC date, and the current one: made
// by the plug-in's own makeStampTexts, so the tests' trees are named by the one rule.
std::string periodOfDate(int year, int month, int day);
std::string periodNow();
// The week folder of the message that got this stamp ("yymmdd-HHMMSS" and its sequence,
// read by the plug-in's reader), so a run that crosses into a new week still finds
// every file; empty for a text that is no stamp.
std::string periodOfStamp(const std::string& stamp);

}  // namespace wintest
