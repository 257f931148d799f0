// One output directory's checks. Called by the verify command for each week, server and
// user directory; every finding names its file and line, and a line too long to be
// read whole is measured and said to be so, never taken for damage it does not show.
#include "store/verify.h"
#include "recording/log_line.h"
#include "recording/quarantine.h"
#include "store/live_copy.h"

#include <algorithm>

namespace brindlow {
namespace store {
namespace {

const char* logNameOf(bool mailLog) { return mailLog ? kMailLogName : kSpamLogName; }

const char* whyUntold(ResultKind kind) {
    switch (kind) {
    case ResultKind::readsWlistFrom:
        return "its result reads \" wlist from\": a whitelist match on From, which "
               "DONT_QUARANTINE_WLIST_FROM spares, or a list of that name";
    case ResultKind::timeOut: return "a time-out's line does not show which list matched";
    default: return "its result text cannot be read from the line";
    }
}

std::string number(uint64_t n) { return std::to_string(n); }

// The lines a shared stamp's finding names; a stamp given thousands of times (a clock
// that stood still) still makes one readable finding.
constexpr size_t kSharedPlacesShown = 10;

// The UTC second a stamp names, its century taken from the week folder's year.
int64_t stampSecond(const StoreStamp& s, const WeekName& week) {
    // For a week in 2024 and a two-digit year of 24 this gives 2024 - 24 + 24 = 2024.
    const int64_t year = week.year - week.year % 100 + s.year2;
    return daysFromCivil(year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
}

// Whether a line of this stamp may be one the plug-in is still writing, by the clock.
bool inHand(const StoreStamp& stamp, const WeekName& week, int64_t now) {
    const int64_t age = now - stampSecond(stamp, week);
    // Both ends are included. A slightly negative age is let through, so a stamp a little ahead of
    // the given clock still counts as in hand.
    return age >= -kCopySettleSeconds && age <= kLineInHandSeconds;
}

// The stamp at the start of a line cut short, when what the file holds of it reaches
// the blank after the stamp.
bool stampOfCutLine(std::string_view text, StoreStamp& out) {
    // Without the blank the stamp itself may be cut off, and a shortened stamp must not be read as
    // a whole one.
    const size_t blank = text.find(' ');
    return blank != std::string_view::npos && parseStamp(text.substr(0, blank), out);
}

}  // namespace

uint64_t longestLogLine(const ConfigRecord& s) {
    // A negative width sets no limit: the largest value makes the length check in line() pass for
    // every line. This has to come before the casts below, which would turn a negative width into
    // a huge number.
    if (s.widthFrom < 0 || s.widthSubject < 0 || s.widthTo < 0 || s.widthFullFrom < 0 ||
        s.widthFullSubject < 0)
        return UINT64_MAX;
    // Each width is widened before it is added, so the sum is formed in 64 bits and cannot
    // overflow an int.
    return StoreStamp::kMaxLength + 1 + 3 + kResultTextMax + uint64_t(s.widthFrom) + 1 +
           uint64_t(s.widthSubject) + 1 + uint64_t(s.widthTo) + 1 + uint64_t(s.widthFullFrom) + 1 +
           uint64_t(s.widthFullSubject);
}

// lineBound is quoted in the notice on a cut line; whether a line was cut is learned from
// line.cut(), not by comparing lengths with it.
DirectoryCheck::DirectoryCheck(const ConfigRecord& settings, const WeekName& week, Findings& findings,
                               size_t lineBound)
    : settings_(settings), week_(week), findings_(findings), lineBound_(lineBound) {}

// Files the finding under logName_, so it fits only between beginLog() and endLog(), which clears
// that name. finish() runs after the logs and passes the name itself.
void DirectoryCheck::report(Severity severity, uint64_t line, const std::string& text) {
    findings_.report(severity, logName_, line, text);
}

// Resets what belongs to one log. entries_, cutLines_ and restarts_ are left to grow across the
// directory's logs, so that finish() can find a stamp shared between spamlog.log and maillog.log.
void DirectoryCheck::beginLog(TreeEntry log, std::string_view name) {
    log_ = log;
    logName_ = std::string(name);
    havePrevious_ = false;
    reportedUnchecked_ = false;
    // Lets endLog() tell whether the last entry belongs to this log or to the one read before it.
    logFirstEntry_ = entries_.size();
    lastLineWasEntry_ = false;
    cutEnd_ = 0;
}

void DirectoryCheck::endLog(bool readWhole, uint64_t sizeAfterRead) {
    logName_.clear();
    // Set for the whole directory and not taken back by a later log that reads well: a copy's line
    // could be in either log.
    if (!readWhole) logFailed_ = true;
    // Marked only when the very last line gave an entry. finish() excuses a missing copy for such
    // a line alone, since any line after it shows that the plug-in had moved on.
    if (lastLineWasEntry_ && entries_.size() > logFirstEntry_) entries_.back().lastOfLog = true;
    // A nonzero cutEnd_ means that line() stored a cut line for this log, so back() is that line.
    // A file now larger than the end of that line has grown since it was read.
    if (cutEnd_ != 0) cutLines_.back().grew = sizeAfterRead > cutEnd_;
}

// Compares a stamp with the one on the line before. Within one second, sequence 7 followed by 1 is
// kept as a possible restart, 7 followed by 3 is reported as running backwards, and 7 followed by
// 7 is left to finish().
void DirectoryCheck::checkOrder(const StoreStamp& stamp, uint64_t line) {
    if (havePrevious_) {
        const std::string now = formatStamp(stamp), before = formatStamp(previous_);
        const int order = compareStamps(stamp, previous_);
        const bool sameSecond = stampSecondKey(stamp) == stampSecondKey(previous_);
        // A stamp that repeats one before it is judged with every shared stamp in finish().
        if (order <= 0 && sameSecond && stamp.sequence <= 1) {
            // Held back rather than reported, because only finish() can tell whether the same
            // stamp also stands on another line, which is a different finding.
            restarts_.push_back(Pending{stamp, true, line, 0, log_ == TreeEntry::mailLog, false,
                                        "stamp " + now + " after " + before + " (line " + number(previousLine_) +
                                            ") starts its second's sequence again: the plug-in was loaded again "
                                            "within that second"});
        } else if (order < 0) {
            report(Severity::damage, line,
                   "stamp " + now + " runs backwards from " + before + " (line " + number(previousLine_) + ")");
        }
    }
    // Moves on even after a backward step, so one jump gives one finding. With times 10:05, 10:01,
    // 10:02 only the second line is reported.
    havePrevious_ = true;
    previous_ = stamp;
    previousLine_ = line;
}

// Takes the lines of the log opened by beginLog(), in file order. A line whose stamp can be read
// ends in judgeStamp(), even if its columns are bad; the others return early and add no entry.
void DirectoryCheck::line(const tools::Line& line) {
    ++lines_;
    lastLineWasEntry_ = false;
    if (line.end == tools::LineEnd::none) {
        // The log's last line: the plug-in may be writing it now.
        Pending cut{StoreStamp{}, false, line.number, line.length, log_ == TreeEntry::mailLog, false, {}};
        // The stamp is only a help for finish(), which needs it to judge by the clock whether the
        // line is still being written.
        cut.haveStamp = stampOfCutLine(line.text, cut.stamp);
        cutLines_.push_back(cut);
        cutEnd_ = line.offset + line.length;
        return;
    }
    const uint64_t longest = longestLogLine(settings_);
    // Tested before cut(), so a line that no widths allow is damage even when it was also too long
    // to read whole. It is not parsed, and the next stamp is compared with the line before it.
    if (line.length > longest) {
        report(Severity::damage, line.number,
               "is " + number(line.length) + " bytes long, longer than any line of these widths (" +
                   number(longest) + ")");
        return;
    }
    if (line.cut()) {
        report(Severity::notice, line.number,
               "is " + number(line.length) + " bytes long, more than this tool reads whole (" +
                   number(lineBound_) + "): its columns are not checked, only its stamp and markers");
        parseStampAndMarkers(line.text, parsed_);
        if (parsed_.status == LineStatus::bad) {
            report(Severity::damage, line.number, parsed_.problem);
            // A bad line may still have a readable stamp. It then goes on to judgeStamp(), so that
            // its copy is not later reported as having no line.
            if (parsed_.stampLength == 0) return;
        }
    } else {
        if (line.end != tools::LineEnd::crlf)
            report(Severity::damage, line.number, "ends in a line feed without a carriage return");
        parseLogLine(line.text,
                     LogWidths{settings_.widthFrom, settings_.widthSubject, settings_.widthTo,
                               settings_.widthFullFrom, settings_.widthFullSubject},
                     parsed_);
        // None of these cases ends the check: whatever the columns say, the stamp and markers are
        // still judged if a stamp was read.
        switch (parsed_.status) {
        case LineStatus::bad: report(Severity::damage, line.number, parsed_.problem); break;
        case LineStatus::unchecked:
            // The widths are the same for each line, so one notice per log is enough; beginLog()
            // clears the flag.
            if (!reportedUnchecked_) {
                report(Severity::notice, line.number,
                       "a width is negative, so the columns have no fixed place: only stamps and markers "
                       "of this log are checked");
                reportedUnchecked_ = true;
            }
            break;
        case LineStatus::unclear:
            report(Severity::notice, line.number,
                   "fits the widths in " + number(parsed_.readingCount) +
                       " ways that end the result text in different places: only its stamp and markers are read");
            break;
        case LineStatus::splitUnclear:
            report(Severity::notice, line.number,
                   "fits the widths, but where its full From ends and its full Subject begins cannot be told");
            break;
        case LineStatus::ok: break;
        }
        if (parsed_.stampLength == 0) return;
    }
    judgeStamp(parsed_, line.text, line.number);
}

void DirectoryCheck::judgeStamp(const ParsedLogLine& parsed, std::string_view text, uint64_t line) {
    checkOrder(parsed.stamp, line);
    // The stamp is reported but the line still becomes an entry, so it can be paired with a copy
    // that carries the same stamp.
    if (!stampInWeek(parsed.stamp, week_)) {
        report(Severity::damage, line,
               "stamp " + formatStamp(parsed.stamp) + " does not lie in week " + formatWeek(week_));
    }
    if (log_ == TreeEntry::mailLog && parsed.isSpam) {
        report(Severity::damage, line, "is marked spam (S), but maillog.log only gets messages not marked spam");
    } else if (log_ == TreeEntry::spamLog && !parsed.isSpam && settings_.splitLogs) {
        report(Severity::notice, line,
               "is not marked spam but stands in spamlog.log, although SPLIT_LOGS is on (written before it was?)");
    }
    const ResultKind kind = resultKindOf(text, parsed);
    // Whether a copy is due is settled here, while the line's text is at hand; finish() only sees
    // the entry. The false is lastOfLog, which endLog() may set.
    entries_.push_back(LineEntry{parsed.stamp, line, log_ == TreeEntry::mailLog, false,
                                 copyDue(settings_, parsed.isSpam, parsed.isWhitelisted, kind), kind});
    lastLineWasEntry_ = true;
}

void DirectoryCheck::copy(std::string_view name, const StoreStamp& stamp, uint64_t size, CopyState state) {
    // Comes before the size test, because a copy that is just being written may well be empty for
    // a moment.
    if (state.beingWritten)
        findings_.report(Severity::notice, name, 0, "is being written by the plug-in: not judged whole or cut");
    else if (size == 0)
        findings_.report(Severity::damage, name, 0, "is an empty copy");
    if (!stampInWeek(stamp, week_)) {
        findings_.report(Severity::damage, name, 0,
                         "is named for a stamp that does not lie in week " + formatWeek(week_));
    }
    // Starts unmatched; finish() sets the flag when a line has this stamp. The last value marks a
    // copy whose line may have come too late to be read.
    copies_.push_back(CopyEntry{stamp, false, state.beingWritten || state.newerThanLogs});
}

// Needs every log and copy of the directory to have been handed in first. The order inside matters
// too: sorting comes before the lookups, and the pass over the lines sets the matched flags that
// the pass over the copies reads.
void DirectoryCheck::finish(int64_t now) {
    for (const Pending& cut : cutLines_) {
        const char* log = logNameOf(cut.inMailLog);
        // All three must hold for the milder finding: the file grew after the read, the stamp was
        // whole, and it is recent by the clock. Otherwise the cut line is damage.
        if (cut.grew && cut.haveStamp && inHand(cut.stamp, week_, now)) {
            findings_.report(Severity::notice, log, cut.number,
                             "stamp " + formatStamp(cut.stamp) + ": the file ends inside this line (" +
                                 number(cut.length) + " bytes so far): the plug-in is still writing it");
        } else {
            findings_.report(Severity::damage, log, cut.number,
                             "is cut short: the file ends inside it (" + number(cut.length) + " bytes, no line end)");
        }
    }

    // Lines that share a stamp, in the order they were read: one copy name for them all,
    // so the plug-in appended each message to the copy of the one before.
    std::vector<uint32_t> byStamp(entries_.size());
    // Sorts indexes instead of the entries, so entries_ keeps the order of reading for the
    // findings further down.
    for (uint32_t i = 0; i < byStamp.size(); ++i) byStamp[i] = i;
    std::stable_sort(byStamp.begin(), byStamp.end(),
                     [this](uint32_t a, uint32_t b) { return entries_[a].stamp < entries_[b].stamp; });

    // copyOf() searches by halving and depends on this order. The pointers it returns stay good
    // because copies_ is neither sorted nor added to again.
    std::sort(copies_.begin(), copies_.end(),
              [](const CopyEntry& a, const CopyEntry& b) { return a.stamp < b.stamp; });
    auto copyOf = [this](const StoreStamp& stamp) {
        const auto found = std::lower_bound(copies_.begin(), copies_.end(), stamp,
                                            [](const CopyEntry& c, const StoreStamp& s) { return c.stamp < s; });
        return found != copies_.end() && found->stamp == stamp ? &*found : nullptr;
    };

    // Walks the groups of equal stamps. For sorted stamps A, A, B the first group runs from 0 to 2
    // and is reported, the second from 2 to 3 and is not.
    for (size_t first = 0; first < byStamp.size();) {
        size_t end = first + 1;
        while (end < byStamp.size() && entries_[byStamp[end]].stamp == entries_[byStamp[first]].stamp) ++end;
        if (end - first >= 2) {
            // Said at the first line that repeats the stamp, naming every line that has it.
            const LineEntry& head = entries_[byStamp[first + 1]];
            std::string where;
            // For 13 lines with one stamp, 10 places are named and "and 3 more" follows.
            const size_t shown = std::min(end - first, kSharedPlacesShown);
            for (size_t i = first; i < first + shown; ++i) {
                const LineEntry& e = entries_[byStamp[i]];
                where += (i == first ? "" : ", ") + std::string(logNameOf(e.inMailLog)) + ":" + number(e.number);
            }
            if (end - first > shown) where += " and " + number(end - first - shown) + " more";
            findings_.report(Severity::damage, logNameOf(head.inMailLog), head.number,
                             number(end - first) + " messages share stamp " + formatStamp(head.stamp) + " (" +
                                 where + ")" + (copyOf(head.stamp) ? "; its copy holds them one after another" : ""));
        }
        first = end;
    }
    for (const Pending& r : restarts_) {
        const auto found = std::lower_bound(byStamp.begin(), byStamp.end(), r.stamp,
                                            [this](uint32_t i, const StoreStamp& s) { return entries_[i].stamp < s; });
        // checkOrder() is followed by an entry for the same line, so found points at least at that
        // one. A second entry with the stamp means the group was reported above, and the restart
        // notice is dropped.
        const bool shared = byStamp.end() - found >= 2 && entries_[found[1]].stamp == r.stamp;
        if (!shared) findings_.report(Severity::notice, logNameOf(r.inMailLog), r.number, r.text);
    }

    // Lines that share a stamp all find the same copy. A copy that exists while cannotTell stands
    // gives no finding, as either answer would fit.
    for (const LineEntry& e : entries_) {
        CopyEntry* const found = copyOf(e.stamp);
        const bool has = found != nullptr;
        if (has) found->matched = true;
        const std::string stamp = formatStamp(e.stamp);
        const char* log = logNameOf(e.inMailLog);
        // Being recent is not enough: the line must also be the last of its log, or the missing
        // copy is damage.
        if (!has && e.due == CopyDue::yes && e.lastOfLog && inHand(e.stamp, week_, now)) {
            findings_.report(Severity::notice, log, e.number,
                             "stamp " + stamp + ": its copy " + stamp + kQuarantineSuffix +
                                 " is not yet written: the line is from the last few seconds, and the plug-in "
                                 "writes the copy after it");
        } else if (!has && e.due == CopyDue::yes) {
            findings_.report(Severity::damage, log, e.number,
                             "stamp " + stamp +
                                 ": the settings quarantine this kind of message, but there is no copy " + stamp +
                                 kQuarantineSuffix);
        } else if (!has && e.due == CopyDue::cannotTell) {
            findings_.report(Severity::notice, log, e.number,
                             "stamp " + stamp + " has no copy; whether it should cannot be told from the line: " +
                                 whyUntold(e.kind));
        } else if (has && e.due == CopyDue::no) {
            findings_.report(Severity::notice, log, e.number,
                             "stamp " + stamp +
                                 " has a copy, although the settings do not quarantine this kind of message");
        }
    }
    // Sets how grave a copy without a line is: damage only if the settings log every message they
    // quarantine.
    const bool damage = everyCopyHasLine(settings_);
    bool unjudged = false;
    for (const CopyEntry& c : copies_) {
        if (c.matched) continue;
        const std::string name = formatStamp(c.stamp) + kQuarantineSuffix;
        // Asked before logFailed_, so a young copy gets its own notice even when a log could not
        // be read.
        if (c.young) {
            findings_.report(Severity::notice, name, 0,
                             "has no line in the logs as read, but was written after they were read: its line "
                             "may be newer than the read, so it is not judged");
        } else if (logFailed_) {
            unjudged = true;  // its line may be in the part of a log that was not read
        } else {
            findings_.report(
                damage ? Severity::damage : Severity::notice, name, 0,
                damage ? "is a copy without a line in this directory's logs"
                       : "is a copy without a log line (the settings quarantine some messages they do not log)");
        }
    }
    // One notice for the whole folder, with no file name, instead of one for each copy left
    // unjudged.
    if (unjudged)
        findings_.report(Severity::notice, "", 0,
                         "the copies of this folder were not checked: its log could not be read");
}

}  // namespace store
}  // namespace brindlow
