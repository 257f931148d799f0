// The report's size rule at its edges: the tree read (report_collect.h), planned
// (report_plan.h) and written (report_write.h) into a string, and the plan's page size
// held to the bytes written, with page budgets exactly at what a choice needs and one
// byte short of it, a copy just over and just at the per-copy limit, rows that alone go
// past the page's budget, the rescue's order (check first, then the newest spam), and a
// copy left out while the page is written.
#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/report_collect.h"
#include "store/report_plan.h"
#include "store/report_write.h"
#include "page_data.h"
#include "test_support.h"

namespace brindlow {
namespace store {
namespace {

using nlohmann::json;

const char kSplit[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";
const char kDataOpen[] = "<script type=\"application/json\" id=\"brindlow-data\">";

class StringSink final : public PageSink {
public:
    void append(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// The three parts run over a tree as the report command runs them.
struct Stages {
    Stages(StoreEnv& env, const StoreOptions& options) : tool(env, options) {
        EXPECT_TRUE(tool.resolveRoot());
        tool.loadSettings();
        EXPECT_TRUE(tool.listWeeks(&weeks, nullptr));
        EXPECT_TRUE(collectReport(tool, weeks, &tree));
        facts = pageFacts(tool);
        EXPECT_TRUE(planReport(tool, facts, tree, &plan));
    }

    // The page as the writer writes the plan.
    std::string write() {
        StringSink sink;
        ReportWriter writer(tool, facts, tree, plan);
        EXPECT_TRUE(writer.write(sink)) << writer.failure;
        copyBytes = writer.copyBytes;
        return sink.text;
    }

    store::Run tool;
    std::vector<WeekFolder> weeks;
    ReportTree tree;
    PageFacts facts;
    ReportPlan plan;
    uint64_t copyBytes = 0;  // as written
};

json dataOf(const std::string& page) {
    const size_t start = page.find(kDataOpen);
    EXPECT_NE(start, std::string::npos);
    const size_t from = start + sizeof kDataOpen - 1;
    return withDefaults(json::parse(page.substr(from, page.find("</script>", from) - from)));
}

struct Planned {
    ReportPlan plan;
    std::string page;    // as the writer wrote it
    json data;           // its data block
    std::string choice;  // per message, oldest first: "D" its detail in the page, "C" its copy, "-" neither
};

// The copies, oldest first; the fourth message has none. Every page of the fixture has
// six digits: the page's own script and style are most of it, and each Subject is long
// enough for the rows alone to pass 99,999 bytes (a budget is written into the page, so
// the budgets compared must have as many digits).
const std::vector<size_t> kCopySizes = {600, 200, 800, 0, 2700};
constexpr size_t kSubjectFill = 2500;
constexpr uint64_t kNoLimit = 999999;  // a limit of the same digits as the pages' sizes, met by nothing here

class ReportPlanTest : public test::StoreFixture {
protected:
    void SetUp() override {
        useSettings(std::string(kSplit) + "WIDTH_FULL_SUBJECT 3000\n");
        for (size_t i = 0; i < kCopySizes.size(); ++i) {
            const std::optional<std::string> copy =
                kCopySizes[i] == 0 ? std::nullopt
                                   : std::optional<std::string>(test::copyBytes("Offer", kCopySizes[i], static_cast<char>('a' + i)));
            addMessage("200315", "030415-1425010" + std::to_string(i),
                       test::Message{" Offer " + std::to_string(i) + " " + std::string(kSubjectFill, 's'),
                                     " Shop <shop@example.net>", " m", " blist from"},
                       copy);
        }
        options.command = Command::report;
        options.directory = root;
        options.out = "C:\\out\\report.html";
    }

    Planned planned(uint64_t page, uint64_t copyLimit) {
        env.reportBudget.page = page;
        env.reportBudget.copy = copyLimit;
        Stages stages(env, options);
        Planned p;
        p.plan = stages.plan;
        p.page = stages.write();
        EXPECT_EQ(stages.copyBytes, p.plan.copyBytes);
        p.data = dataOf(p.page);
        for (const MessagePlan& m : p.plan.messages) {
            if (!p.choice.empty()) p.choice += ' ';
            p.choice += m.detailIn ? 'D' : '-';
            p.choice += m.copy >= 0 ? 'C' : '-';
        }
        return p;
    }

    StoreOptions options;
};

// What the page's budget is set from: a page's size as planned with nothing left out,
// with no copies allowed (every detail), or with no room for any detail (the rows).
enum class Base { everything, details, rows };

struct PlanCase {
    const char* name;
    Base base;
    int64_t offset;       // the page's budget: the base's size and this
    uint64_t copyLimit;
    const char* choice;   // as Planned::choice
    bool filled;          // the page is exactly its budget
    uint64_t rowsOut;     // the oldest rows left out
};

const PlanCase kPlanCases[] = {
    {"everything_exactly_reached", Base::everything, 0, kNoLimit, "DC DC DC -- DC", true, 0},
    // The oldest pair does not fit; its view alone goes in with the rest.
    {"one_byte_short_the_oldest_copy_stays_out", Base::everything, -1, kNoLimit, "D- DC DC -- DC", false, 0},
    {"every_detail_exactly_reached", Base::details, 0, 0, "D- D- D- -- D-", true, 0},
    {"one_byte_short_the_oldest_detail_stays_out", Base::details, -1, 0, "-- D- D- -- D-", false, 0},
    {"a_copy_one_byte_over_the_copy_limit_stays_out", Base::everything, 0, 2699, "DC DC DC -- D-", false, 0},
    {"a_copy_at_the_copy_limit_goes_in", Base::everything, 0, 2700, "DC DC DC -- DC", false, 0},
    {"rows_exactly_reached_leave_no_room", Base::rows, 0, kNoLimit, "-- -- -- -- --", true, 0},
    // The room the oldest row leaves (a row with its long Subject) takes the pairs that
    // fit, newest first: the newest's is too large, the two smaller older ones go in.
    {"rows_one_byte_over_the_page_limit_leave_the_oldest_out", Base::rows, -1, kNoLimit, "DC DC -- --", false, 1},
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class PlanEdges : public ReportPlanTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PlanEdges, ThePlansPageIsTheWrittenPage) {
    const PlanCase& c = GetParam();
    // The bases, each with a budget of as many digits as the budgets made from it, since
    // the page holds its budget.
    uint64_t base = 0;
    switch (c.base) {
    case Base::everything: base = planned(kNoLimit, kNoLimit).plan.pageBytes; break;
    case Base::details: base = planned(kNoLimit, 0).plan.pageBytes; break;
    case Base::rows: base = planned(kNoLimit, kNoLimit).plan.rowsBytes; break;
    }
    ASSERT_GE(base, 10000u);
    ASSERT_GT(base, 99999u) << "the fixture's pages have six digits";
    ASSERT_LT(base, kNoLimit) << "the fixture's pages have six digits";
    const uint64_t budget = base + c.offset;
    const Planned p = planned(budget, c.copyLimit);

    EXPECT_EQ(p.choice, c.choice);
    EXPECT_EQ(p.page.size(), p.plan.pageBytes) << "the plan counts what the writer writes";
    if (c.filled) {
        EXPECT_EQ(p.page.size(), budget);
    }
    EXPECT_LE(p.page.size(), budget) << "the budget holds, the rows too";
    EXPECT_EQ(p.data["budget"]["rowsLeftOut"], c.rowsOut);
    EXPECT_EQ(p.data["budget"]["rowsFilter"], c.rowsOut > 0 ? "--weeks 200315" : "");
    EXPECT_EQ(p.data["counts"]["messages"], kCopySizes.size() - c.rowsOut);

    // The page says what the plan decided.
    const json& ms = p.data["messages"];
    ASSERT_EQ(ms.size(), p.plan.messages.size());
    for (size_t i = 0; i < ms.size(); ++i) {
        const MessagePlan& m = p.plan.messages[i];
        EXPECT_EQ(ms[i]["detail"].is_object(), m.detailIn) << i;
        EXPECT_EQ(ms[i]["copy"].is_null(), m.copy < 0) << i;
        if (m.copy >= 0) {
            EXPECT_EQ(ms[i]["copy"], m.copy) << i;
        }
    }
    EXPECT_EQ(p.data["copies"].size(), p.plan.copies.size());
    EXPECT_EQ(p.data["counts"]["embedded"], p.plan.copies.size());
    EXPECT_EQ(p.data["budget"]["used"], p.plan.copyBytes);
    EXPECT_EQ(p.data["budget"]["page"], budget);
}

INSTANTIATE_TEST_SUITE_P(Table, PlanEdges, ::testing::ValuesIn(kPlanCases),
                         [](const ::testing::TestParamInfo<PlanCase>& i) { return std::string(i.param.name); });

// Pairs go in newest first, each that fits: the newest, too large for what is left, is
// passed over and the older, smaller ones still go in; one byte short, the oldest pair
// does not fit, and of the views of the two left without their copies the newest, larger
// than the oldest's copy, is passed over for the oldest's, which takes what is left.
TEST_F(ReportPlanTest, APairThatDoesNotFitIsPassedOverForOlderOnes) {
    const Planned all = planned(kNoLimit, kNoLimit);
    const Planned withoutNewest = planned(kNoLimit, 2699);
    // Room for the older pairs alone (the per-copy limit below, written into the page, has
    // more digits than 2699): the newest pair needs more than the three.
    const uint64_t olderPairs = withoutNewest.plan.pageBytes -
                                static_cast<uint64_t>(all.plan.messages[4].detailCost) +
                                (std::to_string(kNoLimit).size() - std::to_string(2699).size());
    for (int64_t offset : {0, -1}) {
        SCOPED_TRACE(offset);
        const Planned p = planned(olderPairs + offset, kNoLimit);
        EXPECT_EQ(p.choice, offset == 0 ? "DC DC DC -- --" : "D- DC DC -- --");
        EXPECT_EQ(p.page.size(), p.plan.pageBytes);
        if (offset == 0) EXPECT_EQ(p.page.size(), olderPairs);
        EXPECT_EQ(p.data["leftOut"], json::parse(offset == 0 ? R"(["030415-14250104"])"
                                                             : R"(["030415-14250104","030415-14250100"])"));
    }
}

// The rescue's order on a tree where views newest first would fill the budget before any
// copy: the view and copy of each check-first message go in first (seen in good mail,
// then one list alone, each newest first), then the newest spam's; the large ones that
// do not fit take nothing, however new. The page and its budgets are of six digits.
TEST_F(ReportPlanTest, CheckFirstThenTheNewestSpamViewAndCopyTogether) {
    fs = tools::MemoryFileSystem();
    useSettings(kSplit);
    struct Row {
        const char* stamp;
        const char* from;
        const char* result;
        size_t copy;  // 0: a non-spam line, no copy
    };
    const Row rows[] = {
        {"030415-14250100", " Shop <shop@example.net>", " blist from", 1000},
        {"030415-14250101", " Ann <ann@example.org>", " blist from", 600},  // Ann also sent good mail
        {"030415-14250102", " Bob <bob@example.org>", " dnsbl.example.net 192.0.2.9", 600},
        {"030415-14250103", " Shop <shop@example.net>", " blist from", 1000},
        {"030415-14250104", " Ann <ann@example.org>", "", 0},
        {"030415-14250105", " Shop <shop@example.net>", " blist from", 1000},
        {"030415-14250106", " Cy <cy@example.org>", " blist from", 600},
    };
    for (const Row& r : rows) {
        test::Message m{" Offer", r.from, " m", r.result};
        m.spam = r.copy > 0;
        addMessage("200315", r.stamp, m,
                   r.copy > 0 ? std::optional<std::string>(test::copyBytes("Offer", r.copy, 'x')) : std::nullopt);
    }
    const Planned all = planned(kNoLimit, kNoLimit);
    ASSERT_EQ(all.choice, "DC DC DC DC -- DC DC");
    ASSERT_GT(all.page.size(), 99999u) << "the budget below is of six digits, as kNoLimit";
    uint64_t pairs = 0;  // the three small ones, the copy's object and its share of the counts about
    for (size_t k : {1u, 2u, 6u})
        pairs += static_cast<uint64_t>(all.plan.messages[k].detailCost) + base64Length(rows[k].copy) + 80;
    const uint64_t budget = all.plan.rowsBytes + pairs;
    const Planned p = planned(budget, kNoLimit);

    EXPECT_EQ(p.choice, "-- DC DC -- -- -- DC");
    EXPECT_EQ(p.page.size(), p.plan.pageBytes);
    EXPECT_LE(p.page.size(), budget);
    std::vector<std::string> order;
    for (const json& c : p.data["copies"]) order.push_back(c["stamp"]);
    EXPECT_EQ(order, (std::vector<std::string>{"030415-14250101", "030415-14250102", "030415-14250106"}))
        << "in the order of check first, then the newest spam";
    EXPECT_EQ(p.data["checkFirst"]["seenInGood"][0]["message"], 1);
    EXPECT_EQ(p.data["checkFirst"]["oneList"], json::parse("[2]"));
}

// With ten copies the counts of copies in the page and left out gain and lose a digit
// as copies go in; the plan counts them as the page has them.
TEST_F(ReportPlanTest, NumbersThatGainOrLoseADigitAreCounted) {
    for (int i = 0; i < 6; ++i)
        addMessage("200315", "030415-1425020" + std::to_string(i),
                   test::Message{" Extra", " Shop <shop@example.net>", " m", " blist from"},
                   test::copyBytes("Extra", 300, 'p'));
    // These pages have six digits: a limit of six, met by nothing here.
    const Planned all = planned(999999, kNoLimit);
    ASSERT_GE(all.plan.pageBytes, 100000u);
    ASSERT_EQ(all.plan.copies.size(), 10u);
    for (int64_t offset : {0, -1}) {
        const Planned p = planned(all.plan.pageBytes + offset, kNoLimit);
        EXPECT_EQ(p.plan.copies.size(), offset == 0 ? 10u : 9u) << offset;
        EXPECT_EQ(p.page.size(), p.plan.pageBytes) << offset;
        EXPECT_EQ(p.data["counts"]["leftOut"], offset == 0 ? 0 : 1) << offset;
    }
}

// A copy that fails while the page is written is left out and the copies decided again:
// the room it leaves takes an older copy that did not fit, and the plan's page is still
// the written page.
TEST_F(ReportPlanTest, ACopyLeftOutWhileWrittenMakesRoomForAnOlderOne) {
    const uint64_t budget = planned(kNoLimit, kNoLimit).plan.pageBytes - 1;
    env.reportBudget.page = budget;
    env.reportBudget.copy = kNoLimit;
    Stages stages(env, options);
    ASSERT_EQ(stages.plan.messages[0].copy, -1) << "the oldest copy does not fit";
    ASSERT_EQ(stages.plan.messages[4].copy, 0);

    ASSERT_TRUE(leaveCopyOut(stages.tool, stages.facts, stages.tree, 4, CopyOut::beingWritten, &stages.plan));
    EXPECT_EQ(stages.plan.beingWritten, 1u);
    EXPECT_EQ(stages.plan.messages[4].out, CopyOut::beingWritten);
    const std::string page = stages.write();
    EXPECT_EQ(page.size(), stages.plan.pageBytes);
    EXPECT_LE(page.size(), budget);
    const json d = dataOf(page);
    std::vector<std::string> embedded;
    for (const json& c : d["copies"]) embedded.push_back(c["stamp"]);
    EXPECT_EQ(embedded, (std::vector<std::string>{"030415-14250102", "030415-14250101", "030415-14250100"}));
    EXPECT_EQ(d["leftOut"], json::parse(R"(["030415-14250104"])"));
    EXPECT_TRUE(d["messages"][4]["copy"].is_null());
    EXPECT_EQ(d["messages"][0]["copy"], 2);
    EXPECT_EQ(d["budget"]["used"], stages.plan.copyBytes);
}

// A detail whose copy grew between the plan and the writing is left out, so the page
// keeps its bound; the rest is written as planned.
TEST_F(ReportPlanTest, ADetailThatGrewSinceItWasMeasuredIsLeftOut) {
    env.reportBudget.page = kNoLimit;
    env.reportBudget.copy = 0;
    Stages stages(env, options);
    ASSERT_TRUE(stages.plan.messages[4].detailIn);
    const std::string copy = root + "\\200315\\030415-14250104.txt";
    fs.addFile(copy, "X-Grown: " + std::string(500, 'g') + "\r\n" + fs.contents(copy));

    const std::string page = stages.write();
    EXPECT_LT(page.size(), stages.plan.pageBytes);
    const json d = dataOf(page);
    EXPECT_TRUE(d["messages"][4]["detail"].is_null());
    EXPECT_EQ(d["messages"][4]["detailLeftOut"], true);
    EXPECT_TRUE(d["messages"][2]["detail"].is_object());
}

}  // namespace
}  // namespace store
}  // namespace brindlow
