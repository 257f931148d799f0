// Cutting a log line back into its columns. Called by the store tool's verify and search
// code; every read is bounded by the line's length, and the work per line by the result
// text's capacity times the full From width, whatever bytes the line holds.
#include "store_log_line.h"

#include <cstring>

namespace brindlow {
namespace store {
namespace {

// The plug-in's white space for header texts: bytes 9 to 13 and the blank.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

constexpr char kUnknown[] = "unknown";
constexpr uint32_t kUnknownLength = 7;

// Length of the common prefix of a[0 .. na) and b[0 .. nb).
uint32_t commonPrefix(const char* a, uint32_t na, const char* b, uint32_t nb) {
    uint32_t n = na < nb ? na : nb, i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// A fixed-width column and what is known of it.
struct Column {
    const char* text;
    uint32_t width;
    uint32_t contentEnd;  // one past its last non-blank byte: the rest may be padding

    Column(const char* t, uint32_t w) : text(t), width(w), contentEnd(w) {
        while (contentEnd > 0 && text[contentEnd - 1] == ' ') --contentEnd;
    }
    // A derived text always starts with a non-blank byte ('<', a word, or "unknown").
    bool startsPlausibly() const { return width == 0 || !isSpace(static_cast<unsigned char>(text[0])); }
    // Whether the column can show a text of which the first textLength bytes agree with
    // the column over prefix bytes (the common prefix with the column, computed by the
    // caller); complete says the text ends there, so the rest of the column is padding.
    bool shows(uint32_t prefix, uint32_t textLength, bool complete) const {
        uint32_t m = textLength < width ? textLength : width;
        if (prefix < m) return false;
        return !complete || textLength >= width || contentEnd <= m;
    }
};

// The line after the stamp and markers, with the widths as unsigned numbers.
struct Tail {
    const char* t;
    uint32_t n;
    uint32_t wFrom, wSubject, wTo, wFullFrom, wFullSubject;
};

// Whether the From column agrees with a full From of fullLength bytes at t[start ..]:
// the From column shows the value from its first '<', or, with none, the value without
// its leading white space, or "unknown" when nothing is left.
struct FromCheck {
    const Tail& tail;
    Column column;
    uint32_t start;
    uint32_t firstAngle;     // first '<' at or after start within the full From's reach
    uint32_t prefixAngle;    // common prefix of the column and t[firstAngle ..]
    uint32_t firstWord;      // first non-space at or after start
    uint32_t prefixWord;     // common prefix of the column and t[firstWord ..]
    uint32_t prefixUnknown;  // common prefix of the column and "unknown"

    FromCheck(const Tail& tl, uint32_t columnStart, uint32_t fullStart)
        : tail(tl), column(tl.t + columnStart, tl.wFrom), start(fullStart) {
        uint32_t reach = tail.n - start;
        if (reach > tail.wFullFrom) reach = tail.wFullFrom;
        const char* found = static_cast<const char*>(std::memchr(tail.t + start, '<', reach));
        firstAngle = found ? static_cast<uint32_t>(found - tail.t) : tail.n;
        firstWord = start;
        while (firstWord < tail.n && isSpace(static_cast<unsigned char>(tail.t[firstWord])))
            ++firstWord;
        prefixAngle = commonPrefix(column.text, column.width, tail.t + firstAngle, tail.n - firstAngle);
        prefixWord = commonPrefix(column.text, column.width, tail.t + firstWord, tail.n - firstWord);
        prefixUnknown = commonPrefix(column.text, column.width, kUnknown, kUnknownLength);
    }

    bool agrees(uint32_t fullLength) const {
        bool cut = fullLength == tail.wFullFrom;  // the value may go on past the column
        uint32_t end = start + fullLength;
        if (!cut && fullLength == 0) return false;  // an empty value is shown as "unknown"
        if (firstAngle < end) return column.shows(prefixAngle, end - firstAngle, !cut);
        if (cut) return true;  // a '<' may lie past the cut; nothing to compare with
        if (firstWord < end) return column.shows(prefixWord, end - firstWord, true);
        return column.shows(prefixUnknown, kUnknownLength, true);
    }
};

// Whether the Subject column agrees with the full Subject t[start .. n): it shows the
// value without its leading white space, or "unknown" when nothing is left. Calls come
// with rising starts, so the first word is found once per run of blanks.
struct SubjectCheck {
    const Tail& tail;
    Column column;
    uint32_t wordFrom = 0, word = 0, prefixWord = 0;
    bool haveWord = false;
    uint32_t prefixUnknown;

    SubjectCheck(const Tail& tl, uint32_t columnStart)
        : tail(tl), column(tl.t + columnStart, tl.wSubject) {
        prefixUnknown = commonPrefix(column.text, column.width, kUnknown, kUnknownLength);
    }

    bool agrees(uint32_t start) {
        uint32_t length = tail.n - start;
        bool cut = length == tail.wFullSubject;
        if (!cut && length == 0) return false;
        if (!haveWord || start < wordFrom || start > word) {
            word = start;
            while (word < tail.n && isSpace(static_cast<unsigned char>(tail.t[word]))) ++word;
            prefixWord = commonPrefix(column.text, column.width, tail.t + word, tail.n - word);
            haveWord = true;
        }
        wordFrom = start;
        if (word < tail.n) return column.shows(prefixWord, tail.n - word, !cut);
        if (cut) return true;
        return column.shows(prefixUnknown, kUnknownLength, true);
    }
};

bool spansEqual(const char* t, TextSpan a, TextSpan b) {
    return a.length == b.length && std::memcmp(t + a.start, t + b.start, a.length) == 0;
}

TextSpan trimmedRight(const char* t, TextSpan s) {
    while (s.length > 0 && t[s.start + s.length - 1] == ' ') --s.length;
    return s;
}

TextSpan trimmedLeft(const char* t, TextSpan s) {
    while (s.length > 0 && t[s.start] == ' ') {
        ++s.start;
        --s.length;
    }
    return s;
}

// Readings that differ only in which side of the separator a run of blanks belongs to
// show the same values.
bool sameValues(const char* t, const LogReading& a, const LogReading& b) {
    return a.resultField == b.resultField &&
           spansEqual(t, trimmedRight(t, a.fullFrom), trimmedRight(t, b.fullFrom)) &&
           spansEqual(t, trimmedLeft(t, a.fullSubject), trimmedLeft(t, b.fullSubject));
}

void addReading(const char* t, const LogReading& r, ParsedLogLine& out) {
    for (int i = 0; i < out.readingCount && i < ParsedLogLine::kMaxReadings; ++i)
        if (sameValues(t, out.readings[i], r)) return;
    if (out.readingCount < ParsedLogLine::kMaxReadings) out.readings[out.readingCount] = r;
    if (out.readingCount <= ParsedLogLine::kMaxReadings) ++out.readingCount;
}

void findReadings(const char* line, uint32_t offset, const Tail& tail, ParsedLogLine& out) {
    const char* t = tail.t;
    if (tail.n == 0 || t[0] != ' ') return;  // the result field starts with a blank, always
    const uint64_t fixed = uint64_t{tail.wFrom} + tail.wSubject + tail.wTo + 3;
    for (uint32_t field = kResultFieldWidth; field <= kResultTextMax; ++field) {
        // The fixed columns and the blank between the two full columns must fit.
        if (uint64_t{field} + fixed + 1 > tail.n) break;
        uint32_t fromAt = field, subjectAt = fromAt + tail.wFrom + 1, toAt = subjectAt + tail.wSubject + 1;
        uint32_t fullAt = toAt + tail.wTo + 1;
        if (t[subjectAt - 1] != ' ' || t[toAt - 1] != ' ' || t[fullAt - 1] != ' ') continue;
        Column from(t + fromAt, tail.wFrom), subject(t + subjectAt, tail.wSubject), to(t + toAt, tail.wTo);
        if (!from.startsPlausibly() || !subject.startsPlausibly() || !to.startsPlausibly()) continue;

        uint32_t rest = tail.n - fullAt;  // full From, one blank, full Subject
        uint32_t longest = rest - 1 < tail.wFullFrom ? rest - 1 : tail.wFullFrom;
        uint32_t shortest = rest - 1 > tail.wFullSubject ? rest - 1 - tail.wFullSubject : 0;
        if (shortest > longest) continue;
        FromCheck fromCheck(tail, fromAt, fullAt);
        SubjectCheck subjectCheck(tail, subjectAt);
        for (uint32_t a = shortest; a <= longest; ++a) {
            if (t[fullAt + a] != ' ') continue;
            if (!fromCheck.agrees(a) || !subjectCheck.agrees(fullAt + a + 1)) continue;
            LogReading r{};
            r.resultField = field;
            r.result = TextSpan{offset, field};
            if (field == kResultFieldWidth) r.result = trimmedRight(line, r.result);
            r.from = TextSpan{offset + fromAt, tail.wFrom};
            r.subject = TextSpan{offset + subjectAt, tail.wSubject};
            r.to = TextSpan{offset + toAt, tail.wTo};
            r.fullFrom = TextSpan{offset + fullAt, a};
            r.fullSubject = TextSpan{offset + fullAt + a + 1, rest - 1 - a};
            addReading(line, r, out);
        }
    }
}

bool isMarker(char c, char on, char off) { return c == on || c == off; }

}  // namespace

void parseLogLine(const char* line, size_t length, const LogWidths& widths, ParsedLogLine& out) {
    out = ParsedLogLine{};
    out.status = LineStatus::bad;
    if (length >= kLogLineCapacity) {
        out.problem = "is too long to read";
        return;
    }
    if (length == 0) {
        out.problem = "is empty: it does not start with a stamp (yymmdd-HHMMSS and a sequence) and a blank";
        return;
    }
    if (std::memchr(line, '\0', length) != nullptr) {
        out.problem = "holds a NUL byte";
        return;
    }
    if (std::memchr(line, '\r', length) != nullptr) {
        out.problem = "holds a carriage return of its own";
        return;
    }
    const char* blank = static_cast<const char*>(std::memchr(line, ' ', length));
    size_t stampLength = blank ? static_cast<size_t>(blank - line) : length;
    if (blank == nullptr || !parseStamp(line, stampLength, out.stamp)) {
        out.problem = "does not start with a stamp (yymmdd-HHMMSS and a sequence) and a blank";
        return;
    }
    out.stampLength = static_cast<uint32_t>(stampLength);
    size_t markers = stampLength + 1;
    if (length < markers + 3 || !isMarker(line[markers], 'S', '-') ||
        !isMarker(line[markers + 1], 'W', '-') || !isMarker(line[markers + 2], '-', 'i')) {
        out.problem = "has no markers S/-, W/-, -/i after its stamp";
        return;
    }
    out.isSpam = line[markers] == 'S';
    out.isWhitelisted = line[markers + 1] == 'W';
    out.auxFlag = line[markers + 2] == '-';

    if (widths.from < 0 || widths.subject < 0 || widths.to < 0 || widths.fullFrom < 0 ||
        widths.fullSubject < 0) {
        out.status = LineStatus::unchecked;
        return;
    }
    uint32_t offset = static_cast<uint32_t>(markers + 3);
    Tail tail{line + offset, static_cast<uint32_t>(length - offset),
              static_cast<uint32_t>(widths.from), static_cast<uint32_t>(widths.subject),
              static_cast<uint32_t>(widths.to), static_cast<uint32_t>(widths.fullFrom),
              static_cast<uint32_t>(widths.fullSubject)};
    findReadings(line, offset, tail, out);
    if (out.readingCount == 0) {
        out.problem = "does not have the columns of the configured widths";
        return;
    }
    out.status = LineStatus::ok;
    int kept = out.readingCount < ParsedLogLine::kMaxReadings ? out.readingCount : ParsedLogLine::kMaxReadings;
    if (out.readingCount > 1) out.status = LineStatus::splitUnclear;
    for (int i = 1; i < kept; ++i)
        if (out.readings[i].resultField != out.readings[0].resultField) out.status = LineStatus::unclear;
    if (out.readingCount > ParsedLogLine::kMaxReadings) out.status = LineStatus::unclear;
}

ResultKind resultKindOf(const char* line, const ParsedLogLine& parsed) {
    if (parsed.status != LineStatus::ok && parsed.status != LineStatus::splitUnclear)
        return ResultKind::unknown;
    const TextSpan r = parsed.readings[0].result;
    const char* text = line + r.start;
    auto startsWithWord = [&](const char* word) {
        size_t n = std::strlen(word);
        return r.length >= n && std::memcmp(text, word, n) == 0 && (r.length == n || text[n] == ' ');
    };
    if (startsWithWord(" time-out")) return ResultKind::timeOut;
    if (startsWithWord(" wlist from")) return ResultKind::readsWlistFrom;
    return ResultKind::notWlistFrom;
}

}  // namespace store
}  // namespace brindlow
