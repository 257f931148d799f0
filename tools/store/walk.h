// The one walk of a record tree that search, export and report share: each week folder
// given, its server and user folders below it (links never entered), each log's lines
// read back into a MessageRow and handed to a visitor with the copy of the same stamp,
// if the folder holds one, then the folder's copies that no line names.
//
// One consistent view of a folder the plug-in may be writing: its logs are read first
// (stamps only), then its copies listed, then the logs read again as far as the first
// reading went. The plug-in writes a line before its copy, so every copy of a line read
// is listed unless it is not written yet; a copy listed without a line read is of a
// line written since, when it is of the last few seconds. Lines are streamed; a
// folder's line stamps and copies are held while it is read (a StoreStamp of 28 bytes a
// line, a CopyRef of 32 bytes a copy besides the listing's DirEntry of 40 bytes on
// i686, 48 on x86-64, and the name's heap block). What cannot be read is said once
// (run.error) and counted; the visitor decides what a line is worth.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_reader.h"
#include "store/log_line.h"
#include "store/run.h"
#include "store/search.h"

namespace brindlow {
namespace store {

// The quarantine copy of the row in hand, valid during the visitor's call.
struct CopyFile {
    std::string path;   // absolute
    std::string shown;  // below the configuration folder, through shownPath
    StoreStamp stamp{};
    uint64_t size = 0;      // as listed
    uint32_t messages = 0;  // log lines of the folder that name its stamp (0: none)
};

class RowVisitor {
public:
    virtual ~RowVisitor() = default;
    // A line that has a stamp: row holds its texts when its columns could be told
    // (row.haveTexts); copy is null when the folder has no copy of that stamp. parsed is
    // the line's reading, whose spans lie in line (without its line end). Returns false
    // to end the walk.
    virtual bool row(const MessageRow& row, std::string_view line, const ParsedLogLine& parsed,
                     const CopyFile* copy) = 0;
    // A line without a stamp, cut short at the end of its log (cutShort: the plug-in may
    // be writing it) or too long to be read whole: row holds its place (week, folder,
    // log, line number) only, line its bytes up to the line bound. Returns false to end.
    virtual bool unreadable(const MessageRow& place, const tools::Line& line, bool cutShort) {
        (void)place;
        (void)line;
        (void)cutShort;
        return true;
    }
    // A copy that no line of the folder's logs names (row.withoutLine; its texts from
    // the copy's header lines when haveTexts). logsUnread: a log of the folder could not
    // be read, so its line may be there. Returns false to end.
    virtual bool copyWithoutLine(const MessageRow& row, const CopyFile& copy, bool logsUnread) {
        (void)row;
        (void)copy;
        (void)logsUnread;
        return true;
    }
};

class TreeWalk {
public:
    TreeWalk(Run& run, RowVisitor& visitor) : run_(run), visitor_(visitor) {}

    uint64_t unreadableLines = 0;  // lines without a stamp, cut short at the end, too long
    uint64_t unreadableFiles = 0;  // folders and logs that could not be read
    uint64_t copiesInHand = 0;     // copies without a line read, of the last few seconds
    bool stopped = false;          // by the visitor or by Ctrl-C

    // A week folder and everything below it.
    void week(const WeekFolder& folder) { directory(folder.path, folder.name, folder.week, 0); }

    // The copy of a stamp in the folder being read (for a visitor's unreadable()); null
    // when there is none.
    const CopyFile* copyFor(const StoreStamp& stamp);

private:
    struct CopyRef {
        StoreStamp stamp;
        uint32_t entry;  // its index in the folder's listing
    };
    // A log as its first reading saw it: the second reads as many lines.
    struct LogView {
        uint32_t entry;          // its index in the first listing
        uint64_t lines = 0;      // lines read, the last one cut short included
        bool lastCutShort = false;
        bool failed = false;
    };

    void directory(const std::string& path, const std::string& relative, const WeekName& week, int depth);
    bool takeLine(const tools::Line& line, bool cutShort);
    bool inHand(const StoreStamp& stamp) const;
    uint32_t linesWith(const StoreStamp& stamp) const;
    void fillCopy(const CopyRef& ref);

    Run& run_;
    RowVisitor& visitor_;
    MessageRow row_;        // the one row in hand, reused
    ParsedLogLine parsed_;  // likewise
    // The folder being read.
    const std::string* path_ = nullptr;
    const std::string* relative_ = nullptr;
    const std::vector<tools::DirEntry>* entries_ = nullptr;  // the listing after the logs
    const std::vector<CopyRef>* copies_ = nullptr;
    std::vector<StoreStamp> lineStamps_;  // of the folder's lines, sorted
    int64_t now_ = 0;
    CopyFile copy_;
};

}  // namespace store
}  // namespace brindlow
