// Found messages: their readable fields, the filter and the two output forms. Called by
// the search and export commands for each log line; fields are cut to their capacity,
// never overrun, and a field that is not known is shown empty.
#include "store_search.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace brindlow {
namespace store {
namespace {

// Byte values 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The
// argument is unsigned, and callers cast to it, so that UTF-8 bytes above 127 do not turn
// negative.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

TextSpan trimmed(const char* line, TextSpan s) {
    while (s.length > 0 && isSpace(static_cast<unsigned char>(line[s.start]))) ++s.start, --s.length;
    while (s.length > 0 && isSpace(static_cast<unsigned char>(line[s.start + s.length - 1]))) --s.length;
    return s;
}

void readable(const char* line, TextSpan s, Charsets& charsets, char* field) {
    TextBuilder out(field, kFieldCapacity);
    appendReadable(line + s.start, s.length, charsets, out);
}

// Trims white space from both ends of a NUL-terminated field in place.
void trimInPlace(char* field) {
    size_t n = std::strlen(field), start = 0;
    while (start < n && isSpace(static_cast<unsigned char>(field[start]))) ++start;
    while (n > start && isSpace(static_cast<unsigned char>(field[n - 1]))) --n;
    std::memmove(field, field + start, n - start);
    field[n - start] = '\0';
}

bool contains(const char* field, const char* needle) {
    return containsFolded(field, std::strlen(field), needle, std::strlen(needle));
}

void putPadded(ByteSink& sink, const char* text, size_t width) {
    size_t size = std::strlen(text);
    size_t bytes = utf8Prefix(text, size, width);
    sink.put(text, bytes);
    for (size_t shown = utf8Length(text, bytes); shown < width; ++shown) sink.put(" ", 1);
}

void putField(ByteSink& sink, const char* text) { putCsvField(sink, text, std::strlen(text)); }

}  // namespace

const char* statusName(LineStatus status) {
    switch (status) {
    case LineStatus::ok: return "ok";
    case LineStatus::splitUnclear: return "full-fields-unclear";
    case LineStatus::unclear: return "columns-unclear";
    case LineStatus::unchecked: return "columns-unchecked";
    case LineStatus::bad: return "damaged";
    }
    // Reached only with a value that none of the cases names; the CSV row then has an empty last
    // field.
    return "";
}

void fillRowTexts(const char* line, const ParsedLogLine& parsed, Charsets& charsets,
                  unsigned char* scratch, size_t scratchCapacity, MessageRow& row) {
    row.stamp = parsed.stamp;
    row.isSpam = parsed.isSpam;
    row.isWhitelisted = parsed.isWhitelisted;
    row.auxFlag = parsed.auxFlag;
    row.status = parsed.status;
    row.result[0] = row.from[0] = row.fullFrom[0] = row.to[0] = row.subject[0] = row.rawSubject[0] = '\0';
    row.haveTexts = parsed.status == LineStatus::ok || parsed.status == LineStatus::splitUnclear;
    if (!row.haveTexts) return;

    const LogReading& r = parsed.readings[0];
    const bool sure = parsed.status == LineStatus::ok;
    readable(line, trimmed(line, r.result), charsets, row.result);
    // The From column is cut at its width; the full From shows the same address whole
    // (from its first '<', or the value itself) unless that column was cut shorter.
    TextSpan fromColumn = trimmed(line, r.from), shownFrom = fromColumn;
    if (sure) {
        TextSpan full = trimmed(line, r.fullFrom);
        const char* angle = static_cast<const char*>(std::memchr(line + full.start, '<', full.length));
        if (angle != nullptr) {
            uint32_t skip = static_cast<uint32_t>(angle - (line + full.start));
            full.start += skip;
            full.length -= skip;
        }
        if (full.length > fromColumn.length &&
            std::memcmp(line + full.start, line + fromColumn.start, fromColumn.length) == 0)
            shownFrom = full;
    }
    readable(line, shownFrom, charsets, row.from);
    readable(line, sure ? trimmed(line, r.fullFrom) : fromColumn, charsets, row.fullFrom);
    readable(line, trimmed(line, r.to), charsets, row.to);

    // The full Subject is the longer one unless it was cut shorter than the column.
    TextSpan subjectColumn = trimmed(line, r.subject);
    TextSpan subject = sure ? trimmed(line, r.fullSubject) : subjectColumn;
    if (subject.length < subjectColumn.length) subject = subjectColumn;
    readable(line, subject, charsets, row.rawSubject);
    TextBuilder decoded(row.subject, kFieldCapacity);
    decodeHeaderText(line + subject.start, subject.length, charsets, scratch, scratchCapacity, decoded);
    trimInPlace(row.subject);
}

bool filterTakesWeek(const SearchFilter& filter, const WeekName& week) {
    int32_t key = weekKey(week);
    return !filter.haveWeeks || (key >= filter.firstWeek && key <= filter.lastWeek);
}

bool filterNeedsTexts(const SearchFilter& filter) {
    return filter.from != nullptr || filter.to != nullptr || filter.subject != nullptr;
}

bool filterTakesRow(const SearchFilter& filter, const MessageRow& row) {
    if (!filterTakesWeek(filter, row.week)) return false;
    if (filter.spam != Tristate::any && row.isSpam != (filter.spam == Tristate::yes)) return false;
    if (filter.whitelisted != Tristate::any && row.isWhitelisted != (filter.whitelisted == Tristate::yes))
        return false;
    if (filterNeedsTexts(filter) && !row.haveTexts) return false;
    if (filter.from != nullptr && !contains(row.from, filter.from) && !contains(row.fullFrom, filter.from))
        return false;
    if (filter.to != nullptr && !contains(row.to, filter.to)) return false;
    if (filter.subject != nullptr && !contains(row.subject, filter.subject)) return false;
    return true;
}

void putCsvHeader(ByteSink& sink) {
    sink.put("week,directory,log,line,stamp,spam,whitelisted,aux,result,from,full_from,to,subject,"
             "stored_subject,copy,reading\r\n");
}

void putCsvRow(ByteSink& sink, const MessageRow& row) {
    char number[32], stamp[StoreStamp::kTextCapacity];
    std::snprintf(number, sizeof number, "%04d%02d", static_cast<int>(row.week.year), static_cast<int>(row.week.week));
    putField(sink, number);
    sink.put(",", 1);
    putField(sink, row.directory);
    sink.put(",", 1);
    putField(sink, row.logName);
    std::snprintf(number, sizeof number, ",%" PRIu64 ",", row.line);
    sink.put(number);
    formatStamp(row.stamp, stamp, sizeof stamp);
    sink.put(stamp);
    sink.put(row.isSpam ? ",yes" : ",no");
    sink.put(row.isWhitelisted ? ",yes" : ",no");
    sink.put(row.auxFlag ? ",yes," : ",no,");
    const char* texts[] = {row.result, row.from, row.fullFrom, row.to, row.subject, row.rawSubject};
    for (const char* text : texts) {
        putField(sink, text);
        sink.put(",", 1);
    }
    sink.put(row.hasCopy ? "yes," : "no,");
    sink.put(statusName(row.status));
    sink.put("\r\n", 2);
}

void putTableHeader(ByteSink& sink) {
    putPadded(sink, "WEEK", 8);
    putPadded(sink, "STAMP", 17);
    putPadded(sink, "FLAGS", 7);
    putPadded(sink, "COPY", 6);
    putPadded(sink, "FROM", 32);
    putPadded(sink, "TO", 22);
    sink.put("SUBJECT\r\n");
}

void putTableRow(ByteSink& sink, const MessageRow& row) {
    char text[32], stamp[StoreStamp::kTextCapacity];
    std::snprintf(text, sizeof text, "%04d%02d", static_cast<int>(row.week.year), static_cast<int>(row.week.week));
    putPadded(sink, text, 8);
    formatStamp(row.stamp, stamp, sizeof stamp);
    putPadded(sink, stamp, 17);
    std::snprintf(text, sizeof text, "%c%c%c", row.isSpam ? 'S' : '-', row.isWhitelisted ? 'W' : '-',
                  row.auxFlag ? '-' : 'i');
    putPadded(sink, text, 7);
    putPadded(sink, row.hasCopy ? "yes" : "no", 6);
    if (!row.haveTexts) {
        putPadded(sink, "", 32 + 22);
        sink.put("(columns cannot be told: see verify)\r\n");
        return;
    }
    putPadded(sink, row.from, 30);
    sink.put("  ", 2);
    putPadded(sink, row.to, 20);
    sink.put("  ", 2);
    sink.put(row.subject);
    sink.put("\r\n", 2);
}

}  // namespace store
}  // namespace brindlow
