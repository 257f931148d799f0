// The page of brindlow-store report: kReportPageHead (report_page.h), the JSON data
// block of tools/report/page/DATA.md, kReportPageTail. Every byte of the block goes
// through PageWriter into a PageSink: the page's file when the report command writes it,
// a CountingSink when report_plan.h weighs what a message's detail or copy would add,
// so the plan measures exactly what is written. Texts arrive safe (report_collect.h);
// here they are only JSON-escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/commands.h"
#include "store/report_collect.h"
#include "store/run.h"
#include "store/writer.h"

namespace brindlow {
namespace store {

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void append(std::string_view bytes) = 0;
    // False once a write failed; the writer then stops early and its caller says why.
    virtual bool ok() const { return true; }
};

// Counts the bytes it is given and keeps none.
class CountingSink final : public PageSink {
public:
    void append(std::string_view bytes) override { bytes_ += bytes.size(); }
    uint64_t bytes() const { return bytes_; }
    void reset() { bytes_ = 0; }

private:
    uint64_t bytes_ = 0;
};

// The page's file, through the export's buffered writer (its first failure kept).
class FileSink final : public PageSink {
public:
    explicit FileSink(BufferedWriter& out) : out_(out) {}
    void append(std::string_view bytes) override { out_.append(bytes); }
    bool ok() const override { return out_.status().ok(); }

private:
    BufferedWriter& out_;
};

// What the page says of itself, taken once so that the plan and the page agree.
struct PageFacts {
    int64_t generated = 0;
    std::string tool;                  // "brindlow-store 0.0.9 (build 1a2b3c4)"
    std::string tree;                  // the configuration folder, shown
    std::vector<std::string> filters;  // as on the command line, through safeText
    std::string exportBefore;          // the export command up to its filters and target
    ReportBudget budget;
};

PageFacts pageFacts(Run& run);

// DATA.md's counts; embedded is the plan's number of copies in the page.
struct PageCounts {
    uint64_t messages = 0, spam = 0, whitelisted = 0, other = 0, copies = 0, embedded = 0, unreadable = 0;
};

PageCounts countsOf(const ReportTree& tree);

// DATA.md's check first, over the tree's sorted messages, each list newest first: spam
// whose sender is in a non-spam line (with that sender's lines), and spam caught by one
// named list alone. The page writes it; the plan takes these messages first.
struct CheckFirst {
    std::vector<std::pair<size_t, uint32_t>> seenInGood;  // (message, goodLines)
    std::vector<size_t> oneList;
};

CheckFirst checkFirstOf(const ReportTree& tree);

// The page's pieces in the order they stand, each written as the page holds it (a
// piece of a list with its separator). The caller puts them in that order.
class PageWriter {
public:
    PageWriter(PageSink& sink, const PageFacts& facts, const ReportTree& tree)
        : sink_(sink), facts_(facts), tree_(tree) {}

    // kReportPageHead and the data up to the first message, the counts included.
    void top(const PageCounts& counts);
    // The counts object alone (in top()).
    void counts(const PageCounts& counts);
    // Message i of the tree (sorted), its copy's index in copies or -1, its detail's JSON
    // (appendDetailJson) or null when the detail is not in the page.
    void message(size_t i, int64_t copy, const std::string* detailJson);
    // After the last message: the copies' list opened.
    void copiesStart();
    // Copy n of the page (the copy of message m) up to its base64 text, and what follows
    // the text: the caller writes the base64 of the copy's bytes in between.
    void copyStart(size_t n, const ReportMessage& m);
    void copyEnd(uint64_t size);
    // After the last copy: the list of copies left out opened, then each entry (the
    // first without a separator).
    void leftOutStart();
    void leftOutEntry(bool first, const ReportMessage& m);
    // The rest: the export command, the budget with used (the bytes of the copies in
    // the page) and the rows left out (the tree's), and kReportPageTail.
    void end(uint64_t used);
    // The budget object alone (in end()).
    void budget(uint64_t used);

private:
    void put() {
        sink_.append(text_);
        text_.clear();
    }
    void chart();
    void reasons();
    void domains();
    void checkFirst();

    PageSink& sink_;
    const PageFacts& facts_;
    const ReportTree& tree_;
    std::string text_;  // the piece being made
};

struct ReportPlan;

// The whole page for a plan (report_plan.h): each detail in it read again from its copy
// (one held at a time), each copy in it streamed into base64 in chunks through LiveCopy.
// A detail that has grown since the plan measured it is left out, so that the page keeps
// its bound. A copy is known to be whole only once it has been read to its end, after
// its row is written: a copy that fails on the way makes the page unusable, and its
// caller leaves the copy out of the plan (leaveCopyOut) and writes the page again.
class ReportWriter {
public:
    ReportWriter(Run& run, const PageFacts& facts, const ReportTree& tree, const ReportPlan& plan);

    // False when Ctrl-C stopped it or a copy failed (failedCopy says which, failure
    // says why, in words for a person); true when it is all written, or when the sink
    // failed (the sink says so).
    bool write(PageSink& sink);

    static constexpr size_t kNoCopy = static_cast<size_t>(-1);
    std::string failure;
    size_t failedCopy = kNoCopy;  // the message (sorted) whose copy failed
    bool beingWritten = false;    // with failedCopy: it was being written, else not readable
    uint64_t copyBytes = 0;       // the bytes of the copies written

private:
    bool copy(PageWriter& page, PageSink& sink, size_t n);

    Run& run_;
    const PageFacts& facts_;
    const ReportTree& tree_;
    const ReportPlan& plan_;
    std::vector<char> chunk_;
};

}  // namespace store
}  // namespace brindlow
