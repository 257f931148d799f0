// Quarantine copies over the in-memory OS: header lines then every delivered body byte
// (NUL bytes included) at chunk boundaries, failed reads, appending, the open retry, and
// the cases where nothing may be written or read.
#include "recording/quarantine.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"
#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::TestConfig;
using testing_support::TestMessage;

const char kCopyPath[] = "C:\\Records\\200315\\030415-14250100.txt";

struct CopyFixture {
    TestMessage message;
    TestConfig config;
    FakeOs os;
    FakeMessage body;
    std::vector<const char*> headerLines = {"Subject: x\r\n", "From: y\r\n", "\r\n"};
    CopyFixture() { os.addDirectory("C:\\Records"); }
    void copy(int32_t count = -1) {
        OutputDir dir;
        ASSERT_TRUE(planOutputDir(message.info, config.record, "200315", dir));
        writeQuarantineCopy(os, dir, "030415-14250100", headerLines.data(),
                            count == -1 ? static_cast<int32_t>(headerLines.size()) : count, &body);
    }
    std::string copied() const {
        auto it = os.files.find(kCopyPath);
        return it == os.files.end() ? std::string("<no file>") : it->second;
    }
};

const std::string kHeaders = "Subject: x\r\nFrom: y\r\n\r\n";

// Every byte value, repeated, so a shifted or translated byte shows.
std::string bodyOf(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

TEST(QuarantineCopy, HoldsHeaderLinesThenTheWholeBodyAtEveryChunkBoundary) {
    const struct {
        size_t size;
        int reads;
    } cases[] = {{0, 1}, {1, 2}, {16383, 2}, {16384, 2}, {16385, 3}, {300 * 1024, 20}};
    for (const auto& c : cases) {
        CopyFixture f;
        f.body.bytes = bodyOf(c.size);
        f.copy();
        const std::string got = f.copied();
        EXPECT_EQ(got.size(), kHeaders.size() + c.size) << "body of " << c.size;
        EXPECT_TRUE(got == kHeaders + f.body.bytes) << "body of " << c.size << " differs";
        EXPECT_EQ(f.body.reads, c.reads) << "body of " << c.size;
        EXPECT_EQ(f.os.openStreams, 0);
        EXPECT_LE(f.os.maxWrite, 16384u);
    }
}

TEST(QuarantineCopy, NulBytesAndLineEndsAreCopiedUnchanged) {
    CopyFixture f;
    f.body.bytes = std::string("a\0b\r\nc\n\r", 8) + std::string(16384, '\0') + "tail";
    f.copy();
    EXPECT_TRUE(f.copied() == kHeaders + f.body.bytes) << "got " << f.copied().size() << " bytes";
}

TEST(QuarantineCopy, SetsTheStreamBufferBeforeTheFirstWrite) {
    CopyFixture f;
    f.os.addDirectory("C:\\Records\\200315");
    f.body.bytes = "body";
    f.copy();
    const std::vector<std::string> want = {
        std::string("open a+b ") + kCopyPath, "setbuffer 16384", "write 12", "write 9", "write 2",
        "readmessage 16384", "write 4", "readmessage 16384", "close",
    };
    EXPECT_EQ(f.os.calls, want);
}

TEST(QuarantineCopy, HeaderCountZeroOrNegativeWritesOnlyTheBody) {
    for (int32_t count : {0, -2, INT32_MIN}) {
        CopyFixture f;
        f.body.bytes = "only the body";
        f.copy(count);
        EXPECT_EQ(f.copied(), "only the body") << "headerCount " << count;
    }
}

TEST(QuarantineCopy, AHandleAtItsEndGivesOnlyTheHeaders) {
    CopyFixture f;
    f.body.bytes = "already read";
    f.body.pos = f.body.bytes.size();
    f.copy();
    EXPECT_EQ(f.copied(), kHeaders);
    EXPECT_EQ(f.body.reads, 1);
}

TEST(QuarantineCopy, StartsWhereTheHandleStandsAndLeavesItAtTheEnd) {
    CopyFixture f;
    f.body.bytes = "skipped|copied";
    f.body.pos = 8;
    f.copy();
    EXPECT_EQ(f.copied(), kHeaders + "copied");
    EXPECT_EQ(f.body.pos, f.body.bytes.size());
}

TEST(QuarantineCopy, AFailedReadKeepsWhatItDelivered) {
    const struct {
        const char* name;
        size_t failAfter;
    } cases[] = {
        {"fails at once", 0},
        {"fails inside the first chunk", 100},
        {"fails inside the second chunk", 20000},
        {"fails at a chunk boundary", 16384},
    };
    for (const auto& c : cases) {
        CopyFixture f;
        f.body.bytes = bodyOf(50000);
        f.body.failAfter = c.failAfter;
        f.copy();
        EXPECT_TRUE(f.copied() == kHeaders + f.body.bytes.substr(0, c.failAfter))
            << c.name << ": got " << f.copied().size() - kHeaders.size() << " body bytes, want "
            << c.failAfter;
        EXPECT_EQ(f.os.openStreams, 0) << c.name;
    }
}

TEST(QuarantineCopy, AFailedReadEndsTheCopyEvenWhenMoreCouldBeRead) {
    CopyFixture f;
    f.body.bytes = bodyOf(50000);
    f.body.failAfter = 20000;
    f.body.recoversAfterFailure = true;
    f.copy();
    EXPECT_TRUE(f.copied() == kHeaders + f.body.bytes.substr(0, 20000))
        << "got " << f.copied().size() - kHeaders.size() << " body bytes, want 20000";
    EXPECT_EQ(f.body.reads, 2);
}

TEST(QuarantineCopy, AnExistingFileIsExtended) {
    CopyFixture f;
    f.os.addDirectory("C:\\Records\\200315");
    f.os.addFile(kCopyPath, "earlier copy\n");
    f.body.bytes = "second";
    f.copy();
    EXPECT_EQ(f.copied(), "earlier copy\n" + kHeaders + "second");
}

TEST(QuarantineCopy, AWeeksFirstCopyMakesTheDirectoriesAndRetries) {
    CopyFixture f;
    f.config.record.userLogging = 1;
    f.body.bytes = "b";
    f.copy();
    const std::string path = "C:\\Records\\200315\\alice\\030415-14250100.txt";
    ASSERT_GE(f.os.calls.size(), 4u);
    EXPECT_EQ(f.os.calls[0], "open a+b " + path);
    EXPECT_EQ(f.os.calls[1], "mkdir C:\\Records\\200315");
    EXPECT_EQ(f.os.calls[2], "mkdir C:\\Records\\200315\\alice");
    EXPECT_EQ(f.os.calls[3], "open a+b " + path);
    EXPECT_EQ(f.os.files[path], kHeaders + "b");
}

TEST(QuarantineCopy, AMissingConfigurationDirectoryCreatesAndReadsNothing) {
    CopyFixture f;
    f.config.directory = "C:\\Missing\\";
    f.config.relink();
    f.body.bytes = "never read";
    f.copy();
    EXPECT_TRUE(f.os.files.empty());
    EXPECT_TRUE(f.os.directories.count("C:\\Missing\\200315") == 0);
    EXPECT_EQ(f.body.reads, 0);
    EXPECT_EQ(f.os.openStreams, 0);
}

TEST(QuarantineCopy, RefusesAPathBeyond259) {
    // Directory + "200315" + "\" + 15-character stamp + ".txt": 233 characters of
    // directory fit exactly.
    for (size_t directoryLength : {233u, 234u}) {
        CopyFixture f;
        f.config.directory = "C:\\" + std::string(directoryLength - 4, 'd') + "\\";
        f.config.relink();
        f.os.addDirectory(f.config.directory.substr(0, directoryLength - 1));
        f.body.bytes = "b";
        f.copy();
        const bool fits = directoryLength + 6 + 1 + 15 + 4 <= 259;
        EXPECT_EQ(f.os.files.size(), fits ? 1u : 0u) << "directory of " << directoryLength;
        if (!fits) {
            EXPECT_TRUE(f.os.calls.empty());
            EXPECT_EQ(f.body.reads, 0);
        }
    }
}

TEST(QuarantineCopy, AFullDiskStillReadsToTheEndAndCloses) {
    CopyFixture f;
    f.os.diskFull = true;
    f.body.bytes = bodyOf(40000);
    f.copy();
    EXPECT_EQ(f.copied(), "");
    EXPECT_EQ(f.body.pos, f.body.bytes.size());
    EXPECT_EQ(f.os.openStreams, 0);
}

}  // namespace
}  // namespace brindlow
