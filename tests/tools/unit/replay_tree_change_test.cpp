// What a replay wrote, told from two snapshots of the configuration's tree: lines added
// to the logs, copies that are new or grew, and the folders they lie in.
#include "tree_change.h"

#include <gtest/gtest.h>

namespace brindlow {
namespace replay {
namespace {

TEST(TreeChange, CountsWhatTheFilesGained) {
    const TreeSnapshot before = {
        {"config.dat", {40, 0}},
        {"202610\\spamlog.log", {460, 2}},
        {"202610\\260301-10000000.txt", {900, 0}},
        {"202610\\260301-10000001.txt", {500, 0}},
    };
    const TreeSnapshot after = {
        {"config.dat", {40, 0}},                        // unchanged
        {"202610\\spamlog.log", {920, 4}},              // two more lines
        {"202610\\260301-10000000.txt", {900, 0}},      // unchanged copy
        {"202610\\260301-10000001.txt", {1000, 0}},     // a copy appended to a reused name
        {"202611\\srv\\user\\maillog.log", {230, 1}},   // a new week, server and user
        {"202611\\srv\\user\\SPAMLOG.LOG", {230, 1}},
        {"202611\\srv\\user\\260308-09000000.TXT", {10, 0}},
        {"202611\\stray.tmp", {3, 0}},
    };
    TreeChange change = compareTrees(before, after);
    EXPECT_EQ(change.logLines, 4u);
    EXPECT_EQ(change.logLinesByName["spamlog.log"], 2u);
    EXPECT_EQ(change.logLinesByName["SPAMLOG.LOG"], 1u);
    EXPECT_EQ(change.logLinesByName["maillog.log"], 1u);
    EXPECT_EQ(change.copies, 2u);
    EXPECT_EQ(change.otherFiles, 1u);
    EXPECT_EQ(change.outputDirs,
              std::vector<std::string>({"202610", "202611", "202611\\srv\\user"}));
}

TEST(TreeChange, ShrunkenOrVanishedFilesCountAsNothing) {
    const TreeSnapshot before = {{"w\\spamlog.log", {460, 2}}, {"w\\a.txt", {900, 0}}};
    const TreeSnapshot after = {{"w\\spamlog.log", {230, 1}}, {"w\\b.log", {0, 0}}};
    TreeChange change = compareTrees(before, after);
    EXPECT_EQ(change.logLines, 0u);
    EXPECT_EQ(change.copies, 0u);
    EXPECT_TRUE(change.outputDirs.empty());
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
