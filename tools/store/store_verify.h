// The checks of one output directory: every line of its logs against the widths, the
// order of the stamps in each log, the copies against the lines, empty copies and
// foreign entries. Fed by the verify command's directory walk; it only reads what it
// is given and reports each finding, damage or notice, through a Findings sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config_record.h"
#include "store_array.h"
#include "store_lines.h"
#include "store_log_line.h"
#include "store_stamp.h"
#include "store_tree.h"

namespace brindlow {
namespace store {

enum class Severity { notice, damage };

class Findings {
public:
    virtual ~Findings() = default;
    // file is an entry of the directory ("spamlog.log", a copy's name) or empty for the
    // directory itself; line is 0 when the finding is not about one line.
    virtual void report(Severity severity, const char* file, uint64_t line, const char* text) = 0;
};

constexpr size_t kFindingCapacity = 512;

class DirectoryCheck {
public:
    DirectoryCheck(const ConfigRecord& settings, const WeekName& week, Findings& findings);

    // One log file, its lines in order between beginLog and endLog.
    void beginLog(TreeEntry log);
    void line(const RawLine& raw);
    void endLog();
    // A copy, by its parsed name, with its size in bytes.
    void copy(const char* name, const StoreStamp& stamp, uint64_t size);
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

    void report(Severity severity, uint64_t line, const char* text);
    void checkOrder(const StoreStamp& stamp, uint64_t number);
    void noteMemory();

    const ConfigRecord& settings_;
    WeekName week_;
    Findings& findings_;
    TreeEntry log_ = TreeEntry::spamLog;
    const char* logName_ = "";
    bool havePrevious_ = false;
    StoreStamp previous_{};
    uint64_t previousLine_ = 0;
    bool reportedUnchecked_ = false;
    bool reportedMemory_ = false;
    uint64_t lines_ = 0;
    GrowArray<LineEntry> entries_;
    GrowArray<CopyEntry> copies_;
};

// The longest line these widths can give (stamp with the longest sequence, markers,
// the longest result text, full columns at their widths); negative widths have no limit.
uint64_t longestLogLine(const ConfigRecord& settings);

}  // namespace store
}  // namespace brindlow
