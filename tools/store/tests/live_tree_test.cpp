// The tools over a tree the plug-in is writing while they read it: a copy written a
// moment ago, or one that grows while it is read, is "being written", never handed out
// or judged as whole; a copy that settles while it is looked at again is taken whole.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "store/live_copy.h"
#include "test_support.h"

namespace brindlow {
namespace store {
namespace {

using test::Message;
using test::copyBytes;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kSettings[] = "LOG_SPAM\nQUARANTINE_SPAM\n";
const char kDone[] = "030415-14250000";     // a copy written long ago
const char kWriting[] = "030415-14250100";  // the copy the plug-in is at work on

// How the plug-in is at work on the copy kWriting while the tool runs.
enum class Writer {
    stillWriting,    // its last write a second ago, and it goes on appending at every pause
    settles,         // its last write a second ago, then nothing more
    growsWhileRead,  // long written, then appended to after the tool's first read
    emptyJustMade,   // made a moment ago, nothing in it yet, and still empty at every look
};

struct Case {
    const char* name;
    Writer writer;
    bool beingWritten;  // what the tools should make of it
};

const Case kCases[] = {
    {"still being written", Writer::stillWriting, true},
    {"settles while looked at again", Writer::settles, false},
    {"grows while it is read", Writer::growsWhileRead, true},
    {"empty, just made", Writer::emptyJustMade, true},
};

class LiveTree : public test::StoreFixture {
protected:
    std::string doneCopy = copyBytes("Done", 4000);
    std::string writingCopy = copyBytes("Large", 70000);

    std::string copyPath(const char* stamp) const { return root + "\\200315\\" + stamp + ".txt"; }

    void build(Writer writer) {
        useSettings(kSettings);
        env.chunkSize = 4096;
        addMessage("200315", kDone, Message{" Done", " Ann <ann@example.org>", " bob", " blist from"}, doneCopy);
        if (writer == Writer::emptyJustMade) writingCopy.clear();
        addMessage("200315", kWriting, Message{" Large", " Ann <ann@example.org>", " bob", " blist from"},
                   writingCopy);
        const std::string path = copyPath(kWriting);
        if (writer != Writer::growsWhileRead) fs.setModified(path, machine.clock - 1);
        env.pause = [this, writer, path](unsigned milliseconds) {
            machine.clock += milliseconds / 1000;
            ++pauses;
            if (writer == Writer::stillWriting) {
                fs.addFile(path, fs.contents(path) + std::string(500, 'y') + "\r\n");
                fs.setModified(path, machine.clock);
            } else if (writer == Writer::emptyJustMade) {
                fs.setModified(path, machine.clock);
            }
        };
        if (writer == Writer::growsWhileRead) {
            fs.onRead(path, [this, path](int reads) {
                if (reads != 1) return;
                fs.addFile(path, fs.contents(path) + "more of the body\r\n");
                fs.setModified(path, machine.clock);
            });
        }
    }

    int pauses = 0;
};

TEST_F(LiveTree, ExportEmlLeavesOutACopyBeingWritten) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs = tools::MemoryFileSystem();
        build(c.writer);
        const std::string out = std::string("C:\\out-") + std::to_string(&c - kCases);
        const int code = run({"export", root, "--eml", out});
        EXPECT_EQ(fs.contents(out + "\\" + kDone + ".eml"), doneCopy) << shown();
        if (c.beingWritten) {
            EXPECT_EQ(code, tools::kExitPartial) << shown();
            EXPECT_FALSE(fs.exists(out + "\\" + kWriting + ".eml")) << shown();
            EXPECT_TRUE(has(console.outText, "S-i    busy    Ann")) << shown();
            EXPECT_TRUE(has(console.outText, "exported 1 of 2 matching messages to " + out +
                                                 "; 1 being written by the plug-in (busy) were left out: run the export again"))
                << shown();
            EXPECT_TRUE(has(console.errText, "200315\\" + std::string(kWriting) + ".txt")) << shown();
        } else {
            EXPECT_EQ(code, tools::kExitOk) << shown();
            EXPECT_EQ(fs.contents(out + "\\" + kWriting + ".eml"), fs.contents(copyPath(kWriting))) << shown();
            EXPECT_TRUE(has(console.outText, "exported 2 of 2 matching messages")) << shown();
            EXPECT_GT(pauses, 0) << "the copy was taken at its first look";
        }
        for (const std::string& path : fs.paths()) EXPECT_FALSE(has(path, ".partial")) << path;
    }
}

TEST_F(LiveTree, ExportMboxNeverCallsACopyBeingWrittenWhole) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs = tools::MemoryFileSystem();
        build(c.writer);
        const int code = run({"export", root, "--mbox", "C:\\out.mbox"});
        const std::string mbox = fs.contents("C:\\out.mbox");
        if (!c.beingWritten) {
            EXPECT_EQ(code, tools::kExitOk) << shown();
            EXPECT_TRUE(has(console.outText, "exported 2 of 2 matching messages")) << shown();
            continue;
        }
        EXPECT_EQ(code, tools::kExitPartial) << shown();
        EXPECT_TRUE(has(console.outText, "exported 1 of 2 matching messages")) << shown();
        EXPECT_FALSE(has(console.outText, "exported 2 of 2")) << shown();
        if (c.writer == Writer::growsWhileRead) {
            // Its bytes went into the mbox before the change was seen: the message is named.
            EXPECT_TRUE(has(console.errText, "changed while it was read")) << shown();
            EXPECT_TRUE(has(console.errText, "message 2 of the mbox is not whole")) << shown();
        } else {
            EXPECT_FALSE(has(mbox, "Subject: Large")) << shown();
        }
    }
}

TEST_F(LiveTree, SearchMarksACopyBeingWritten) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs = tools::MemoryFileSystem();
        build(c.writer);
        // search reads no copy, so a copy that grows only while read looks settled to it.
        const bool marked = c.beingWritten && c.writer != Writer::growsWhileRead;
        ASSERT_EQ(run({"search", root, "--csv"}), tools::kExitOk) << shown();
        EXPECT_EQ(has(console.outText, "\"" + std::string(kWriting) + "\""), true) << shown();
        EXPECT_EQ(has(console.outText, "\"being written\""), marked) << shown();
        EXPECT_EQ(has(console.errText, "1 copy is being written by the plug-in"), marked) << shown();
        ASSERT_EQ(run({"search", root}), tools::kExitOk) << shown();
        EXPECT_EQ(has(console.outText, "S-i    busy    Ann"), marked) << shown();
    }
}

TEST_F(LiveTree, VerifyCallsACopyBeingWrittenANotice) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs = tools::MemoryFileSystem();
        build(c.writer);
        const bool marked = c.beingWritten && c.writer != Writer::growsWhileRead;
        // An empty copy being written is not an empty copy yet.
        EXPECT_EQ(run({"verify", root}), tools::kExitOk) << shown();
        EXPECT_EQ(has(console.outText, std::string(kWriting) + ".txt: is being written by the plug-in"), marked)
            << shown();
        EXPECT_FALSE(has(console.outText, "empty copy")) << shown();
    }
}

// Once the plug-in is done with a copy, an empty one is damage again.
TEST_F(LiveTree, AnEmptyCopyLongWrittenIsStillDamage) {
    build(Writer::growsWhileRead);
    fs.addFile(copyPath(kWriting), "");
    EXPECT_EQ(run({"verify", root}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.outText, "is an empty copy")) << shown();
}

}  // namespace
}  // namespace store
}  // namespace brindlow
