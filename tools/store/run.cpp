// The store tool's program logic but for main: the command line, help and version, and
// what the commands share (the configuration folder, its settings, the output). Called
// once per run by store_main.cpp, and by the native tests over the in-memory file system.
#include "store/run.h"

#include "common/safe_text.h"
#include "common/tool_text.h"
#include "store/tree.h"
#include "common/version.h"

namespace brindlow {
namespace store {

namespace {

constexpr size_t kPrintBuffer = 16u << 10;

}  // namespace

std::string counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string parentPath(const std::string& path) {
    size_t end = path.size();
    while (end > 0 && (path[end - 1] == '\\' || path[end - 1] == '/')) --end;
    if (end == 0) return std::string();
    const size_t cut = path.find_last_of("\\/", end - 1);
    if (cut == std::string::npos) return std::string();
    std::string parent = path.substr(0, cut);
    if (parent.size() == 2 && parent[1] == ':') parent += '\\';
    if (parent.empty() || parent == "\\" || parent == "\\\\") return std::string();
    return parent;
}

void Run::print(std::string_view text) {
    pending_.append(text);
    if (pending_.size() >= kPrintBuffer) flush();
}

void Run::flush() {
    if (pending_.empty()) return;
    env.console.out(pending_);
    pending_.clear();
}

void Run::error(std::string_view line) {
    flush();
    std::string text = "brindlow-store: ";
    text.append(line);
    text += '\n';
    env.console.err(text);
}

void Run::interrupted(std::string_view done) {
    flush();
    env.console.err(tools::interruptedText("brindlow-store", done));
}

bool Run::resolveRoot() {
    const std::string& given = options.directory;
    tools::Status s = env.fs.fullPath(given, &root.full);
    if (!s.ok()) {
        error("the configuration folder \"" + given + "\" cannot be used: " +
              tools::describe(s, tools::Detail::cause));
        return false;
    }
    tools::FileInfo info;
    s = env.fs.info(root.full, &info);
    if (!s.ok()) {
        if (s.isNotFound())
            error(tools::missingFolderText(given));
        else
            error("the configuration folder " + given + " cannot be looked at: " +
                  tools::describe(s, tools::Detail::cause));
        return false;
    }
    if (info.kind == tools::EntryKind::file) {
        error(given + " is a file, not a configuration folder");
        return false;
    }
    if (info.kind == tools::EntryKind::other) {
        error(given + " is not a folder");
        return false;
    }
    s = env.fs.identity(root.full, &root.id);
    if (!s.ok()) {
        error("the configuration folder " + given + " cannot be opened: " + tools::describe(s, tools::Detail::cause));
        return false;
    }
    std::optional<std::string> name = env.machine.ansiName(root.full);
    if (!name) {
        error("the configuration folder " + root.full +
              " has characters that the system code page cannot name: the plug-in, which names its "
              "files in that code page, cannot have written a tree there");
        return false;
    }
    root.pluginPrefix = *name;
    if (root.pluginPrefix.empty() || (root.pluginPrefix.back() != '\\' && root.pluginPrefix.back() != '/'))
        root.pluginPrefix += '\\';
    return true;
}

bool Run::loadSettings() {
    std::string module = options.dll.empty() ? tools::pluginBesideProgram(env.machine) : options.dll;
    if (!options.dll.empty()) {
        std::string full;
        if (env.fs.fullPath(options.dll, &full).ok()) module = full;
    }
    std::unique_ptr<Os> os = env.machine.settingsOs(module);
    const tools::Status s = store::loadSettings(*os, root.pluginPrefix, &settings);
    moduleShown_ = module;
    if (s.ok()) return true;
    error("the settings file " + env.machine.utf8FromAnsi(settings.path) + " cannot be read: " +
          tools::describe(s, tools::Detail::cause));
    return false;
}

std::string Run::settingsSource() const {
    if (!settings.path.empty()) return env.machine.utf8FromAnsi(settings.path);
    return "no config.dat in " + root.full + " and no default_config.dat beside " + moduleShown_ +
           ": the defaults apply";
}

bool Run::listWeeks(std::vector<WeekFolder>* weeks, std::vector<tools::DirEntry>* others) {
    std::vector<tools::DirEntry> entries;
    tools::Status s = env.fs.list(root.full, &entries);
    if (!s.ok()) {
        error(root.full + " cannot be listed: " + tools::describe(s, tools::Detail::cause));
        return false;
    }
    for (tools::DirEntry& e : entries) {
        WeekName week{};
        const bool isWeek = e.kind == tools::EntryKind::directory &&
                            classifyTopEntry(e.name, true, &week) == TopEntry::week;
        if (isWeek) {
            weeks->push_back(WeekFolder{week, e.name, tools::joinPath(root.full, e.name)});
        } else if (others != nullptr) {
            others->push_back(std::move(e));
        }
    }
    return true;
}

namespace {

int printVersion(Run& run) {
    std::string dll = run.options.dll.empty() ? tools::pluginBesideProgram(run.env.machine) : run.options.dll;
    if (!run.options.dll.empty()) {
        std::string full;
        if (run.env.fs.fullPath(run.options.dll, &full).ok()) dll = full;
    }
    run.print(tools::versionReport("brindlow-store", dll, run.env.fs, run.env.machine));
    return tools::kExitOk;
}

}  // namespace

int runStore(const std::vector<std::string>& args, StoreEnv& env) {
    StoreOptions options;
    std::string text;
    const Parsed parsed = parseStoreCommandLine(args, &options, &text);
    Run run(env, options);
    switch (parsed) {
    case Parsed::help: run.print(text); return tools::kExitOk;
    case Parsed::version: return printVersion(run);
    case Parsed::refused:
        if (args.empty()) {
            env.console.err(usageText());
        } else {
            const CommandLineForm form = commandLineForm(args);
            env.console.err(tools::usageErrorText("brindlow-store", text, form.synopsis, form.helpCommand));
        }
        return tools::kExitUsage;
    case Parsed::run:
        if (!text.empty()) env.console.err("brindlow-store " + text + "\n");
        break;
    }
    if (!options.stampsFrom.empty() && !readStampsFile(run, options)) return tools::kExitProblems;
    sortFilterStamps(options.filter);
    switch (options.command) {
    case Command::verify: return runVerify(run);
    case Command::search: return runSearch(run);
    case Command::exportMessages: return runExport(run);
    case Command::prune: return runPrune(run);
    case Command::report: return runReport(run);
    }
    return tools::kExitUsage;
}

}  // namespace store
}  // namespace brindlow
