// brindlow-store export: the copies of the rows the filter takes (found_rows.h) written
// into one mbox or as .eml files (export.h), each message listed with what became of its
// copy as it is exported.
#include <string>
#include <vector>

#include "store/export.h"
#include "store/found_rows.h"
#include "store/run.h"
#include "store/search.h"

namespace brindlow {
namespace store {
namespace {

class Exported final : public FoundRows {
public:
    Exported(Run& run, Exporter& exporter) : FoundRows(run), exporter_(exporter) {}

    uint64_t noCopy = 0;

private:
    bool wanted() const override { return exporter_.usable(); }

    bool found(const MessageRow& row, const CopyFile* copy) override {
        text_.clear();
        if (copy == nullptr) {
            ++noCopy;
            appendTableRow(text_, row, "no");
            run_.print(text_);
            return true;
        }
        const Exporter::Result result =
            exporter_.exportCopy(copy->path, copy->size, copy->shown, copy->stamp, row.week);
        if (result == Exporter::Result::stopped) return false;  // Ctrl-C mid-copy
        appendTableRow(text_, row,
                       result == Exporter::Result::exported       ? "yes"
                       : result == Exporter::Result::beingWritten ? "busy"
                                                                  : "FAIL");
        run_.print(text_);
        return true;
    }

    Exporter& exporter_;
    std::string text_;
};

}  // namespace

int runExport(Run& run) {
    std::vector<WeekFolder> weeks;
    if (!startFinding(run, &weeks)) return tools::kExitProblems;
    Exporter exporter(run);
    if (!exporter.open()) return tools::kExitProblems;
    run.print(tableHeader());

    Exported rows(run, exporter);
    const FindWalk walk = walkFound(run, weeks, rows);
    bool partial = sayNotFound(run, walk, rows);
    const bool named = exporter.finish();
    std::string summary = "exported " + std::to_string(exporter.exported) + " of " +
                          counted(rows.matched, "matching message", "matching messages") + " to " + exporter.target;
    if (rows.noCopy > 0) summary += " (" + std::to_string(rows.noCopy) + " have no quarantine copy)";
    if (exporter.failed > 0) summary += "; " + std::to_string(exporter.failed) + " could not be exported";
    if (exporter.beingWritten > 0)
        summary += "; " + std::to_string(exporter.beingWritten) +
                   " being written by the plug-in (busy) were left out: run the export again";
    if (!named) summary += "; the mbox was not completed";
    run.print(summary + "\n");
    partial = partial || exporter.failed > 0 || exporter.beingWritten > 0 || !named;
    if (walk.stopped) {
        run.interrupted("every copy listed as exported is complete; nothing is left half-written");
        return tools::kExitInterrupted;
    }
    return partial ? tools::kExitPartial : tools::kExitOk;
}

}  // namespace store
}  // namespace brindlow
