// The checks of one output directory: every line of its logs against the widths, the
// order of the stamps in each log, the copies against the lines, empty copies and
// foreign entries. Fed by the verify command's directory walk; it only reads what it
// is given and reports each finding, damage or notice, through a Findings sink.
// Memory: 56 bytes per log line and 32 per copy of the one directory in hand (a
// LineEntry and a CopyEntry each, on i686 and x86-64 alike; a vector may hold up to
// twice that while it grows), freed when the directory is done.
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

class DirectoryCheck {
public:
    // lineBound: the longest line read whole (the LineReader's bound); a longer one is
    // measured, and judged by its stamp and markers only.
    DirectoryCheck(const ConfigRecord& settings, const WeekName& week, Findings& findings, size_t lineBound);

    // One log file, its lines in order between beginLog and endLog. name is the entry's
    // name as listed.
    void beginLog(TreeEntry log, std::string_view name);
    void line(const tools::Line& line);
    void endLog();
    // A copy, by its listed name, with its stamp and size in bytes; beingWritten when
    // the plug-in is still writing it (live_copy.h): a notice, and not judged empty.
    void copy(std::string_view name, const StoreStamp& stamp, uint64_t size, bool beingWritten = false);
    // Matches copies and lines; call once, after every log and copy.
    void finish();

    uint64_t lineCount() const { return lines_; }
    uint64_t copyCount() const { return copies_.size(); }

private:
    struct LineEntry {
        StoreStamp stamp;
        uint64_t number;
        bool inMailLog;
        CopyDue due;
        ResultKind kind;
    };
    struct CopyEntry {
        StoreStamp stamp;
        bool matched;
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
    uint64_t lines_ = 0;
    ParsedLogLine parsed_;  // reused from line to line
    std::vector<LineEntry> entries_;
    std::vector<CopyEntry> copies_;
};

// The longest line these widths can give (stamp with the longest sequence, markers,
// the longest result text, full columns at their widths); negative widths have no limit.
uint64_t longestLogLine(const ConfigRecord& settings);

}  // namespace store
}  // namespace brindlow
