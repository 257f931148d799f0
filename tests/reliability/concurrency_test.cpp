// Eight threads recording through the real DLL into three configurations while another
// loads and releases more; then every file on disk is accounted for: unique stamps, each
// line once and whole, each copy byte-identical to its message, and nothing else.
#include "support/win/test_files.h"
#include <atomic>
#include <chrono>
#include <map>
#include <set>

#include "common/win/threads.h"
#include "tests/wine/plugin_fixture.h"
#include "reliability_support.h"

namespace {

using reliability::Sample;

constexpr int kThreads = 8;
constexpr int kMessagesPerThread = 2000;
constexpr int kConfigs = 3;

// Both kinds are logged and copied everywhere; the layouts differ.
const char* const kSettings[kConfigs] = {
    "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nQUARANTINE_NON_SPAM\n",
    "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nQUARANTINE_NON_SPAM\nSPLIT_LOGS\nSERVER_LOGGING\n",
    "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nQUARANTINE_NON_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n",
};

// The configurations the loader thread cycles through; no message is sent to them.
const char* const kChurnSettings[] = {
    "LOG_SPAM\nWIDTH_FROM 3\n",
    "QUARANTINE_NON_SPAM\nUSER_LOGGING\n",
    "# nothing but a comment\n",
    "SPLIT_LOGS\nSERVER_LOGGING\nWIDTH_FULL_SUBJECT -5\n",
};

struct Account {
    std::string server, user;      // as Korvane passes them
    std::string serverDir, userDir;  // the components they give
};

// Thread 3 gives srv3 and u3 both as passed and as directories. The last thread passes "ignored"
// and "u7@relay", and its records are expected under relay and u7: the part after the at sign
// takes the server's place.
Account accountOf(int thread) {
    if (thread == kThreads - 1) return {"ignored", "u7@relay", "relay", "u7"};  // the at-sign rule
    const std::string server = "srv" + std::to_string(thread), user = "u" + std::to_string(thread);
    return {server, user, server, user};
}

// The result depends on thread and index alone. The checks after the run call this again to
// rebuild each message, so anything random or shared in here would make them compare against
// something that was never sent.
Sample sampleOf(int thread, int index) {
    Sample s;
    char subject[64];
    // Thread and index make every subject different, which lets a log line be traced back to its
    // one message.
    std::snprintf(subject, sizeof subject, "run msg t%d i%04d", thread, index);
    s.subject = subject;
    s.to = accountOf(thread).user;
    s.isSpam = index % 3 != 0;
    s.auxFlag = index % 5 == 0;
    s.address[0] = 10;
    s.address[1] = static_cast<uint8_t>(thread);
    // The last two bytes hold the index, high byte first: 1999 gives 7 and 207.
    s.address[2] = static_cast<uint8_t>(index >> 8);
    s.address[3] = static_cast<uint8_t>(index);
    // Mostly short bodies; every 97th spans two chunks. NULs and line ends included.
    const size_t length = index % 97 == 0 ? 16384 + 1000 : static_cast<size_t>((index * 131 + thread * 17) % 2500);
    s.body = "Body of " + s.subject + "\r\n";
    // As 7 and 256 share no factor, 256 bytes in a row take every byte value once. Index 97 gives
    // 17384 of these bytes; thread 2 with index 10 gives 1344.
    for (size_t k = 0; k < length; ++k) s.body += static_cast<char>((k * 7 + index + thread) & 0xFF);
    return s;
}

// The plain layout puts a week's every copy in one directory, which Wine searches name
// by name; it gets one message in eight so that the run stays short.
int configOf(int thread, int index) { return index % 8 == 0 ? 0 : 1 + (thread + index) % 2; }

class Concurrency : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        loadPlugin();
    }
    void TearDown() override {
        // Looked at before the base class takes the fixture down, while the run's boxes can still
        // be told apart from anything the teardown does.
        EXPECT_TRUE(watcher.seen().empty()) << "a box was shown during the run";
        PluginTest::TearDown();
    }
    // No settings line here draws a box; should one come, it is pressed, not waited on.
    standin::BoxWatcher watcher;
};

// Where a message's records go, below its configuration's directory.
std::string subdirOf(int config, int thread) {
    const Account a = accountOf(thread);
    if (config == 1) return "\\" + a.serverDir;
    if (config == 2) return "\\" + a.serverDir + "\\" + a.userDir;
    return std::string();
}

TEST_F(Concurrency, ThreadsRecordEveryMessageOnceAndWhole) {
    std::string dirs[kConfigs];
    int32_t ids[kConfigs];
    for (int c = 0; c < kConfigs; ++c) {
        dirs[c] = makeConfigDir("cfg" + std::to_string(c), kSettings[c]);
        ids[c] = api.loadConfig(dirs[c].c_str());
        ASSERT_GT(ids[c], 0);
    }
    std::vector<std::string> churnDirs;
    for (size_t i = 0; i < sizeof kChurnSettings / sizeof kChurnSettings[0]; ++i)
        churnDirs.push_back(makeConfigDir("churn" + std::to_string(i), kChurnSettings[i]));

    // Each body goes into a file that disappears with its handle, so that no body
    // directory grows (Wine looks names up by reading the whole directory).
    const std::string bodyDir = folder + "bodies\\";
    ASSERT_TRUE(CreateDirectoryA(bodyDir.c_str(), nullptr));
    // ready and go form a starting gate: each sender reports itself and then spins until go is
    // set, so that all eight begin together and not as they are created.
    std::atomic<int> badBodies{0}, ready{0};
    std::atomic<bool> go{false};
    std::vector<brindlow::win::Thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while threads start; the rest is captured by
        // reference. The function must therefore not return between here and the joins, or the
        // threads would use locals that are gone.
        senders.emplace_back([&, t] {
            // Each thread has a message object of its own, so the senders share only the plug-in
            // and the ids. The account is set once, the rest anew for each message.
            standin::HostMessage m;
            const Account a = accountOf(t);
            m.setAccount(a.server, a.user);
            ++ready;
            while (!go) Sleep(0);
            for (int i = 0; i < kMessagesPerThread; ++i) {
                const Sample s = sampleOf(t, i);
                const std::string path = bodyDir + std::to_string(t) + "-" + std::to_string(i);
                HANDLE body = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
                DWORD wrote = 0;
                // The file is wound back to its start after writing, so that reading through the
                // handle begins at the first byte. A failure is only counted here and judged by
                // the main thread after the joins.
                if (body == INVALID_HANDLE_VALUE ||
                    !WriteFile(body, s.body.data(), static_cast<DWORD>(s.body.size()), &wrote, nullptr) ||
                    wrote != s.body.size() || SetFilePointer(body, 0, nullptr, FILE_BEGIN) != 0)
                    ++badBodies;
                s.fill(m);
                m.useHandle(body);
                // The handle must stay open through the call, since closing it deletes the body.
                m.send(api, ids[configOf(t, i)]);
                CloseHandle(body);
            }
        });
    }
    while (ready < kThreads) Sleep(1);
    std::atomic<bool> sending{true};
    std::atomic<int> loads{0}, badIds{0};
    brindlow::win::Thread loader([&] {
        // Starts from the id loaded last before the run. From then on this thread alone loads, so
        // each id it gets has to be above the one before.
        int32_t last = ids[kConfigs - 1];
        while (sending) {
            for (const std::string& dir : churnDirs) {
                const int32_t id = api.loadConfig(dir.c_str());
                if (id <= last) ++badIds;  // ids only grow, and none is 0
                last = id;
                api.releaseConfig(id);
                ++loads;
                Sleep(1);
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (brindlow::win::Thread& s : senders) s.join();
    // Cleared only after the senders are joined, so loading goes on for as long as they send. The
    // loader then ends its pass over churnDirs, with every id released, and the disk is read when
    // no thread is left.
    sending = false;
    loader.join();
    const auto sent = std::chrono::steady_clock::now();
    // Ends the test at once, because with a faulty body the comparisons of the copies would blame
    // the plug-in.
    ASSERT_EQ(badBodies, 0) << "could not write the test's own body files";
    EXPECT_EQ(badIds, 0) << "loadConfig gave an id that was not new";
    EXPECT_GT(loads, 0);

    // Every line, found by what follows its stamp.
    std::map<std::string, std::pair<int, int>> bySuffix;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kMessagesPerThread; ++i) bySuffix[sampleOf(t, i).lineAfterStamp()] = {t, i};
    // Two messages with the same text after the stamp would fall on one key, and a line could then
    // not be credited to the right one.
    ASSERT_EQ(bySuffix.size(), static_cast<size_t>(kThreads * kMessagesPerThread));

    // One place per message at t * 2000 + i, so thread 2 with index 5 is 4005. An empty string
    // means that no line has been found for it yet.
    std::vector<std::string> stampOf(kThreads * kMessagesPerThread);
    std::set<std::string> stamps;
    std::map<std::string, size_t> copyByPath;  // where each logged message's copy must be
    int unexpected = 0, broken = 0;
    for (int c = 0; c < kConfigs; ++c) {
        std::vector<std::string> copies;
        std::set<std::string> dirsSeen, dirsNeeded;
        for (const std::string& name : wintest::listTree(dirs[c])) {
            if (name == "config.dat") continue;
            // Directories are told by their trailing backslash. They are gathered apart from those
            // the files need, and the two sets are compared once the configuration is read.
            if (name.back() == '\\') {
                dirsSeen.insert(name);
                continue;
            }
            // Adds every directory above the file: a\b\c.txt gives "a\" and "a\b\".
            for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1))
                dirsNeeded.insert(name.substr(0, at + 1));
            const std::string file = name.substr(name.rfind('\\') + 1);
            // Copies are set aside until all logs of this configuration are read, because a copy
            // may be listed before the log whose lines say where it belongs.
            if (file.size() > 4 && file.substr(file.size() - 4) == ".txt") {
                copies.push_back(name);
                continue;
            }
            if (file != "spamlog.log" && file != "maillog.log") {
                ADD_FAILURE() << "unexpected file " << dirs[c] << name;
                ++unexpected;
                continue;
            }
            bool whole = false;
            const std::vector<std::string> lines = reliability::logLines(reliability::fileText(dirs[c] + name), &whole);
            EXPECT_TRUE(whole) << name << " ends in part of a line";
            for (const std::string& line : lines) {
                const std::string stamp = reliability::stampOf(line);
                auto it = bySuffix.find(line.substr(stamp.size()));
                if (it == bySuffix.end()) {
                    // Every such line is counted, but only the first five are printed, so that one
                    // fault does not flood the output. The copies below are handled the same way.
                    if (++broken <= 5) ADD_FAILURE() << "a line that no message gives, in " << name << ": " << line;
                    continue;
                }
                const int t = it->second.first, i = it->second.second;
                const size_t n = static_cast<size_t>(t * kMessagesPerThread + i);
                EXPECT_TRUE(stampOf[n].empty()) << "the line of t" << t << " i" << i << " is there twice";
                EXPECT_TRUE(stamps.insert(stamp).second) << "stamp " << stamp << " given twice";
                stampOf[n] = stamp;
                EXPECT_EQ(configOf(t, i), c) << "t" << t << " i" << i << " logged in the wrong configuration";
                const Sample s = sampleOf(t, i);
                // Only configuration 1 has SPLIT_LOGS, so only there do messages that are not spam
                // go to maillog.log.
                const std::string logName = c == 1 && !s.isSpam ? "maillog.log" : "spamlog.log";
                const std::string wantName = reliability::periodOfStamp(stamp) + subdirOf(c, t) + "\\" + logName;
                EXPECT_EQ(name, wantName) << "the line of t" << t << " i" << i;
                // The path leaves out the configuration. Entries do not collide, because stamps
                // are required to be unique over all three and are part of the name.
                copyByPath[reliability::periodOfStamp(stamp) + subdirOf(c, t) + "\\" + stamp + ".txt"] = n;
            }
        }
        // Copies: each named after its message's stamp, beside its line, byte for byte.
        for (const std::string& name : copies) {
            auto it = copyByPath.find(name);
            if (it == copyByPath.end()) {
                if (++unexpected <= 5) ADD_FAILURE() << "a copy that no line names: " << dirs[c] << name;
                continue;
            }
            const size_t n = it->second;
            // Matched copies are taken out, so what remains after the last configuration is
            // exactly the messages whose copy is missing.
            copyByPath.erase(it);
            // Undoes the numbering above: 4005 / 2000 is thread 2 and 4005 % 2000 is index 5.
            const Sample s = sampleOf(static_cast<int>(n) / kMessagesPerThread, static_cast<int>(n) % kMessagesPerThread);
            const std::string got = reliability::fileText(dirs[c] + name);
            if (got != s.copy() && ++broken <= 5)
                ADD_FAILURE() << name << ": " << got.size() << " bytes differ from their message's " << s.copy().size();
        }
        // Equality works both ways here: a directory left empty, or made for a message that was
        // then recorded elsewhere, shows up as one too many.
        EXPECT_EQ(dirsSeen, dirsNeeded) << "directories that hold no record of a message";
    }
    int missingLines = 0;
    for (const std::string& stamp : stampOf) missingLines += stamp.empty();
    EXPECT_EQ(missingLines, 0) << "messages without their log line";
    EXPECT_TRUE(copyByPath.empty()) << copyByPath.size() << " messages without their copy, e.g. "
                                    << (copyByPath.empty() ? "" : copyByPath.begin()->first);
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(stamps.size(), static_cast<size_t>(kThreads * kMessagesPerThread));
    // Loading and releasing a configuration must leave nothing on disk when no message is sent to
    // it, so the settings file has to be alone.
    for (const std::string& dir : churnDirs)
        EXPECT_EQ(wintest::listTree(dir), std::vector<std::string>{"config.dat"}) << dir;
    EXPECT_TRUE(wintest::listTree(bodyDir).empty()) << "body files outlived their handles";

    const auto checked = std::chrono::steady_clock::now();
    using ms = std::chrono::milliseconds;
    std::printf("%d messages on %d threads, %d loads alongside: sent in %lld ms, checked in %lld ms\n",
                kThreads * kMessagesPerThread, kThreads, loads.load(),
                static_cast<long long>(std::chrono::duration_cast<ms>(sent - start).count()),
                static_cast<long long>(std::chrono::duration_cast<ms>(checked - sent).count()));
}

}  // namespace
