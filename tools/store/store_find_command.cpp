// brindlow-store search and export: every log line of the tree read back into a row,
// the rows the filter takes printed (a table or CSV) or their copies exported. Lines are
// streamed; a directory's copies are held as stamps while its logs are read (a CopyRef
// of 32 bytes a copy, besides the listing's DirEntry of 40 bytes on i686, 48 on x86-64,
// and the name's heap block when it is longer than 15 bytes, as a copy's 19 are); found
// rows are written as they are found, so a search hit costs no memory.
#include <algorithm>
#include <string>
#include <vector>

#include "safe_text.h"
#include "store_export.h"
#include "store_run.h"
#include "store_search.h"
#include "store_tree.h"

namespace brindlow {
namespace store {
namespace {

// Walks the week folders, reads each log line into one reused row, matches it to its quarantine
// copy by stamp, and prints the row or exports the copy. runFind prepares the settings, the week
// list and the export target, then calls Finder::directory for each week the filter takes; that
// passes lines to takeLine and descends into output directories. Finder's counters and its stopped
// flag carry the outcome back to runFind, which turns them into messages and an exit code. The
// settings must be loaded before the walk, because the column widths come from them.
struct CopyRef {
    StoreStamp stamp;
    uint32_t entry;  // its index in the directory's listing
};

// A null exporter means a plain search; otherwise matching copies are exported and the table tells
// how each went. Both references outlive the Finder, since runFind owns them.
class Finder {
public:
    Finder(Run& run, Exporter* exporter) : run_(run), exporter_(exporter) {}

    uint64_t matched = 0;
    uint64_t unreadableLines = 0;  // lines without a stamp, cut short at the end, too long
    uint64_t unreadableFiles = 0;  // folders and logs that could not be read
    uint64_t notSearched = 0;      // lines whose columns cannot be told, when a text filter needs them
    uint64_t noCopy = 0;
    bool stopped = false;

    void directory(const std::string& path, const std::string& relative, const WeekName& week, int depth) {
        std::vector<tools::DirEntry> entries;
        tools::Status s = run_.env.fs.list(path, &entries);
        // A folder that cannot be listed is counted and left, along with everything below it,
        // while the walk goes on with the others.
        if (!s.ok()) {
            run_.error(shownPath(relative) + " cannot be listed: " + reason(s));
            ++unreadableFiles;
            return;
        }
        std::vector<CopyRef> copies;
        for (size_t i = 0; i < entries.size(); ++i) {
            const tools::DirEntry& e = entries[i];
            StoreStamp stamp{};
            // The index is kept instead of the name, so entries must stay unchanged as long as
            // copies is in use.
            if (e.kind == tools::EntryKind::file && classifyEntry(e.name, false, depth, &stamp) == TreeEntry::copy)
                copies.push_back(CopyRef{stamp, static_cast<uint32_t>(i)});
        }
        // takeLine finds a copy with lower_bound, which needs this order.
        std::sort(copies.begin(), copies.end(), [](const CopyRef& a, const CopyRef& b) { return a.stamp < b.stamp; });
        // The row is shared by all levels of the recursion. Subdirectories are visited only after
        // this directory's logs are done, so their values cannot end up in its rows.
        row_.week = week;
        row_.directory = relative;
        // spamlog.log first: it is the log of every message unless SPLIT_LOGS is on.
        for (TreeEntry log : {TreeEntry::spamLog, TreeEntry::mailLog}) {
            for (const tools::DirEntry& e : entries) {
                if (stopped) return;
                if (e.kind != tools::EntryKind::file || classifyEntry(e.name, false, depth, nullptr) != log) continue;
                row_.logName = e.name;
                s = run_.forEachLine(tools::joinPath(path, e.name), [&](const tools::Line& line) {
                    // Looked at before each line, so a stop or an exporter that can no longer be
                    // used ends the walk between two messages.
                    if (run_.stopRequested() || (exporter_ != nullptr && !exporter_->usable())) {
                        stopped = true;
                        return false;
                    }
                    takeLine(line, path, relative, entries, copies);
                    return !stopped;
                });
                // Rows found before a read error have already been handled; the error only adds to
                // the count that makes the result partial.
                if (!s.ok()) {
                    run_.error(shownPath(relative + "\\" + e.name) + " cannot be read to its end: " + reason(s));
                    ++unreadableFiles;
                }
            }
        }
        run_.flush();
        for (const tools::DirEntry& e : entries) {
            // Setting stopped here lets every level above, and the week loop in runFind, end as
            // well.
            if (stopped || run_.stopRequested()) {
                stopped = true;
                return;
            }
            if (e.kind != tools::EntryKind::directory ||
                classifyEntry(e.name, true, depth, nullptr) != TreeEntry::outputDir)
                continue;
            directory(tools::joinPath(path, e.name), relative + "\\" + e.name, week, depth + 1);
        }
    }

private:
    void takeLine(const tools::Line& line, const std::string& path, const std::string& relative,
                  const std::vector<tools::DirEntry>& entries, const std::vector<CopyRef>& copies) {
        if (line.end == tools::LineEnd::none) {
            ++unreadableLines;  // cut short: the plug-in may be writing it right now
            return;
        }
        const ConfigRecord& r = run_.settings.record;
        // A line longer than the bound is not whole, so its columns are not parsed; its stamp and
        // markers still are.
        if (line.cut()) {
            parseStampAndMarkers(line.text, parsed_);
        } else {
            // The values are given by position, so their order must be that of LogWidths: From,
            // Subject, To, full From, full Subject.
            const LogWidths widths{r.widthFrom, r.widthSubject, r.widthTo, r.widthFullFrom, r.widthFullSubject};
            parseLogLine(line.text, widths, parsed_);
        }
        // Checked before the row is filled, as a line without a stamp can neither be shown nor
        // matched to a copy.
        if (parsed_.stampLength == 0) {
            ++unreadableLines;
            return;
        }
        row_.line = line.number;
        fillRowTexts(line.text, parsed_, run_.env.system.charsets(), row_);
        const auto found = std::lower_bound(copies.begin(), copies.end(), parsed_.stamp,
                                            [](const CopyRef& c, const StoreStamp& s) { return c.stamp < s; });
        // lower_bound gives the first copy not before the stamp, which may belong to a later
        // message: with copies at seconds 10 and 30, a line at 20 lands on 30. Only an equal stamp
        // counts as this line's copy.
        const CopyRef* copy = found != copies.end() && found->stamp == parsed_.stamp ? &*found : nullptr;
        row_.hasCopy = copy != nullptr;
        // filterTakesRow would refuse such a row silently; testing here first lets the user be
        // told that the search was incomplete.
        if (!row_.haveTexts && filterNeedsTexts(run_.options.filter)) {
            ++notSearched;
            return;
        }
        if (!filterTakesRow(run_.options.filter, row_)) return;
        ++matched;
        text_.clear();
        if (exporter_ == nullptr) {
            if (run_.options.csv) appendCsvRow(text_, row_);
            else appendTableRow(text_, row_, row_.hasCopy ? "yes" : "no");
            run_.print(text_);
            return;
        }
        // A match without a copy is still listed, so the table shows each message that was asked
        // for and not exported.
        if (copy == nullptr) {
            ++noCopy;
            appendTableRow(text_, row_, "no");
            run_.print(text_);
            return;
        }
        const std::string& name = entries[copy->entry].name;
        const Exporter::Result result = exporter_->exportCopy(
            tools::joinPath(path, name), shownPath(relative + "\\" + name), copy->stamp, row_.week);
        // No row is printed for this message, because its export did not end as either done or
        // failed.
        if (result == Exporter::Result::stopped) {
            stopped = true;
            return;
        }
        appendTableRow(text_, row_, result == Exporter::Result::exported ? "yes" : "FAIL");
        run_.print(text_);
    }

    Run& run_;
    Exporter* exporter_;
    MessageRow row_;        // the one row in hand, reused
    ParsedLogLine parsed_;  // likewise
    std::string text_;
};

// Both the file's name and the line's text are in the plug-in's ANSI bytes and are converted
// before printing; the text, which may hold anything, is escaped as well.
void noteSettings(Run& run) {
    const std::string file = run.env.system.fromPluginName(run.settings.path);
    for (const UnknownSetting& u : run.settings.unknown) {
        run.error("notice: " + file + " line " + std::to_string(u.lineNumber) + ": \"" +
                  tools::safeText(run.env.system.fromPluginName(u.text)) +
                  "\" is not a setting (the plug-in shows it in a warning box)");
    }
}

}  // namespace

// Everything that can fail outright (root, week list, export target) comes before the header, so
// such a failure prints no table.
int runFind(Run& run) {
    const bool exporting = run.options.command == Command::exportMessages;
    if (!run.resolveRoot()) return tools::kExitProblems;
    run.loadSettings();
    noteSettings(run);
    std::vector<WeekFolder> weeks;
    if (!run.listWeeks(&weeks, nullptr)) return tools::kExitProblems;
    Exporter exporter(run);
    // The exporter is built for a search too, but is opened and handed to the Finder only when
    // exporting.
    if (exporting && !exporter.open()) return tools::kExitProblems;
    tools::Console& console = run.env.console;
    if (exporting) {
        run.print(tableHeader());
    } else if (run.options.csv) {
        if (run.options.bom) {
            // The mark helps programs that read a CSV file recognise UTF-8; on a console it is
            // refused with a message and the search goes on. It has to come before the header to
            // be the first bytes of the output.
            if (console.isTerminal(tools::Stream::out)) run.error("--bom: no byte-order mark is written to a console");
            else run.print("\xEF\xBB\xBF");
        }
        run.print(csvHeader());
    } else {
        run.print(tableHeader());
    }

    Finder finder(run, exporting ? &exporter : nullptr);
    for (const WeekFolder& w : weeks) {
        if (finder.stopped) break;
        // Weeks outside the range are skipped before their folders are listed, so none of their
        // logs are opened.
        if (!filterTakesWeek(run.options.filter, w.week)) continue;
        finder.directory(w.path, w.name, w.week, 0);
    }
    // The Finder also stops when the exporter becomes unusable. Only a stop that was requested
    // counts as interrupted; the other case goes on to the summary and the ordinary exit codes.
    const bool stopped = finder.stopped && run.stopRequested();
    run.flush();

    if (!run.options.csv && !exporting) run.print(counted(finder.matched, "message", "messages") + "\n");
    if (finder.unreadableLines > 0)
        run.error(counted(finder.unreadableLines, "log line", "log lines") +
                  " could not be read (no stamp, cut short at the end of its log): see verify");
    if (finder.unreadableFiles > 0)
        run.error(counted(finder.unreadableFiles, "folder or log", "folders or logs") + " could not be read");
    if (finder.notSearched > 0)
        run.error(counted(finder.notSearched, "log line", "log lines") +
                  " whose columns cannot be told were not searched by text");

    // A matching message without a copy does not make the result partial: it is named in the
    // summary, but nothing failed to be read.
    bool partial = finder.unreadableLines > 0 || finder.unreadableFiles > 0 || finder.notSearched > 0;
    if (exporting) {
        // finish comes before the summary, which has to say whether the mbox was completed.
        const bool named = exporter.finish();
        std::string summary = "exported " + std::to_string(exporter.exported) + " of " +
                              counted(finder.matched, "matching message", "matching messages") + " to " +
                              exporter.target;
        if (finder.noCopy > 0) summary += " (" + std::to_string(finder.noCopy) + " have no quarantine copy)";
        if (exporter.failed > 0) summary += "; " + std::to_string(exporter.failed) + " could not be exported";
        if (!named) summary += "; the mbox was not completed";
        run.print(summary + "\n");
        partial = partial || exporter.failed > 0 || !named;
    }
    // Checked after the summary, so an interrupted export still reports how many messages it
    // wrote, and ahead of partial, so the exit code tells of the stop.
    if (stopped) {
        run.print(std::string("stopped by Ctrl-C: ") +
                  (exporting ? "every copy listed as exported is complete; nothing is left half-written"
                             : "the messages above were found before the stop") +
                  "\n");
        return tools::kExitInterrupted;
    }
    return partial ? tools::kExitPartial : tools::kExitOk;
}

}  // namespace store
}  // namespace brindlow
