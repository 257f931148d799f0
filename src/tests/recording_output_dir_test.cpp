// The output directory: the four layouts, the at-sign rule, the name map, where a name
// or path is refused, and which directories are made in which order.
#include "recording/output_dir.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"
#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::caseName;
using testing_support::show;
using testing_support::TestConfig;
using testing_support::TestMessage;

struct LayoutCase {
    const char* name;
    const char* directory;
    const char* serverName;
    const char* userName;
    bool serverLogging;
    bool userLogging;
    const char* want;
};

const LayoutCase kLayoutCases[] = {
    {"period alone", "D:\\Records\\", "pop3server", "alice", false, false, "D:\\Records\\200315"},
    {"period and server", "D:\\Records\\", "pop3server", "alice", true, false,
     "D:\\Records\\200315\\pop3server"},
    {"period and user", "D:\\Records\\", "pop3server", "alice", false, true,
     "D:\\Records\\200315\\alice"},
    {"server before user", "D:\\Records\\", "pop3server", "alice", true, true,
     "D:\\Records\\200315\\pop3server\\alice"},
    {"server from the user name", "D:\\Records\\", "pop3server", "alice@mailhost", true, true,
     "D:\\Records\\200315\\mailhost\\alice"},
    {"closing at sign stays", "D:\\Records\\", "pop3server", "alice@", true, true,
     "D:\\Records\\200315\\pop3server\\alice@"},
    {"leading at sign empties the user", "D:\\Records\\", "pop3server", "@mailhost", true, true,
     "D:\\Records\\200315\\mailhost\\"},
    {"only the first at sign counts", "D:\\Records\\", "pop3server", "a@b@c", true, true,
     "D:\\Records\\200315\\b@c\\a"},
    {"at sign rule with server logging off", "D:\\Records\\", "pop3server", "alice@mailhost",
     false, true, "D:\\Records\\200315\\alice"},
    {"at sign rule with user logging off", "D:\\Records\\", "pop3server", "alice@mailhost", true,
     false, "D:\\Records\\200315\\mailhost"},
    {"lone at sign stays", "D:\\Records\\", "srv", "@", true, true, "D:\\Records\\200315\\srv\\@"},
    {"colon in the server", "D:\\Records\\", "host:110", "alice", true, false,
     "D:\\Records\\200315\\host_110"},
    {"unsafe user bytes", "D:\\Records\\", "s", "a/b\\c|d\"e<f>g\th", false, true,
     "D:\\Records\\200315\\a_b_c_d_e_f_g_h"},
    {"unsafe bytes after the at sign", "D:\\Records\\", "s", "u@x:y/z", true, true,
     "D:\\Records\\200315\\x_y_z\\u"},
    {"safe bytes stay", "D:\\Records\\", "*?.\xe9 @", "\x7f\x80\xff", true, true,
     "D:\\Records\\200315\\*?.\xe9 @\\\x7f\x80\xff"},
    {"directory without separator", "D:\\Records", "pop3server", "alice", false, false,
     "D:\\Records200315"},
    {"empty directory", "", "s", "u", true, false, "200315\\s"},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, BuildsThePath) {
    const LayoutCase& c = GetParam();
    TestMessage message;
    message.serverName = c.serverName;
    message.userName = c.userName;
    message.relink();
    TestConfig config;
    config.directory = c.directory;
    config.relink();
    config.record.serverLogging = c.serverLogging;
    config.record.userLogging = c.userLogging;
    FakeOs os;
    char path[kPathCapacity];
    ASSERT_TRUE(buildOutputDir(message.info, config.record, "200315", false, os, path));
    EXPECT_EQ(std::string(path), c.want) << "got " << show(path) << ", want " << show(c.want);
    EXPECT_TRUE(os.calls.empty()) << "createMissing off must make nothing";
}

INSTANTIATE_TEST_SUITE_P(Table, Layout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(NameCharMap, ReplacesControlAndReservedBytesOnly) {
    const std::string unsafe = "\"/:<>\\|";
    for (int c = 0; c < 256; ++c) {
        const int want = c < 0x20 || unsafe.find(static_cast<char>(c)) != std::string::npos ? '_' : c;
        EXPECT_EQ(nameCharMap[c], want) << "byte 0x" << std::hex << c;
    }
}

struct LimitCase {
    const char* name;
    size_t directoryLength;  // the directory's characters, ending in a backslash
    size_t serverLength;
    size_t userLength;
    bool serverLogging;
    bool userLogging;
    bool accepted;
};

// With "200315" and each "\" plus component, the path's length is
// directoryLength + 6 (+ 1 + serverLength) (+ 1 + userLength).
const LimitCase kLimitCases[] = {
    {"path of 259 accepted", 253, 3, 3, false, false, true},
    {"path of 260 refused", 254, 3, 3, false, false, false},
    {"259 with both components", 100, 76, 75, true, true, true},
    {"260 with both components", 100, 76, 76, true, true, false},
    {"server name of 255 accepted", 10, 255, 3, false, false, true},
    {"server name of 256 refused", 10, 256, 3, false, false, false},
    {"user name of 255 accepted", 10, 3, 255, false, false, true},
    {"user name of 256 refused", 10, 3, 256, false, false, false},
    {"long server name refused though unused", 10, 300, 3, false, true, false},
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, RefusesWhatDoesNotFitAndMakesNothing) {
    const LimitCase& c = GetParam();
    TestMessage message;
    message.serverName = std::string(c.serverLength, 's');
    message.userName = std::string(c.userLength, 'u');
    message.relink();
    TestConfig config;
    config.directory = "C:\\" + std::string(c.directoryLength - 4, 'd') + "\\";
    config.relink();
    config.record.serverLogging = c.serverLogging;
    config.record.userLogging = c.userLogging;
    FakeOs os;
    char path[kPathCapacity];
    const bool accepted = buildOutputDir(message.info, config.record, "200315", true, os, path);
    EXPECT_EQ(accepted, c.accepted);
    if (accepted) {
        size_t want = c.directoryLength + 6;
        if (c.serverLogging) want += 1 + c.serverLength;
        if (c.userLogging) want += 1 + c.userLength;
        EXPECT_EQ(std::string(path).size(), want);
        EXPECT_FALSE(os.calls.empty());
    } else {
        EXPECT_STREQ(path, "");
        EXPECT_TRUE(os.calls.empty()) << "a refused path must make nothing, got " << os.calls[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Limits, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(CreateMissing, MakesPeriodServerUserInOrderAndNeverTheConfigurationDirectory) {
    TestMessage message;
    TestConfig config;
    config.record.serverLogging = 1;
    config.record.userLogging = 1;
    FakeOs os;
    os.addDirectory("C:\\Records");
    char path[kPathCapacity];
    ASSERT_TRUE(buildOutputDir(message.info, config.record, "200315", true, os, path));
    const std::vector<std::string> want = {
        "mkdir C:\\Records\\200315",
        "mkdir C:\\Records\\200315\\pop3server",
        "mkdir C:\\Records\\200315\\pop3server\\alice",
    };
    EXPECT_EQ(os.calls, want);
    EXPECT_TRUE(os.hasDirectory("C:\\Records\\200315\\pop3server\\alice"));
    EXPECT_STREQ(path, "C:\\Records\\200315\\pop3server\\alice") << "the path is whole again";
}

TEST(CreateMissing, GoesOnAfterAFailedCreation) {
    TestMessage message;
    TestConfig config;
    config.record.serverLogging = 1;
    FakeOs os;
    os.addDirectory("C:\\Records");
    os.failCall = 1;
    char path[kPathCapacity];
    ASSERT_TRUE(buildOutputDir(message.info, config.record, "200315", true, os, path));
    EXPECT_EQ(os.calls.size(), 2u) << "the server directory is still tried";
    EXPECT_FALSE(os.hasDirectory("C:\\Records\\200315\\pop3server"));
}

TEST(CreateMissing, AMissingConfigurationDirectoryStaysMissing) {
    TestMessage message;
    TestConfig config;
    config.record.userLogging = 1;
    FakeOs os;
    char path[kPathCapacity];
    ASSERT_TRUE(buildOutputDir(message.info, config.record, "200315", true, os, path));
    EXPECT_EQ(os.calls.size(), 2u);
    EXPECT_TRUE(os.directories.empty());
}

TEST(BuildOutputDir, RefusesAMessageWithoutAccountNames) {
    TestMessage message;
    TestConfig config;
    FakeOs os;
    char path[kPathCapacity];
    message.info.account = nullptr;
    EXPECT_FALSE(buildOutputDir(message.info, config.record, "200315", true, os, path));
    message.relink();
    message.account.userName = nullptr;
    EXPECT_FALSE(buildOutputDir(message.info, config.record, "200315", true, os, path));
    EXPECT_TRUE(os.calls.empty());
}

}  // namespace
}  // namespace brindlow
