// brindlow-store search and export: every log line of the tree read back into a row
// (store_walk.h), the rows the filter takes printed (a table or CSV) or their copies
// exported. Found rows are written as they are found, so a search hit costs no memory.
#include <string>
#include <string_view>
#include <vector>

#include "common/safe_text.h"
#include "store/export.h"
#include "store/run.h"
#include "store/search.h"
#include "store/walk.h"

namespace brindlow {
namespace store {
namespace {

// Takes the rows the walk reads back and puts each that passes the filter in the output, in export
// after its copy has been dealt with. The counts add up over the whole walk, and runFind reads
// them once it is over. Returning true passes on to the next row, also for a row that was left
// out; false asks the walk to end.
class Finder final : public RowVisitor {
public:
    // A null exporter means search: the pointer alone tells row() which command it serves. It is
    // borrowed and must outlive the walk.
    Finder(Run& run, Exporter* exporter) : run_(run), exporter_(exporter) {}

    // Counted before any export is tried, so it also holds the rows without a copy and those whose
    // copy failed.
    uint64_t matched = 0;
    uint64_t notSearched = 0;  // lines whose columns cannot be told, when a text filter needs them
    uint64_t noCopy = 0;

    bool row(const MessageRow& row, std::string_view, const ParsedLogLine&, const CopyFile* copy) override {
        if (exporter_ != nullptr && !exporter_->usable()) return false;
        // Must come before filterTakesRow: a line without its texts cannot be judged by a text
        // filter, so it is counted apart instead of passing for one that does not match, and the
        // run ends as partial.
        if (!row.haveTexts && filterNeedsTexts(run_.options.filter)) {
            ++notSearched;
            return true;
        }
        if (!filterTakesRow(run_.options.filter, row)) return true;
        ++matched;
        text_.clear();
        if (exporter_ == nullptr) {
            if (run_.options.csv) appendCsvRow(text_, row);
            else appendTableRow(text_, row, row.hasCopy ? "yes" : "no");
            run_.print(text_);
            return true;
        }
        // A matching message without a copy is listed, not treated as a failure: with 5 matches, 2
        // of them without a copy and 3 exported, the summary says "exported 3 of 5 matching
        // messages" and "(2 have no quarantine copy)", and these 2 do not make the run partial.
        if (copy == nullptr) {
            ++noCopy;
            appendTableRow(text_, row, "no");
            run_.print(text_);
            return true;
        }
        const Exporter::Result result = exporter_->exportCopy(copy->path, copy->shown, copy->stamp, row.week);
        if (result == Exporter::Result::stopped) return false;  // Ctrl-C mid-copy
        // The row is made only now because its COPY column tells how the export went; a copy cut
        // off by a stop has returned above and gets no row.
        appendTableRow(text_, row, result == Exporter::Result::exported ? "yes" : "FAIL");
        run_.print(text_);
        return true;
    }

private:
    Run& run_;
    Exporter* exporter_;
    std::string text_;
};

void noteSettings(Run& run) {
    const std::string file = run.env.machine.utf8FromAnsi(run.settings.path);
    for (const UnknownSetting& u : run.settings.unknown) {
        run.error("notice: " + file + " line " + std::to_string(u.lineNumber) + ": \"" +
                  tools::safeText(run.env.machine.utf8FromAnsi(u.text)) +
                  "\" is not a setting (the plug-in shows it in a warning box)");
    }
}

}  // namespace

int runFind(Run& run) {
    const bool exporting = run.options.command == Command::exportMessages;
    if (!run.resolveRoot()) return tools::kExitProblems;
    if (!run.loadSettings()) return tools::kExitProblems;
    noteSettings(run);
    std::vector<WeekFolder> weeks;
    if (!run.listWeeks(&weeks, nullptr)) return tools::kExitProblems;
    Exporter exporter(run);
    // Opened before the header is printed, so a refused target leaves no empty table behind.
    if (exporting && !exporter.open()) return tools::kExitProblems;
    tools::Console& console = run.env.console;
    if (exporting) {
        run.print(tableHeader());
    } else if (run.options.csv) {
        // The mark has to be the first bytes of the output, hence before the CSV header. On a
        // console it is left out with a message and the search goes on.
        if (run.options.bom) {
            if (console.isTerminal(tools::Stream::out)) run.error("--bom: no byte-order mark is written to a console");
            else run.print("\xEF\xBB\xBF");
        }
        run.print(csvHeader());
    } else {
        run.print(tableHeader());
    }

    Finder finder(run, exporting ? &exporter : nullptr);
    TreeWalk walk(run, finder);
    for (const WeekFolder& w : weeks) {
        if (walk.stopped) break;
        if (!filterTakesWeek(run.options.filter, w.week)) continue;
        walk.week(w);
    }
    // A walk that ended early counts as interrupted only if the run was also asked to stop.
    const bool stopped = walk.stopped && run.stopRequested();
    run.flush();

    // CSV gets no count line, so that its output holds nothing but the header and rows.
    if (!run.options.csv && !exporting) run.print(counted(finder.matched, "message", "messages") + "\n");
    if (walk.unreadableLines > 0)
        run.error(counted(walk.unreadableLines, "log line", "log lines") +
                  " could not be read (no stamp, cut short at the end of its log): see verify");
    if (walk.unreadableFiles > 0)
        run.error(counted(walk.unreadableFiles, "folder or log", "folders or logs") + " could not be read");
    if (finder.notSearched > 0)
        run.error(counted(finder.notSearched, "log line", "log lines") +
                  " whose columns cannot be told were not searched by text");

    bool partial = walk.unreadableLines > 0 || walk.unreadableFiles > 0 || finder.notSearched > 0;
    if (exporting) {
        // Reached after a stop too, since the interrupted return comes later: the mbox is still
        // closed and the summary still printed.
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
    // Tested last, so an interruption decides the exit code even when the run was partial as well.
    if (stopped) {
        run.interrupted(exporting ? "every copy listed as exported is complete; nothing is left half-written"
                                  : "the messages above were found before the stop");
        return tools::kExitInterrupted;
    }
    return partial ? tools::kExitPartial : tools::kExitOk;
}

}  // namespace store
}  // namespace brindlow
