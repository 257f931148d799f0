// brindlow-store prune: deletes whole week folders whose last day lies more than AGE
// before today, never the current week, never a week that holds anything the plug-in
// does not write, and nothing that is not a week folder of the plug-in's clock (a link
// included: nothing is ever deleted through one). A dry run unless --delete. On Ctrl-C
// the week being deleted is finished, then it stops.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "recording/stamp.h"
#include "common/safe_text.h"
#include "store/run.h"
#include "store/search.h"
#include "store/tree.h"

namespace brindlow {
namespace store {
namespace {

// The plug-in's clock counts seconds from 1970 (Os::now, as time() does), so no week
// it writes for a real reading has an earlier year; the calendar would still give such a
// name an age (000000: over 700,000 days) and make it old enough for any AGE.
constexpr int32_t kFirstClockYear = 1970;

// A top-level name prune may delete: the plug-in's own week form, of a year its clock gives.
bool isClockWeek(const std::string& name, WeekName* week) {
    return parseWeekName(name, *week) && week->year >= kFirstClockYear;
}

struct Candidate {
    WeekFolder folder;
    bool link;  // a link stands where the week folder would be
};

struct WeekScan {
    uint64_t files = 0, bytes = 0;
    bool keep = false;
    std::string why;
};

void scanWeek(Run& run, const std::string& path, const std::string& relative, int depth, WeekScan& scan) {
    std::vector<tools::DirEntry> entries;
    const tools::Status s = run.env.fs.list(path, &entries);
    if (!s.ok()) {
        scan.keep = true;
        scan.why = shownPath(relative) + " cannot be listed: " + tools::describe(s, tools::Detail::cause);
        return;
    }
    for (const tools::DirEntry& e : entries) {
        if (scan.keep) return;
        const std::string inner = relative + "\\" + e.name;
        if (e.kind == tools::EntryKind::link) {
            scan.keep = true;
            scan.why = "it holds " + shownPath(inner) + ", a link (never followed, never deleted through)";
            return;
        }
        const bool isDirectory = e.kind == tools::EntryKind::directory;
        const TreeEntry kind =
            e.kind == tools::EntryKind::other ? TreeEntry::foreign : classifyEntry(e.name, isDirectory, depth, nullptr);
        if (kind == TreeEntry::foreign) {
            scan.keep = true;
            scan.why = "it holds " + shownPath(inner) + ", which is not part of the tree";
            return;
        }
        if (kind == TreeEntry::outputDir) {
            scanWeek(run, tools::joinPath(path, e.name), inner, depth + 1, scan);
        } else {
            ++scan.files;
            scan.bytes += e.size;
        }
    }
}

// Deletes the tree's files and folders of one week, deepest first; anything that is
// not part of the tree stays (and so does the folder that holds it).
bool deleteWeek(Run& run, const std::string& path, const std::string& relative, int depth) {
    std::vector<tools::DirEntry> entries;
    tools::Status s = run.env.fs.list(path, &entries);
    bool ok = s.ok();
    if (!ok) run.error(shownPath(relative) + " cannot be listed: " + tools::describe(s, tools::Detail::cause));
    for (const tools::DirEntry& e : entries) {
        const bool isDirectory = e.kind == tools::EntryKind::directory;
        const TreeEntry kind = e.kind == tools::EntryKind::file || isDirectory
                                   ? classifyEntry(e.name, isDirectory, depth, nullptr)
                                   : TreeEntry::foreign;
        const std::string inner = relative + "\\" + e.name;
        if (kind == TreeEntry::foreign) {
            run.error("keeps " + shownPath(inner) + ": it is not part of the tree");
            ok = false;
            continue;
        }
        const std::string full = tools::joinPath(path, e.name);
        if (kind == TreeEntry::outputDir) {
            ok = deleteWeek(run, full, inner, depth + 1) && ok;
            continue;
        }
        s = run.env.fs.remove(full);
        if (!s.ok()) {
            run.error("cannot delete " + shownPath(inner) + ": " + tools::describe(s, tools::Detail::cause));
            ok = false;
        }
    }
    if (ok) {
        s = run.env.fs.remove(path);
        if (!s.ok()) {
            run.error("cannot remove the folder " + shownPath(relative) + ": " +
                      tools::describe(s, tools::Detail::cause));
            ok = false;
        }
    }
    return ok;
}

std::string dateText(int64_t day) {
    const CivilTime t = civilFromSeconds(day * 86400);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(t.year), static_cast<int>(t.month),
                  static_cast<int>(t.day));
    return text;
}

}  // namespace

int runPrune(Run& run) {
    if (!run.resolveRoot()) return tools::kExitProblems;
    const bool remove = run.options.remove;
    const int64_t now = run.env.machine.now();
    const int64_t today = now >= 0 ? now / 86400 : (now - 86399) / 86400;
    const WeekName current = weekOfSeconds(now);
    run.print("prune: week directories of " + run.root.full + " whose last day is more than " +
              std::to_string(run.options.olderThanDays) + " days before today (" + dateText(today) +
              "); the current week " + formatWeek(current) + " is always kept" +
              (remove ? "" : " (dry run: nothing is deleted)") + "\n");
    std::vector<WeekFolder> weeks;
    std::vector<tools::DirEntry> others;
    if (!run.listWeeks(&weeks, &others)) return tools::kExitProblems;
    // Anything that is not a week folder of the plug-in's clock is named and left alone;
    // a link named as such a week is judged with the weeks, and kept.
    std::vector<Candidate> candidates;
    for (const tools::DirEntry& e : others) {
        const std::string shown = tools::safeText(e.name);
        WeekName week{};
        if (e.kind == tools::EntryKind::link) {
            if (isClockWeek(e.name, &week)) {
                candidates.push_back(Candidate{{week, e.name, tools::joinPath(run.root.full, e.name)}, true});
            } else {
                run.print("notice: " + shown + " is a link, not part of the record tree (left alone, never followed)\n");
            }
            continue;
        }
        if (e.kind == tools::EntryKind::file && classifyTopEntry(e.name, false, nullptr) == TopEntry::settingsFile)
            continue;  // the settings file belongs here
        run.print("notice: " + shown + " is not part of the record tree (left alone)\n");
    }
    for (WeekFolder& w : weeks) {
        if (w.week.year < kFirstClockYear) {
            run.print("notice: " + tools::safeText(w.name) + " is not part of the record tree: the plug-in's clock " +
                      "gives no year before " + std::to_string(kFirstClockYear) + " (left alone)\n");
            continue;
        }
        candidates.push_back(Candidate{std::move(w), false});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return weekKey(a.folder.week) < weekKey(b.folder.week);
    });
    uint64_t count = 0, bytes = 0, files = 0, kept = 0;
    bool stopped = false;
    for (const Candidate& c : candidates) {
        const WeekFolder& w = c.folder;
        if (run.stopRequested()) {
            stopped = true;
            break;
        }
        const int64_t age = weekAgeDays(w.week, today);
        if (weekKey(w.week) == weekKey(current) || age <= run.options.olderThanDays) continue;
        const std::string shown = tools::safeText(w.name);
        if (c.link) {
            ++kept;
            run.print("keeps " + shown + ": it is a link (never followed, never deleted through)\n");
            continue;
        }
        WeekScan scan;
        scanWeek(run, w.path, w.name, 0, scan);
        if (scan.keep) {
            ++kept;
            run.print("keeps " + shown + ": " + scan.why + "\n");
            continue;
        }
        int64_t first, last;
        weekSpan(w.week, first, last);
        // Once started, a week is deleted to its end, Ctrl-C or not.
        if (remove && !deleteWeek(run, w.path, w.name, 0)) {
            ++kept;
            run.print("could not delete all of " + shown + "\n");
            continue;
        }
        ++count;
        files += scan.files;
        bytes += scan.bytes;
        run.print(std::string(remove ? "deleted " : "would delete ") + shown + " (" + dateText(first) + " to " +
                  dateText(last) + ", " + std::to_string(age) + " days old): " + counted(scan.files, "file", "files") +
                  ", " + std::to_string(scan.bytes) + " bytes\n");
    }
    run.print(std::string(remove ? "deleted " : "would delete ") +
              counted(count, "week directory", "week directories") + ", " + counted(files, "file", "files") + ", " +
              std::to_string(bytes) + " bytes" + (remove ? "" : " (dry run; --delete deletes them)") + "\n");
    if (stopped) {
        run.interrupted("no week was left half-deleted; the weeks after it were not looked at");
        return tools::kExitInterrupted;
    }
    return kept == 0 ? tools::kExitOk : tools::kExitPartial;
}

}  // namespace store
}  // namespace brindlow
