// The message plan: what it decides and builds for each configuration, that it steps a
// copy of the stamp clock and never the caller's, and that what recordMessage writes is
// exactly the plan's line in the plan's directory, so the plan the benchmarks time is
// the work the plug-in does.
#include "recording/message_plan.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"
#include "support/log_line_text.h"
#include "recording/message.h"
#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::caseName;
using testing_support::lineBytes;
using testing_support::show;
using testing_support::TestConfig;
using testing_support::TestMessage;
using testing_support::utc;

const int64_t kWhen = utc(2003, 4, 15, 14, 25, 1);

const std::vector<const char*> kHeaderLines = {"Subject: You have won a prize\r\n",
                                               "From: Prize Desk <prizedesk>\r\n", "To: member17\r\n", "\r\n"};

struct PlanCase {
    const char* name;
    int32_t isSpam;
    int32_t listType;
    bool logSpam, logNonSpam, quarantineSpam, splitLogs, serverLogging, userLogging, dontLogWlistFrom;
    bool due, doLog, doQuarantine;
    const char* directory;
    const char* logName;
};

const PlanCase kPlanCases[] = {
    {"spam logged and copied", 1, 2, true, false, true, false, false, false, false,
     true, true, true, "C:\\Records\\200315", "spamlog.log"},
    {"spam logged only", 1, 2, true, false, false, false, false, false, false,
     true, true, false, "C:\\Records\\200315", "spamlog.log"},
    {"split logs send other mail to maillog", 0, 2, false, true, false, true, false, false, false,
     true, true, false, "C:\\Records\\200315", "maillog.log"},
    {"split logs keep spam in spamlog", 1, 2, true, false, false, true, false, false, false,
     true, true, false, "C:\\Records\\200315", "spamlog.log"},
    {"server and user levels", 1, 2, true, false, true, false, true, true, false,
     true, true, true, "C:\\Records\\200315\\pop3server\\alice", "spamlog.log"},
    {"whitelisted by From, copy only", 1, 3, true, false, true, false, false, false, true,
     true, false, true, "C:\\Records\\200315", "spamlog.log"},
    {"nothing due", 0, 2, true, false, true, false, false, false, false,
     false, false, false, "", ""},
};

struct Planned {
    TestMessage message;
    TestConfig config;
    MessagePlan plan;

    explicit Planned(const PlanCase& c) {
        message.info.isSpam = c.isSpam;
        message.info.match.listType = c.listType;
        const uint8_t address[4] = {192, 0, 2, 10};
        for (int i = 0; i < 4; ++i) message.info.match.address[i] = address[i];
        config.record.logSpam = c.logSpam;
        config.record.logNonSpam = c.logNonSpam;
        config.record.quarantineSpam = c.quarantineSpam;
        config.record.splitLogs = c.splitLogs;
        config.record.serverLogging = c.serverLogging;
        config.record.userLogging = c.userLogging;
        config.record.dontLogWlistFrom = c.dontLogWlistFrom;
    }
    bool make(int64_t now, const StampClock& clock) {
        return planMessage(config.record, kHeaderLines.data(), static_cast<int32_t>(kHeaderLines.size()),
                           message.info, now, clock, plan);
    }
};

class Plan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plan, DecidesAndBuildsWithoutTheOs) {
    const PlanCase& c = GetParam();
    Planned p(c);
    ASSERT_EQ(p.make(kWhen, StampClock{kWhen - 1, 6}), c.due);
    if (!c.due) return;
    EXPECT_EQ(p.plan.decision.doLog, c.doLog);
    EXPECT_EQ(p.plan.decision.doQuarantine, c.doQuarantine);
    EXPECT_TRUE(p.plan.hasOutputDir);
    EXPECT_STREQ(p.plan.outputDir.path, c.directory);
    EXPECT_STREQ(p.plan.logName, c.logName);
    EXPECT_STREQ(p.plan.stamp.messageStamp, "030415-14250100");
    EXPECT_STREQ(p.plan.stamp.periodName, "200315");
    EXPECT_STREQ(p.plan.resultText, c.listType == 3 ? " wlist from" : " blist 192.0.2.10");
    EXPECT_STREQ(p.plan.texts.fromText, "<prizedesk>");
    EXPECT_STREQ(p.plan.texts.subjectText, "You have won a prize");
    EXPECT_EQ(p.plan.line.messageStamp, p.plan.stamp.messageStamp) << "the line's stamp is the plan's own";
    EXPECT_EQ(p.plan.line.resultText, p.plan.resultText);
    EXPECT_EQ(p.plan.line.isSpam, c.isSpam != 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Plan, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(Plan, StepsACopyOfTheStampClock) {
    const struct {
        const char* name;
        StampClock clock;
        int64_t now;
        StampClock after;
        const char* messageStamp;
    } steps[] = {
        {"the same second counts on", {kWhen, 0}, kWhen, {kWhen, 1}, "030415-14250101"},
        {"past 99 the sequence grows", {kWhen, 99}, kWhen, {kWhen, 100}, "030415-142501100"},
        {"another second starts at 0", {kWhen, 7}, kWhen + 1, {kWhen + 1, 0}, "030415-14250200"},
        {"an earlier second starts at 0", {kWhen, 7}, kWhen - 1, {kWhen - 1, 0}, "030415-14250000"},
    };
    for (const auto& s : steps) {
        Planned p(kPlanCases[0]);
        const StampClock before = s.clock;
        ASSERT_TRUE(p.make(s.now, before)) << s.name;
        EXPECT_EQ(p.plan.clock.lastStampTime, s.after.lastStampTime) << s.name;
        EXPECT_EQ(p.plan.clock.sameSecondCount, s.after.sameSecondCount) << s.name;
        EXPECT_STREQ(p.plan.stamp.messageStamp, s.messageStamp) << s.name;
        // The same inputs plan the same stamp again: nothing was stepped but the copy.
        Planned again(kPlanCases[0]);
        ASSERT_TRUE(again.make(s.now, before)) << s.name;
        EXPECT_STREQ(again.plan.stamp.messageStamp, s.messageStamp) << s.name;
    }
}

// A message without account names has no directory, but it still takes its stamp: the
// sequence counts it as recordMessage always has.
TEST(Plan, ARefusedDirectoryStillTakesAStampAndWritesNothing) {
    Planned p(kPlanCases[0]);
    p.message.info.account = nullptr;
    ASSERT_TRUE(p.make(kWhen, StampClock{kWhen, 3}));
    EXPECT_FALSE(p.plan.hasOutputDir);
    EXPECT_STREQ(p.plan.outputDir.path, "");
    EXPECT_EQ(p.plan.clock.sameSecondCount, 4);

    FakeOs os;
    FakeMessage body;
    body.bytes = "never read";
    writePlannedMessage(os, p.plan, &body);
    EXPECT_TRUE(os.calls.empty()) << "first call: " << os.calls.front();
    EXPECT_EQ(body.reads, 0);
}

// recordMessage writes the plan's composed line, in the plan's directory under the plan's
// log name, for every configuration of the table that logs.
TEST(Plan, IsWhatRecordMessageWrites) {
    for (const PlanCase& c : kPlanCases) {
        if (!c.doLog) continue;
        SCOPED_TRACE(c.name);
        const StampClock clock{kWhen, 2};
        Planned p(c);
        ASSERT_TRUE(p.make(kWhen, clock));
        LogLineSegments segments;
        composeLogLine(p.plan.line, segments);
        std::string want;
        for (char ch : lineBytes(segments)) {
            if (ch == '\n') want += '\r';
            want += ch;
        }

        FakeOs os;
        os.addDirectory("C:\\Records");
        os.clock = {kWhen};
        StampClock recordClock = clock;
        FakeMessage body;
        recordMessage(os, recordClock, p.config.record, kHeaderLines.data(),
                      static_cast<int32_t>(kHeaderLines.size()), &body, p.message.info);
        const std::string logPath = std::string(p.plan.outputDir.path) + "\\" + p.plan.logName;
        ASSERT_TRUE(os.hasFile(logPath)) << logPath;
        EXPECT_EQ(os.files[logPath], want) << "got " << show(os.files[logPath]) << "\nwant " << show(want);
        EXPECT_EQ(recordClock.lastStampTime, p.plan.clock.lastStampTime);
        EXPECT_EQ(recordClock.sameSecondCount, p.plan.clock.sameSecondCount);
        EXPECT_EQ(os.hasFile(std::string(p.plan.outputDir.path) + "\\" + p.plan.stamp.messageStamp + ".txt"),
                  c.doQuarantine);
    }
}

}  // namespace
}  // namespace brindlow
