// The Machine of the native tests, beside the in-memory file system it reads: the ANSI
// code page is ISO 8859-1 (every byte the character of its number, enough to have names
// with and without an ANSI form), version records and the clock are what the test
// sets, and the plug-in's settings code reads the memory file system's files through
// the core's fake OS table, each as it is when the core opens it. Built into its own
// library for the tests (it links the core's fake), never into a tool.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/machine.h"
#include "common/memory_file_system.h"

namespace brindlow {
namespace tools {

class MemoryMachine final : public Machine {
public:
    explicit MemoryMachine(MemoryFileSystem& fs) : fs_(fs) {}

    std::string programPath() override { return program; }
    std::string fileVersion(const std::string& path) override;
    std::optional<std::string> ansiName(const std::string& utf8) override;
    std::string utf8FromAnsi(std::string_view ansi) override;
    unsigned ansiCodePage() override { return 28591; }
    std::unique_ptr<Os> settingsOs(const std::string& modulePath) override;
    int64_t now() override { return clock; }
    // Moves the clock on, whole seconds as the milliseconds add up; each wait is kept.
    void sleepMilliseconds(unsigned milliseconds) override;
    ProcessName thisProcess() override { return self; }
    bool processRunning(const ProcessName& process) override;

    std::string program = "C:\\tools\\brindlow-tool.exe";
    std::map<std::string, std::string> versions;  // a file's version record, by path
    int64_t clock = 0;
    unsigned clockMilliseconds = 0;         // within clock's second
    std::vector<unsigned> sleeps;           // every wait, in order
    std::function<void()> onSleep;          // called after each wait, when set
    ProcessName self{4242, 1000};
    std::vector<ProcessName> running;       // the other processes that run
    std::vector<std::string> versionsAsked;    // every fileVersion asked for, in order
    std::vector<std::string> settingsModules;  // the module of every settingsOs, in order

private:
    MemoryFileSystem& fs_;
};

}  // namespace tools
}  // namespace brindlow
