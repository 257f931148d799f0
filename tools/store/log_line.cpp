// Cutting a log line back into its columns. Called by the store tool's verify and search
// code; every read is bounded by the line's length, and the work per line by the result
// text's capacity times the full From width, whatever bytes the line holds. Columns of
// any width cost their length once per line, not once per candidate result field.
#include "store/log_line.h"

#include <algorithm>
#include <cstring>

namespace brindlow {
namespace store {
namespace {

// The plug-in's white space for header texts: bytes 9 to 13 and the blank.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

constexpr std::string_view kUnknown = "unknown";
constexpr size_t kNone = static_cast<size_t>(-1);

// Length of the common prefix of a[0 .. na) and b.
size_t commonPrefix(const char* a, size_t na, std::string_view b) {
    const size_t n = std::min(na, b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// One fixed-width column as the candidate result field moves it right, one byte at a
// time: where its last non-blank byte lies, found by one scan over the line however
// many fields are tried.
class SlidingColumn {
public:
    SlidingColumn(std::string_view tail, size_t offsetAtFieldZero, size_t width)
        : tail_(tail), base_(offsetAtFieldZero), width_(width) {}

    // One past the column's last non-blank byte, counted from the column's start, for
    // the given field. REQUIRES: fields rise from call to call, and the column lies
    // within the tail.
    size_t contentEnd(size_t field) {
        const size_t start = base_ + field, end = start + width_;
        if (scanned_ < start) scanned_ = start;
        for (; scanned_ < end; ++scanned_)
            if (tail_[scanned_] != ' ') last_ = scanned_;
        return last_ == kNone || last_ < start ? 0 : last_ - start + 1;
    }

private:
    std::string_view tail_;
    size_t base_, width_;
    size_t scanned_ = 0;
    size_t last_ = kNone;
};

// A fixed-width column and what is known of it.
struct Column {
    const char* text;
    size_t width;
    size_t contentEnd;  // one past its last non-blank byte: the rest may be padding

    // A derived text always starts with a non-blank byte ('<', a word, or "unknown").
    bool startsPlausibly() const { return width == 0 || !isSpace(static_cast<unsigned char>(text[0])); }
    // Whether the column can show a text of which the first textLength bytes agree with
    // the column over prefix bytes (the common prefix with the column, computed by the
    // caller); complete says the text ends there, so the rest of the column is padding.
    bool shows(size_t prefix, size_t textLength, bool complete) const {
        const size_t m = std::min(textLength, width);
        if (prefix < m) return false;
        return !complete || textLength >= width || contentEnd <= m;
    }
};

// The line after the stamp and markers, with the widths as unsigned numbers.
struct Tail {
    std::string_view t;
    uint64_t wFrom, wSubject, wTo, wFullFrom, wFullSubject;
    size_t n() const { return t.size(); }
};

// Whether the From column agrees with a full From of fullLength bytes at t[start ..]:
// the From column shows the value from its first '<', or, with none, the value without
// its leading white space, or "unknown" when nothing is left.
struct FromCheck {
    const Tail& tail;
    const Column& column;
    size_t start;
    size_t firstAngle;     // first '<' at or after start within the full From's reach
    size_t prefixAngle;    // common prefix of the column and t[firstAngle ..]
    size_t firstWord;      // first non-space at or after start
    size_t prefixWord;     // common prefix of the column and t[firstWord ..]
    size_t prefixUnknown;  // common prefix of the column and "unknown"

    FromCheck(const Tail& tl, const Column& fromColumn, size_t fullStart)
        : tail(tl), column(fromColumn), start(fullStart) {
        const size_t n = tail.n();
        const size_t reach = static_cast<size_t>(std::min<uint64_t>(n - start, tail.wFullFrom));
        const size_t angle = tail.t.substr(start, reach).find('<');
        firstAngle = angle == std::string_view::npos ? n : start + angle;
        firstWord = start;
        while (firstWord < n && isSpace(static_cast<unsigned char>(tail.t[firstWord]))) ++firstWord;
        prefixAngle = commonPrefix(column.text, column.width, tail.t.substr(firstAngle));
        prefixWord = commonPrefix(column.text, column.width, tail.t.substr(firstWord));
        prefixUnknown = commonPrefix(column.text, column.width, kUnknown);
    }

    bool agrees(size_t fullLength) const {
        const bool cut = fullLength == tail.wFullFrom;  // the value may go on past the column
        const size_t end = start + fullLength;
        if (!cut && fullLength == 0) return false;  // an empty value is shown as "unknown"
        if (firstAngle < end) return column.shows(prefixAngle, end - firstAngle, !cut);
        if (cut) return true;  // a '<' may lie past the cut; nothing to compare with
        if (firstWord < end) return column.shows(prefixWord, end - firstWord, true);
        return column.shows(prefixUnknown, kUnknown.size(), true);
    }
};

// Whether the Subject column agrees with the full Subject t[start .. n): it shows the
// value without its leading white space, or "unknown" when nothing is left. Calls come
// with rising starts, so the first word is found once per run of blanks.
struct SubjectCheck {
    const Tail& tail;
    const Column& column;
    size_t wordFrom = 0, word = 0, prefixWord = 0;
    bool haveWord = false;
    size_t prefixUnknown;

    SubjectCheck(const Tail& tl, const Column& subjectColumn) : tail(tl), column(subjectColumn) {
        prefixUnknown = commonPrefix(column.text, column.width, kUnknown);
    }

    bool agrees(size_t start) {
        const size_t n = tail.n();
        const size_t length = n - start;
        const bool cut = length == tail.wFullSubject;
        if (!cut && length == 0) return false;
        if (!haveWord || start < wordFrom || start > word) {
            word = start;
            while (word < n && isSpace(static_cast<unsigned char>(tail.t[word]))) ++word;
            prefixWord = commonPrefix(column.text, column.width, tail.t.substr(word));
            haveWord = true;
        }
        wordFrom = start;
        if (word < n) return column.shows(prefixWord, n - word, !cut);
        if (cut) return true;
        return column.shows(prefixUnknown, kUnknown.size(), true);
    }
};

TextSpan trimmedRight(std::string_view t, TextSpan s) {
    while (s.length > 0 && t[s.start + s.length - 1] == ' ') --s.length;
    return s;
}

TextSpan trimmedLeft(std::string_view t, TextSpan s) {
    while (s.length > 0 && t[s.start] == ' ') {
        ++s.start;
        --s.length;
    }
    return s;
}

// Readings that differ only in which side of the separator a run of blanks belongs to
// show the same values.
bool sameValues(std::string_view t, const LogReading& a, const LogReading& b) {
    return a.resultField == b.resultField &&
           trimmedRight(t, a.fullFrom).of(t) == trimmedRight(t, b.fullFrom).of(t) &&
           trimmedLeft(t, a.fullSubject).of(t) == trimmedLeft(t, b.fullSubject).of(t);
}

void addReading(std::string_view line, const LogReading& r, ParsedLogLine& out) {
    for (const LogReading& kept : out.readings)
        if (sameValues(line, kept, r)) return;
    if (out.readings.size() < ParsedLogLine::kMaxReadings) out.readings.push_back(r);
    if (out.readingCount <= ParsedLogLine::kMaxReadings) ++out.readingCount;
}

void findReadings(std::string_view line, size_t offset, const Tail& tail, ParsedLogLine& out) {
    const std::string_view t = tail.t;
    const size_t n = tail.n();
    if (n == 0 || t[0] != ' ') return;  // the result field starts with a blank, always
    const uint64_t fixed = tail.wFrom + tail.wSubject + tail.wTo + 3;
    if (fixed + kResultFieldWidth + 1 > n) return;
    // From here on the three fixed columns fit in the line.
    const size_t wFrom = static_cast<size_t>(tail.wFrom), wSubject = static_cast<size_t>(tail.wSubject),
                 wTo = static_cast<size_t>(tail.wTo);
    SlidingColumn fromSlide(t, 0, wFrom), subjectSlide(t, wFrom + 1, wSubject),
        toSlide(t, wFrom + 1 + wSubject + 1, wTo);
    for (size_t field = kResultFieldWidth; field <= kResultTextMax; ++field) {
        // The fixed columns and the blank between the two full columns must fit.
        if (field + fixed + 1 > n) break;
        const size_t fromAt = field, subjectAt = fromAt + wFrom + 1, toAt = subjectAt + wSubject + 1;
        const size_t fullAt = toAt + wTo + 1;
        const Column from{t.data() + fromAt, wFrom, fromSlide.contentEnd(field)};
        const Column subject{t.data() + subjectAt, wSubject, subjectSlide.contentEnd(field)};
        const Column to{t.data() + toAt, wTo, toSlide.contentEnd(field)};
        if (t[subjectAt - 1] != ' ' || t[toAt - 1] != ' ' || t[fullAt - 1] != ' ') continue;
        if (!from.startsPlausibly() || !subject.startsPlausibly() || !to.startsPlausibly()) continue;

        const size_t rest = n - fullAt;  // full From, one blank, full Subject
        const size_t longest = static_cast<size_t>(std::min<uint64_t>(rest - 1, tail.wFullFrom));
        const size_t shortest =
            rest - 1 > tail.wFullSubject ? static_cast<size_t>(rest - 1 - tail.wFullSubject) : 0;
        if (shortest > longest) continue;
        FromCheck fromCheck(tail, from, fullAt);
        SubjectCheck subjectCheck(tail, subject);
        for (size_t a = shortest; a <= longest; ++a) {
            if (t[fullAt + a] != ' ') continue;
            if (!fromCheck.agrees(a) || !subjectCheck.agrees(fullAt + a + 1)) continue;
            LogReading r;
            r.resultField = field;
            r.result = TextSpan{offset, field};
            if (field == kResultFieldWidth) r.result = trimmedRight(line, r.result);
            r.from = TextSpan{offset + fromAt, wFrom};
            r.subject = TextSpan{offset + subjectAt, wSubject};
            r.to = TextSpan{offset + toAt, wTo};
            r.fullFrom = TextSpan{offset + fullAt, a};
            r.fullSubject = TextSpan{offset + fullAt + a + 1, rest - 1 - a};
            addReading(line, r, out);
        }
    }
}

void reset(ParsedLogLine& out) {
    out.status = LineStatus::bad;
    out.problem = nullptr;
    out.stamp = StoreStamp{};
    out.stampLength = 0;
    out.isSpam = out.isWhitelisted = out.auxFlag = false;
    out.readingCount = 0;
    out.readings.clear();
}

constexpr char kNoStamp[] = "does not start with a stamp (yymmdd-HHMMSS and a sequence) and a blank";

// The stamp and markers; false with the problem set when they are not there.
bool readStampAndMarkers(std::string_view line, ParsedLogLine& out) {
    const size_t blank = line.find(' ');
    const size_t stampLength = blank == std::string_view::npos ? line.size() : blank;
    if (blank == std::string_view::npos || !parseStamp(line.substr(0, stampLength), out.stamp)) {
        out.problem = kNoStamp;
        return false;
    }
    // The stamp is read even when the markers are wrong: the line still names its copy.
    out.stampLength = stampLength;
    const size_t markers = stampLength + 1;
    LogMarkers read{};
    if (!readLogMarkers(line.substr(markers), read)) {
        out.problem = "has no markers S/-, W/-, -/i after its stamp";
        return false;
    }
    out.isSpam = read.isSpam;
    out.isWhitelisted = read.isWhitelisted;
    out.auxFlag = read.auxFlag;
    return true;
}

}  // namespace

void parseStampAndMarkers(std::string_view line, ParsedLogLine& out) {
    reset(out);
    if (readStampAndMarkers(line, out)) out.status = LineStatus::unchecked;
}

void parseLogLine(std::string_view line, const LogWidths& widths, ParsedLogLine& out) {
    reset(out);
    if (line.empty()) {
        out.problem = "is empty: it does not start with a stamp (yymmdd-HHMMSS and a sequence) and a blank";
        return;
    }
    if (line.find('\0') != std::string_view::npos) {
        out.problem = "holds a NUL byte";
        return;
    }
    if (line.find('\r') != std::string_view::npos) {
        out.problem = "holds a carriage return of its own";
        return;
    }
    if (!readStampAndMarkers(line, out)) return;

    if (widths.from < 0 || widths.subject < 0 || widths.to < 0 || widths.fullFrom < 0 ||
        widths.fullSubject < 0) {
        out.status = LineStatus::unchecked;
        return;
    }
    const size_t offset = out.stampLength + 1 + 3;
    const Tail tail{line.substr(offset), static_cast<uint64_t>(widths.from), static_cast<uint64_t>(widths.subject),
                    static_cast<uint64_t>(widths.to), static_cast<uint64_t>(widths.fullFrom),
                    static_cast<uint64_t>(widths.fullSubject)};
    findReadings(line, offset, tail, out);
    if (out.readingCount == 0) {
        out.status = LineStatus::bad;
        out.problem = "does not have the columns of the configured widths";
        return;
    }
    out.status = out.readingCount > 1 ? LineStatus::splitUnclear : LineStatus::ok;
    for (const LogReading& r : out.readings)
        if (r.resultField != out.readings[0].resultField) out.status = LineStatus::unclear;
    if (out.readingCount > ParsedLogLine::kMaxReadings) out.status = LineStatus::unclear;
}

ResultKind resultKindOf(std::string_view line, const ParsedLogLine& parsed) {
    if (parsed.status != LineStatus::ok && parsed.status != LineStatus::splitUnclear)
        return ResultKind::unknown;
    const std::string_view text = parsed.readings[0].result.of(line);
    const auto startsWithWord = [&](std::string_view word) {
        return text.substr(0, word.size()) == word && (text.size() == word.size() || text[word.size()] == ' ');
    };
    if (startsWithWord(" time-out")) return ResultKind::timeOut;
    if (startsWithWord(" wlist from")) return ResultKind::readsWlistFrom;
    return ResultKind::notWlistFrom;
}

}  // namespace store
}  // namespace brindlow
