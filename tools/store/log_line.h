// Reading one activity-log line back into its columns, given the widths of the settings
// it was written with. Called by the verify and search code for every line; a line that
// fits no reading is reported as such, and one that fits several says so instead of
// picking one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "recording/log_line.h"
#include "recording/result_text.h"
#include "store/stamp.h"

namespace brindlow {
namespace store {

// The plug-in's result text has at most 259 characters; its field is padded to 27.
constexpr size_t kResultFieldWidth = kResultColumnWidth;
constexpr size_t kResultTextMax = kResultTextMaxLength;

struct LogWidths {
    int32_t from, subject, to, fullFrom, fullSubject;
};

// A run of the line's bytes.
struct TextSpan {
    size_t start = 0;
    size_t length = 0;
    std::string_view of(std::string_view line) const { return line.substr(start, length); }
};

// One way of cutting a line into its columns that fits the widths and in which the
// From, Subject, full From and full Subject columns agree with one another the way the
// plug-in derives them from the same header values.
struct LogReading {
    size_t resultField = 0;  // bytes from the markers to the From column: 27, or more
    TextSpan result;         // the result text; when resultField is 27 its padding is cut off
    TextSpan from, subject, to;  // the fixed-width columns, padding included
    TextSpan fullFrom, fullSubject;
};

enum class LineStatus {
    ok,             // one reading (readings that differ only in where the blank between
                    // the full From and the full Subject belongs count as one)
    splitUnclear,   // the fixed columns are certain; the full From and full Subject are not
    unclear,        // even the result text's end is uncertain: only stamp and markers are
    unchecked,      // negative widths: the columns have no fixed place to check
    bad,            // no reading fits the widths, or the stamp or markers are wrong
};

struct ParsedLogLine {
    static constexpr size_t kMaxReadings = 4;  // readings kept; one more is counted only

    LineStatus status = LineStatus::bad;
    const char* problem = nullptr;  // for bad: what is wrong, a constant phrase; else null
    StoreStamp stamp{};
    size_t stampLength = 0;         // 0 when the line has no stamp to read
    bool isSpam = false, isWhitelisted = false, auxFlag = false;
    size_t readingCount = 0;        // readings found, up to kMaxReadings + 1
    std::vector<LogReading> readings;  // at most kMaxReadings; kept by a caller that
                                       // reuses the object, so a line costs no allocation
};

// line is the line without its line end. Never reads outside it. The work is bounded
// by the result text's 233 possible field widths times the full From width, plus the
// line's length.
void parseLogLine(std::string_view line, const LogWidths& widths, ParsedLogLine& out);

// Only the stamp and the three markers at the start of a line (for a line too long to
// be read whole): status unchecked when they are there, bad otherwise.
void parseStampAndMarkers(std::string_view line, ParsedLogLine& out);

// What a line's result text says about the list that matched, as far as the line tells.
enum class ResultKind {
    notWlistFrom,    // certainly not a whitelist match on the From address
    readsWlistFrom,  // begins with " wlist from": that match, or a list named so
    timeOut,         // a time-out's text hides which list matched
    unknown,         // the result text itself is uncertain
};

ResultKind resultKindOf(std::string_view line, const ParsedLogLine& parsed);

}  // namespace store
}  // namespace brindlow
