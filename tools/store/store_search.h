// One found message as search and export show it: the readable fields of its log line,
// the filter that picks it, and its table and CSV rows. Called by the search and export
// commands per log line; a line that cannot be read into columns keeps only its stamp
// and markers and is found only by filters that need nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store_log_line.h"
#include "store_options.h"
#include "store_stamp.h"
#include "store_text.h"

namespace brindlow {
namespace store {

// A readable field: UTF-8, at most three bytes for every byte of the line.
constexpr size_t kFieldCapacity = 3 * kLogLineCapacity + 1;

struct MessageRow {
    WeekName week;
    const char* directory;  // below the configuration directory, e.g. "202615\pop\alice"
    const char* logName;
    uint64_t line;
    StoreStamp stamp;
    bool isSpam, isWhitelisted, auxFlag;
    bool hasCopy;
    LineStatus status;
    bool haveTexts;  // false when the columns could not be told: the texts are empty
    char result[kFieldCapacity];
    char from[kFieldCapacity];      // the From column, whole from the full From when it was cut
    char fullFrom[kFieldCapacity];  // the full From, or the From column when it is uncertain
    char to[kFieldCapacity];
    char subject[kFieldCapacity];     // decoded, without surrounding white space
    char rawSubject[kFieldCapacity];  // as stored (made UTF-8)
};

// Fills the row's texts from the line and its reading. scratch serves the decoding.
void fillRowTexts(const char* line, const ParsedLogLine& parsed, Charsets& charsets,
                  unsigned char* scratch, size_t scratchCapacity, MessageRow& row);

// Whether the filter's week range takes the week (without looking at any line).
bool filterTakesWeek(const SearchFilter& filter, const WeekName& week);

// Whether the row passes every filter; text filters need the row's texts.
bool filterTakesRow(const SearchFilter& filter, const MessageRow& row);

// Whether the filter looks at texts, so that lines without them cannot be matched.
bool filterNeedsTexts(const SearchFilter& filter);

void putCsvHeader(ByteSink& sink);
void putCsvRow(ByteSink& sink, const MessageRow& row);
void putTableHeader(ByteSink& sink);
void putTableRow(ByteSink& sink, const MessageRow& row);

const char* statusName(LineStatus status);

}  // namespace store
}  // namespace brindlow
