// The guard of a replay's start over the memory file system and machine: the wait for
// the clock to pass the newest stamp of the week the plug-in writes (copies and log
// lines, server and user folders), the refusal of a clock that stepped back and of a
// folder someone else writes, the lock of one replay at a time and a stale one taken
// over, and the last stamp that lets the next replay in.
#include "replay/stamp_guard.h"

#include <gtest/gtest.h>

#include "common/memory_file_system.h"
#include "common/memory_machine.h"
#include "recording/stamp.h"
#include "replay/replay_files.h"

namespace brindlow {
namespace replay {
namespace {

using tools::MemoryFileSystem;

// Ends in a backslash so that the tests can append file and folder names directly.
constexpr char kConfig[] = "C:\\cfg\\";
constexpr int64_t kNow = 1772461500;  // 2026-03-02 14:25:00 UTC, in week 202609

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Built with the recorder's own makeStampTexts, so the tests follow its format and do not repeat
// it. For kNow - 5 and sequence 3 the text ends in 14245503: the time 14:24:55, then the sequence.
std::string stampOf(int64_t second, int32_t sequence) {
    StampTexts t;
    makeStampTexts(second, sequence, t);
    return t.messageStamp;
}
// The sequence has no part in the week's name, so 0 will do.
std::string weekOf(int64_t second) {
    StampTexts t;
    makeStampTexts(second, 0, t);
    return t.periodName;
}

// Holds one tree, clock and console for tests of a single guard. Tests that go through a table
// build their own tree and machine for each row, because a guard's start changes both: it leaves
// files and may move the clock.
class Guard : public ::testing::Test {
protected:
    void SetUp() override {
        fs.addFile("C:\\cfg\\config.dat", "QUARANTINE_SPAM\n");
        machine.clock = kNow;
    }
    // A copy named after the stamp of second, in its week folder (below it: sub).
    void addCopy(int64_t second, int32_t sequence = 0, const std::string& sub = "") {
        // The folder is derived from the stamp's own second, so a copy dated into another week
        // lands in that week's folder. A sub folder has to bring its trailing backslash.
        fs.addFile(std::string(kConfig) + weekOf(second) + "\\" + sub + stampOf(second, sequence) + ".txt", "m");
    }
    tools::ToolEnv env() { return {fs, console, stop, machine}; }
    StampGuard::Start startGuard(StampGuard& guard, bool live = false) {
        // Emptied first, so that a reason found after the call comes from this start and not from
        // an earlier refusal.
        reason.clear();
        return guard.start(live, &reason);
    }

    MemoryFileSystem fs;
    tools::StringConsole console;
    tools::StopFlag stop;
    tools::MemoryMachine machine{fs};
    // Built from the four members above, so it has to stay below them.
    tools::ToolEnv tool = env();
    std::string reason;
};

// Each row is a small tree and the one stamp that must win, or "" where nothing in it may count.
// Copies are accepted in the week folder and in the server and user folders below it, but not
// deeper.
TEST_F(Guard, TheNewestStampIsReadFromCopiesAndLogLinesOfTheWeeksFromAMinuteAgo) {
    const std::string week = std::string(kConfig) + weekOf(kNow) + "\\";
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string want;  // the newest stamp's text, "" for none
    };
    // s100 is there for the comparison of sequences as numbers: in the same second, 100 is newer
    // than 99, although as text it would sort before it.
    const std::string s0 = stampOf(kNow - 5, 0), s3 = stampOf(kNow - 5, 3), s100 = stampOf(kNow - 5, 100);
    const std::string line = " S-i blist from                 <a@b>\r\n";
    const Row rows[] = {
        {"a copy", {{week + s0 + ".txt", "m"}}, s0},
        {"a copy in a user folder", {{week + "pop.example.org\\reader\\" + s3 + ".TXT", "m"}}, s3},
        {"too deep for the plug-in", {{week + "a\\b\\c\\" + s3 + ".txt", "m"}}, ""},
        {"sequences as numbers", {{week + s100 + ".txt", "m"}, {week + stampOf(kNow - 5, 99) + ".txt", "m"}},
         s100},
        {"a log line", {{week + "maillog.log", s0 + line + s3 + line}}, s3},
        {"a log line's stamp before a later second", {{week + "spamlog.log", stampOf(kNow - 9, 5) + line}},
         stampOf(kNow - 9, 5)},
        {"no stamp in another log's name", {{week + "other.log", s3 + line}}, ""},
        {"a name that is no stamp", {{week + s0 + "x.txt", "m"}, {week + "2603021425.txt", "m"}}, ""},
        {"a stamp of another year than its folder's", {{week + "990302-14245503.txt", "m"}}, ""},
        {"a week folder of last year", {{std::string(kConfig) + "202552\\" + s3 + ".txt", "m"}}, ""},
        {"not a week folder", {{std::string(kConfig) + "mail\\" + s3 + ".txt", "m"}}, ""},
    };
    for (const Row& row : rows) {
        MemoryFileSystem tree;
        tree.addDirectory(kConfig);
        for (const auto& [path, bytes] : row.files) tree.addFile(path, bytes);
        std::optional<TreeStamp> newest;
        ASSERT_TRUE(findNewestStamp(tree, kConfig, kNow, &newest).ok()) << row.name;
        // No stamp found is a success with an empty optional, not an error, and shows here as "".
        EXPECT_EQ(newest ? newest->text : std::string(), row.want) << row.name;
    }
}

TEST_F(Guard, AWeekFolderLaterThanTheClockIsRead) {
    // The clock stepped back across a week's end: the newest stamp is in a later week.
    addCopy(kNow + 8 * 86400, 0);
    std::optional<TreeStamp> newest;
    ASSERT_TRUE(findNewestStamp(fs, kConfig, kNow, &newest).ok());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->second, kNow + 8 * 86400);
}

// A stamp has a resolution of one second, so a new record is sure to be newer once the clock has
// left the newest one's second. For a stamp two seconds ahead that means waiting until kNow + 3.
TEST_F(Guard, ItWaitsUntilTheClockHasPassedTheNewestStampsSecond) {
    struct Row {
        const char* name;
        int64_t newest;  // relative to now
        bool waits;
    };
    const Row rows[] = {
        {"a stamp of a second ago", -1, false},
        {"a stamp of this second", 0, true},
        {"a stamp two seconds ahead", 2, true},
    };
    for (const Row& row : rows) {
        MemoryFileSystem tree;
        tree.addFile("C:\\cfg\\config.dat", "");
        // Naming the newest stamp as replay's own keeps the refusal of foreign records out of this
        // test, so the waiting is all that is left to see.
        tree.addFile(std::string(kConfig) + kLastName, stampOf(kNow + row.newest, 0) + "\n");
        tree.addFile(std::string(kConfig) + weekOf(kNow) + "\\" + stampOf(kNow + row.newest, 0) + ".txt", "m");
        tools::MemoryMachine clock{tree};
        clock.clock = kNow;
        tools::ToolEnv here{tree, console, stop, clock};
        StampGuard guard(here, kConfig);
        EXPECT_EQ(guard.start(false, &reason), StampGuard::Start::go) << row.name << ": " << reason;
        EXPECT_EQ(!clock.sleeps.empty(), row.waits) << row.name;
        EXPECT_GT(clock.clock, kNow + row.newest) << row.name << ": the clock is past the stamp's second";
        // The wait has an exact end: the first second after the stamp.
        if (row.waits) EXPECT_EQ(clock.clock, kNow + row.newest + 1) << row.name << ": no longer than that";
    }
}

// One second beyond what is allowed: 3 seconds ahead, as the expected reason says. Such a gap is
// refused and not waited out.
TEST_F(Guard, AStampFurtherAheadMeansTheClockSteppedBack) {
    addCopy(kNow + kStampAheadAllowed + 1, 4);
    StampGuard guard(tool, kConfig);
    // live is true, and the start is still refused: --live-folder lifts the check for foreign
    // records, not the one of the clock.
    EXPECT_EQ(startGuard(guard, true), StampGuard::Start::refused);
    EXPECT_TRUE(contains(reason, "3 seconds ahead of this computer's clock: the clock has stepped back")) << reason;
    EXPECT_TRUE(contains(reason, stampOf(kNow + 3, 4) + " in C:\\cfg\\202609\\" + stampOf(kNow + 3, 4) + ".txt"))
        << reason;
    EXPECT_TRUE(machine.sleeps.empty()) << "refused at once, not waited for";
    guard.release();
    EXPECT_FALSE(fs.exists(std::string(kConfig) + kLockName)) << "the lock goes with a refusal too";
}

TEST_F(Guard, ClockThatStandsStillIsNotWaitedForForever) {
    addCopy(kNow, 0);
    fs.addFile(std::string(kConfig) + kLastName, stampOf(kNow, 0) + "\n");
    // Undoes whatever the sleep added to the clock. The guard must give up after a limited number
    // of sleeps; a loop that watches the clock alone would not end here.
    machine.onSleep = [this] { machine.clock = kNow; };
    StampGuard guard(tool, kConfig);
    EXPECT_EQ(startGuard(guard), StampGuard::Start::refused);
    EXPECT_TRUE(contains(reason, "the clock did not pass the second of the newest record")) << reason;
    EXPECT_LE(machine.sleeps.size(), 50u);
}

TEST_F(Guard, CtrlCDuringTheWaitStops) {
    addCopy(kNow + 1, 0);
    fs.addFile(std::string(kConfig) + kLastName, stampOf(kNow + 1, 0) + "\n");
    // The stop comes during the first sleep, and one sleep in all is allowed: the flag is looked
    // at after each of them. The outcome is stopped, which a caller can tell from a refusal.
    machine.onSleep = [this] { stop.request(); };
    StampGuard guard(tool, kConfig);
    EXPECT_EQ(startGuard(guard), StampGuard::Start::stopped);
    EXPECT_EQ(machine.sleeps.size(), 1u);
}

// A fresh record may come from a plug-in at work in this folder. It is put down to a replay when
// the last-stamp file names that very stamp; an older sequence, 1 against 2, means that somebody
// wrote since.
TEST_F(Guard, RecordsOfTheLastMinuteThatNoReplayWroteAreRefused) {
    struct Row {
        const char* name;
        int64_t newest;    // relative to now
        const char* last;  // the last-stamp file's text, nullptr for none
        bool live;         // --live-folder
        bool goes;
    };
    const std::string newest = stampOf(kNow - 30, 2), older = stampOf(kNow - 30, 1) + "\n";
    // Ends in CR LF, so the reader has to accept either line ending. These strings live as long as
    // rows, which keeps bare pointers into them.
    const std::string same = newest + "\r\n";
    const Row rows[] = {
        {"no replay wrote there", -30, nullptr, false, false},
        {"a replay wrote them", -30, same.c_str(), false, true},
        {"someone wrote after the replay", -30, older.c_str(), false, false},
        {"a last stamp that is no stamp", -30, "yesterday\n", false, false},
        {"the user knows", -30, nullptr, true, true},
        {"a record of more than a minute ago", -61, nullptr, false, true},
    };
    for (const Row& row : rows) {
        MemoryFileSystem tree;
        tree.addFile("C:\\cfg\\config.dat", "");
        tree.addFile(std::string(kConfig) + weekOf(kNow) + "\\spamlog.log",
                     stampOf(kNow + row.newest, 2) + " S-i blist from  <a@b>\r\n");
        if (row.last) tree.addFile(std::string(kConfig) + kLastName, row.last);
        tools::MemoryMachine clock{tree};
        clock.clock = kNow;
        tools::ToolEnv here{tree, console, stop, clock};
        StampGuard guard(here, kConfig);
        reason.clear();
        EXPECT_EQ(guard.start(row.live, &reason) == StampGuard::Start::go, row.goes) << row.name << ": " << reason;
        if (!row.goes) {
            // The reason names the stamp and the file it was found in, so the user can look up who
            // wrote it.
            EXPECT_TRUE(contains(reason, "a record of the last minute that no replay wrote (" +
                                             stampOf(kNow + row.newest, 2) + " in C:\\cfg\\202609\\spamlog.log)"))
                << row.name << ": " << reason;
            EXPECT_TRUE(contains(reason, "--live-folder")) << reason;
        }
    }
}

// Shows two starts in a row. The copies in kNow's second would be refused as foreign records if
// handedOver had not noted the newest of them.
TEST_F(Guard, TheNewestStampAfterTheHandOverLetsTheNextReplayIn) {
    {
        StampGuard first(tool, kConfig);
        ASSERT_EQ(startGuard(first), StampGuard::Start::go) << reason;
        addCopy(kNow, 1);  // what the plug-in wrote
        addCopy(kNow, 2);
        // Called after the copies are there, as it looks for the newest stamp at that moment. The
        // end of the block then drops the lock without a call of release().
        first.handedOver();
    }
    EXPECT_EQ(fs.contents(std::string(kConfig) + kLastName), stampOf(kNow, 2) + "\n");
    EXPECT_FALSE(fs.exists(std::string(kConfig) + kLockName));
    StampGuard second(tool, kConfig);
    EXPECT_EQ(startGuard(second), StampGuard::Start::go) << reason;
    EXPECT_EQ(machine.clock, kNow + 1) << "waited for the first one's last second to pass";
}

TEST_F(Guard, OneReplayAtATime) {
    machine.self = {1200, 77};
    StampGuard first(tool, kConfig);
    ASSERT_EQ(startGuard(first), StampGuard::Start::go) << reason;
    const std::string lock = fs.contents(std::string(kConfig) + kLockName);
    EXPECT_EQ(lock, "brindlow-replay.lock\nprocess 1200 77\nstarted 2026-03-02 14:25:00 UTC\n");

    // Another process, while the first runs.
    machine.running.push_back(machine.self);
    machine.self = {1300, 99};
    StampGuard second(tool, kConfig);
    EXPECT_EQ(startGuard(second), StampGuard::Start::refused);
    EXPECT_EQ(reason, "another brindlow-replay (process 1200, started 2026-03-02 14:25:00 UTC) is replaying into "
                      "C:\\cfg\\; two replays at once would add messages to each other's copies (its lock: "
                      "C:\\cfg\\brindlow-replay.lock)");
    // release() gives back a lock this guard holds. After a refusal it holds none, and the first
    // guard's file must survive.
    second.release();
    EXPECT_EQ(fs.contents(std::string(kConfig) + kLockName), lock) << "the refused one leaves the lock alone";

    first.release();
    EXPECT_FALSE(fs.exists(std::string(kConfig) + kLockName));
    StampGuard third(tool, kConfig);
    EXPECT_EQ(startGuard(third), StampGuard::Start::go) << reason;
    // Neither taking nor releasing the lock may leave helper files in the configuration folder.
    for (const std::string& path : fs.paths())
        EXPECT_FALSE(contains(path, ".partial") || contains(path, ".stale")) << path << " left behind";
}

// A process is known by its id and its start together, since ids are used again. In the second row
// 1200 is running but started at 77, not 76, so the holder in the lock is gone.
TEST_F(Guard, ALockWhoseProcessEndedIsTakenOverWithANotice) {
    struct Row {
        const char* name;
        tools::ProcessName holder;  // in the lock; the machine runs {1200, 77}
    };
    const Row rows[] = {
        {"no process has its id", {1300, 5}},
        {"its id belongs to a process started later", {1200, 76}},
    };
    for (const Row& row : rows) {
        MemoryFileSystem tree;
        tree.addFile("C:\\cfg\\config.dat", "");
        tree.addFile(std::string(kConfig) + kLockName,
                     "brindlow-replay.lock\nprocess " + std::to_string(row.holder.id) + " " +
                         std::to_string(row.holder.started) + "\nstarted 2026-03-01 08:00:00 UTC\n");
        tools::MemoryMachine other{tree};
        other.clock = kNow;
        other.running = {{1200, 77}};
        tools::StringConsole out;
        tools::ToolEnv here{tree, out, stop, other};
        StampGuard guard(here, kConfig);
        reason.clear();
        EXPECT_EQ(guard.start(false, &reason), StampGuard::Start::go) << row.name << ": " << reason;
        EXPECT_EQ(out.errText, "brindlow-replay: notice: the lock C:\\cfg\\brindlow-replay.lock of process " +
                                   std::to_string(row.holder.id) +
                                   ", started 2026-03-01 08:00:00 UTC, which no longer runs, was taken over\n")
            << row.name;
        // The new lock names the process that took over. 4242 with start 1000 is the memory
        // machine's own process where a test sets no other.
        EXPECT_TRUE(contains(tree.contents(std::string(kConfig) + kLockName), "process 4242 1000\n")) << row.name;
        EXPECT_EQ(tree.paths().size(), 3u) << row.name << ": the folder, config.dat and the new lock";
    }
}

// A file that does not read as a lock might be the user's own, so it is neither taken over nor
// removed, not even by release().
TEST_F(Guard, AFileUnderTheLocksNameThatIsNoLockIsLeftAlone) {
    fs.addFile(std::string(kConfig) + kLockName, "notes\n");
    StampGuard guard(tool, kConfig);
    EXPECT_EQ(startGuard(guard), StampGuard::Start::refused);
    EXPECT_TRUE(contains(reason, "C:\\cfg\\brindlow-replay.lock is there but is not a lock of brindlow-replay")) << reason;
    guard.release();
    EXPECT_EQ(fs.contents(std::string(kConfig) + kLockName), "notes\n");
}

TEST_F(Guard, APartialLockThatACutShortRunLeftIsNoObstacle) {
    // The lock is first written under a name with the process id in it. 4242 is this run's own id,
    // so the leftover sits exactly where the new file has to go.
    fs.addFile(std::string(kConfig) + kLockName + ".4242.partial", "brindlow-replay.lock\nproc");
    StampGuard guard(tool, kConfig);
    EXPECT_EQ(startGuard(guard), StampGuard::Start::go) << reason;
    EXPECT_FALSE(fs.exists(std::string(kConfig) + kLockName + ".4242.partial"));
}

TEST_F(Guard, ALockThatCannotBeMadeIsARefusal) {
    // Makes the first step fail, the creation of the partial file. The start must turn that into a
    // refusal with a reason and not go on without a lock.
    fs.failOn("createNew", std::string(kConfig) + kLockName + ".4242.partial", 5);
    StampGuard guard(tool, kConfig);
    EXPECT_EQ(startGuard(guard), StampGuard::Start::refused);
    EXPECT_TRUE(contains(reason, "cannot take the lock C:\\cfg\\brindlow-replay.lock: ")) << reason;
}

// Names match whatever the case of their letters, and something has to follow the dot:
// "brindlow-replay." alone is not one of them.
TEST(ReplayFiles, TheirNamesAreKnown) {
    EXPECT_TRUE(isReplayFileName("brindlow-replay.lock"));
    EXPECT_TRUE(isReplayFileName("BRINDLOW-REPLAY.LAST"));
    EXPECT_TRUE(isReplayFileName("brindlow-replay.lock.12.partial"));
    EXPECT_FALSE(isReplayFileName("brindlow-replay."));
    EXPECT_FALSE(isReplayFileName("brindlow-replay"));
    EXPECT_FALSE(isReplayFileName("config.dat"));
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
