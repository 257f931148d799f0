// One output directory's checks. Called by the verify command for each week, server and
// user directory; every finding is written into a bounded text, and a directory too big
// for memory is reported as such rather than checked in part without a word.
#include "store_verify.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace brindlow {
namespace store {
namespace {

// A strict "earlier than" over stamps. The sort and the binary search in finish() both go through
// it, because a search is only valid under the order the list was sorted by.
bool stampLess(const StoreStamp& a, const StoreStamp& b) { return compareStamps(a, b) < 0; }

// Any value other than mailLog gives spamlog.log, so callers must pass one of the two logs.
const char* logNameOf(TreeEntry log) { return log == TreeEntry::mailLog ? "maillog.log" : "spamlog.log"; }

// Completes the notice finish() writes when a line has no copy and copyDue answered cannotTell;
// kinds without a case of their own get the general wording.
const char* whyUntold(ResultKind kind) {
    switch (kind) {
    case ResultKind::readsWlistFrom:
        return "its result reads \" wlist from\": a whitelist match on From, which "
               "DONT_QUARANTINE_WLIST_FROM spares, or a list of that name";
    case ResultKind::timeOut: return "a time-out's line does not show which list matched";
    default: return "its result text cannot be read from the line";
    }
}

}  // namespace

// Adds the widest form of each part, with one separator between neighbouring columns. Widths of
// 50, 50, 50, 256 and 256 give 662 plus 4 separators, and the stamp, 4 more bytes and the result
// text come on top. The casts keep the sum in 64 bits.
uint64_t longestLogLine(const ConfigRecord& s) {
    if (s.widthFrom < 0 || s.widthSubject < 0 || s.widthTo < 0 || s.widthFullFrom < 0 ||
        s.widthFullSubject < 0)
        return UINT64_MAX;
    // A negative width has returned UINT64_MAX before this point, which line() reads as "no length
    // is too long", so an overlong line is then a notice and not damage.
    return StoreStamp::kMaxLength + 1 + 3 + kResultTextMax + uint64_t(s.widthFrom) + 1 +
           uint64_t(s.widthSubject) + 1 + uint64_t(s.widthTo) + 1 + uint64_t(s.widthFullFrom) + 1 +
           uint64_t(s.widthFullSubject);
}

// Settings and findings are kept as references and must outlive this object; the week is copied.
DirectoryCheck::DirectoryCheck(const ConfigRecord& settings, const WeekName& week, Findings& findings)
    : settings_(settings), week_(week), findings_(findings) {}

// For findings about a line of the log in hand. It takes the file name from logName_, which is set
// only between beginLog and endLog, so copy() and finish() call findings_ directly.
void DirectoryCheck::report(Severity severity, uint64_t line, const char* text) {
    findings_.report(severity, logName_, line, text);
}

// Reports once per directory, however many pushes fail. The flag also makes finish() skip
// matching, since a list with gaps would show copies and lines as missing that are there.
void DirectoryCheck::noteMemory() {
    if (reportedMemory_) return;
    reportedMemory_ = true;
    findings_.report(Severity::damage, "", 0,
                     "not enough memory to hold this directory's stamps: copies and lines not matched");
}

// Resets what belongs to one log, so the first stamp of the second log is not compared with the
// last of the first. The collected entries and the line count carry on, because copies are matched
// against both logs together.
void DirectoryCheck::beginLog(TreeEntry log) {
    log_ = log;
    logName_ = logNameOf(log);
    havePrevious_ = false;
    reportedUnchecked_ = false;
}

void DirectoryCheck::endLog() { logName_ = ""; }

// Compares a stamp with the last one read in the same log. After sequence 5 of a second, a 6 is in
// order, a 5 is a repeat, a 3 runs backwards, and a 0 or 1 in that same second counts as a fresh
// start.
void DirectoryCheck::checkOrder(const StoreStamp& stamp, uint64_t number) {
    char text[kFindingCapacity], now[StoreStamp::kTextCapacity], before[StoreStamp::kTextCapacity];
    formatStamp(stamp, now, sizeof now);
    if (havePrevious_) {
        formatStamp(previous_, before, sizeof before);
        int order = compareStamps(stamp, previous_);
        bool sameSecond = stampSecondKey(stamp) == stampSecondKey(previous_);
        // Must be tested before the repeat case: a 0 following a 0 within one second also compares
        // equal, but is a notice here and not damage.
        if (order <= 0 && sameSecond && stamp.sequence <= 1) {
            std::snprintf(text, sizeof text,
                          "stamp %s after %s (line %" PRIu64 ") starts its second's sequence again: "
                          "the plug-in was loaded again within that second",
                          now, before, previousLine_);
            report(Severity::notice, number, text);
        } else if (order == 0) {
            std::snprintf(text, sizeof text, "stamp %s repeats line %" PRIu64, now, previousLine_);
            report(Severity::damage, number, text);
        } else if (order < 0) {
            std::snprintf(text, sizeof text, "stamp %s runs backwards from %s (line %" PRIu64 ")",
                          now, before, previousLine_);
            report(Severity::damage, number, text);
        }
    }
    // Moves on even after a finding, so one jump back is reported once: of 10:00, 09:00 and 09:01
    // only the second is named.
    havePrevious_ = true;
    previous_ = stamp;
    previousLine_ = number;
}

// Takes a line through its physical form, its columns, its stamp and its markers, then stores it
// for finish(). A line that returns early is counted, but is neither stored nor used as the
// previous stamp.
void DirectoryCheck::line(const RawLine& raw) {
    ++lines_;
    char text[kFindingCapacity];
    if (!raw.endsWithLf) {
        std::snprintf(text, sizeof text,
                      "is cut short: the file ends inside it (%" PRIu64 " bytes, no line end)",
                      raw.fullLength);
        report(Severity::damage, raw.number, text);
        return;
    }
    if (raw.cut) {
        uint64_t longest = longestLogLine(settings_);
        // If the widths themselves allow lines beyond the reader's capacity, an overlong line may
        // be genuine and is only a notice; otherwise no line of these widths can be that long, and
        // it is damage.
        if (longest >= kLogLineCapacity) {
            std::snprintf(text, sizeof text, "is %" PRIu64 " bytes long, more than this tool reads (%u): not checked",
                          raw.fullLength, static_cast<unsigned>(kLogLineCapacity - 1));
            report(Severity::notice, raw.number, text);
        } else {
            std::snprintf(text, sizeof text,
                          "is %" PRIu64 " bytes long, longer than any line of these widths (%" PRIu64 ")",
                          raw.fullLength, longest);
            report(Severity::damage, raw.number, text);
        }
        return;
    }
    // No return here: a wrong line end does not keep the columns and the stamp from being checked.
    if (!raw.endsWithCrLf) report(Severity::damage, raw.number, "ends in a line feed without a carriage return");

    ParsedLogLine parsed;
    // The widths are passed by position, so their order must follow the members of LogWidths; a
    // swapped pair would still compile.
    parseLogLine(raw.bytes, raw.length, LogWidths{settings_.widthFrom, settings_.widthSubject, settings_.widthTo,
                                                  settings_.widthFullFrom, settings_.widthFullSubject},
                 parsed);
    switch (parsed.status) {
    case LineStatus::bad:
        std::snprintf(text, sizeof text, "%s", parsed.problem);
        report(Severity::damage, raw.number, text);
        break;
    case LineStatus::unchecked:
        // The widths are the same for the whole log, so this is said once per log and not for each
        // line.
        if (!reportedUnchecked_) {
            report(Severity::notice, raw.number,
                   "a width is negative, so the columns have no fixed place: only stamps and markers "
                   "of this log are checked");
            reportedUnchecked_ = true;
        }
        break;
    case LineStatus::unclear:
        std::snprintf(text, sizeof text,
                      "fits the widths in %d ways that end the result text in different places: "
                      "only its stamp and markers are read",
                      parsed.readingCount);
        report(Severity::notice, raw.number, text);
        break;
    case LineStatus::splitUnclear:
        report(Severity::notice, raw.number,
               "fits the widths, but where its full From ends and its full Subject begins cannot be told");
        break;
    case LineStatus::ok: break;
    }
    // What follows needs a stamp. The test is on its length and not on the status, so a line with
    // bad columns but a readable stamp is still checked and matched.
    if (parsed.stampLength == 0) return;

    checkOrder(parsed.stamp, raw.number);
    char stamp[StoreStamp::kTextCapacity];
    formatStamp(parsed.stamp, stamp, sizeof stamp);
    if (!stampInWeek(parsed.stamp, week_)) {
        std::snprintf(text, sizeof text, "stamp %s does not lie in week %04d%02d", stamp,
                      static_cast<int>(week_.year), static_cast<int>(week_.week));
        report(Severity::damage, raw.number, text);
    }
    if (log_ == TreeEntry::mailLog && parsed.isSpam) {
        report(Severity::damage, raw.number, "is marked spam (S), but maillog.log only gets messages not marked spam");
    } else if (log_ == TreeEntry::spamLog && !parsed.isSpam && settings_.splitLogs) {
        report(Severity::notice, raw.number,
               "is not marked spam but stands in spamlog.log, although SPLIT_LOGS is on (written before it was?)");
    }
    ResultKind kind = resultKindOf(raw.bytes, parsed);
    // Whether a copy is due is settled now, while the line's bytes are at hand; finish() has only
    // this entry.
    LineEntry entry{parsed.stamp, raw.number, log_ == TreeEntry::mailLog,
                    copyDue(settings_, parsed.isSpam, parsed.isWhitelisted, kind), kind};
    if (!entries_.push(entry)) noteMemory();
}

// An empty or misplaced copy is still stored, so that its log line is not reported as lacking a
// copy as well.
void DirectoryCheck::copy(const char* name, const StoreStamp& stamp, uint64_t size) {
    if (size == 0) findings_.report(Severity::damage, name, 0, "is an empty copy");
    if (!stampInWeek(stamp, week_)) {
        char text[kFindingCapacity];
        // The week is printed as its folder is named: year 2003, week 15 gives 200315.
        std::snprintf(text, sizeof text, "is named for a stamp that does not lie in week %04d%02d",
                      static_cast<int>(week_.year), static_cast<int>(week_.week));
        findings_.report(Severity::damage, name, 0, text);
    }
    if (!copies_.push(CopyEntry{stamp, false})) noteMemory();
}

void DirectoryCheck::finish() {
    if (reportedMemory_) return;
    // Only the copies are sorted, for the search below; the entries stay as read, so findings
    // follow the order of the logs.
    std::sort(copies_.begin(), copies_.end(),
              [](const CopyEntry& a, const CopyEntry& b) { return stampLess(a.stamp, b.stamp); });
    char text[kFindingCapacity], stamp[StoreStamp::kTextCapacity];
    for (LineEntry& e : entries_) {
        CopyEntry* found = std::lower_bound(
            copies_.begin(), copies_.end(), e.stamp,
            [](const CopyEntry& c, const StoreStamp& s) { return stampLess(c.stamp, s); });
        // The search gives the first copy not earlier than the line's stamp, which may be a later
        // one: with copies 00 and 02, looking for 01 lands on 02. Only an equal stamp is a match.
        bool has = found != copies_.end() && compareStamps(found->stamp, e.stamp) == 0;
        if (has) found->matched = true;
        formatStamp(e.stamp, stamp, sizeof stamp);
        // The name comes from the entry, as logName_ is empty once endLog has run.
        const char* log = e.inMailLog ? "maillog.log" : "spamlog.log";
        if (!has && e.due == CopyDue::yes) {
            std::snprintf(text, sizeof text, "stamp %s: the settings quarantine this kind of message, but there is no copy %s.txt",
                          stamp, stamp);
            findings_.report(Severity::damage, log, e.number, text);
        } else if (!has && e.due == CopyDue::cannotTell) {
            std::snprintf(text, sizeof text, "stamp %s has no copy; whether it should cannot be told from the line: %s",
                          stamp, whyUntold(e.kind));
            findings_.report(Severity::notice, log, e.number, text);
        } else if (has && e.due == CopyDue::no) {
            std::snprintf(text, sizeof text, "stamp %s has a copy, although the settings do not quarantine this kind of message",
                          stamp);
            findings_.report(Severity::notice, log, e.number, text);
        }
    }
    // A copy without a line is damage only if these settings log every message they quarantine.
    // This pass has to follow the loop above, which sets the matched marks.
    bool damage = everyCopyHasLine(settings_);
    for (const CopyEntry& c : copies_) {
        if (c.matched) continue;
        formatStamp(c.stamp, stamp, sizeof stamp);
        std::snprintf(text, sizeof text, "%s.txt", stamp);
        findings_.report(damage ? Severity::damage : Severity::notice, text, 0,
                         damage ? "is a copy without a line in this directory's logs"
                                : "is a copy without a log line (the settings quarantine some messages they do not log)");
    }
}

}  // namespace store
}  // namespace brindlow
