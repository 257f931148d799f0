// One output directory's checks. Called by the verify command for each week, server and
// user directory; every finding names its file and line, and a line too long to be
// read whole is measured and said to be so, never taken for damage it does not show.
#include "store/verify.h"
#include "recording/log_line.h"
#include "recording/quarantine.h"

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

}  // namespace

uint64_t longestLogLine(const ConfigRecord& s) {
    if (s.widthFrom < 0 || s.widthSubject < 0 || s.widthTo < 0 || s.widthFullFrom < 0 ||
        s.widthFullSubject < 0)
        return UINT64_MAX;
    return StoreStamp::kMaxLength + 1 + 3 + kResultTextMax + uint64_t(s.widthFrom) + 1 +
           uint64_t(s.widthSubject) + 1 + uint64_t(s.widthTo) + 1 + uint64_t(s.widthFullFrom) + 1 +
           uint64_t(s.widthFullSubject);
}

DirectoryCheck::DirectoryCheck(const ConfigRecord& settings, const WeekName& week, Findings& findings,
                               size_t lineBound)
    : settings_(settings), week_(week), findings_(findings), lineBound_(lineBound) {}

void DirectoryCheck::report(Severity severity, uint64_t line, const std::string& text) {
    findings_.report(severity, logName_, line, text);
}

void DirectoryCheck::beginLog(TreeEntry log, std::string_view name) {
    log_ = log;
    logName_ = std::string(name);
    havePrevious_ = false;
    reportedUnchecked_ = false;
}

void DirectoryCheck::endLog() { logName_.clear(); }

void DirectoryCheck::checkOrder(const StoreStamp& stamp, uint64_t line) {
    if (havePrevious_) {
        const std::string now = formatStamp(stamp), before = formatStamp(previous_);
        const int order = compareStamps(stamp, previous_);
        const bool sameSecond = stampSecondKey(stamp) == stampSecondKey(previous_);
        if (order <= 0 && sameSecond && stamp.sequence <= 1) {
            report(Severity::notice, line,
                   "stamp " + now + " after " + before + " (line " + number(previousLine_) +
                       ") starts its second's sequence again: the plug-in was loaded again within that second");
        } else if (order == 0) {
            report(Severity::damage, line, "stamp " + now + " repeats line " + number(previousLine_));
        } else if (order < 0) {
            report(Severity::damage, line,
                   "stamp " + now + " runs backwards from " + before + " (line " + number(previousLine_) + ")");
        }
    }
    havePrevious_ = true;
    previous_ = stamp;
    previousLine_ = line;
}

void DirectoryCheck::line(const tools::Line& line) {
    ++lines_;
    if (line.end == tools::LineEnd::none) {
        report(Severity::damage, line.number,
               "is cut short: the file ends inside it (" + number(line.length) + " bytes, no line end)");
        return;
    }
    const uint64_t longest = longestLogLine(settings_);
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
            if (parsed_.stampLength == 0) return;
        }
    } else {
        if (line.end != tools::LineEnd::crlf)
            report(Severity::damage, line.number, "ends in a line feed without a carriage return");
        parseLogLine(line.text,
                     LogWidths{settings_.widthFrom, settings_.widthSubject, settings_.widthTo,
                               settings_.widthFullFrom, settings_.widthFullSubject},
                     parsed_);
        switch (parsed_.status) {
        case LineStatus::bad: report(Severity::damage, line.number, parsed_.problem); break;
        case LineStatus::unchecked:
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
    entries_.push_back(LineEntry{parsed.stamp, line, log_ == TreeEntry::mailLog,
                                 copyDue(settings_, parsed.isSpam, parsed.isWhitelisted, kind), kind});
}

void DirectoryCheck::copy(std::string_view name, const StoreStamp& stamp, uint64_t size, bool beingWritten) {
    if (beingWritten)
        findings_.report(Severity::notice, name, 0, "is being written by the plug-in: not judged whole or cut");
    else if (size == 0)
        findings_.report(Severity::damage, name, 0, "is an empty copy");
    if (!stampInWeek(stamp, week_)) {
        findings_.report(Severity::damage, name, 0,
                         "is named for a stamp that does not lie in week " + formatWeek(week_));
    }
    copies_.push_back(CopyEntry{stamp, false});
}

void DirectoryCheck::finish() {
    std::sort(copies_.begin(), copies_.end(),
              [](const CopyEntry& a, const CopyEntry& b) { return a.stamp < b.stamp; });
    for (const LineEntry& e : entries_) {
        const auto found = std::lower_bound(copies_.begin(), copies_.end(), e.stamp,
                                            [](const CopyEntry& c, const StoreStamp& s) { return c.stamp < s; });
        const bool has = found != copies_.end() && found->stamp == e.stamp;
        if (has) found->matched = true;
        const std::string stamp = formatStamp(e.stamp);
        const char* log = logNameOf(e.inMailLog);
        if (!has && e.due == CopyDue::yes) {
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
    const bool damage = everyCopyHasLine(settings_);
    for (const CopyEntry& c : copies_) {
        if (c.matched) continue;
        findings_.report(
            damage ? Severity::damage : Severity::notice, formatStamp(c.stamp) + kQuarantineSuffix, 0,
            damage ? "is a copy without a line in this directory's logs"
                   : "is a copy without a log line (the settings quarantine some messages they do not log)");
    }
}

}  // namespace store
}  // namespace brindlow
