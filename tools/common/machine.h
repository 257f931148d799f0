// What every tool's command runs over: the file system, the console, the stop flag of
// Ctrl-C and the Machine, the few questions the tools ask of the computer besides files.
// The Windows side gives the real ones (win/machine.h, win/tool_main.h); the native
// tests the in-memory file system, a string console and MemoryMachine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/console.h"
#include "common/file_system.h"
#include "common/stop.h"
#include "os/os.h"

namespace brindlow {
namespace tools {

// A process: its id and its start (the system's own count, compared and never shown).
struct ProcessName {
    uint32_t id = 0;
    uint64_t started = 0;
    bool operator==(const ProcessName& o) const { return id == o.id && started == o.started; }
};

class Machine {
public:
    virtual ~Machine() = default;

    // This program's own full path (UTF-8); empty when it cannot be had.
    virtual std::string programPath() = 0;
    // The version record's file version "a.b.c.d" of the file at path, read without
    // loading it; empty when the file is missing or has none.
    virtual std::string fileVersion(const std::string& path) = 0;
    // The name the plug-in gives path (UTF-8): the bytes of its host's ANSI code page,
    // or nothing when some character of path has no form there.
    virtual std::optional<std::string> ansiName(const std::string& utf8) = 0;
    // The other way: ANSI bytes as UTF-8.
    virtual std::string utf8FromAnsi(std::string_view ansi) = 0;
    // The number of the ANSI code page, named in messages.
    virtual unsigned ansiCodePage() = 0;
    // An OS table over which the plug-in's settings code reads as the plug-in at
    // modulePath (UTF-8) would: it opens the files the core names (ANSI bytes), its
    // moduleFileName() is modulePath's ANSI name and fails when there is none, and it
    // never shows a box.
    virtual std::unique_ptr<Os> settingsOs(const std::string& modulePath) = 0;
    // Seconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t now() = 0;
    // Waits about that long (brindlow-replay, for the clock to pass a stamp's second).
    virtual void sleepMilliseconds(unsigned milliseconds) = 0;
    // This process: its id and when it started, which together name it among all
    // processes past and present (an id alone is given again once its process ends).
    virtual ProcessName thisProcess() = 0;
    // Whether the process named still runs: false when no process has its id, or the
    // one that has it started at another time or has ended. A process that the system
    // will not let this one look at counts as running.
    virtual bool processRunning(const ProcessName& process) = 0;
};

// The brindlow.dll a tool uses when none is named: the one beside the program.
std::string pluginBesideProgram(Machine& machine);

struct ToolEnv {
    FileSystem& fs;
    Console& console;
    const StopFlag& stop;  // Ctrl-C: looked at at each safe point of a command
    Machine& machine;
};

}  // namespace tools
}  // namespace brindlow
