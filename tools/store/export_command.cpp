// brindlow-store export: the copies of the rows the filter takes (found_rows.h) written
// into one mbox or as .eml files (export.h), each message listed with what became of its
// copy as it is exported; and the stamps of --stamps-from, read before the command runs.
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "common/safe_text.h"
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

bool readStampsFile(Run& run, StoreOptions& options) {
    const std::string shown = shownPath(options.stampsFrom);
    std::unique_ptr<tools::ReadableFile> file;
    tools::Status s = run.env.fs.openRead(options.stampsFrom, &file);
    if (!s.ok()) {
        run.error("the stamps file " + shown + " cannot be read: " + tools::describe(s, tools::Detail::cause));
        return false;
    }
    std::vector<char> chunk(run.env.chunkSize == 0 ? 1 : run.env.chunkSize);
    // A stamp is a few bytes: a longer line is not one, and is shown cut.
    tools::LineReader reader(*file, chunk.data(), chunk.size(), 64);
    tools::Line line;
    size_t before = options.filter.stamps.size();
    while (reader.next(&line)) {
        std::string_view text = line.text;
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        if (text.empty() && !line.cut()) continue;
        StoreStamp stamp;
        if (line.cut() || !parseStampArgument(text, stamp)) {
            run.error(shown + " line " + std::to_string(line.number) + ": \"" + tools::safeText(text) +
                      (line.cut() ? "..." : "") +
                      "\" is not a message stamp (yymmdd-HHMMSS and a sequence: 260312-10150000)");
            return false;
        }
        options.filter.stamps.push_back(stamp);
    }
    if (!reader.status().ok()) {
        run.error("the stamps file " + shown + " cannot be read to its end: " +
                  tools::describe(reader.status(), tools::Detail::cause));
        return false;
    }
    // No stamp would mean no stamp filter, and so every message.
    if (options.filter.stamps.size() == before) {
        run.error("the stamps file " + shown + " holds no stamp: nothing to export");
        return false;
    }
    return true;
}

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
