// brindlow-store verify: walks the week, server and user folders of the tree and hands
// what it finds to the portable checks, printing each finding with its place. Links are
// reported and never entered; paths are judged as the plug-in makes them (the absolute
// ANSI name of the configuration folder and what it appends); lines of any length are
// read in bounded memory. A folder is listed twice, its copies taken after its logs are
// read, so that a tree the plug-in is writing is judged as one view. Changes nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "common/safe_text.h"
#include "common/tool_text.h"
#include "store/live_copy.h"
#include "store/run.h"
#include "store/search.h"
#include "store/tree.h"
#include "store/verify.h"

namespace brindlow {
namespace store {
namespace {

struct VerifyTotals {
    uint64_t weeks = 0, directories = 0, lines = 0, copies = 0, damage = 0, notices = 0;
    bool stopped = false;
};

class PrintFindings final : public Findings {
public:
    PrintFindings(Run& run, std::string where, VerifyTotals& totals)
        : run_(run), where_(std::move(where)), totals_(totals) {}

    void report(Severity severity, std::string_view file, uint64_t line, std::string_view text) override {
        const bool isDamage = severity == Severity::damage;
        ++(isDamage ? totals_.damage : totals_.notices);
        if (isDamage) ++damage;
        std::string out = isDamage ? "  damage: " : "  notice: ";
        out += where_;
        if (!file.empty()) {
            out += '\\';
            tools::appendSafeText(out, file);
            if (line != 0) out += ":" + std::to_string(line);
        }
        out += ": ";
        out += text;
        out += '\n';
        run_.print(out);
    }

    uint64_t damage = 0;

private:
    Run& run_;
    std::string where_;  // the directory below the configuration folder, shown
    VerifyTotals& totals_;
};

class Verifier {
public:
    explicit Verifier(Run& run) : run_(run) {}

    VerifyTotals totals;

    // One week, server or user folder. relative: its path below the configuration
    // folder as listed; pluginLength: the length of the plug-in's name of it, with the
    // separator that follows.
    void directory(const std::string& path, const std::string& relative, const WeekName& week, int depth,
                   size_t pluginLength) {
        ++totals.directories;
        const std::string where = shownPath(relative);
        PrintFindings findings(run_, where, totals);
        std::vector<tools::DirEntry> entries;
        tools::Status s = run_.env.fs.list(path, &entries);
        if (!s.ok()) {
            findings.report(Severity::damage, "", 0, "cannot be listed: " + tools::describe(s, tools::Detail::cause));
            return;
        }
        DirectoryCheck check(run_.settings.record, week, findings, run_.env.lineBound);
        struct Below {
            std::string name;
            size_t pluginLength;
        };
        std::vector<Below> below;
        // The checks every entry gets before its kind is judged; false when it is
        // reported and judged no further. *length: its path's length as the plug-in names it.
        auto admitted = [&](const tools::DirEntry& e, size_t* length) {
            const std::optional<std::string> pluginName = run_.env.machine.ansiName(e.name);
            if (!pluginName) {
                findings.report(Severity::damage, e.name, 0,
                                "has a name that the system code page cannot hold, so the plug-in cannot have "
                                "written it");
                return false;
            }
            *length = pluginLength + pluginName->size();
            if (*length > kPluginPathLimit) {
                findings.report(Severity::damage, e.name, 0,
                                "makes a path of " + std::to_string(*length) +
                                    " characters as the plug-in names it, longer than the 259 it can write");
                return false;
            }
            if (e.kind == tools::EntryKind::link) {
                findings.report(Severity::damage, e.name, 0,
                                "is a link (reparse point), not part of the tree: never followed");
                return false;
            }
            return true;
        };
        auto isCopy = [depth](const tools::DirEntry& e, StoreStamp* stamp) {
            return e.kind == tools::EntryKind::file && classifyEntry(e.name, false, depth, stamp) == TreeEntry::copy;
        };
        // The logs and everything else but the copies, from the first listing; the copies
        // from a second one made after the logs were read, so that the plug-in, which
        // writes a message's line before its copy, cannot have a copy there whose line
        // the logs as read do not hold, unless the copy is new since the first listing.
        std::vector<std::string> copiesBefore;
        bool stopped = false;
        for (const tools::DirEntry& e : entries) {
            if (run_.stopRequested()) {
                stopped = true;
                break;
            }
            StoreStamp stamp{};
            if (isCopy(e, &stamp)) {
                copiesBefore.push_back(e.name);
                continue;
            }
            size_t length = 0;
            if (!admitted(e, &length)) continue;
            const bool isDirectory = e.kind == tools::EntryKind::directory;
            const TreeEntry kind = e.kind == tools::EntryKind::other ? TreeEntry::foreign
                                                                     : classifyEntry(e.name, isDirectory, depth, &stamp);
            switch (kind) {
            case TreeEntry::spamLog:
            case TreeEntry::mailLog: {
                check.beginLog(kind, e.name);
                bool logStopped = false;
                s = run_.forEachLine(tools::joinPath(path, e.name), [&](const tools::Line& line) {
                    if (run_.stopRequested()) {
                        logStopped = true;
                        return false;
                    }
                    check.line(line);
                    return true;
                });
                if (!s.ok()) findings.report(Severity::damage, e.name, 0, "cannot be read to its end: " +
                    tools::describe(s, tools::Detail::cause));
                tools::FileInfo after;
                const bool looked = s.ok() && run_.env.fs.info(tools::joinPath(path, e.name), &after).ok();
                check.endLog(s.ok(), looked ? after.size : 0);
                stopped = stopped || logStopped;
                break;
            }
            case TreeEntry::copy: break;  // only a file is a copy: isCopy took it
            case TreeEntry::outputDir: below.push_back(Below{e.name, length + 1}); break;
            case TreeEntry::foreign:
                findings.report(Severity::damage, e.name, 0,
                                isDirectory ? "is a directory that is not part of the tree"
                                            : "is a file that is not part of the tree");
                break;
            }
            if (stopped) break;
        }
        const int64_t copiesListedAt = run_.env.machine.now();
        if (!stopped) {
            entries.clear();
            s = run_.env.fs.list(path, &entries);
            if (!s.ok()) {
                findings.report(Severity::damage, "", 0,
                                "cannot be listed again after its logs were read: " +
                                    tools::describe(s, tools::Detail::cause));
                return;
            }
        }
        for (const tools::DirEntry& e : entries) {
            if (stopped) break;
            if (run_.stopRequested()) {
                stopped = true;
                break;
            }
            StoreStamp stamp{};
            size_t length = 0;
            if (!isCopy(e, &stamp) || !admitted(e, &length)) continue;
            const std::string copyPath = tools::joinPath(path, e.name);
            CopyState state;
            state.beingWritten = copyBeingWritten(run_, copyPath, e.size);
            // Both listings are sorted by name.
            state.newerThanLogs = !std::binary_search(copiesBefore.begin(), copiesBefore.end(), e.name);
            uint64_t size = e.size;
            tools::FileInfo settled;
            // The plug-in makes a copy, then writes it: one listed empty may have settled
            // full while it was looked at.
            if (size == 0 && !state.beingWritten && run_.env.fs.info(copyPath, &settled).ok()) size = settled.size;
            check.copy(e.name, stamp, size, state);
        }
        if (stopped) {
            // Copies and lines cannot be matched on half a directory.
            totals.stopped = true;
            run_.print(where + ": " + tools::kInterrupted + " before its checks were done\n");
            return;
        }
        check.finish(copiesListedAt);
        totals.lines += check.lineCount();
        totals.copies += check.copyCount();
        run_.print(where + ": " + counted(check.lineCount(), "line", "lines") + ", " +
                   counted(check.copyCount(), "copy", "copies") + ": " + (findings.damage ? "DAMAGED" : "whole") +
                   "\n");
        for (const Below& b : below) {
            if (run_.stopRequested()) {
                totals.stopped = true;
                return;
            }
            directory(tools::joinPath(path, b.name), relative + "\\" + b.name, week, depth + 1, b.pluginLength);
        }
    }

    // An entry of the configuration folder that is not a week folder.
    void topEntry(const tools::DirEntry& e) {
        const std::string shown = tools::safeText(e.name);
        WeekName w;
        const bool weekName = parseWeekName(e.name, w);
        if (e.kind == tools::EntryKind::link) {
            if (weekName) {
                ++totals.damage;
                run_.print("  damage: " + shown + ": a link stands where the week folder " + shown +
                           " would be (never followed)\n");
            } else {
                ++totals.notices;
                run_.print("  notice: " + shown +
                           " is a link, not part of the record tree (left alone, never followed)\n");
            }
            return;
        }
        if (e.kind != tools::EntryKind::directory && weekName) {
            ++totals.damage;
            run_.print("  damage: " + shown + ": a file stands where the week folder " + shown + " would be\n");
        } else if (e.kind == tools::EntryKind::file &&
                   classifyTopEntry(e.name, false, nullptr) == TopEntry::settingsFile) {
            // The settings file belongs here.
        } else {
            ++totals.notices;
            run_.print("  notice: " + shown + " is not part of the record tree (left alone)\n");
        }
    }

private:
    Run& run_;
};

std::string onOff(int32_t value) { return value ? "on" : "off"; }

void printSettings(Run& run, VerifyTotals& totals) {
    run.print("settings: " + run.settingsSource() + "\n");
    const ConfigRecord& r = run.settings.record;
    run.print("  logs spam " + onOff(r.logSpam) + ", non-spam " + onOff(r.logNonSpam) +
              (r.splitLogs ? " (split)" : "") + "; quarantines spam " + onOff(r.quarantineSpam) + ", non-spam " +
              onOff(r.quarantineNonSpam) + (r.dontLogWlistFrom ? "; not logging whitelist-by-From" : "") +
              (r.dontQuarantineWlistFrom ? "; not quarantining whitelist-by-From" : "") + "; WIDTH_FROM " +
              std::to_string(r.widthFrom) + ", WIDTH_TO " + std::to_string(r.widthTo) + ", WIDTH_SUBJECT " +
              std::to_string(r.widthSubject) + ", WIDTH_FULL_FROM " + std::to_string(r.widthFullFrom) +
              ", WIDTH_FULL_SUBJECT " + std::to_string(r.widthFullSubject) + "\n");
    const std::string file = run.env.machine.utf8FromAnsi(run.settings.path);
    for (const UnknownSetting& u : run.settings.unknown) {
        ++totals.notices;
        run.print("notice: " + file + " line " + std::to_string(u.lineNumber) + ": \"" +
                  tools::safeText(run.env.machine.utf8FromAnsi(u.text)) +
                  "\" is not a setting (the plug-in shows it in a warning box)\n");
    }
}

}  // namespace

int runVerify(Run& run) {
    if (!run.resolveRoot()) return tools::kExitProblems;
    if (!run.loadSettings()) return tools::kExitProblems;
    Verifier verifier(run);
    VerifyTotals& totals = verifier.totals;
    printSettings(run, totals);
    std::vector<WeekFolder> weeks;
    std::vector<tools::DirEntry> others;
    if (!run.listWeeks(&weeks, &others)) return tools::kExitProblems;
    for (const tools::DirEntry& e : others) verifier.topEntry(e);
    for (const WeekFolder& w : weeks) {
        if (run.stopRequested()) {
            totals.stopped = true;
            break;
        }
        ++totals.weeks;
        const size_t length = run.root.pluginPrefix.size() + w.name.size();
        if (length > kPluginPathLimit) {
            ++totals.damage;
            run.print("  damage: " + tools::safeText(w.name) + ": its path as the plug-in names it has " +
                      std::to_string(length) + " characters, longer than the 259 it can write\n");
            continue;
        }
        verifier.directory(w.path, w.name, w.week, 0, length + 1);
        if (totals.stopped) break;
    }
    run.print("verify: " + counted(totals.weeks, "week directory", "week directories") + ", " +
              counted(totals.directories, "directory", "directories") + ", " +
              counted(totals.lines, "log line", "log lines") + ", " + counted(totals.copies, "copy", "copies") + ": " +
              std::to_string(totals.damage) + " damage, " + counted(totals.notices, "notice", "notices") + "\n");
    if (totals.stopped) {
        run.interrupted("the folders above were checked, the rest was not");
        return tools::kExitInterrupted;
    }
    run.print(totals.damage == 0 ? "the tree is whole\n" : "the tree is DAMAGED\n");
    return totals.damage == 0 ? tools::kExitOk : tools::kExitProblems;
}

}  // namespace store
}  // namespace brindlow
