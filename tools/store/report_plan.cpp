// The report's size rule (report_plan.h). The page is counted whole with no detail and
// no copy in it, and again for a few choices of the rows kept when the rows alone pass
// the budget; from then on each choice changes a few pieces only (a row, the counts,
// one copy, one entry of the list of copies left out, the budget's used), and its cost
// is those pieces counted as the writer writes them after the choice, less the same
// pieces before it.
#include "store/report_plan.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "store/live_copy.h"
#include "store/stamp.h"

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

// The page with every row of the tree and no detail or copy, counted. False when
// Ctrl-C stopped it.
bool rowsPage(Run& run, const PageFacts& facts, const ReportTree& tree, uint64_t* bytes) {
    ReportPlan none;
    none.messages.assign(tree.messages.size(), MessagePlan());
    CountingSink page;
    ReportWriter rows(run, facts, tree, none);
    if (!rows.write(page)) return false;
    *bytes = page.bytes();
    return true;
}

// What the tree says of the older messages set aside: how many, and the --weeks of the
// week folders that hold them (weeks as the search filter spells them).
void sayLeftOut(ReportTree& tree, const std::vector<ReportMessage>& older) {
    tree.rowsLeftOut = older.size();
    tree.rowsFilter.clear();
    if (older.empty()) return;
    uint32_t first = older.front().week, last = first;
    for (const ReportMessage& m : older) {
        first = std::min(first, m.week);
        last = std::max(last, m.week);
    }
    tree.rowsFilter = "--weeks " + formatWeek(tree.weeks[first].week);
    if (last != first) tree.rowsFilter += "-" + formatWeek(tree.weeks[last].week);
}

// When the rows alone pass the budget, the oldest go: the most newest rows that fit are
// kept. The counts, chart, reasons and check first follow the rows kept, so a choice is
// weighed by the page counted whole; each row's own bytes (its row and its entry among
// the copies left out) guess the next choice, and a few rounds settle it. *bytes is the
// page of the rows kept. False when Ctrl-C stopped it.
bool keepNewestRows(Run& run, const PageFacts& facts, ReportTree& tree, uint64_t* bytes) {
    std::vector<ReportMessage>& ms = tree.messages;
    const size_t n = ms.size();
    const int64_t budget = static_cast<int64_t>(facts.budget.page);
    uint64_t size = 0;
    if (!rowsPage(run, facts, tree, &size)) return false;
    *bytes = size;
    if (size <= facts.budget.page || n == 0) return true;

    std::vector<int64_t> newest(n + 1, 0);  // newest[j]: the bytes of the j newest rows
    {
        Scales scale(facts, tree);
        for (size_t j = 0; j < n; ++j) {
            const size_t k = n - 1 - j;
            int64_t row = scale([&](PageWriter& w) { w.message(k, -1, nullptr); });
            if (ms[k].hasCopy) row += scale([&](PageWriter& w) { w.leftOutEntry(false, ms[k]); });
            newest[j + 1] = newest[j] + row;
        }
    }
    // The page keeping the `keep` newest rows, the older ones set aside meanwhile.
    const auto sizeKeeping = [&](size_t keep, uint64_t* page) {
        std::vector<ReportMessage> older(std::make_move_iterator(ms.begin()),
                                         std::make_move_iterator(ms.begin() + static_cast<ptrdiff_t>(n - keep)));
        ms.erase(ms.begin(), ms.begin() + static_cast<ptrdiff_t>(n - keep));
        sayLeftOut(tree, older);
        const bool done = rowsPage(run, facts, tree, page);
        ms.insert(ms.begin(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
        return done;
    };

    size_t fitting = 0, failing = n;  // keeping `failing` rows passes the budget
    size_t at = n;
    for (int round = 0; round < 16 && failing - fitting > 1; ++round) {
        // The page but the rows kept stays about the same: the next guess is the most rows
        // that fit beside it.
        const int64_t rest = static_cast<int64_t>(size) - newest[at];
        size_t next = 0;
        if (rest <= budget)
            next = static_cast<size_t>(std::upper_bound(newest.begin(), newest.end(), budget - rest) - newest.begin()) - 1;
        next = std::clamp(next, fitting + 1, failing - 1);
        if (!sizeKeeping(next, &size)) return false;
        at = next;
        (size <= facts.budget.page ? fitting : failing) = next;
    }

    std::vector<ReportMessage> older(std::make_move_iterator(ms.begin()),
                                     std::make_move_iterator(ms.begin() + static_cast<ptrdiff_t>(n - fitting)));
    ms.erase(ms.begin(), ms.begin() + static_cast<ptrdiff_t>(n - fitting));
    sayLeftOut(tree, older);
    return rowsPage(run, facts, tree, bytes);
}

// The views and copies within what the rows leave, in the order of the rescue
// (report_plan.h). A view taken in changes its row only; a copy taken in changes its
// row (the copy's index), the counts, the copies' list, the list of copies left out and
// the budget's used. The two are weighed apart, as they touch different fields.
class Chooser {
public:
    Chooser(Run& run, const PageFacts& facts, const ReportTree& tree, ReportPlan& plan)
        : run_(run), facts_(facts), tree_(tree), plan_(plan), bytes_(facts, tree),
          chunk_(run.env.chunkSize == 0 ? 1 : run.env.chunkSize) {}

    // False when Ctrl-C stopped it.
    bool choose() {
        const std::vector<ReportMessage>& ms = tree_.messages;
        for (MessagePlan& p : plan_.messages) {
            p.copy = -1;
            p.detailIn = false;
        }
        plan_.copies.clear();
        total_ = plan_.rowsBytes;
        counts_ = countsOf(tree_);
        used_ = 0;
        leftOut_ = counts_.copies;
        offered_.assign(ms.size(), false);
        leastView_ = 0;
        for (size_t k = 0; k < ms.size() && leastView_ == 0; ++k) {
            if (!ms[k].hasCopy) continue;
            // No view is smaller than one of nothing.
            json_.clear();
            appendDetailJson(json_, MessageDetail());
            leastView_ = bytes_([&](PageWriter& w) { w.message(k, -1, &json_); }) -
                         bytes_([&](PageWriter& w) { w.message(k, -1, nullptr); });
        }

        const CheckFirst first = checkFirstOf(tree_);
        for (const auto& e : first.seenInGood)
            if (!offerBoth(e.first)) return false;
        for (size_t k : first.oneList)
            if (!offerBoth(k)) return false;
        for (size_t k = ms.size(); k-- > 0;)
            if (ms[k].kind == MessageKind::spam && !offerBoth(k)) return false;
        // The rest, every message with a copy whose view is not in yet: their views, then
        // their copies in what is left.
        std::vector<size_t> rest;
        for (size_t k = ms.size(); k-- > 0;)
            if (ms[k].hasCopy && !plan_.messages[k].detailIn) rest.push_back(k);
        for (size_t k : rest)
            if (!offerView(k)) return false;
        for (size_t k : rest)
            if (plan_.messages[k].detailIn && !offerCopy(k)) return false;
        plan_.pageBytes = total_;
        plan_.copyBytes = used_;
        return true;
    }

private:
    bool room(int64_t cost) const { return fits(total_, cost, facts_.budget.page); }

    bool copyAllowed(size_t k) const {
        return plan_.messages[k].out == CopyOut::no && tree_.messages[k].copySize <= facts_.budget.copy;
    }

    // What the copy of message k adds to the page as it stands.
    int64_t copyCost(size_t k) {
        const ReportMessage& m = tree_.messages[k];
        const size_t n = plan_.copies.size();
        PageCounts more = counts_;
        ++more.embedded;
        int64_t cost = bytes_([&](PageWriter& w) { w.message(k, static_cast<int64_t>(n), nullptr); }) -
                       bytes_([&](PageWriter& w) { w.message(k, -1, nullptr); });
        cost += bytes_([&](PageWriter& w) { w.copyStart(n, m); }) + static_cast<int64_t>(base64Length(m.copySize)) +
                bytes_([&](PageWriter& w) { w.copyEnd(m.copySize); });
        cost += bytes_([&](PageWriter& w) { w.counts(more); }) - bytes_([&](PageWriter& w) { w.counts(counts_); });
        cost += bytes_([&](PageWriter& w) { w.budget(used_ + m.copySize); }) -
                bytes_([&](PageWriter& w) { w.budget(used_); });
        // Its entry leaves the list of copies left out, and with it a separator unless it
        // was the list's last.
        cost -= bytes_([&](PageWriter& w) { w.leftOutEntry(true, m); }) + (leftOut_ > 1 ? 1 : 0);
        return cost;
    }

    // Reads the detail of message k once, to weigh it. False when Ctrl-C stopped it.
    bool measure(size_t k) {
        MessagePlan& p = plan_.messages[k];
        if (p.measured) return true;
        if (run_.stopRequested()) return false;
        const ReportMessage& m = tree_.messages[k];
        MessageDetail detail;
        const tools::Status s = readMessageDetail(run_, m, chunk_, &detail);
        if (!s.ok()) {
            // Whatever was read of it, the copy is not taken for whole.
            if (p.out == CopyOut::no) {
                p.out = CopyOut::unreadable;
                ++plan_.unreadableCopies;
            }
            run_.error(m.copyShown + " cannot be read: " + tools::describe(s, tools::Detail::cause) +
                       "; the page lists its message without it, and its view says so");
        }
        json_.clear();
        appendDetailJson(json_, detail);
        p.detailCost = bytes_([&](PageWriter& w) { w.message(k, -1, &json_); }) -
                       bytes_([&](PageWriter& w) { w.message(k, -1, nullptr); });
        p.detailBytes = json_.size();
        p.measured = true;
        return true;
    }

    void takeView(size_t k) {
        add(total_, plan_.messages[k].detailCost);
        plan_.messages[k].detailIn = true;
    }

    void takeCopy(size_t k, int64_t cost) {
        add(total_, cost);
        used_ += tree_.messages[k].copySize;
        ++counts_.embedded;
        --leftOut_;
        plan_.messages[k].copy = static_cast<int64_t>(plan_.copies.size());
        plan_.copies.push_back(k);
    }

    // Whether the copy settles (live_copy.h); one that does not is left out from now on.
    bool settled(size_t k) {
        const CopyOut out = settles(run_, tree_.messages[k]);
        if (out == CopyOut::no) return true;
        plan_.messages[k].out = out;
        ++(out == CopyOut::beingWritten ? plan_.beingWritten : plan_.unreadableCopies);
        return false;
    }

    // The view and the copy of message k together, when both fit; its view alone when the
    // copy cannot go in whatever the room. Nothing is read for a pair whose copy alone
    // does not fit. False when Ctrl-C stopped it.
    bool offerBoth(size_t k) {
        if (offered_[k] || !tree_.messages[k].hasCopy) return true;
        offered_[k] = true;
        const MessagePlan& p = plan_.messages[k];
        bool withCopy = copyAllowed(k);
        const int64_t copy = withCopy ? copyCost(k) : 0;
        if (!room(copy + leastView_)) return true;
        if (!measure(k)) return false;
        withCopy = withCopy && p.out == CopyOut::no;
        if (withCopy) {
            if (!room(p.detailCost + copy)) return true;
            if (run_.stopRequested()) return false;
            if (settled(k)) {
                takeView(k);
                takeCopy(k, copy);
                return true;
            }
        }
        if (room(p.detailCost)) takeView(k);
        return true;
    }

    bool offerView(size_t k) {
        if (!room(leastView_)) return true;
        if (!measure(k)) return false;
        if (room(plan_.messages[k].detailCost)) takeView(k);
        return true;
    }

    bool offerCopy(size_t k) {
        if (!copyAllowed(k)) return true;
        const int64_t cost = copyCost(k);
        if (!room(cost)) return true;
        if (run_.stopRequested()) return false;
        if (settled(k)) takeCopy(k, cost);
        return true;
    }

    Run& run_;
    const PageFacts& facts_;
    const ReportTree& tree_;
    ReportPlan& plan_;
    Scales bytes_;
    std::vector<char> chunk_;
    std::string json_;
    uint64_t total_ = 0;
    PageCounts counts_;
    uint64_t used_ = 0;
    uint64_t leftOut_ = 0;        // entries in the list of copies left out
    std::vector<bool> offered_;   // offered as a pair (check first and spam)
    int64_t leastView_ = 0;
};

}  // namespace

uint64_t ReportPlan::detailsLeftOut(const ReportTree& tree) const {
    uint64_t n = 0;
    for (size_t i = 0; i < tree.messages.size(); ++i) n += tree.messages[i].hasCopy && !messages[i].detailIn ? 1 : 0;
    return n;
}

uint64_t ReportPlan::copiesLeftOut(const ReportTree& tree) const {
    uint64_t n = 0;
    for (size_t i = 0; i < tree.messages.size(); ++i)
        n += tree.messages[i].hasCopy && messages[i].copy < 0 && messages[i].out == CopyOut::no ? 1 : 0;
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
    if (!keepNewestRows(run, facts, tree, &plan->rowsBytes)) return false;
    plan->messages.assign(ms.size(), MessagePlan());
    return Chooser(run, facts, tree, *plan).choose();
}

bool leaveCopyOut(Run& run, const PageFacts& facts, const ReportTree& tree, size_t k, CopyOut why, ReportPlan* plan) {
    plan->messages[k].out = why;
    ++(why == CopyOut::beingWritten ? plan->beingWritten : plan->unreadableCopies);
    return Chooser(run, facts, tree, *plan).choose();
}

}  // namespace store
}  // namespace brindlow
