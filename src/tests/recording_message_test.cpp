// The message pipeline over the in-memory OS: what a message that gets nothing leaves
// alone, the whole call sequence of a week's first message, the shared stamp sequence,
// and a failure moved through every failable call of one message's recording.
#include "recording/message.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"
#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::show;
using testing_support::TestConfig;
using testing_support::TestMessage;

using testing_support::utc;

const int64_t kWhen = utc(2003, 4, 15, 14, 25, 1);
const char kWeek[] = "C:\\Records\\200315";
const char kLog[] = "C:\\Records\\200315\\spamlog.log";

const std::string kHeaders = "Subject: You have won a prize\r\nFrom: Prize Desk <prizedesk>\r\nTo: member17\r\n\r\n";

struct Pipeline {
    TestMessage message;
    TestConfig config;
    FakeOs os;
    StampClock clock;
    FakeMessage body;
    std::vector<const char*> headerLines = {"Subject: You have won a prize\r\n",
                                            "From: Prize Desk <prizedesk>\r\n", "To: member17\r\n",
                                            "\r\n"};

    Pipeline() {
        os.addDirectory("C:\\Records");
        os.clock = {kWhen};
        message.info.isSpam = 1;
        message.info.match.listType = 2;
        const uint8_t address[4] = {192, 0, 2, 10};
        for (int i = 0; i < 4; ++i) message.info.match.address[i] = address[i];
        config.record.logSpam = 1;
        config.record.quarantineSpam = 1;
        body.bytes = "Hello\r\nbody\r\n";
    }
    void record(int32_t headerCount = -1) {
        recordMessage(os, clock, config.record, headerLines.data(),
                      headerCount == -1 ? static_cast<int32_t>(headerLines.size()) : headerCount,
                      &body, message.info);
    }
    std::string file(const std::string& path) const {
        auto it = os.files.find(path);
        return it == os.files.end() ? std::string("<no file>") : it->second;
    }
};

const std::string kExampleLine =
    "030415-14250100 S-i blist 192.0.2.10          <prizedesk>                         "
    "You have won a prize                               member17                       "
    "                     Prize Desk <prizedesk>  You have won a prize\r\n";

TEST(RecordMessage, AMessageThatGetsNothingTouchesNothing) {
    Pipeline p;
    p.config.record.logSpam = 0;
    p.config.record.quarantineSpam = 0;
    p.config.record.logNonSpam = 1;  // the other kind's settings do not count
    p.config.record.quarantineNonSpam = 1;
    p.clock.lastStampTime = kWhen;
    p.clock.sameSecondCount = 4;
    p.record();
    EXPECT_TRUE(p.os.calls.empty()) << "first call: " << p.os.calls.front();
    EXPECT_EQ(p.os.clockReads, 0u);
    EXPECT_EQ(p.clock.lastStampTime, kWhen);
    EXPECT_EQ(p.clock.sameSecondCount, 4);
    EXPECT_EQ(p.body.reads, 0);
}

TEST(RecordMessage, AWeeksFirstMessageMakesItsDirectoriesThenWrites) {
    Pipeline p;
    p.config.record.serverLogging = 1;
    p.record();
    const std::string dir = "C:\\Records\\200315\\pop3server";
    const std::string copy = dir + "\\030415-14250100.txt";
    const std::vector<std::string> want = {
        "lock",
        "now",
        "open a+ " + dir + "\\spamlog.log",
        "mkdir C:\\Records\\200315",
        "mkdir " + dir,
        "open a+ " + dir + "\\spamlog.log",
        "write 230",
        "close",
        "open a+b " + copy,
        "setbuffer 16384",
        "write 31",
        "write 30",
        "write 14",
        "write 2",
        "readmessage 16384",
        "write 13",
        "readmessage 16384",
        "close",
        "unlock",
    };
    EXPECT_EQ(p.os.calls, want);
    EXPECT_EQ(p.file(dir + "\\spamlog.log"), kExampleLine);
    EXPECT_EQ(p.file(copy), kHeaders + p.body.bytes);
    EXPECT_EQ(p.os.writesOutsideLock, 0);
    EXPECT_EQ(p.os.maxLockDepth, 1);
    EXPECT_EQ(p.os.clockReads, 1u);
}

TEST(RecordMessage, ACopyOnlyMessageWritesNoLogLine) {
    Pipeline p;
    p.message.info.match.listType = 3;
    p.config.record.dontLogWlistFrom = 1;
    p.record();
    EXPECT_FALSE(p.os.hasFile(kLog));
    EXPECT_EQ(p.file(std::string(kWeek) + "\\030415-14250100.txt"), kHeaders + p.body.bytes);
}

TEST(RecordMessage, NoHeadersGiveUnknownTexts) {
    for (int32_t count : {0, -3}) {
        Pipeline p;
        p.config.record.quarantineSpam = 0;
        p.record(count);
        const std::string line = p.file(kLog);
        const std::string want = "030415-14250100 S-i blist 192.0.2.10          unknown" +
                                 std::string(28, ' ') + " unknown" + std::string(43, ' ') +
                                 " unknown" + std::string(43, ' ') + " unknown unknown\r\n";
        EXPECT_EQ(line, want) << "headerCount " << count << "\ngot " << show(line);
    }
}

TEST(RecordMessage, StampsCountWithinASecondAcrossConfigurations) {
    Pipeline p;
    TestConfig other;
    other.directory = "C:\\Other\\";
    other.relink();
    other.record.quarantineNonSpam = 1;
    p.os.addDirectory("C:\\Other");
    p.config.record.logSpam = 0;
    p.os.clock = {kWhen, kWhen, kWhen, kWhen + 1};
    p.record();
    // A message that gets nothing between them uses no sequence number.
    p.message.info.isSpam = 0;
    p.record();
    recordMessage(p.os, p.clock, other.record, nullptr, 0, &p.body, p.message.info);
    p.message.info.isSpam = 1;
    p.record();
    p.record();
    EXPECT_TRUE(p.os.hasFile("C:\\Records\\200315\\030415-14250100.txt"));
    EXPECT_TRUE(p.os.hasFile("C:\\Other\\200315\\030415-14250101.txt"));
    EXPECT_TRUE(p.os.hasFile("C:\\Records\\200315\\030415-14250102.txt"));
    EXPECT_TRUE(p.os.hasFile("C:\\Records\\200315\\030415-14250200.txt"));
    EXPECT_EQ(p.os.files.size(), 4u);
    EXPECT_EQ(p.os.clockReads, 4u);
}

TEST(RecordMessage, TheLoadSecondAlreadyCountsAsUsed) {
    Pipeline p;
    p.clock.lastStampTime = kWhen;  // as the module's attach sets it
    p.clock.sameSecondCount = 0;
    p.config.record.quarantineSpam = 0;
    p.record();
    EXPECT_EQ(p.file(kLog).substr(0, 16), "030415-14250101 ");
}

TEST(RecordMessage, AMissingConfigurationDirectoryCreatesNothing) {
    Pipeline p;
    p.config.directory = "C:\\Missing\\";
    p.config.relink();
    p.config.record.serverLogging = 1;
    p.config.record.userLogging = 1;
    p.record();
    EXPECT_TRUE(p.os.files.empty());
    EXPECT_EQ(p.os.directories.size(), 1u) << "only the fixture's C:\\Records";
    EXPECT_EQ(p.body.reads, 0);
    EXPECT_EQ(p.os.openStreams, 0);
    EXPECT_EQ(p.os.lockDepth, 0);
}

TEST(RecordMessage, AFullDiskLeavesEmptyFilesAndClosesThem) {
    Pipeline p;
    p.os.diskFull = true;
    p.record();
    EXPECT_EQ(p.file(kLog), "");
    EXPECT_EQ(p.file(std::string(kWeek) + "\\030415-14250100.txt"), "");
    EXPECT_EQ(p.os.openStreams, 0);
    EXPECT_EQ(p.os.lockDepth, 0);
}

TEST(RecordMessage, LargeWidthsNeedNoLargeWrites) {
    Pipeline p;
    p.config.record.quarantineSpam = 0;
    p.config.record.widthFrom = 100000;
    p.config.record.widthSubject = -100000;
    p.config.record.widthTo = 100000;
    p.record();
    // 46 leading columns, three padded columns, the two full texts, 4 blanks, CR LF.
    EXPECT_EQ(p.file(kLog).size(), 46u + 300000 + 23 + 21 + 4 + 2);
    EXPECT_LE(p.os.maxWrite, 1024u);
}

// ---- one failing call moved through the whole recording ----

bool isFailable(const std::string& call) {
    for (const char* prefix : {"open ", "readline", "write ", "mkdir ", "readmessage ", "modulefilename"}) {
        if (call.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The index in calls of the n-th failable call (from 1), or -1.
int failedCallIndex(const std::vector<std::string>& calls, int n) {
    int seen = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (isFailable(calls[i]) && ++seen == n) return static_cast<int>(i);
    }
    return -1;
}

TEST(RecordMessage, AFailureAtAnyStepSkipsOnlyWhatItMust) {
    // A week's first message, logged and copied, with a body of two chunks.
    auto setUp = [](Pipeline& p) {
        p.config.record.userLogging = 1;
        p.body.bytes = std::string(16384, 'a') + std::string(3616, 'b');
    };
    const std::string logPath = "C:\\Records\\200315\\alice\\spamlog.log";
    const std::string copyPath = "C:\\Records\\200315\\alice\\030415-14250100.txt";
    const std::vector<std::string> copyPieces = {
        "Subject: You have won a prize\r\n", "From: Prize Desk <prizedesk>\r\n", "To: member17\r\n",
        "\r\n", std::string(16384, 'a'), std::string(3616, 'b')};

    Pipeline base;
    setUp(base);
    base.record();
    const std::string fullLog = base.file(logPath);
    ASSERT_EQ(fullLog.size(), 231u);
    const int failableCount = base.os.failableCalls;
    ASSERT_EQ(failableCount, 15);

    for (int n = 1; n <= failableCount; ++n) {
        Pipeline p;
        setUp(p);
        p.os.failCall = n;
        p.record();
        const int index = failedCallIndex(p.os.calls, n);
        ASSERT_GE(index, 0) << "failCall " << n;
        const std::string failed = p.os.calls[static_cast<size_t>(index)];
        SCOPED_TRACE("failCall " + std::to_string(n) + ": " + failed);

        EXPECT_EQ(p.os.openStreams, 0);
        EXPECT_EQ(p.os.lockDepth, 0);
        EXPECT_EQ(p.os.writesOutsideLock, 0);

        // Which stream the failed call belonged to, and how many of its kind came before.
        int opensBefore = 0, copyWritesBefore = 0, readsBefore = 0;
        bool inCopy = false;
        for (int i = 0; i < index; ++i) {
            const std::string& call = p.os.calls[static_cast<size_t>(i)];
            if (call.rfind("open a+b ", 0) == 0) inCopy = true;
            if (call.rfind("open a+ ", 0) == 0) ++opensBefore;
            if (inCopy && call.rfind("write ", 0) == 0) ++copyWritesBefore;
            if (call.rfind("readmessage ", 0) == 0) ++readsBefore;
        }
        if (failed.rfind("open a+b ", 0) == 0) inCopy = true;

        std::string wantLog = fullLog;
        std::string wantCopy;
        for (const std::string& piece : copyPieces) wantCopy += piece;

        if (!inCopy) {
            if (failed.rfind("mkdir ", 0) == 0 || (failed.rfind("open a+ ", 0) == 0 && opensBefore == 1)) {
                wantLog = "<no file>";  // its directory or its retry failed: the line is dropped
            } else if (failed.rfind("write ", 0) == 0) {
                wantLog = "";
            }
        } else if (failed.rfind("write ", 0) == 0) {
            wantCopy.clear();
            for (size_t i = 0; i < copyPieces.size(); ++i) {
                if (static_cast<int>(i) != copyWritesBefore) wantCopy += copyPieces[i];
            }
        } else if (failed.rfind("readmessage ", 0) == 0) {
            wantCopy.clear();
            for (size_t i = 0; i < 4 + static_cast<size_t>(readsBefore); ++i) wantCopy += copyPieces[i];
        }
        EXPECT_TRUE(p.file(logPath) == wantLog)
            << "log: got " << show(p.file(logPath)) << ", want " << show(wantLog);
        EXPECT_TRUE(p.file(copyPath) == wantCopy)
            << "copy: got " << p.file(copyPath).size() << " bytes, want " << wantCopy.size();
    }
}

}  // namespace
}  // namespace brindlow
