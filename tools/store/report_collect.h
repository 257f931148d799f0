// What the tree holds for brindlow-store report: every message the filters take, with
// its texts already through safeText, the place of its line and its copy; the senders
// of non-spam lines anywhere in the tree; and what could not be read. Called once by the
// report command before report_plan.h orders and weighs the messages; the details of
// copies are read from here too, by the plan to measure them and by report_write.h to
// write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/status.h"
#include "store/report.h"
#include "store/run.h"
#include "store/stamp.h"

namespace brindlow {
namespace store {

enum class MessageKind : uint8_t { spam, whitelisted, other };
enum class MessageStatus : uint8_t { ok, uncertain, unreadable };

const char* kindName(MessageKind kind);  // "spam", "whitelisted", "other"

// One message of the page (DATA.md's message, but for what the plan decides).
struct ReportMessage {
    StoreStamp stamp{};
    bool haveStamp = false;
    int64_t time = 0;        // with a stamp
    uint32_t week = 0;       // index in ReportTree::weeks
    std::string markers;     // "S-i", or "" when the line has none
    MessageKind kind = MessageKind::other;
    bool whitelisted = false;  // the second marker: the whitelist filter takes spam too
    MessageStatus status = MessageStatus::unreadable;
    ReportReason reason;     // list unclear with an empty text for an unreadable line
    std::string fromName, fromAddress, subject, to;
    bool hasCopy = false;
    std::string copyPath;     // absolute, when hasCopy
    std::string copyShown;    // below the configuration folder, for messages
    uint64_t copySize = 0;    // as listed
    uint32_t where = 0;       // index in ReportTree::wheres
    uint64_t line = 0;        // 0 for a copy without a line
    uint64_t order = 0;       // in the walk
    // A copy that no log line names: no markers (kind other), no reason, the texts of its
    // own header lines; where is its folder.
    bool withoutLine = false;
    // Log lines of the folder with this stamp: from 2 on, their one copy holds them all.
    uint32_t sharedStamp = 1;
};

struct ReportWeek {
    WeekName week{};
    std::string name;
};

struct ReportTree {
    std::vector<ReportWeek> weeks;         // the week folders the filters take, oldest first
    std::vector<ReportMessage> messages;   // in the walk's order
    std::vector<std::string> wheres;       // the logs, shown below the configuration folder
    // The From addresses of non-spam lines anywhere in the tree, lowercased (lowerAscii),
    // and how many lines each.
    std::unordered_map<std::string, uint32_t> goodSenders;
    uint64_t notSearched = 0;      // lines whose columns cannot be told, when a text filter needs them
    uint64_t unreadableLines = 0;  // as the walk counts them
    uint64_t unreadableFiles = 0;
    uint64_t withoutLine = 0;   // copies that no log line names, among messages
    uint64_t copiesInHand = 0;  // copies of the last seconds whose line was not read yet
    // The oldest messages left out of messages because their rows alone would pass the
    // page's budget (report_plan.h), and the filter that shows them ("--weeks A-B", or
    // "" when none is left out).
    uint64_t rowsLeftOut = 0;
    std::string rowsFilter;
};

// Walks every week folder (the senders of non-spam lines are wanted whatever the
// filters) and holds the messages of the weeks the filters take. False when Ctrl-C
// stopped the walk; what could not be read has been said (run.error) and counted.
bool collectReport(Run& run, const std::vector<WeekFolder>& weeks, ReportTree* tree);

// The detail of a message with a copy, read from the copy through chunk (its caller's).
// When the copy cannot be read, the detail says so in its previewNote and the error is
// returned; the caller decides whether a person is told.
tools::Status readMessageDetail(Run& run, const ReportMessage& message, std::vector<char>& chunk,
                                MessageDetail* out);

}  // namespace store
}  // namespace brindlow
