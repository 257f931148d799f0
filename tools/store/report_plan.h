// What goes into brindlow-store report's page: the messages ordered as DATA.md says
// (oldest first), then the size rule of commands.h applied, for the rescue of good mail
// first. Every message's list row is in the page, but when the rows alone would pass
// the page's budget: then only the newest rows that fit are, and the tree says how many
// older ones are left out and which --weeks shows them. Then, while the page stays
// within its budget, the view (detail) and copy together of each message of check
// first, in its ranking; then of each spam, newest first; then the views of the rest
// (each message with a copy whose view is not in), newest first, and their copies in
// what is left. A copy larger
// than the per-copy limit, or that cannot be read or is being written (live_copy.h),
// leaves its message's view to go in alone. Each choice is weighed by what
// report_write.h writes for it into a CountingSink, so the plan's page size is the
// written page's (while the copies stay as they were listed). Called by the report
// command between report_collect.h and the writing, and again (leaveCopyOut) when a
// copy fails while the page is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/report_collect.h"
#include "store/report_write.h"
#include "store/run.h"

namespace brindlow {
namespace store {

// Why a copy is not in the page whatever the budget.
enum class CopyOut : uint8_t { no, unreadable, beingWritten };

struct MessagePlan {
    int64_t copy = -1;         // its copy's index in the page's copies; -1: not in the page
    CopyOut out = CopyOut::no;
    bool detailIn = false;     // its detail is in the page (only with a copy)
    bool measured = false;     // its detail has been read once to weigh it
    uint64_t detailBytes = 0;  // the detail's JSON as measured, when measured
    int64_t detailCost = 0;    // what the detail adds to its row, when measured
};

struct ReportPlan {
    std::vector<MessagePlan> messages;  // by index in the sorted ReportTree::messages
    std::vector<size_t> copies;         // the message of each copy in the page, in the page's order
    uint64_t pageBytes = 0;             // the page's bytes as the writer writes this plan
    uint64_t copyBytes = 0;             // the listed bytes of the copies in the page
    uint64_t rowsBytes = 0;             // pageBytes with no detail and no copy in the page
    uint64_t unreadableCopies = 0;      // copies that could not be read (each said once)
    uint64_t beingWritten = 0;          // copies the plug-in is writing (each said once)

    uint64_t detailsLeftOut(const ReportTree& tree) const;  // messages with a copy, without their detail
    uint64_t copiesLeftOut(const ReportTree& tree) const;   // copies that the budget left out
};

// Sorts tree's messages, leaves out the oldest when their rows alone would pass the
// budget (tree->rowsLeftOut, rowsFilter), and decides. Each detail it weighs is read
// once, one at a time, through a buffer of its own; a copy whose detail cannot be read
// is said (run.error), its view says so and the copy is left out. Each copy it takes in is opened and
// settled first, and one that cannot be opened or is being written is said and left
// out. False when Ctrl-C stopped it.
bool planReport(Run& run, const PageFacts& facts, ReportTree& tree, ReportPlan* plan);

// The copy of message k (sorted) failed while the page was written, for why (said by
// the writer): it is left out, and the copies decided again as planReport decides
// them (the room it leaves may take the next in the same order; a detail weighed
// before is not read again). False when Ctrl-C stopped it.
bool leaveCopyOut(Run& run, const PageFacts& facts, const ReportTree& tree, size_t k, CopyOut why, ReportPlan* plan);

}  // namespace store
}  // namespace brindlow
