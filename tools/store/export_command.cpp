// brindlow-store export: the copies of the rows the filter takes (found_rows.h) written
// into one mbox or as .eml files (export.h), each message listed with what became of its
// copy: as it is exported for .eml files, once the mbox has its name for an mbox (until
// then no message in it is exported); and the stamps of --stamps-from, read before the
// command runs.
#include <set>
#include <string>
#include <vector>

#include "common/line_reader.h"
#include "common/safe_text.h"
#include "recording/quarantine.h"
#include "store/export.h"
#include "store/found_rows.h"
#include "store/live_copy.h"
#include "store/run.h"
#include "store/search.h"
#include "store/stamp.h"
#include "store/tree.h"

namespace brindlow {
namespace store {
namespace {

class Exported final : public FoundRows {
public:
    Exported(Run& run, Exporter& exporter, bool holdRows)
        : FoundRows(run), exporter_(exporter), hold_(holdRows) {
        const std::string header = tableHeader();
        copyColumn_ = header.find("COPY");
        copyWidth_ = header.find("FROM") - copyColumn_;
    }

    uint64_t noCopy = 0;   // rows whose copy the settings do not call for, or may not
    uint64_t missing = 0;  // rows whose copy the settings call for, and the folder lacks
    uint64_t coming = 0;   // the same, logged so lately that the copy may still come
    uint64_t shared = 0;   // rows whose copy other rows share, not exported without --combined

    // Prints the rows held for the mbox; those listed as exported become FAIL when the
    // mbox did not get its name.
    void printHeld(bool mboxNamed) {
        if (!mboxNamed) {
            std::string fail = "FAIL";
            fail.resize(copyWidth_, ' ');
            for (size_t at : exportedAt_) held_.replace(at + copyColumn_, copyWidth_, fail);
        }
        run_.print(held_);
        held_.clear();
        exportedAt_.clear();
    }

private:
    bool found(const MessageRow& row, const CopyFile* copy) override {
        if (copy == nullptr) {
            const std::string stamp = formatStamp(row.stamp);
            const std::string place = shownPath(row.directory + "\\" + row.logName) + " line " +
                                      std::to_string(row.line) + ": stamp " + stamp;
            const bool due = copyDueOfRow(row) == CopyDue::yes;
            // The plug-in writes a message's line first and its copy after it: a line of
            // the last few seconds may get its copy any moment (the walk's judgement).
            if (due && row.copyNotYetWritten) {
                ++coming;
                run_.error("notice: " + place + " was logged just now and its copy " + stamp +
                           kQuarantineSuffix + " is not there yet: the plug-in is writing it; not exported (run the "
                           "export again)");
                list(row, "busy", false);
            } else if (due) {
                ++missing;
                run_.error(place + ": the settings quarantine this kind of message, but there is no copy " + stamp +
                           kQuarantineSuffix + " (see verify); not exported");
                list(row, "MISS", false);
            } else {
                ++noCopy;
                list(row, "no", false);
            }
            return true;
        }
        if (row.sharedStamp > 1) {
            // One copy holds these messages one after another, and nothing in it tells
            // where one ends: it is never passed off as one of them.
            const std::string stamp = formatStamp(row.stamp);
            if (!run_.options.combined) {
                ++shared;
                run_.error(copy->shown + ": " + std::to_string(row.sharedStamp) + " messages share stamp " + stamp +
                           "; its copy holds them one after another: not exported (--combined exports it as it is)");
                list(row, "SHARED", false);
                return true;
            }
            const std::string key = row.directory + "\\" + stamp;
            if (!combinedDone_.insert(key).second) {
                list(row, "above", true);  // in the file of the first of them
                return true;
            }
            run_.error("notice: " + copy->shown + " holds the " + std::to_string(row.sharedStamp) +
                       " messages of stamp " + stamp + " one after another: exported as it is, as one file");
        }
        const Exporter::Result result =
            exporter_.exportCopy(copy->path, copy->size, copy->shown, copy->stamp, row.week);
        switch (result) {
        case Exporter::Result::stopped: return false;  // Ctrl-C mid-copy
        case Exporter::Result::exported: list(row, "yes", true); break;
        case Exporter::Result::beingWritten: list(row, "busy", false); break;
        case Exporter::Result::empty: list(row, "EMPTY", false); break;
        case Exporter::Result::failed: list(row, "FAIL", false); break;
        }
        return true;
    }

    void list(const MessageRow& row, const char* copy, bool exported) {
        if (!hold_) {
            text_.clear();
            appendTableRow(text_, row, copy);
            run_.print(text_);
            return;
        }
        if (exported) exportedAt_.push_back(held_.size());
        appendTableRow(held_, row, copy);
    }

    Exporter& exporter_;
    const bool hold_;
    size_t copyColumn_ = 0, copyWidth_ = 0;  // the COPY column's place in a row
    std::string text_;
    std::string held_;                 // an mbox's rows, until its fate is known
    std::vector<size_t> exportedAt_;   // where each row listed as exported begins in held_
    std::set<std::string> combinedDone_;  // folder and stamp of each shared copy exported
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

    const bool mbox = !run.options.mbox.empty();
    Exported rows(run, exporter, mbox);
    const FindWalk walk = walkFound(run, weeks, rows);
    bool partial = sayNotFound(run, walk, rows);
    const bool named = exporter.finish();
    if (mbox) {
        rows.printHeld(named);
        run.flush();
    }
    // An mbox without its name holds nothing that was exported.
    const uint64_t exported = named ? exporter.exported : 0;
    std::string summary = "exported " + std::to_string(exported) + " of " +
                          counted(rows.matched, "matching message", "matching messages") + " to " + exporter.target;
    if (rows.noCopy > 0) summary += " (" + std::to_string(rows.noCopy) + " have no quarantine copy)";
    if (named && exporter.failed > 0) summary += "; " + std::to_string(exporter.failed) + " could not be exported";
    if (!named) {
        const uint64_t lost = exporter.exported + exporter.failed;
        summary += exporter.mboxLeftPartial() ? "; the mbox was not given its name, so nothing was exported"
                                              : "; the mbox was not completed, so nothing was exported";
        summary += " (" + counted(lost, "copy", "copies") + " listed as FAIL)";
    }
    if (rows.missing > 0)
        summary += "; " + counted(rows.missing, "copy", "copies") +
                   " that the settings call for " + (rows.missing == 1 ? "is" : "are") + " missing (MISS: see verify)";
    if (exporter.empty > 0)
        summary += "; " + counted(exporter.empty, "copy is", "copies are") + " empty (EMPTY: see verify)";
    if (rows.shared > 0)
        summary += "; " + counted(rows.shared, "message shares its copy", "messages share their copies") +
                   " with others and " + (rows.shared == 1 ? "was" : "were") +
                   " not exported (SHARED: --combined exports such a copy as it is)";
    const uint64_t busy = exporter.beingWritten + rows.coming;
    if (busy > 0)
        summary += "; " + std::to_string(busy) +
                   " being written by the plug-in (busy) were left out: run the export again";
    run.print(summary + "\n");
    // Copies the settings call for that are not in the target: nothing done is 1, not 3.
    const bool lostCopies = exporter.failed > 0 || rows.missing > 0 || exporter.empty > 0 || rows.shared > 0 || !named;
    partial = partial || lostCopies || busy > 0;
    if (walk.stopped) {
        run.interrupted("every copy listed as exported is complete; nothing is left half-written");
        return tools::kExitInterrupted;
    }
    if (!partial) return tools::kExitOk;
    return lostCopies && exported == 0 ? tools::kExitProblems : tools::kExitPartial;
}

}  // namespace store
}  // namespace brindlow
