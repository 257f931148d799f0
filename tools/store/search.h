// One found message as search and export show it: the readable fields of its log line,
// the filter that picks it, and its table and CSV rows. Called by the search and export
// commands per log line; a line that cannot be read into columns keeps only its stamp
// and markers and is found only by filters that need nothing else. Rows are written as
// they are found: a search holds no row but the one in hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/log_line.h"
#include "store/stamp.h"
#include "store/text.h"

namespace brindlow {
namespace store {

enum class Tristate { any, yes, no };

struct SearchFilter {
    bool haveWeeks = false;
    int32_t firstWeek = 0, lastWeek = 0;  // weekKey values, inclusive
    Tristate spam = Tristate::any;
    Tristate whitelisted = Tristate::any;
    std::optional<std::string> from, to, subject;  // texts as given (UTF-8)
    // --stamp and --stamps-from: any of these; empty: any stamp. In order and without
    // repeats once the command line is read (sortFilterStamps), for the lookup of each row.
    std::vector<StoreStamp> stamps;
};

// Puts filter.stamps in order and drops repeats: a row is then looked up, not compared
// with every stamp (a page's export command may name every message of a tree).
void sortFilterStamps(SearchFilter& filter);

struct MessageRow {
    WeekName week{};
    std::string directory;  // below the configuration folder, names as listed: "202615\pop\alice"
    std::string logName;
    uint64_t line = 0;
    StoreStamp stamp{};
    bool isSpam = false, isWhitelisted = false, auxFlag = false;
    bool hasCopy = false;
    bool copyBeingWritten = false;  // the plug-in is still writing the copy (live_copy.h)
    // The copy is due (the settings quarantine this row) and not there yet, and the line
    // is of the last few seconds: the plug-in writes the line first, then the copy.
    bool copyNotYetWritten = false;
    // How many log lines of the folder name this stamp: from 2 on, their one copy holds
    // all those messages one after another (the plug-in appends to a copy it finds).
    uint32_t sharedStamp = 1;
    // A copy that no log line names: the markers are not known, the texts are what the
    // copy's own header lines tell (copy_headers.h), logName is empty and line 0.
    bool withoutLine = false;
    LineStatus status = LineStatus::bad;
    bool haveTexts = false;  // false when the columns could not be told: the texts are empty
    // Readable UTF-8, not yet through safeText.
    std::string result;
    std::string from;            // the From column, whole from the full From when it was cut
    std::string fullFrom;        // the full From with its display name decoded, or the From
                                 // column when the full From is uncertain
    std::string to;
    std::string subject;         // decoded, without surrounding white space
    std::string storedFullFrom;  // as stored (made UTF-8)
    std::string storedSubject;
};

// Fills the row's stamp, markers and texts from the line and its reading.
void fillRowTexts(std::string_view line, const ParsedLogLine& parsed, const tools::Charsets& charsets,
                  MessageRow& row);

// Whether the filter's week range takes the week (without looking at any line).
bool filterTakesWeek(const SearchFilter& filter, const WeekName& week);

// Whether the row passes every filter; text filters need the row's texts.
bool filterTakesRow(const SearchFilter& filter, const MessageRow& row);

// Whether the filter looks at texts, so that lines without them cannot be matched.
bool filterNeedsTexts(const SearchFilter& filter);

// A path below the configuration folder for a person: each name through safeText, the
// separators left as they are.
std::string shownPath(std::string_view relative);

// The CSV form: a header row, then one row per message; every field quoted (see
// appendCsvField), "\n" at the end of each row (the console sink makes it CR LF).
std::string csvHeader();
void appendCsvRow(std::string& out, const MessageRow& row);

// The table form for a console; texts through safeText, padded by characters. copy is
// what the COPY column says ("yes", "no", or what export made of it).
std::string tableHeader();
void appendTableRow(std::string& out, const MessageRow& row, std::string_view copy);

const char* statusName(LineStatus status);

// What a row's copy is: "yes", "no", "shared" (its stamp is on several lines), "being
// written" and "not yet written" (brief: both "busy", for the table).
const char* copyState(const MessageRow& row, bool brief);

}  // namespace store
}  // namespace brindlow
