// The recording decision: which settings judge a message, and the two exceptions for a
// match in the whitelist by From, which look at the list type alone.
#include "recording/decision.h"

#include <gtest/gtest.h>

#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::caseName;

struct Flags {
    int logSpam, logNonSpam, quarantineSpam, quarantineNonSpam, dontLogWlist, dontQuarantineWlist;
};

struct DecisionCase {
    const char* name;
    int32_t isSpam;
    int32_t isWhitelisted;
    int32_t listType;
    Flags flags;
    bool countsAsSpam, doLog, doQuarantine;
};

const DecisionCase kDecisionCases[] = {
    {"spam uses the spam flags", 1, 0, 0, {1, 0, 0, 1, 0, 0}, true, true, false},
    {"spam quarantined only", 1, 0, 0, {0, 1, 1, 0, 0, 0}, true, false, true},
    {"non spam uses the non spam flags", 0, 0, 0, {1, 0, 1, 0, 0, 0}, false, false, false},
    {"non spam logged and quarantined", 0, 0, 0, {0, 1, 0, 1, 0, 0}, false, true, true},
    {"any non zero isSpam counts", -7, 0, 0, {1, 0, 0, 0, 0, 0}, true, true, false},
    {"whitelisted spam is judged as non spam", 1, 1, 0, {1, 0, 1, 0, 0, 0}, false, false, false},
    {"whitelisted spam takes the non spam flags", 1, 1, 0, {0, 1, 0, 1, 0, 0}, false, true, true},
    {"whitelisted non spam", 0, 5, 0, {0, 1, 0, 0, 0, 0}, false, true, false},
    {"wlist from drops the log line only", 1, 0, 3, {1, 0, 1, 0, 1, 0}, true, false, true},
    {"wlist from drops the copy only", 0, 0, 3, {0, 1, 0, 1, 0, 1}, false, true, false},
    {"wlist from drops both", 1, 1, 3, {1, 1, 1, 1, 1, 1}, false, false, false},
    {"wlist from exception ignores isSpam", 1, 0, 3, {1, 1, 1, 1, 1, 1}, true, false, false},
    {"exceptions off keep wlist from", 0, 0, 3, {0, 1, 0, 1, 0, 0}, false, true, true},
    {"exceptions apply to list type 3 only", 0, 0, 4, {0, 1, 0, 1, 1, 1}, false, true, true},
    {"exceptions apply to list type 3 not 5", 1, 0, 5, {1, 0, 1, 0, 1, 1}, true, true, true},
    {"nothing switched on", 1, 0, 0, {0, 0, 0, 0, 1, 1}, true, false, false},
};

class Decide : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decide, FollowsTheTable) {
    const DecisionCase& c = GetParam();
    testing_support::TestMessage message;
    message.info.isSpam = c.isSpam;
    message.info.isWhitelisted = c.isWhitelisted;
    message.info.match.listType = c.listType;
    testing_support::TestConfig config;
    config.record.logSpam = c.flags.logSpam;
    config.record.logNonSpam = c.flags.logNonSpam;
    config.record.quarantineSpam = c.flags.quarantineSpam;
    config.record.quarantineNonSpam = c.flags.quarantineNonSpam;
    config.record.dontLogWlistFrom = c.flags.dontLogWlist;
    config.record.dontQuarantineWlistFrom = c.flags.dontQuarantineWlist;

    const Decision d = decide(message.info, config.record);
    EXPECT_EQ(d.countsAsSpam, c.countsAsSpam) << "countsAsSpam";
    EXPECT_EQ(d.doLog, c.doLog) << "doLog";
    EXPECT_EQ(d.doQuarantine, c.doQuarantine) << "doQuarantine";
}

INSTANTIATE_TEST_SUITE_P(Table, Decide, ::testing::ValuesIn(kDecisionCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace brindlow
