// brindlow-replay's command logic, over interfaces: the tool environment (file system,
// console, the stop flag of Ctrl-C, the machine), the plug-in as Korvane would drive it,
// and a way to run the hand-over on several threads. The Windows entry (main.cpp) gives
// it the machine's; the unit tests the in-memory ones and a plug-in of their own.
//
// Order: options; the configuration folder; the manifest and every input, read and
// checked before the plug-in is even loaded (a named file refused stops the run; a bad
// file found inside a folder is skipped with a message); a snapshot of the tree; the
// plug-in loaded, its version check, the configuration loaded; every message handed over
// (after Ctrl-C, the message in hand finishes and no further one is taken); the
// configuration released, the plug-in unloaded; the summary from a second snapshot.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/machine.h"
#include "common/status.h"
#include "replay/classification.h"
#include "replay/mail_source.h"

namespace brindlow {
namespace replay {

// A settings warning box the plug-in showed and the host pressed, in UTF-8.
struct Box {
    std::string caption;
    std::string text;
};

// One message to hand over: from an .eml (span: the whole file) or an mbox.
struct HandOver {
    const std::string& path;
    bool fromMbox;
    const MessageSpan& span;
    const Classification& classification;
};

class PluginHost {
public:
    virtual ~PluginHost() = default;
    // Loads the plug-in; a failure says why (with the OS's code and text).
    virtual tools::Status load(const std::string& dllPath) = 0;
    virtual bool acceptsVersion(const std::string& korvaneVersion) = 0;
    // "name version" as the plug-in gives them, in UTF-8.
    virtual std::string pluginName() = 0;
    // The folder as the plug-in names files: ANSI bytes, closing backslash included.
    // 0 when the plug-in could not load the configuration.
    virtual int32_t loadConfig(const std::string& ansiFolder) = 0;
    // Reads one message and hands it over. Called from several threads at once under
    // --threads. A failure means the message was not handed over.
    virtual tools::Status handOver(const HandOver& message, int32_t configId) = 0;
    virtual void releaseConfig(int32_t configId) = 0;
    virtual void unload() = 0;
    // The warning boxes seen so far, in order.
    virtual std::vector<Box> boxes() = 0;
};

// Runs body(0) ... body(threads - 1) at once and returns when all have returned; until
// then it calls tick on the calling thread about ten times a second.
using Parallel = std::function<void(int threads, const std::function<void(int)>& body,
                                    const std::function<void()>& tick)>;

// The tool environment and what only replay needs: the plug-in and the threads.
struct ReplayEnv : tools::ToolEnv {
    PluginHost& host;
    Parallel parallel;
};

// The whole run; returns the exit code (tools/common/exit_codes.h).
int runReplay(const std::vector<std::string>& args, ReplayEnv& env);

}  // namespace replay
}  // namespace brindlow
