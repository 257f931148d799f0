// What the store tool's commands share while one of them runs: the environment, the
// options, the configuration folder resolved as the plug-in names it, its settings,
// the output (buffered, in the order it was written) and the week folders. Internal to
// the commands (run.cpp, verify_command.cpp, search_command.cpp, export_command.cpp,
// prune_command.cpp, report_command.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recording/output_dir.h"
#include "common/exit_codes.h"
#include "common/file_system.h"
#include "common/line_reader.h"
#include "common/status.h"
#include "store/commands.h"
#include "store/options.h"
#include "store/settings.h"
#include "store/stamp.h"

namespace brindlow {
namespace store {

// The longest path the plug-in makes: 259 characters (bytes of its ANSI name).
constexpr size_t kPluginPathLimit = kPathCapacity - 1;

struct TreeRoot {
    std::string full;          // absolute (UTF-8)
    std::string pluginPrefix;  // the plug-in's name of the folder, ending in its separator
    tools::FileId id;
};

struct WeekFolder {
    WeekName week{};
    std::string name;  // as listed
    std::string path;
};

class Run {
public:
    Run(StoreEnv& env, const StoreOptions& options) : env(env), options(options) {}
    ~Run() { flush(); }

    StoreEnv& env;
    const StoreOptions& options;
    TreeRoot root;
    LoadedSettings settings;

    // Standard output, buffered (up to 16 KiB) so that a row is not a write of its own;
    // error() writes what is buffered first, then its line after "brindlow-store: ", and
    // interrupted() the closing line of a command that Ctrl-C stopped, with what was done.
    void print(std::string_view text);
    void flush();
    void error(std::string_view line);
    void interrupted(std::string_view done);

    bool stopRequested() const { return env.stop.requested(); }

    // The configuration folder: false (the reason written) when it is missing, not a
    // folder, or has no name the plug-in could be given.
    bool resolveRoot();
    // The settings the plug-in would read for the folder (root resolved); false (the
    // reason written) when they could not be read whole.
    bool loadSettings();
    // The plug-in's settings file for a person, or what was looked for when none opened.
    std::string settingsSource() const;
    // The week folders of the tree in order; every other top-level entry in *others
    // (may be null). False (reason written) when the folder cannot be listed.
    bool listWeeks(std::vector<WeekFolder>* weeks, std::vector<tools::DirEntry>* others);

    // Reads path's lines through a chunk buffer that this call owns; visit returns false
    // to stop. The status of the open or a read.
    template <class Visit>
    tools::Status forEachLine(const std::string& path, Visit&& visit) {
        std::unique_ptr<tools::ReadableFile> file;
        tools::Status s = env.fs.openRead(path, &file);
        if (!s.ok()) return s;
        std::vector<char> chunk(env.chunkSize == 0 ? 1 : env.chunkSize);
        tools::LineReader reader(*file, chunk.data(), chunk.size(), env.lineBound, false);
        tools::Line line;
        while (reader.next(&line))
            if (!visit(line)) return tools::Status();
        return reader.status();
    }

private:
    std::string pending_;
    std::string moduleShown_;  // the plug-in file whose default_config.dat was looked for
};

// "1 line", "2 lines".
std::string counted(uint64_t count, const char* one, const char* many);

// The folder that holds path ("C:\a\b" -> "C:\a", "C:\a" -> "C:\"), or empty at the top.
std::string parentPath(const std::string& path);

int runVerify(Run& run);
int runSearch(Run& run);
int runExport(Run& run);
int runPrune(Run& run);
int runReport(Run& run);

// Adds the stamps of options.stampsFrom to options.filter (run.options is options);
// false, with the error said, when the file cannot be read, a line is not a stamp or it
// holds none.
bool readStampsFile(Run& run, StoreOptions& options);

}  // namespace store
}  // namespace brindlow
