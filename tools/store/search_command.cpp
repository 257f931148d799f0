// brindlow-store search: the rows of the tree's log lines that the filter takes
// (found_rows.h), printed as a table or as CSV as they are found.
#include <string>
#include <vector>

#include "store/found_rows.h"
#include "store/live_copy.h"
#include "store/run.h"
#include "store/search.h"

namespace brindlow {
namespace store {
namespace {

// Runs the search command: it prints a header, lets walkFound hand each matching row to Printed,
// then reports counts and picks the exit code. Printed writes a row at once and keeps only two
// reused buffers and a count of copies still being written. The header has to be printed before
// the walk, because rows go out during it.
class Printed final : public FoundRows {
public:
    using FoundRows::FoundRows;

    uint64_t beingWritten = 0;

private:
    bool found(const MessageRow& found, const CopyFile* copy) override {
        const MessageRow* row = &found;
        if (copy != nullptr && copyBeingWritten(run_, copy->path, copy->size)) {
            ++beingWritten;
            // The row arrives const, so the flag is set on a copy of it; this is done only for a
            // copy being written, and other rows are printed without being duplicated.
            marked_ = found;
            marked_.copyBeingWritten = true;
            row = &marked_;
        }
        text_.clear();
        if (run_.options.csv) appendCsvRow(text_, *row);
        else appendTableRow(text_, *row, copyState(*row, true));
        run_.print(text_);
        return true;
    }

    std::string text_;
    MessageRow marked_;
};

}  // namespace

int runSearch(Run& run) {
    std::vector<WeekFolder> weeks;
    // Returns before any header, so a failed start leaves no empty table behind.
    if (!startFinding(run, &weeks)) return tools::kExitProblems;
    if (run.options.csv) {
        if (run.options.bom) {
            if (run.env.console.isTerminal(tools::Stream::out))
                run.error("--bom: no byte-order mark is written to a console");
            else
                run.print("\xEF\xBB\xBF");
        }
        run.print(csvHeader());
    } else {
        run.print(tableHeader());
    }

    Printed rows(run);
    const FindWalk walk = walkFound(run, weeks, rows);
    // A count line would be read as a data row in CSV, so only the table gets one.
    if (!run.options.csv) run.print(counted(rows.matched, "message", "messages") + "\n");
    if (rows.beingWritten > 0)
        run.error("notice: " + counted(rows.beingWritten, "copy is", "copies are") +
                  " being written by the plug-in (COPY busy; search again to see them whole)");
    const bool partial = sayNotFound(run, walk, rows);
    // An interrupted run returns its own exit code even when something was also left unread.
    if (walk.stopped) {
        run.interrupted("the messages above were found before the stop");
        return tools::kExitInterrupted;
    }
    return partial ? tools::kExitPartial : tools::kExitOk;
}

}  // namespace store
}  // namespace brindlow
