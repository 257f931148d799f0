// The checks of one output directory: every line of its logs against the widths, the
// order of the stamps in each log, the copies against the lines, empty copies and
// foreign entries, stamps that lines share. Fed by the verify command's directory walk;
// it only reads what it is given and reports each finding, damage or notice, through a
// Findings sink. A tree the plug-in is writing is judged as live: the newest lines may
// still wait for their copies, and copies newer than the logs' read may have newer lines.
// Memory: 56 bytes per log line and 32 per copy of the one directory in hand (a
// LineEntry and a CopyEntry each, on i686 and x86-64 alike; a vector may hold up to
// twice that while it grows), 4 more per line while finish() runs, freed when the
// directory is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "common/line_reader.h"
#include "store/log_line.h"
#include "store/stamp.h"
#include "store/tree.h"

namespace brindlow {
namespace store {

enum class Severity { notice, damage };

class Findings {
public:
    virtual ~Findings() = default;
    // file is an entry of the directory ("spamlog.log", a copy's name) as the listing
    // gave it, or empty for the directory itself; line is 0 when the finding is not
    // about one line. text is the tool's own words (stamps and numbers included).
    virtual void report(Severity severity, std::string_view file, uint64_t line, std::string_view text) = 0;
};

// What the verify walk knows of a copy besides its name and size.
struct CopyState {
    // The plug-in is still writing it (live_copy.h): a notice, and not judged empty.
    bool beingWritten = false;
    // It was not there when the folder was listed before its logs were read: its line
    // may have been written after the logs were read.
    bool newerThanLogs = false;
};

class DirectoryCheck {
public:
    // lineBound: the longest line read whole (the LineReader's bound); a longer one is
    // measured, and judged by its stamp and markers only.
    DirectoryCheck(const ConfigRecord& settings, const WeekName& week, Findings& findings, size_t lineBound);

    // One log file, its lines in order between beginLog and endLog. name is the entry's
    // name as listed. readWhole false: the log could not be read to its end (the caller
    // reports why); a copy without a line in the logs is then not judged, since its line
    // may be in the part that was not read. sizeAfterRead: the log's size looked at
    // after the read (0 when unknown); a log that grew past a last line cut short was
    // being appended to as it was read.
    void beginLog(TreeEntry log, std::string_view name);
    void line(const tools::Line& line);
    void endLog(bool readWhole = true, uint64_t sizeAfterRead = 0);

    // A copy, by its listed name, with its stamp and size in bytes. Give the copies
    // after the logs, from a listing made after the logs were read: the plug-in writes a
    // message's line before its copy, so every copy of that listing that is not newer
    // than the logs has its line in them.
    void copy(std::string_view name, const StoreStamp& stamp, uint64_t size, CopyState state = {});
    // Matches copies and lines; call once, after every log and copy. now: the machine's
    // clock (seconds since 1970, UTC) when the copies were listed. The plug-in writes one
    // message at a time, line then copy, so only the last line of a log can still wait
    // for its copy: it does when its stamp is within kLineInHandSeconds of now. A last
    // line cut short is still being written when its stamp is that new and the log grew
    // past it.
    void finish(int64_t now);

    uint64_t lineCount() const { return lines_; }
    uint64_t copyCount() const { return copies_.size(); }

private:
    struct LineEntry {
        StoreStamp stamp;
        uint64_t number;
        bool inMailLog;
        bool lastOfLog;  // no line follows it in its log, not even one cut short
        CopyDue due;
        ResultKind kind;
    };
    struct CopyEntry {
        StoreStamp stamp;
        bool matched;
        bool young;  // being written or newer than the logs: a line may still come
    };
    // A finding decided only once every line is read: a restart of a second's sequence
    // (a notice unless the stamp is shared, which is damage), a last line cut short
    // (being written when its stamp is new and its log grew, damage otherwise).
    struct Pending {
        StoreStamp stamp;
        bool haveStamp;
        uint64_t number;
        uint64_t length;  // a cut line's bytes
        bool inMailLog;
        bool grew;        // a cut line's log grew past it after the read
        std::string text;  // the restart's notice
    };

    void report(Severity severity, uint64_t line, const std::string& text);
    void checkOrder(const StoreStamp& stamp, uint64_t number);
    void judgeStamp(const ParsedLogLine& parsed, std::string_view text, uint64_t number);

    const ConfigRecord& settings_;
    WeekName week_;
    Findings& findings_;
    size_t lineBound_;
    TreeEntry log_ = TreeEntry::spamLog;
    std::string logName_;
    bool havePrevious_ = false;
    StoreStamp previous_{};
    uint64_t previousLine_ = 0;
    bool reportedUnchecked_ = false;
    bool logFailed_ = false;  // some log of the directory could not be read to its end
    size_t logFirstEntry_ = 0;      // the first of entries_ that the log in hand gave
    bool lastLineWasEntry_ = false;  // the log's latest line gave an entry
    uint64_t cutEnd_ = 0;            // where a last line cut short ends in the file
    uint64_t lines_ = 0;
    ParsedLogLine parsed_;  // reused from line to line
    std::vector<LineEntry> entries_;
    std::vector<CopyEntry> copies_;
    std::vector<Pending> restarts_, cutLines_;
};

// The longest line these widths can give (stamp with the longest sequence, markers,
// the longest result text, full columns at their widths); negative widths have no limit.
uint64_t longestLogLine(const ConfigRecord& settings);

}  // namespace store
}  // namespace brindlow
