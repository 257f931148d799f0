// The row-finding of search and export (found_rows.h). Rows are handed on as they are
// found, so a hit costs no memory here.
#include "store/found_rows.h"

#include <string>

#include "common/safe_text.h"

namespace brindlow {
namespace store {
namespace {

// Needs the settings already loaded. The path and the setting's text are turned from ANSI into
// UTF-8 first, and only then is the text passed through safeText for display. An unknown setting
// is only noticed: it does not stop the run.
void noteSettings(Run& run) {
    const std::string file = run.env.machine.utf8FromAnsi(run.settings.path);
    for (const UnknownSetting& u : run.settings.unknown) {
        run.error("notice: " + file + " line " + std::to_string(u.lineNumber) + ": \"" +
                  tools::safeText(run.env.machine.utf8FromAnsi(u.text)) +
                  "\" is not a setting (the plug-in shows it in a warning box)");
    }
}

}  // namespace

// Counts while it judges, so it must be called once a row: a second call would count the same
// message twice. Log lines and copies without a line both pass through it, and so share the filter
// and the counts.
bool FoundRows::takes(const MessageRow& row) {
    if (!row.haveTexts && filterNeedsTexts(run_.options.filter)) {
        ++notSearched;
        return false;
    }
    if (!filterTakesRow(run_.options.filter, row)) return false;
    ++matched;
    return true;
}

bool FoundRows::row(const MessageRow& row, std::string_view line, const ParsedLogLine& parsed,
                    const CopyFile* copy) {
    // Asked before anything is counted, so a row that is no longer wanted appears in no total.
    // False ends the walk, while a row the filter refuses returns true and the walk goes on.
    if (!wanted()) return false;
    if (!takes(row)) return true;
    // Kept for copyDueOfRow, which found() may call. parsed_ is only the address of the walk's own
    // object, so it serves for the row in hand and not for later.
    line_ = line;
    parsed_ = &parsed;
    // Only rows the filter took are counted here: if three messages share a stamp and the filter
    // takes two, shared grows by 2 although sharedStamp is 3.
    if (row.sharedStamp > 1) ++shared;
    if (row.copyNotYetWritten) ++notYetWritten;
    return found(row, copy);
}

bool FoundRows::copyWithoutLine(const MessageRow& row, const CopyFile& copy, bool) {
    if (!wanted()) return false;
    if (!takes(row)) return true;
    ++withoutLine;
    line_ = std::string_view();
    // Clears what the row before left behind; the null is how copyDueOfRow knows that this row has
    // no log line.
    parsed_ = nullptr;
    return found(row, &copy);
}

CopyDue FoundRows::copyDueOfRow(const MessageRow& row) const {
    // A copy without a line is its own row: it is there, due or not.
    if (parsed_ == nullptr) return CopyDue::cannotTell;
    return copyDue(run_.settings.record, row.isSpam, row.isWhitelisted, resultKindOf(line_, *parsed_));
}

// The settings are loaded before noteSettings reads them, and the first step that fails ends the
// start, leaving the later ones undone.
bool startFinding(Run& run, std::vector<WeekFolder>* weeks) {
    if (!run.resolveRoot()) return false;
    if (!run.loadSettings()) return false;
    noteSettings(run);
    return run.listWeeks(weeks, nullptr);
}

FindWalk walkFound(Run& run, const std::vector<WeekFolder>& weeks, FoundRows& rows) {
    TreeWalk walk(run, rows);
    for (const WeekFolder& w : weeks) {
        if (walk.stopped) break;
        // A week the filter rules out is not read at all, so its unreadable lines do not count
        // either.
        if (!filterTakesWeek(run.options.filter, w.week)) continue;
        walk.week(w);
    }
    FindWalk result;
    result.stopped = walk.stopped && run.stopRequested();
    result.unreadableLines = walk.unreadableLines;
    result.unreadableFiles = walk.unreadableFiles;
    result.copiesInHand = walk.copiesInHand;
    // Sends the rows out before the caller goes on to its notices and totals.
    run.flush();
    return result;
}

// Call it after walkFound, when the counts are final. The return value tells whether something
// could not be read or searched, which makes a run partial; the messages that begin with "notice:"
// do not affect it. Two messages sharing a stamp give false, one unreadable log line gives true.
bool sayNotFound(Run& run, const FindWalk& walk, const FoundRows& rows) {
    if (rows.withoutLine > 0)
        run.error("notice: " + counted(rows.withoutLine, "copy has", "copies have") +
                  " no log line (FLAGS ?): what its own header lines tell is shown; see verify");
    if (rows.shared > 0)
        run.error("notice: " + counted(rows.shared, "message shares", "messages share") +
                  " a stamp with other messages of its folder (COPY shared): their one copy holds them "
                  "one after another");
    if (rows.notYetWritten > 0)
        run.error("notice: " + counted(rows.notYetWritten, "message", "messages") +
                  " of the last few seconds " + (rows.notYetWritten == 1 ? "has" : "have") +
                  " no copy yet (COPY busy): the plug-in writes it after the log line; run again to see it");
    if (walk.copiesInHand > 0)
        run.error("notice: " + counted(walk.copiesInHand, "copy", "copies") +
                  " of the last few seconds whose log line was not yet read " +
                  (walk.copiesInHand == 1 ? "was" : "were") + " passed over: run again to see " +
                  (walk.copiesInHand == 1 ? "it" : "them"));
    if (walk.unreadableLines > 0)
        run.error(counted(walk.unreadableLines, "log line", "log lines") +
                  " could not be read (no stamp, cut short at the end of its log): see verify");
    if (walk.unreadableFiles > 0)
        run.error(counted(walk.unreadableFiles, "folder or log", "folders or logs") + " could not be read");
    if (rows.notSearched > 0)
        run.error(counted(rows.notSearched, "log line", "log lines") +
                  " whose columns cannot be told were not searched by text");
    return walk.unreadableLines > 0 || walk.unreadableFiles > 0 || rows.notSearched > 0;
}

}  // namespace store
}  // namespace brindlow
