// The finding of rows that search and export share: the configuration folder and its
// settings made ready, the log lines of the weeks the filter takes walked (walk.h), each
// row the filter takes handed to the command, and what could not be read or searched
// said in the same words for both. Called by search_command.cpp and export_command.cpp.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/run.h"
#include "store/search.h"
#include "store/tree.h"
#include "store/walk.h"

namespace brindlow {
namespace store {

// Takes the rows the run's filter takes and hands each to found().
class FoundRows : public RowVisitor {
public:
    explicit FoundRows(Run& run) : run_(run) {}

    uint64_t matched = 0;
    uint64_t notSearched = 0;  // lines whose columns cannot be told, when a text filter needs them
    uint64_t withoutLine = 0;  // matched copies that no log line names
    uint64_t shared = 0;       // matched rows whose stamp other lines of their folder share
    uint64_t notYetWritten = 0;  // matched rows whose due copy the plug-in has yet to write

    bool row(const MessageRow& row, std::string_view line, const ParsedLogLine& parsed,
             const CopyFile* copy) final;
    bool copyWithoutLine(const MessageRow& row, const CopyFile& copy, bool logsUnread) final;

protected:
    // Whether rows are still wanted at all, asked before each; false ends the walk.
    virtual bool wanted() const { return true; }
    // A row the filter takes, with its copy (null when the folder has none); false ends
    // the walk.
    virtual bool found(const MessageRow& row, const CopyFile* copy) = 0;
    // Whether the settings call for a copy of the row in hand (as verify judges it), for
    // a found() whose row has none. REQUIRES: called from found().
    CopyDue copyDueOfRow(const MessageRow& row) const;

    Run& run_;

private:
    // Whether the filter takes the row (then counted in matched); a row whose texts a
    // text filter needs and cannot be had is counted in notSearched instead.
    bool takes(const MessageRow& row);

    std::string_view line_;                  // the row in hand's line, during found()
    const ParsedLogLine* parsed_ = nullptr;  // and its reading
};

// The folder resolved, its settings loaded (each line the plug-in would warn about
// noted), its week folders listed. False (the reason written) when the folder is refused.
bool startFinding(Run& run, std::vector<WeekFolder>* weeks);

struct FindWalk {
    bool stopped = false;  // by Ctrl-C
    uint64_t unreadableLines = 0, unreadableFiles = 0;
    uint64_t copiesInHand = 0;  // copies of the last seconds whose line was not read yet
};

// Walks the weeks the filter takes, the found rows to rows; the output is flushed at
// the end.
FindWalk walkFound(Run& run, const std::vector<WeekFolder>& weeks, FoundRows& rows);

// Says what could not be read, or searched by text, and what rows are not what they
// seem (copies without a line, shared stamps, copies not yet written, copies in hand);
// true when anything could not be read or searched (the run is then partly done).
bool sayNotFound(Run& run, const FindWalk& walk, const FoundRows& rows);

}  // namespace store
}  // namespace brindlow
