// brindlow-replay's command line: the classification options as they were (a flag alone
// means true and takes a value that reads as one), the table's own refusals with their
// "did you mean", and the values the options cannot hold.
#include "replay/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlow {
namespace replay {
namespace {

using Args = std::vector<std::string>;

TEST(ReplayOptions, FlagOptionsTakeAValueOnlyWhenItReadsAsOne) {
    const struct {
        Args args;
        int32_t spam, whitelisted, auxFlag;
        Args inputs;
    } cases[] = {
        {{"--spam", "a.eml"}, 1, 0, 0, {"a.eml"}},
        {{"--spam", "false", "a.eml"}, 0, 0, 0, {"a.eml"}},
        {{"--spam", "2", "--whitelisted", "-1", "a.eml"}, 2, -1, 0, {"a.eml"}},
        {{"--spam=0", "--aux-flag", "--whitelisted", "true"}, 0, 1, 1, {}},
        {{"a.eml", "--aux-flag"}, 0, 0, 1, {"a.eml"}},
        {{"--spam", "--", "--spam"}, 1, 0, 0, {"--spam"}},
        // The value of an option that takes one is never read as a flag's.
        {{"--user", "true", "--spam", "b.eml"}, 1, 0, 0, {"b.eml"}},
        {{"--spam", "--spam", "false"}, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        const Args args = [&] {
            Args a = {"--config", "C:\\cfg"};
            a.insert(a.end(), c.args.begin(), c.args.end());
            return a;
        }();
        ASSERT_TRUE(parseReplayOptions(args, &options, &error)) << error;
        EXPECT_EQ(options.base.isSpam, c.spam) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.base.isWhitelisted, c.whitelisted) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.base.auxFlag, c.auxFlag) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.inputs, c.inputs) << ::testing::PrintToString(c.args);
    }
}

TEST(ReplayOptions, EveryOptionIsRead) {
    Options options;
    std::string error;
    ASSERT_TRUE(parseReplayOptions({"--config", "cfg", "--manifest=m.json", "--dll", "x\\brindlow.dll",
                                    "--korvane-version", "1.10", "--threads", "8", "--no-progress",
                                    "--live-folder", "--match-kind", "4", "--match-text", "casino", "--list-type", "7",
                                    "--list-text", "a list", "--address", "192.0.2.1", "--server", "mx",
                                    "--user", "me@example.org", "in"},
                                   &options, &error))
        << error;
    EXPECT_EQ(options.config, "cfg");
    EXPECT_EQ(options.manifest, "m.json");
    EXPECT_EQ(options.dll, "x\\brindlow.dll");
    EXPECT_EQ(options.korvaneVersion, "1.10");
    EXPECT_EQ(options.threads, 8);
    EXPECT_EQ(options.progress, 0);
    EXPECT_TRUE(options.liveFolder);
    EXPECT_EQ(options.base.matchKind, 4);
    EXPECT_EQ(options.base.matchText, "casino");
    EXPECT_EQ(options.base.listType, 7);
    EXPECT_EQ(options.base.listText, "a list");
    EXPECT_EQ(options.base.address[0], 192);
    EXPECT_EQ(options.base.server, "mx");
    EXPECT_EQ(options.base.user, "me@example.org");
    EXPECT_EQ(options.inputs, Args({"in"}));
}

TEST(ReplayOptions, CommandLinesTheToolDoesNotTakeAreRefused) {
    const struct {
        Args args;
        const char* want;
    } cases[] = {
        {{"--confg", "c"}, "unknown option --confg (did you mean --config?)"},
        {{"--spma"}, "did you mean --spam?"},
        {{"--threads", "0"}, "option --threads: expected a number from 1 to 64, got \"0\""},
        {{"--threads", "65"}, "from 1 to 64"},
        {{"--threads", "two"}, "got \"two\""},
        {{"--spam=yes"}, "option --spam: expected true or false"},
        {{"--address", "300.1.2.3"}, "option --address: expected a dotted IPv4 address"},
        {{"--match-text", "12345678"}, "\"12345678\" is 8 bytes"},
        {{"--list-type", "8", "--list-text", "a-list-name-of-30-characters.."}, "option --list-text: "},
        {{"--list-type", "7"}, "option --list-type: list type 7 points to a named list"},
        {{"--progress", "--no-progress"}, "contradict"},
        {{"--manifest"}, "option --manifest needs a value"},
        {{"--config", "C:\\cfg\" in.eml"}, "drop the closing backslash"},
        {{"--no-progress=1"}, "takes no value"},
        {{"--match-text", "\x1b[2J"}, ""},  // fits: refused for nothing
    };
    for (const auto& c : cases) {
        Options options;
        std::string error;
        const bool ok = parseReplayOptions(c.args, &options, &error);
        if (*c.want == '\0') {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok) << ::testing::PrintToString(c.args);
        EXPECT_NE(error.find(c.want), std::string::npos)
            << ::testing::PrintToString(c.args) << ": got \"" << error << "\", want \"" << c.want << "\"";
    }
}

TEST(ReplayOptions, HelpAndVersionWinOverEverythingElse) {
    for (const Args& args : {Args{"/?"}, Args{"--help"}, Args{"-h", "--confg"}}) {
        Options options;
        std::string error;
        ASSERT_TRUE(parseReplayOptions(args, &options, &error)) << error;
        EXPECT_TRUE(options.help);
    }
    Options options;
    std::string error;
    ASSERT_TRUE(parseReplayOptions({"--version"}, &options, &error));
    EXPECT_TRUE(options.version);
    const std::string help = replayHelp();
    for (const char* part : {"usage: brindlow-replay", "--config DIR", "--spam [BOOL]", "--threads N",
                             "/?", "--version", "130 interrupted"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
