// The report's size rule (report_plan.h). The page is counted whole once, with no
// detail and no copy in it; from then on each choice changes a few pieces only (a row,
// the counts, one copy, one entry of the list of copies left out, the budget's used),
// and its cost is those pieces counted as the writer writes them after the choice,
// less the same pieces before it.
#include "store/report_plan.h"

#include <algorithm>
#include <string>

#include "store/live_copy.h"

namespace brindlow {
namespace store {
namespace {

// Counts what one call of the page writer writes.
class Scales {
public:
    Scales(const PageFacts& facts, const ReportTree& tree) : writer_(sink_, facts, tree) {}

    template <class Write>
    int64_t operator()(Write write) {
        sink_.reset();
        write(writer_);
        return static_cast<int64_t>(sink_.bytes());
    }

private:
    CountingSink sink_;
    PageWriter writer_;
};

void add(uint64_t& total, int64_t cost) {
    total = cost >= 0 ? total + static_cast<uint64_t>(cost) : total - static_cast<uint64_t>(-cost);
}

bool fits(uint64_t total, int64_t cost, uint64_t budget) {
    add(total, cost);
    return total <= budget;
}

// Whether the copy can go into the page as it was listed: it opens, and has settled
// (live_copy.h). What keeps it out is said here, once.
CopyOut settles(Run& run, const ReportMessage& m) {
    LiveCopy copy(run);
    bool writing = false;
    const tools::Status s = copy.open(m.copyPath, m.copySize, &writing);
    if (!s.ok()) {
        run.error(m.copyShown + " cannot be read: " + tools::describe(s, tools::Detail::cause) +
                  "; the page lists its message without it");
        return CopyOut::unreadable;
    }
    if (writing) {
        run.error("notice: " + m.copyShown +
                  " is being written by the plug-in; the page lists its message without it (run the report again)");
        return CopyOut::beingWritten;
    }
    return CopyOut::no;
}

// The copies, newest first, each that fits in what is left after the rows and details
// (plan->withoutCopies). A copy taken in changes its row (the copy's index; the row's
// detail is not touched by that), the counts, the copies' list, the list of copies left
// out and the budget's used.
bool planCopies(Run& run, const PageFacts& facts, const ReportTree& tree, ReportPlan* plan) {
    const std::vector<ReportMessage>& ms = tree.messages;
    const ReportBudget& budget = facts.budget;
    for (MessagePlan& p : plan->messages) p.copy = -1;
    plan->copies.clear();
    uint64_t total = plan->withoutCopies;
    Scales bytes(facts, tree);
    std::vector<size_t> withCopy;
    for (size_t k = 0; k < ms.size(); ++k)
        if (ms[k].hasCopy) withCopy.push_back(k);
    PageCounts counts = countsOf(tree);
    uint64_t used = 0;
    bool newerLeftOut = false;  // a newer copy stays out: this one is not the list's first
    for (size_t p = withCopy.size(); p-- > 0;) {
        const size_t k = withCopy[p];
        const ReportMessage& m = ms[k];
        if (plan->messages[k].out != CopyOut::no || m.copySize > budget.copy) {
            newerLeftOut = true;
            continue;
        }
        const size_t n = plan->copies.size();
        PageCounts more = counts;
        ++more.embedded;
        int64_t cost = bytes([&](PageWriter& w) { w.message(k, static_cast<int64_t>(n), nullptr); }) -
                       bytes([&](PageWriter& w) { w.message(k, -1, nullptr); });
        cost += bytes([&](PageWriter& w) { w.copyStart(n, m); }) + static_cast<int64_t>(base64Length(m.copySize)) +
                bytes([&](PageWriter& w) { w.copyEnd(m.copySize); });
        cost += bytes([&](PageWriter& w) { w.counts(more); }) - bytes([&](PageWriter& w) { w.counts(counts); });
        cost += bytes([&](PageWriter& w) { w.budget(used + m.copySize); }) -
                bytes([&](PageWriter& w) { w.budget(used); });
        cost -= bytes([&](PageWriter& w) { w.leftOutEntry(!newerLeftOut, m); });
        if (!newerLeftOut && p > 0) {
            // The next older copy, still in the list, becomes its first entry.
            const ReportMessage& older = ms[withCopy[p - 1]];
            cost += bytes([&](PageWriter& w) { w.leftOutEntry(true, older); }) -
                    bytes([&](PageWriter& w) { w.leftOutEntry(false, older); });
        }
        if (!fits(total, cost, budget.page)) {
            newerLeftOut = true;
            continue;
        }
        if (run.stopRequested()) return false;
        const CopyOut out = settles(run, m);
        if (out != CopyOut::no) {
            plan->messages[k].out = out;
            ++(out == CopyOut::beingWritten ? plan->beingWritten : plan->unreadableCopies);
            newerLeftOut = true;
            continue;
        }
        add(total, cost);
        used += m.copySize;
        counts = more;
        plan->messages[k].copy = static_cast<int64_t>(n);
        plan->copies.push_back(k);
    }
    plan->pageBytes = total;
    plan->copyBytes = used;
    return true;
}

}  // namespace

uint64_t ReportPlan::detailsLeftOut(const ReportTree& tree) const {
    uint64_t n = 0;
    for (size_t i = 0; i < tree.messages.size(); ++i) n += tree.messages[i].hasCopy && !messages[i].detailIn ? 1 : 0;
    return n;
}

bool planReport(Run& run, const PageFacts& facts, ReportTree& tree, ReportPlan* plan) {
    std::vector<ReportMessage>& ms = tree.messages;
    std::sort(ms.begin(), ms.end(), [](const ReportMessage& a, const ReportMessage& b) {
        if (a.haveStamp != b.haveStamp) return !a.haveStamp;
        if (a.haveStamp) {
            if (a.time != b.time) return a.time < b.time;
            if (a.stamp.sequence != b.stamp.sequence) return a.stamp.sequence < b.stamp.sequence;
        }
        return a.order < b.order;
    });
    *plan = ReportPlan();
    plan->messages.assign(ms.size(), MessagePlan());
    const ReportBudget& budget = facts.budget;

    // The list rows always, whatever the budget.
    CountingSink page;
    ReportWriter rows(run, facts, tree, *plan);
    if (!rows.write(page)) return false;
    uint64_t total = page.bytes();

    // Then the details, newest first, up to the first that would not fit (each is read
    // to measure it, then dropped).
    Scales bytes(facts, tree);
    std::vector<char> chunk(run.env.chunkSize == 0 ? 1 : run.env.chunkSize);
    std::string detailJson;
    for (size_t k = ms.size(); k-- > 0;) {
        const ReportMessage& m = ms[k];
        if (!m.hasCopy) continue;
        if (run.stopRequested()) return false;
        MessageDetail detail;
        const tools::Status s = readMessageDetail(run, m, chunk, &detail);
        if (!s.ok()) {
            // Whatever was read of it, the copy is not taken for whole.
            plan->messages[k].out = CopyOut::unreadable;
            ++plan->unreadableCopies;
            run.error(m.copyShown + " cannot be read: " + tools::describe(s, tools::Detail::cause) +
                      "; the page lists its message without it, and its view says so");
        }
        detailJson.clear();
        appendDetailJson(detailJson, detail);
        const int64_t cost = bytes([&](PageWriter& w) { w.message(k, -1, &detailJson); }) -
                             bytes([&](PageWriter& w) { w.message(k, -1, nullptr); });
        if (!fits(total, cost, budget.page)) break;
        add(total, cost);
        plan->messages[k].detailIn = true;
        plan->messages[k].detailBytes = detailJson.size();
    }

    plan->withoutCopies = total;
    return planCopies(run, facts, tree, plan);
}

bool leaveCopyOut(Run& run, const PageFacts& facts, const ReportTree& tree, size_t k, CopyOut why, ReportPlan* plan) {
    plan->messages[k].out = why;
    ++(why == CopyOut::beingWritten ? plan->beingWritten : plan->unreadableCopies);
    return planCopies(run, facts, tree, plan);
}

}  // namespace store
}  // namespace brindlow
