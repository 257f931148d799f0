// brindlow-replay's run, step by step as run.h lists them. Every text from a file
// (names found in a folder or the tree, the plug-in's boxes) goes through
// tools::safeText before it is printed; the paths the user typed are shown as typed.
#include "replay/run.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "common/exit_codes.h"
#include "replay/manifest.h"
#include "replay/options.h"
#include "replay/stamp_guard.h"
#include "common/safe_text.h"
#include "common/text/ascii.h"
#include "common/tool_text.h"
#include "config/settings.h"
#include "replay/settings_note.h"
#include "replay/tree_change.h"
#include "common/version.h"

namespace brindlow {
namespace replay {

namespace {

using tools::Status;

constexpr char kTool[] = "brindlow-replay";
constexpr size_t kScreenful = 24;  // more messages than this get a progress bar

// A place messages come from, with the classification they get.
struct Source {
    std::string path;
    std::string shown;  // path for messages
    std::string where;  // what named it: "input 2", "manifest.json:12: field ..."
    Classification classification;
};

// A file of messages, read and checked.
struct MailInput {
    std::string path;
    bool mbox;
    const Classification* classification;
};

// One message to hand over: 32 bytes each, whatever the size of the message.
struct Job {
    uint32_t input;
    MessageSpan span;
};

bool isMailName(const std::string& name) {
    return tools::endsWithFolded(name, ".eml") || tools::endsWithFolded(name, ".mbox");
}

// A status whose path is the shown form of the file's path.
Status shownAs(const Status& s, const std::string& shown) {
    return s.withPath(shown);
}

// A path relative to the tree, found there: each name through safeText, the separators
// kept as they are.
std::string shownRelative(const std::string& path) {
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('\\', start);
        tools::appendSafeText(out, std::string_view(path).substr(start, slash == std::string::npos
                                                                            ? std::string::npos
                                                                            : slash - start));
        if (slash == std::string::npos) return out;
        out += '\\';
        start = slash + 1;
    }
}

// The system's codes that mean "no such module" and "not a module of this kind".
constexpr uint32_t kModuleNotFound = 126;
constexpr uint32_t kBadExeFormat = 193;

// A box's text, each of its lines escaped and shown as a line, indented under the first.
std::string boxText(const std::string& text) {
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string_view line = std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end != std::string::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        tools::appendSafeText(out, line);
        if (end == std::string::npos) return out;
        start = end + 1;
        if (start == text.size()) return out;  // a line end at the very end ends the text
        out += "\n    ";
    }
}

std::string progressBar(size_t done, size_t total) {
    constexpr size_t kWidth = 40;
    const size_t filled = total == 0 ? kWidth : done * kWidth / total;
    return "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
           std::to_string(done) + "/" + std::to_string(total);
}

class Run {
public:
    explicit Run(ReplayEnv& env) : s_(env), console_(env.console) {}

    int main(const std::vector<std::string>& args) {
        args_ = args;
        std::string error;
        if (!parseReplayOptions(args, &options_, &error)) return usage(error);
        if (options_.help) {
            console_.out(replayHelp());
            return tools::kExitOk;
        }
        if (options_.version) {
            const std::string dll = dllPath();
            console_.out(tools::versionReport(kTool, dll, s_.fs, s_.machine));
            return tools::kExitOk;
        }
        if (options_.config.empty()) return usage("--config DIR is needed (the configuration folder)");
        if (options_.manifest.empty() && options_.inputs.empty())
            return usage("no messages: give a --manifest or INPUT files");

        std::string ansiConfig;
        if (!findConfig(&ansiConfig)) return tools::kExitProblems;
        if (!readSources()) return tools::kExitProblems;
        if (!expandSources()) return stopped_ ? interruptedEarly() : tools::kExitProblems;
        if (jobs_.empty())
            return refuse(skippedInputs_ == 0 ? "no messages: the manifest's list is empty"
                                              : "no messages left: every file found was skipped");

        // The run's start: one replay at a time, none beside Korvane, and the clock past
        // every stamp there (stamp_guard.h). The lock stands before the first snapshot,
        // so that the summary never counts it.
        guard_.emplace(s_, config_);
        std::string reason;
        switch (guard_->start(options_.liveFolder, &reason)) {
            case StampGuard::Start::go: break;
            case StampGuard::Start::refused: return refuse(reason);
            case StampGuard::Start::stopped: return interruptedEarly();
        }

        TreeWalk before;
        Status walked = walkTree(s_.fs, config_, &before);
        if (!walked.ok()) return refuse("the configuration folder cannot be read: " + tools::describe(walked));
        if (s_.stop.requested()) return interruptedEarly();
        warnAboutSettings(ansiConfig);
        return replay(ansiConfig, before);
    }

private:
    int usage(const std::string& message) {
        console_.err(tools::usageErrorText(kTool, message, kSynopsis, kTool));
        return tools::kExitUsage;
    }
    int refuse(const std::string& message) {
        console_.err(std::string(kTool) + ": " + message + "\nnothing was replayed.\n");
        return tools::kExitProblems;
    }
    int interruptedEarly() {
        console_.err(tools::interruptedText(kTool, "no message was handed over; nothing was replayed"));
        return tools::kExitInterrupted;
    }
    void skipped(const std::string& what) {
        console_.err(std::string(kTool) + ": skipped " + what + "\n");
        ++skippedInputs_;
    }

    // When arg, joined by a blank to the argument after it or the one before it, names
    // something that exists, cmd cut a path at a blank: the hint that says so.
    std::string blanksHint(const std::string& arg) {
        const auto at = std::find(args_.begin(), args_.end(), arg);
        if (at == args_.end()) return std::string();
        std::vector<std::string> joined;
        if (at + 1 != args_.end()) joined.push_back(*at + " " + *(at + 1));
        if (at != args_.begin()) joined.push_back(*(at - 1) + " " + *at);
        for (const std::string& path : joined) {
            tools::FileInfo info;
            if (s_.fs.info(path, &info).ok()) return "\n  " + std::string(tools::kQuoteBlanksHint) + ": \"" + path + "\"";
        }
        return std::string();
    }

    // What the settings will record, read as the plug-in will read them: said before
    // the plug-in starts, and again in the summary.
    void warnAboutSettings(const std::string& ansiConfig) {
        const std::string dll = dllPath();
        std::unique_ptr<Os> os = s_.machine.settingsOs(dll);
        const ReplaySettings settings = readReplaySettings(*os, ansiConfig);
        if (!settings.found) {
            noSettings_ = "neither " + config_ + kSettingsFileName + " nor " + tools::folderOf(dll) +
                          kDefaultSettingsFileName + " (beside the brindlow.dll used) opens";
            console_.err(std::string(kTool) + ": warning: " + noSettings_ +
                         ": every setting is off; nothing will be recorded\n");
            return;
        }
        std::map<const Classification*, std::string> reasonOf;
        for (const MailInput& input : inputs_) {
            if (reasonOf.count(input.classification) != 0) continue;
            reasonOf[input.classification] = notRecordedReason(settings.record, *input.classification);
        }
        for (size_t i = 0; i < jobs_.size(); ++i) {
            const std::string& reason = reasonOf[inputs_[jobs_[i].input].classification];
            if (reason.empty()) continue;
            auto known = std::find_if(notRecorded_.begin(), notRecorded_.end(),
                                      [&reason](const NotRecorded& n) { return n.reason == reason; });
            if (known == notRecorded_.end()) {
                notRecorded_.push_back({reason, {}});
                known = notRecorded_.end() - 1;
                console_.err(std::string(kTool) + ": warning: " + reason + "\n");
            }
            known->jobs.push_back(i);
        }
    }

    // The summary's lines on what the settings left out, of the first handed jobs.
    std::string settingsSummary(size_t handedJobs) const {
        if (!noSettings_.empty())
            return "not recorded: every message (" + noSettings_ + ": every setting is off)\n";
        std::string out;
        for (const NotRecorded& n : notRecorded_) {
            const size_t count = static_cast<size_t>(
                std::count_if(n.jobs.begin(), n.jobs.end(), [handedJobs](size_t i) { return i < handedJobs; }));
            if (count == 0) continue;
            out += "not recorded: " + std::to_string(count) + (count == 1 ? " message (" : " messages (") + n.reason +
                   ")\n";
        }
        return out;
    }

    std::string dllPath() {
        const std::string given = options_.dll.empty() ? tools::pluginBesideProgram(s_.machine) : options_.dll;
        std::string full;
        return s_.fs.fullPath(given, &full).ok() ? full : given;
    }

    // The configuration folder, absolute and with its closing backslash, as Korvane hands
    // it over; the plug-in appends names to it directly and never creates it.
    bool findConfig(std::string* ansi) {
        Status full = s_.fs.fullPath(options_.config, &config_);
        if (!full.ok()) {
            refuse(tools::describe(shownAs(full, options_.config)));
            return false;
        }
        tools::FileInfo info;
        Status found = s_.fs.info(config_, &info);
        if (!found.ok()) {
            refuse(found.isNotFound() ? tools::missingFolderText(config_) + blanksHint(options_.config)
                                      : tools::describe(shownAs(found, config_)));
            return false;
        }
        if (info.kind == tools::EntryKind::file || info.kind == tools::EntryKind::other) {
            refuse(config_ + " is a file; --config needs the configuration folder");
            return false;
        }
        if (config_.back() != '\\' && config_.back() != '/') config_ += '\\';
        std::optional<std::string> name = s_.machine.ansiName(config_);
        if (!name) {
            refuse("the configuration folder " + config_ +
                   " has no name in the system's ANSI code page; the plug-in names its files in "
                   "that code page, as Korvane does, and could not write there: use a folder "
                   "whose path has only characters of that code page");
            return false;
        }
        *ansi = *name;
        return true;
    }

    bool readSources() {
        if (!options_.manifest.empty()) {
            std::vector<ManifestEntry> entries;
            std::string error;
            if (!loadManifest(s_.fs, options_.manifest, options_.base, &entries, &error)) {
                refuse(error);
                return false;
            }
            for (ManifestEntry& e : entries)
                sources_.push_back({std::move(e.path), std::move(e.shown), std::move(e.where),
                                    std::move(e.classification)});
        }
        for (size_t i = 0; i < options_.inputs.size(); ++i)
            sources_.push_back({options_.inputs[i], options_.inputs[i],
                                "input " + std::to_string(i + 1), options_.base});
        return true;
    }

    // Every message of every source, in order. A named file that is refused stops the
    // run; a bad file found inside a folder is skipped.
    bool expandSources() {
        for (const Source& source : sources_) {
            tools::FileInfo info;
            Status found = s_.fs.info(source.path, &info);
            if (!found.ok()) {
                refuse(source.where + ": " +
                       (found.isNotFound() ? source.shown + ": no such file or folder" + blanksHint(source.path)
                                           : tools::describe(shownAs(found, source.shown))));
                return false;
            }
            if (info.kind == tools::EntryKind::directory || info.kind == tools::EntryKind::link) {
                std::vector<tools::DirEntry> entries;
                Status listed = s_.fs.list(source.path, &entries);
                if (listed.ok()) {
                    if (!expandFolder(source, entries)) return false;
                    continue;
                }
                if (info.kind == tools::EntryKind::directory) {
                    refuse(source.where + ": " + tools::describe(shownAs(listed, source.shown)));
                    return false;
                }
                // A link to a file: read as the file.
            }
            if (!addFile(source.path, source.shown, source, false)) return false;
        }
        return true;
    }

    bool expandFolder(const Source& source, const std::vector<tools::DirEntry>& entries) {
        size_t candidates = 0;
        for (const tools::DirEntry& e : entries) {
            if (!isMailName(e.name)) continue;
            if (e.kind == tools::EntryKind::directory || e.kind == tools::EntryKind::other) continue;
            ++candidates;
            const std::string shown = tools::joinPath(source.shown, tools::safeText(e.name));
            if (e.kind == tools::EntryKind::link) {
                skipped(shown + ": a link; links in a folder are not followed");
                continue;
            }
            if (!addFile(tools::joinPath(source.path, e.name), shown, source, true)) return false;
        }
        if (candidates == 0) {
            refuse(source.where + ": " + source.shown + ": the folder holds no .eml or .mbox file");
            return false;
        }
        return true;
    }

    bool addFile(const std::string& path, const std::string& shown, const Source& source,
                 bool inFolder) {
        if (s_.stop.requested()) {
            stopped_ = true;
            return false;
        }
        std::unique_ptr<tools::ReadableFile> file;
        Status s = s_.fs.openRead(path, &file);
        MailFile mail;
        if (s.ok()) s = scanMailFile(*file, shown, &mail);
        if (!s.ok()) {
            const std::string what = tools::describe(shownAs(s, shown));
            if (inFolder) {
                skipped(what);
                return true;
            }
            refuse(source.where + ": " + what);
            return false;
        }
        inputs_.push_back({path, mail.mbox, &source.classification});
        const uint32_t index = static_cast<uint32_t>(inputs_.size() - 1);
        // Room for the file's messages at once, growing geometrically: an exact reserve
        // for each of many one-message files would copy the whole list every time.
        const size_t needed = jobs_.size() + mail.spans.size();
        if (needed > jobs_.capacity()) jobs_.reserve(std::max(needed, 2 * jobs_.capacity()));
        for (const MessageSpan& span : mail.spans) jobs_.push_back({index, span});
        return true;
    }

    void printNewBoxes() {
        std::vector<Box> boxes = s_.host.boxes();
        for (size_t i = boxesShown_; i < boxes.size(); ++i) {
            if (statusShown_) console_.endStatus();
            statusShown_ = false;
            console_.err("box \"" + tools::safeText(boxes[i].caption) + "\": " + boxText(boxes[i].text) + "\n");
        }
        if (boxes.size() > boxesShown_) boxesShown_ = boxes.size();
    }

    void showProgress(size_t done, bool last) {
        if (!progress_) return;
        const std::string bar = progressBar(done, jobs_.size());
        if (console_.isTerminal(tools::Stream::err)) {
            console_.status(bar);
            statusShown_ = true;
            return;
        }
        // Not a console (forced with --progress): a line at every tenth and at the end.
        const size_t tenth = jobs_.empty() ? 10 : done * 10 / jobs_.size();
        if ((!last && tenth != lastTenth_) || (last && done != lastDone_)) {
            console_.err(bar + "\n");
            lastTenth_ = tenth;
            lastDone_ = done;
        }
    }

    int replay(const std::string& ansiConfig, const TreeWalk& before) {
        const std::string dll = dllPath();
        PluginHost& host = s_.host;
        Status loaded = host.load(dll);
        if (!loaded.ok()) {
            console_.err(std::string(kTool) + ": " + tools::describe(shownAs(loaded, dll)) + "\n");
            // The module is missing (or one it needs is), or it is no DLL of this kind.
            if (loaded.osCode() == kModuleNotFound || loaded.osCode() == kBadExeFormat)
                console_.err(std::string("  ") + tools::kDllHint + "\n");
            return tools::kExitPlugin;
        }
        if (!host.acceptsVersion(options_.korvaneVersion)) {
            printNewBoxes();  // the plug-in says so in a box of its own
            console_.err(std::string(kTool) + ": the plug-in refuses Korvane version " +
                         tools::safeText(options_.korvaneVersion) + "\n");
            host.unload();
            return tools::kExitPlugin;
        }
        console_.out("plug-in: " + tools::safeText(host.pluginName()) + " (" + dll + ")\n");
        const int32_t configId = host.loadConfig(ansiConfig);
        printNewBoxes();
        if (configId == 0) {
            console_.err(std::string(kTool) + ": the plug-in could not load the configuration " +
                         config_ + "\n");
            host.unload();
            return tools::kExitPlugin;
        }
        console_.out("configuration " + std::to_string(configId) + ": " + config_ + "\n");

        progress_ = options_.progress == 1 ||
                    (options_.progress == -1 && jobs_.size() > kScreenful &&
                     console_.isTerminal(tools::Stream::err));
        const int threads = options_.threads;
        std::atomic<size_t> next{0}, done{0};
        std::vector<std::vector<std::pair<size_t, Status>>> failures(static_cast<size_t>(threads));
        const auto body = [&](int thread) {
            for (;;) {
                // A safe point: after Ctrl-C no further message is taken.
                if (s_.stop.requested()) return;
                const size_t i = next.fetch_add(1);
                if (i >= jobs_.size()) return;
                const Job& job = jobs_[i];
                const MailInput& input = inputs_[job.input];
                Status s = host.handOver({input.path, input.mbox, job.span, *input.classification},
                                         configId);
                if (!s.ok()) failures[static_cast<size_t>(thread)].emplace_back(i, std::move(s));
                done.fetch_add(1);
            }
        };
        const auto tick = [&] {
            printNewBoxes();
            showProgress(done.load(), false);
        };
        showProgress(0, false);
        s_.parallel(threads, body, tick);
        printNewBoxes();
        showProgress(done.load(), true);
        if (statusShown_) console_.endStatus();
        statusShown_ = false;

        host.releaseConfig(configId);
        printNewBoxes();
        const size_t boxesSeen = boxesShown_;
        host.unload();
        // The hand-over's end: the newest stamp now is this replay's, kept when the lock
        // goes (after the summary's snapshot, which therefore never counts it).
        guard_->handedOver();

        TreeWalk after;
        Status walked = walkTree(s_.fs, config_, &after);
        const TreeChange change = compareTrees(before.files, after.files);

        std::vector<std::pair<size_t, Status>> failed;
        for (auto& list : failures)
            for (auto& f : list) failed.push_back(std::move(f));
        std::sort(failed.begin(), failed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [index, status] : failed)
            console_.err(std::string(kTool) + ": skipped: " + tools::describe(status) + "\n");
        if (!walked.ok())
            console_.err(std::string(kTool) + ": warning: " + tools::describe(walked) + "\n");
        std::set<std::string> warned;
        for (const TreeWalk* walk : {&before, static_cast<const TreeWalk*>(&after)})
            for (const Status& problem : walk->problems)
                if (warned.insert(tools::describe(problem)).second)
                    console_.err(std::string(kTool) + ": warning: " + tools::describe(problem) + "\n");

        const size_t total = jobs_.size();
        const size_t handed = done.load() - failed.size();
        const bool interrupted = done.load() < total;
        std::string out = "messages handed over: " + std::to_string(handed);
        if (interrupted) out += " of " + std::to_string(total) + " (" + tools::kInterrupted + ")";
        if (!failed.empty()) out += " (" + std::to_string(failed.size()) + " could not be read)";
        if (skippedInputs_ != 0)
            out += " (" + std::to_string(skippedInputs_) + (skippedInputs_ == 1 ? " input skipped)" : " inputs skipped)");
        out += "\nlog lines written: " + std::to_string(change.logLines);
        const char* separator = " (";
        for (const auto& [name, lines] : change.logLinesByName) {
            out += separator + tools::safeText(name) + " " + std::to_string(lines);
            separator = ", ";
        }
        if (!change.logLinesByName.empty()) out += ")";
        out += "\nquarantine copies written: " + std::to_string(change.copies) + "\n";
        if (change.otherFiles != 0)
            out += "other files written: " + std::to_string(change.otherFiles) + "\n";
        out += std::string("output directories:") + (change.outputDirs.empty() ? " none" : "") + "\n";
        for (const std::string& dir : change.outputDirs) out += "  " + config_ + shownRelative(dir) + "\n";
        if (!after.links.empty()) {
            out += "links not followed: " + std::to_string(after.links.size()) + "\n";
            for (const std::string& link : after.links) out += "  " + config_ + shownRelative(link) + "\n";
        }
        out += settingsSummary(std::min(next.load(), total));
        out += "warning boxes pressed: " + std::to_string(boxesSeen) + "\n";
        console_.out(out);
        if (interrupted) {
            console_.err(tools::interruptedText(kTool, std::to_string(handed) + " of " + std::to_string(total) +
                                                           " messages handed over, the configuration released"));
            return tools::kExitInterrupted;
        }
        return failed.empty() && skippedInputs_ == 0 ? tools::kExitOk : tools::kExitPartial;
    }

    struct NotRecorded {
        std::string reason;
        std::vector<size_t> jobs;  // indexes into jobs_
    };

    ReplayEnv& s_;
    tools::Console& console_;
    std::optional<StampGuard> guard_;  // released when the run goes, at every exit
    std::vector<std::string> args_;
    std::string noSettings_;  // why no settings file opens; empty when one does
    std::vector<NotRecorded> notRecorded_;
    Options options_;
    std::string config_;
    std::vector<Source> sources_;
    std::vector<MailInput> inputs_;
    std::vector<Job> jobs_;
    size_t skippedInputs_ = 0;
    bool stopped_ = false;
    size_t boxesShown_ = 0;
    bool progress_ = false;
    bool statusShown_ = false;
    size_t lastTenth_ = static_cast<size_t>(-1), lastDone_ = static_cast<size_t>(-1);
};

}  // namespace

int runReplay(const std::vector<std::string>& args, ReplayEnv& env) {
    Run run(env);
    return run.main(args);
}

}  // namespace replay
}  // namespace brindlow
