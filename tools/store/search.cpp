// Found messages: their readable fields, the filter and the two output forms. Called by
// the search and export commands for each log line; a field that is not known is shown
// empty, and every text from the tree passes safeText on its way out.
#include "store/search.h"
#include "recording/log_line.h"

#include <algorithm>

#include "common/safe_text.h"
#include "common/text/ascii.h"
#include "common/text/utf8.h"

namespace brindlow {
namespace store {
namespace {

// Turns a parsed log line into a MessageRow, decides whether a SearchFilter takes that row, and
// writes it as a CSV or table row. fillRowTexts goes first, since the filter and both writers read
// the markers and texts it leaves; week, directory, log name, line number and the copy fields are
// the caller's to set. sortFilterStamps has to run before filterTakesRow, which finds stamps by
// binary search. Nothing is kept between calls: output is appended to the caller's string, and
// each header has to match its row function column for column.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Narrows the span from both ends without copying, so start still counts from the beginning of
// line: start 4, length 5 over "  ab " becomes start 6, length 2. A span of nothing but blanks
// ends with length 0. The span must lie inside line, as its bytes are read unchecked.
TextSpan trimmed(std::string_view line, TextSpan s) {
    while (s.length > 0 && isSpace(static_cast<unsigned char>(line[s.start]))) ++s.start, --s.length;
    while (s.length > 0 && isSpace(static_cast<unsigned char>(line[s.start + s.length - 1]))) --s.length;
    return s;
}

// text padded with blanks, or cut, to width characters (code points).
void appendPadded(std::string& out, std::string_view text, size_t width) {
    // width counts characters while substr takes bytes, so the prefix is measured first; cutting
    // at width bytes could split a multi-byte character.
    const size_t bytes = tools::utf8Prefix(text, width);
    out.append(text.substr(0, bytes));
    // Padding is worked out in characters too: "Grüße" is 7 bytes but 5 characters, so width 8
    // adds 3 blanks. Text that fills the width gets none, and a caller that wants a gap must add
    // it.
    const size_t shown = tools::utf8Length(text.substr(0, bytes));
    if (shown < width) out.append(width - shown, ' ');
}

}  // namespace

const char* copyState(const MessageRow& row, bool brief) {
    // Tested before hasCopy, because a copy that is still due is not there yet and the row would
    // otherwise read "no". In the same way a copy being written is reported as such even when its
    // stamp is shared.
    if (row.copyNotYetWritten) return brief ? "busy" : "not yet written";
    if (!row.hasCopy) return "no";
    if (row.copyBeingWritten) return brief ? "busy" : "being written";
    if (row.sharedStamp > 1) return "shared";
    return "yes";
}

const char* statusName(LineStatus status) {
    // Without a default case a compiler that checks enum switches can point out a status added
    // later and not named here.
    switch (status) {
    case LineStatus::ok: return "ok";
    case LineStatus::splitUnclear: return "full-fields-unclear";
    case LineStatus::unclear: return "columns-unclear";
    case LineStatus::unchecked: return "columns-unchecked";
    case LineStatus::bad: return "damaged";
    }
    return "";
}

void fillRowTexts(std::string_view line, const ParsedLogLine& parsed, const tools::Charsets& charsets,
                  MessageRow& row) {
    row.stamp = parsed.stamp;
    row.isSpam = parsed.isSpam;
    row.isWhitelisted = parsed.isWhitelisted;
    row.auxFlag = parsed.auxFlag;
    row.status = parsed.status;
    // The caller may reuse one row for many lines, so the texts are emptied before the early
    // return below; otherwise an unclear line would show the previous message's sender and
    // subject.
    for (std::string* text : {&row.result, &row.from, &row.fullFrom, &row.to, &row.subject, &row.storedFullFrom,
                              &row.storedSubject})
        text->clear();
    row.haveTexts = parsed.status == LineStatus::ok || parsed.status == LineStatus::splitUnclear;
    if (!row.haveTexts) return;

    const LogReading& r = parsed.readings[0];
    // Only an ok line has its full From and full Subject used. For splitUnclear the cut columns
    // stand in for them in every text below.
    const bool sure = parsed.status == LineStatus::ok;
    appendReadable(trimmed(line, r.result).of(line), charsets, &row.result);
    // The From column is cut at its width; the full From shows the same address whole
    // (from its first '<', or the value itself) unless that column was cut shorter.
    const TextSpan fromColumn = trimmed(line, r.from);
    TextSpan shownFrom = fromColumn;
    if (sure) {
        TextSpan full = trimmed(line, r.fullFrom);
        const size_t angle = full.of(line).find('<');
        if (angle != std::string_view::npos) {
            full.start += angle;
            full.length -= angle;
        }
        if (full.length > fromColumn.length && full.of(line).substr(0, fromColumn.length) == fromColumn.of(line))
            shownFrom = full;
    }
    decodeFromText(shownFrom.of(line), charsets, &row.from);
    const TextSpan fullFrom = sure ? trimmed(line, r.fullFrom) : fromColumn;
    appendReadable(fullFrom.of(line), charsets, &row.storedFullFrom);
    decodeFromText(fullFrom.of(line), charsets, &row.fullFrom);
    // The span was trimmed as stored, but decoding can bring out blanks at the ends, so the
    // decoded text is trimmed again.
    trimWhiteSpace(row.fullFrom);
    appendReadable(trimmed(line, r.to).of(line), charsets, &row.to);

    // The full Subject is the longer one unless it was cut shorter than the column.
    const TextSpan subjectColumn = trimmed(line, r.subject);
    TextSpan subject = sure ? trimmed(line, r.fullSubject) : subjectColumn;
    // A full Subject of 20 bytes loses to a column of 30; at equal length the full one stays.
    if (subject.length < subjectColumn.length) subject = subjectColumn;
    appendReadable(subject.of(line), charsets, &row.storedSubject);
    decodeHeaderText(subject.of(line), charsets, &row.subject);
    trimWhiteSpace(row.subject);
}

void sortFilterStamps(SearchFilter& filter) {
    std::vector<StoreStamp>& s = filter.stamps;
    // std::unique drops only neighbouring repeats, so the sort has to come first. The same order
    // is what the binary search in filterTakesRow relies on.
    std::sort(s.begin(), s.end());
    s.erase(std::unique(s.begin(), s.end()), s.end());
}

bool filterTakesWeek(const SearchFilter& filter, const WeekName& week) {
    // Year and week form one number, so a range may cross a new year: 202550 to 202602 takes both
    // 202552 and 202601.
    const int32_t key = weekKey(week);
    return !filter.haveWeeks || (key >= filter.firstWeek && key <= filter.lastWeek);
}

bool filterNeedsTexts(const SearchFilter& filter) {
    return filter.from.has_value() || filter.to.has_value() || filter.subject.has_value();
}

bool filterTakesRow(const SearchFilter& filter, const MessageRow& row) {
    // Every condition has to hold, and the first that fails ends the check; the text searches,
    // which cost most, come last.
    if (!filterTakesWeek(filter, row.week)) return false;
    if (!filter.stamps.empty() && !std::binary_search(filter.stamps.begin(), filter.stamps.end(), row.stamp))
        return false;
    // A copy without a line has no markers: only the filters that need none take it.
    if (row.withoutLine && (filter.spam != Tristate::any || filter.whitelisted != Tristate::any)) return false;
    // Tristate::no makes the right side false, so a row marked as spam differs from it and is
    // refused, while an unmarked one passes.
    if (filter.spam != Tristate::any && row.isSpam != (filter.spam == Tristate::yes)) return false;
    if (filter.whitelisted != Tristate::any && row.isWhitelisted != (filter.whitelisted == Tristate::yes))
        return false;
    if (filterNeedsTexts(filter) && !row.haveTexts) return false;
    // Either form of the sender is enough: from may hold the bare address alone, while fullFrom
    // can also carry the display name.
    if (filter.from && !tools::containsFolded(row.from, *filter.from) &&
        !tools::containsFolded(row.fullFrom, *filter.from))
        return false;
    if (filter.to && !tools::containsFolded(row.to, *filter.to)) return false;
    if (filter.subject && !tools::containsFolded(row.subject, *filter.subject)) return false;
    return true;
}

std::string shownPath(std::string_view relative) {
    std::string out;
    size_t at = 0;
    for (;;) {
        // "202615\pop\alice" is cut at 6 and 10 into three names, each escaped alone, so the
        // separators never reach appendSafeText. A path without a separator is one name.
        const size_t separator = relative.find('\\', at);
        tools::appendSafeText(out, relative.substr(at, separator == std::string_view::npos ? std::string_view::npos
                                                                                          : separator - at));
        if (separator == std::string_view::npos) break;
        out += '\\';
        at = separator + 1;
    }
    return out;
}

std::string csvHeader() {
    std::string out;
    // The order must stay that of appendCsvRow; a column added to one has to be added to the other
    // at the same place.
    const char* names[] = {"week", "directory", "log", "line", "stamp", "spam", "whitelisted", "aux", "result",
                           "from", "full_from", "to", "subject", "stored_full_from", "stored_subject", "copy",
                           "reading"};
    for (const char* name : names) {
        if (!out.empty()) out += ',';
        appendCsvField(out, name, false);
    }
    out += '\n';
    return out;
}

void appendCsvRow(std::string& out, const MessageRow& row) {
    // Each call ends with a comma, which is why the last column is written without this helper.
    // fromTree tells appendCsvField that the text came from the tree and not from the tool.
    const auto field = [&out](std::string_view text, bool fromTree) {
        appendCsvField(out, text, fromTree);
        out += ',';
    };
    field(formatWeek(row.week), false);
    // The directory's names come from the tree; shownPath escapes each (its separators
    // are the tool's own), and the week's digits always come first.
    out += '"';
    // This field does not go through appendCsvField, so quotes are doubled here; a single one
    // would end the field early.
    for (char c : shownPath(row.directory)) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += "\",";
    field(row.logName, true);
    // A copy without a line gets an empty cell here and in the three markers, so that 0 or "no" is
    // not taken for something a log said.
    field(row.withoutLine ? std::string() : std::to_string(row.line), false);
    field(formatStamp(row.stamp), false);
    const auto marker = [&row](bool set) { return row.withoutLine ? "" : set ? "yes" : "no"; };
    field(marker(row.isSpam), false);
    field(marker(row.isWhitelisted), false);
    field(marker(row.auxFlag), false);
    for (const std::string* text : {&row.result, &row.from, &row.fullFrom, &row.to, &row.subject,
                                    &row.storedFullFrom, &row.storedSubject})
        field(*text, true);
    field(copyState(row, false), false);
    appendCsvField(out, row.withoutLine ? "no-log-line" : statusName(row.status), false);
    out += '\n';
}

// The widths add up to 94 characters before SUBJECT, and appendTableRow has to fill the same ones.
std::string tableHeader() {
    std::string out;
    appendPadded(out, "WEEK", 8);
    appendPadded(out, "STAMP", 17);
    appendPadded(out, "FLAGS", 7);
    appendPadded(out, "COPY", 8);
    appendPadded(out, "FROM", 32);
    appendPadded(out, "TO", 22);
    out += "SUBJECT\n";
    return out;
}

void appendTableRow(std::string& out, const MessageRow& row, std::string_view copy) {
    appendPadded(out, formatWeek(row.week), 8);
    appendPadded(out, formatStamp(row.stamp), 17);
    // The closing zero is needed because the array is passed on as a C string.
    const char flags[] = {row.isSpam ? kSpamMarker : kNotSpamMarker,
                          row.isWhitelisted ? kWhitelistedMarker : kNotWhitelistedMarker,
                          row.auxFlag ? kAuxFlagMarker : kNoAuxFlagMarker, '\0'};
    appendPadded(out, row.withoutLine ? "?" : flags, 7);
    appendPadded(out, copy, 8);
    if (!row.haveTexts) {
        // 54 blanks stand for the FROM and TO columns, so the note starts under SUBJECT.
        appendPadded(out, "", 32 + 22);
        out += "(columns cannot be told: see verify)\n";
        return;
    }
    // Escaping comes before padding, since an escape can lengthen the text and the width must
    // count what is printed. 30 characters and two blanks make up the header's 32, so a cut sender
    // never touches the next column; TO does the same with 20 and 2.
    appendPadded(out, tools::safeText(row.fullFrom.empty() ? row.from : row.fullFrom), 30);
    out += "  ";
    appendPadded(out, tools::safeText(row.to), 20);
    out += "  ";
    tools::appendSafeText(out, row.subject);
    out += '\n';
}

}  // namespace store
}  // namespace brindlow
