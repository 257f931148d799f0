// Reading one activity-log line back into its columns, given the widths of the settings
// it was written with. Called by the verify and search code for every line; a line that
// fits no reading is reported as such, and one that fits several says so instead of
// picking one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store_stamp.h"

namespace brindlow {
namespace store {

// The longest line the tool reads whole; a longer one is reported, not parsed.
constexpr size_t kLogLineCapacity = 65536;
// The plug-in's result text has at most 259 characters; its field is padded to 27.
constexpr uint32_t kResultFieldWidth = 27;
constexpr uint32_t kResultTextMax = 259;

struct LogWidths {
    int32_t from, subject, to, fullFrom, fullSubject;
};

// A run of the line's bytes.
struct TextSpan {
    uint32_t start;
    uint32_t length;
};

// One way of cutting a line into its columns that fits the widths and in which the
// From, Subject, full From and full Subject columns agree with one another the way the
// plug-in derives them from the same header values.
struct LogReading {
    uint32_t resultField;  // bytes from the markers to the From column: 27, or more
    TextSpan result;       // the result text; when resultField is 27 its padding is cut off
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
    static constexpr int kMaxReadings = 4;

    LineStatus status;
    const char* problem;  // for bad: what is wrong, as a short phrase; else null
    StoreStamp stamp;
    uint32_t stampLength;
    bool isSpam, isWhitelisted, auxFlag;
    int readingCount;  // readings found, at most kMaxReadings are kept
    LogReading readings[kMaxReadings];
};

// line[0 .. length) is the line without its CR LF. Never reads outside it.
void parseLogLine(const char* line, size_t length, const LogWidths& widths, ParsedLogLine& out);

// What a line's result text says about the list that matched, as far as the line tells.
enum class ResultKind {
    notWlistFrom,    // certainly not a whitelist match on the From address
    readsWlistFrom,  // begins with " wlist from": that match, or a list named so
    timeOut,         // a time-out's text hides which list matched
    unknown,         // the result text itself is uncertain
};

ResultKind resultKindOf(const char* line, const ParsedLogLine& parsed);

}  // namespace store
}  // namespace brindlow
