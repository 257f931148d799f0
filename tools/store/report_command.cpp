// brindlow-store report: one self-contained page (tools/report/page/) over the tree.
// The target is judged first; then the tree is read (report_collect.h), the page's
// contents decided (report_plan.h) and written (report_write.h) under a partial name
// beside --out (tools/common/partial_file.h), which becomes --out only when complete;
// Ctrl-C or a failure removes it, and a copy that fails on the way is left out of a page
// written again.
#include <memory>
#include <string>
#include <vector>

#include "common/partial_file.h"
#include "store/export.h"
#include "store/report.h"
#include "store/report_collect.h"
#include "store/report_plan.h"
#include "store/report_write.h"
#include "store/run.h"
#include "store/writer.h"

namespace brindlow {
namespace store {
namespace {

// The first bytes of an existing file hold the generator element of an earlier report.
bool earlierReport(Run& run, const std::string& path) {
    // Any failure to open or read counts as "not a report", so the caller refuses to replace the
    // file unless --force is given.
    std::unique_ptr<tools::ReadableFile> file;
    if (!run.env.fs.openRead(path, &file).ok()) return false;
    std::string head(kReportSignatureBytes, '\0');
    size_t have = 0;
    // A read may return fewer bytes than asked, so the loop goes on until the buffer is full, the
    // file ends (got is 0) or a read fails. Whatever arrived by then is what gets searched.
    while (have < head.size()) {
        size_t got = 0;
        if (!file->read(&head[have], head.size() - have, &got).ok() || got == 0) break;
        have += got;
    }
    // Cut to the bytes really read: a file shorter than kReportSignatureBytes is searched without
    // the zero bytes that filled the buffer.
    head.resize(have);
    return head.find(kReportGeneratorMeta) != std::string::npos;
}

}  // namespace

// Nothing is created until the target has been accepted and the plan made, so each return before
// the loop leaves the disk as it was. Failures give kExitProblems and Ctrl-C kExitInterrupted; a
// page that was written gives kExitOk or, when some input was missing, kExitPartial.
int runReport(Run& run) {
    if (!run.resolveRoot()) return tools::kExitProblems;
    run.loadSettings();
    std::vector<WeekFolder> weeks;
    if (!run.listWeeks(&weeks, nullptr)) return tools::kExitProblems;

    // Where the page goes: never inside the tree, never over a file that is not a report.
    tools::FileSystem& fs = run.env.fs;
    std::string target;
    tools::Status s = fs.fullPath(run.options.out, &target);
    if (!s.ok()) {
        run.error("\"" + run.options.out + "\" cannot be used as a file name: " + tools::describe(s, tools::Detail::cause));
        return tools::kExitProblems;
    }
    // Judged on the full path and before fs.info, so a target inside the tree is refused whether
    // or not it exists, and --force does not change that.
    if (insideTree(run, treeFolderIds(run), target)) {
        run.error(target + " lies inside the configuration folder " + run.root.full +
                  " (by its own name, a short name or a link into it): the report is written only outside the tree");
        return tools::kExitProblems;
    }
    tools::FileInfo info;
    // Three outcomes: the target exists and must pass the checks below, it is not found and will
    // be new, or it cannot be looked at, which ends the run because nothing is known about what
    // would be overwritten.
    s = fs.info(target, &info);
    // Kept for the commit at the end, which may replace an existing file only when one was seen
    // and accepted here.
    const bool replace = s.ok();
    if (replace) {
        if (info.kind != tools::EntryKind::file) {
            run.error(target + (info.kind == tools::EntryKind::directory
                                    ? " is a folder: --out names the page's file, a name ending in .html (" +
                                          tools::joinPath(target, "report.html") + ")"
                                    : std::string(" is a link or device: the report is written only to a file")));
            return tools::kExitProblems;
        }
        // --force is tested first, so with it the old file is not even opened.
        if (!run.options.force && !earlierReport(run, target)) {
            run.error(target + " exists and is not a page that brindlow-store report wrote: it is not replaced "
                               "(--force replaces it)");
            return tools::kExitProblems;
        }
    } else if (!s.isNotFound()) {
        run.error("cannot look at " + target + ": " + tools::describe(s, tools::Detail::cause));
        return tools::kExitProblems;
    }

    ReportTree tree;
    if (!collectReport(run, weeks, &tree)) {
        run.interrupted("no page was written");
        return tools::kExitInterrupted;
    }
    // Taken once and passed to the planner and to every round of writing: the time, paths and
    // filters in it are part of the page's bytes, so fresh facts would make the planned size
    // wrong.
    const PageFacts facts = pageFacts(run);
    ReportPlan plan;
    // planReport sorts tree.messages and may drop the oldest, and the plan refers to messages by
    // their index after that. The tree must not be reordered from here on. A Ctrl-C that came just
    // as planning finished is caught here too, before a file is created.
    if (!planReport(run, facts, tree, &plan) || run.stopRequested()) {
        run.interrupted("no page was written");
        return tools::kExitInterrupted;
    }

    // A copy that fails while the page is written has some of its bytes in it already:
    // that page goes, and the page is written again without the copy.
    std::unique_ptr<tools::PartialFile> page;
    // Declared after page so that it is destroyed first: it writes to the file that page holds.
    std::unique_ptr<BufferedWriter> out;
    // Each further round has one more copy marked as out, and the planner does not choose a marked
    // copy again, so the loop ends after at most one round more than there are copies.
    for (;;) {
        page = std::make_unique<tools::PartialFile>(fs);
        s = page->create(target);
        if (!s.ok()) {
            if (page->leftOver())
                run.error(page->path() +
                          " exists (left by a report that was cut short?): remove it, or write to another file");
            else
                run.error("cannot create " + page->path() + ": " + tools::describe(s, tools::Detail::cause));
            return tools::kExitProblems;
        }
        out = std::make_unique<BufferedWriter>(page->file());
        FileSink sink(*out);
        // A new writer for each round, since failedCopy, failure and the sum of copied bytes
        // belong to one attempt.
        ReportWriter writer(run, facts, tree, plan);
        const bool complete = writer.write(sink);
        // Asked before failedCopy: a stop also makes write return false, and must not be taken for
        // a bad copy and start another round.
        if (!complete && run.stopRequested()) {
            run.interrupted("no page was written; " + partialFate(*page, "page"));
            return tools::kExitInterrupted;
        }
        // True also when the sink failed on the way, as writing again would not help then; the
        // flush below reports that failure.
        if (complete) break;
        // With no copy to blame there is no index to give leaveCopyOut, so the page is given up.
        if (writer.failedCopy == ReportWriter::kNoCopy) {
            dropPartial(run, *page, writer.failure, "page");
            return tools::kExitProblems;
        }
        run.error(writer.failure);
        // The writer goes before the partial file it was built on is discarded. The discard must
        // succeed, because the next round creates the same partial name again.
        out.reset();
        s = page->discard();
        if (!s.ok()) {
            run.error("cannot remove " + page->path() + " to write the page again: " +
                      tools::describe(s, tools::Detail::cause));
            return tools::kExitProblems;
        }
        // The reason decides which count of the plan goes up, and so which words the summary uses.
        // The message itself was already printed from writer.failure.
        const CopyOut why = writer.beingWritten ? CopyOut::beingWritten : CopyOut::unreadable;
        if (!leaveCopyOut(run, facts, tree, writer.failedCopy, why, &plan)) {
            run.interrupted("no page was written");
            return tools::kExitInterrupted;
        }
    }
    // The buffered end of the page has to reach the file before commit gives it its final name. A
    // failed flush skips the commit, so an incomplete page never takes the target's name.
    s = out->flush();
    if (s.ok()) s = page->commit(replace ? tools::PartialFile::Existing::replace : tools::PartialFile::Existing::keep);
    if (!s.ok()) {
        // When only the replacing or renaming failed, the partial file holds a whole page, so it
        // is kept and its path is told. In the other cases it is dropped.
        switch (page->failed()) {
        case tools::PartialFile::Step::replace:
            run.error("the page is complete in " + page->path() + " but the earlier " + target +
                      " cannot be replaced: " + tools::describe(s, tools::Detail::cause));
            break;
        case tools::PartialFile::Step::rename:
            run.error("the page is complete in " + page->path() + " but cannot be named " + target + ": " + tools::describe(s, tools::Detail::cause));
            break;
        default: dropPartial(run, *page, "cannot write " + page->path() + ": " + tools::describe(s, tools::Detail::cause), "page"); break;
        }
        return tools::kExitProblems;
    }

    // Counted over the rows kept, so "3 of 5 quarantine copies" does not include copies of
    // messages that the budget dropped with their rows.
    uint64_t copies = 0;
    for (const ReportMessage& m : tree.messages) copies += m.hasCopy ? 1 : 0;
    run.print("wrote " + target + ": " + counted(tree.messages.size(), "message", "messages") + ", " +
              std::to_string(plan.copies.size()) + " of " +
              counted(copies, "quarantine copy", "quarantine copies") + " in the page, " +
              std::to_string((out->bytesAppended() + 1023) / 1024) + " KiB\n");
    // What the budget left out, in one line: older rows, views, copies.
    std::vector<std::string> leftOut;
    if (tree.rowsLeftOut > 0)
        leftOut.push_back("the " + counted(tree.rowsLeftOut, "oldest message", "oldest messages") +
                          " (brindlow-store report " + tree.rowsFilter + " shows them)");
    // Counts views missing for whatever reason, while copiesLeftOut below skips copies that were
    // unreadable or being written. With 5 copies, 3 in the page and 1 being written, one copy is
    // named as left out for size and the other in the line about the plug-in.
    const uint64_t viewsLeftOut = plan.detailsLeftOut(tree);
    if (viewsLeftOut > 0)
        leftOut.push_back("the header lines and text of " +
                          counted(viewsLeftOut, "message with a copy", "messages with a copy"));
    const uint64_t copiesLeftOut = plan.copiesLeftOut(tree);
    if (copiesLeftOut > 0)
        leftOut.push_back(counted(copiesLeftOut, "copy", "copies") +
                          " (the page lists them; brindlow-store export --stamp exports each)");
    if (!leftOut.empty()) {
        std::string line = "left out to keep the page within its size: ";
        for (size_t i = 0; i < leftOut.size(); ++i) line += (i > 0 ? ", " : "") + leftOut[i];
        run.print(line + "\n");
    }
    if (plan.beingWritten > 0)
        run.print(counted(plan.beingWritten, "copy being written by the plug-in was",
                          "copies being written by the plug-in were") +
                  " left out: run the report again\n");
    run.print("open it in a browser; it holds mail addresses and subjects: do not put it on a public server\n");
    if (tree.unreadableLines > 0)
        run.error(counted(tree.unreadableLines, "log line", "log lines") +
                  " could not be read into columns; the page lists them as unreadable (see verify)");
    if (tree.unreadableFiles > 0)
        run.error(counted(tree.unreadableFiles, "folder or log", "folders or logs") + " could not be read");
    if (tree.notSearched > 0)
        run.error(counted(tree.notSearched, "log line", "log lines") +
                  " whose columns cannot be told were not searched by text");
    // Counts messages, not stamps: each message whose sharedStamp is above 1 adds one.
    uint64_t shared = 0;
    for (const ReportMessage& m : tree.messages) shared += m.sharedStamp > 1 ? 1 : 0;
    if (tree.withoutLine > 0)
        run.error("notice: " + counted(tree.withoutLine, "copy has", "copies have") +
                  " no log line; the page lists " + (tree.withoutLine == 1 ? "it" : "them") +
                  " with what " + (tree.withoutLine == 1 ? "its" : "their") + " own header lines tell");
    if (shared > 0)
        run.error("notice: " + counted(shared, "message shares", "messages share") +
                  " a stamp with other messages of its folder: their one copy holds them one after another "
                  "(the page marks them)");
    if (tree.copiesInHand > 0)
        run.error("notice: " + counted(tree.copiesInHand, "copy", "copies") +
                  " of the last few seconds whose log line was not yet read " +
                  (tree.copiesInHand == 1 ? "was" : "were") + " passed over: run the report again");
    // Only input that was missed makes the result partial. What the budget left out, unreadable
    // log lines and the notices about stamps or copies without a log line are printed but do not
    // change the exit code.
    const bool partialInput =
        tree.unreadableFiles > 0 || tree.notSearched > 0 || plan.unreadableCopies > 0 || plan.beingWritten > 0;
    return partialInput ? tools::kExitPartial : tools::kExitOk;
}

}  // namespace store
}  // namespace brindlow
