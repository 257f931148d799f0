// Faults around the plug-in, through the real DLL: a configuration directory missing or
// deleted, a log held by another process without sharing, a handle whose reads fail
// part-way, a full disk (tests/reliability/with-tmpfs). Every other message must stay whole.
#include "support/win/test_files.h"
#include <algorithm>
#include <cstdlib>

#include "common/win/threads.h"
#include "tests/wine/plugin_fixture.h"
#include "reliability_support.h"

namespace {

using reliability::fileText;
using reliability::Sample;

constexpr char kHoldFlag[] = "--hold-without-sharing";

Sample sample(const std::string& subject, const std::string& body = "body\r\n") {
    Sample s;
    s.subject = subject;
    s.body = body;
    return s;
}

class Faults : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        loadPlugin();
    }
    void TearDown() override {
        EXPECT_TRUE(watcher.seen().empty()) << "a fault made the plug-in show a box";
        PluginTest::TearDown();
    }
    // Sends the message with its body from a file and returns the week it went to.
    std::string send(const Sample& s, int32_t id) {
        standin::HostMessage m;
        s.fill(m);
        EXPECT_TRUE(m.setBody(s.body));
        const std::string period = reliability::periodNow();
        m.send(api, id);
        return period;
    }
    // The log's lines must be exactly these messages', in this order, each whole; and
    // the directory must hold exactly their copies, each byte-identical.
    void expectRecorded(const std::string& weekDir, const std::vector<Sample>& logged,
                        const std::vector<Sample>& copied) {
        bool whole = false;
        const std::vector<std::string> lines =
            reliability::logLines(fileText(weekDir + "\\spamlog.log"), &whole);
        EXPECT_TRUE(whole) << weekDir << "\\spamlog.log ends in part of a line";
        ASSERT_EQ(lines.size(), logged.size()) << "lines in " << weekDir;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string stamp = reliability::stampOf(lines[i]);
            EXPECT_EQ(lines[i].substr(stamp.size()), logged[i].lineAfterStamp()) << "line " << i;
        }
        const std::vector<std::string> copies = reliability::copiesIn(weekDir);
        ASSERT_EQ(copies.size(), copied.size()) << "copies in " << weekDir;
        for (size_t i = 0; i < copies.size(); ++i) {
            EXPECT_TRUE(fileText(weekDir + "\\" + copies[i]) == copied[i].copy())
                << copies[i] << " is not the copy of " << copied[i].subject;
        }
    }
    // Nothing here should show a box; if one comes, it is pressed so the run goes on.
    standin::BoxWatcher watcher;
};

TEST_F(Faults, AConfigurationDirectoryThatIsMissingUntilLater) {
    // config.dat cannot be read from a missing directory: the default file applies.
    ASSERT_TRUE(wintest::writeFile(pluginDir + "default_config.dat", "LOG_SPAM\nQUARANTINE_SPAM\n"));
    const std::string later = folder + "later\\";
    const int32_t id = api.loadConfig(later.c_str());
    const std::string other = makeConfigDir("other", "LOG_SPAM\nQUARANTINE_SPAM\n");
    const int32_t otherId = api.loadConfig(other.c_str());

    const Sample lost = sample("while missing"), meanwhile = sample("meanwhile"), found = sample("once there");
    send(lost, id);
    EXPECT_FALSE(wintest::directoryExists(later)) << "the configuration directory was created";
    const std::string otherWeek = send(meanwhile, otherId);
    ASSERT_TRUE(CreateDirectoryA(later.c_str(), nullptr));
    const std::string week = send(found, id);
    expectRecorded(later + week, {found}, {found});
    expectRecorded(other + otherWeek, {meanwhile}, {meanwhile});
    EXPECT_EQ(wintest::listTree(later).size(), 3u) << "the week, its log and one copy";
}

TEST_F(Faults, AConfigurationDirectoryDeletedBetweenMessages) {
    const std::string dir = makeConfigDir("gone", "LOG_SPAM\nQUARANTINE_SPAM\n");
    const std::string other = makeConfigDir("other", "LOG_SPAM\nQUARANTINE_SPAM\n");
    const int32_t id = api.loadConfig(dir.c_str()), otherId = api.loadConfig(other.c_str());
    const Sample before = sample("before"), during = sample("while deleted"), meanwhile = sample("meanwhile"),
                 after = sample("after");
    std::string week = send(before, id);
    expectRecorded(dir + week, {before}, {before});

    ASSERT_TRUE(wintest::removeTree(dir));
    send(during, id);
    EXPECT_FALSE(wintest::directoryExists(dir)) << "the deleted directory was made again";
    const std::string otherWeek = send(meanwhile, otherId);

    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    week = send(after, id);
    expectRecorded(dir + week, {after}, {after});
    expectRecorded(other + otherWeek, {meanwhile}, {meanwhile});
}

// Run as a child: opens the file with no sharing at all, says so through the event,
// and keeps it until the parent closes the other event (or a minute passes).
int holdWithoutSharing(const char* path, const char* readyName, const char* releaseName) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyName);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, releaseName);
    if (ready == nullptr || release == nullptr) return 3;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    CloseHandle(file);
    return 0;
}

TEST_F(Faults, ALogHeldOpenByAnotherProcessWithoutSharing) {
    const std::string dir = makeConfigDir("held", "LOG_SPAM\nQUARANTINE_SPAM\n");
    const int32_t id = api.loadConfig(dir.c_str());
    const Sample first = sample("first"), blocked = sample("while held", std::string(40000, 'h')),
                 last = sample("after release");
    const std::string week = send(first, id);
    const std::string log = dir + week + "\\spamlog.log";

    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string readyName = "brindlow-held-ready-" + tag, releaseName = "brindlow-held-release-" + tag;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, releaseName.c_str());
    char self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
    std::string command = std::string("\"") + self + "\" " + kHoldFlag + " \"" + log + "\" " + readyName + " " +
                          releaseName;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0) << "the child never held the log";
    // The premise: nobody else can open it now.
    HANDLE probe = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(probe, INVALID_HANDLE_VALUE) << "the log could still be opened";
    if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);

    send(blocked, id);
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 0u) << "the child could not hold the log";
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(ready);
    CloseHandle(release);

    send(last, id);
    // Only the held file is skipped: the copy of the blocked message is whole.
    expectRecorded(dir + week, {first, last}, {first, blocked, last});
}

// Feeds a pipe from a thread of its own, then closes its end, as a host whose message
// source goes away would; ReadFile then fails with ERROR_BROKEN_PIPE.
struct PipeMessage {
    HANDLE read = nullptr, write = nullptr;
    brindlow::win::Thread writer;

    explicit PipeMessage(const std::string& bytes) {
        if (!CreatePipe(&read, &write, nullptr, 4096)) return;
        writer = brindlow::win::Thread([this, bytes] {
            size_t done = 0;
            while (done < bytes.size()) {
                DWORD wrote = 0;
                const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 3000));
                if (!WriteFile(write, bytes.data() + done, n, &wrote, nullptr)) break;
                done += wrote;
            }
            CloseHandle(write);
        });
    }
    ~PipeMessage() {
        if (writer.joinable()) writer.join();
        if (read != nullptr) CloseHandle(read);
    }
};

TEST_F(Faults, AMessageWhoseReadsFailPartWay) {
    const std::string dir = makeConfigDir("pipe", "LOG_SPAM\nQUARANTINE_SPAM\n");
    const int32_t id = api.loadConfig(dir.c_str());
    std::string bytes;
    for (int i = 0; i < 50000; ++i) bytes += static_cast<char>('a' + i % 26);
    const Sample cut = sample("source goes away", bytes), empty = sample("source gone at once", ""),
                 next = sample("next from a file", std::string(20000, 'n'));
    std::string week;
    for (const Sample* s : {&cut, &empty}) {
        PipeMessage pipe(s->body);
        ASSERT_NE(pipe.read, nullptr);
        standin::HostMessage m;
        s->fill(m);
        m.useHandle(pipe.read);
        week = reliability::periodNow();
        m.send(api, id);  // returns once the writer has gone: the read that fails ends the copy
        pipe.writer.join();
        char probe[16];
        DWORD got = 0;
        EXPECT_FALSE(ReadFile(pipe.read, probe, sizeof probe, &got, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE)) << "the premise of the test";
    }
    send(next, id);
    // Everything delivered before the failure is kept; the next message is untouched.
    expectRecorded(dir + week, {cut, empty, next}, {cut, empty, next});
}

// Needs a small file system of its own: tests/reliability/with-tmpfs mounts one and names it
// in BRINDLOW_FULL_DISK_DIR. The filler takes every byte that is left.
TEST_F(Faults, AFullDisk) {
    const char* mount = std::getenv("BRINDLOW_FULL_DISK_DIR");
    if (mount == nullptr || *mount == '\0')
        GTEST_SKIP() << "no small file system to fill: run through tests/reliability/with-tmpfs (as root)";
    const std::string root = wintest::windowsPath(mount) + "\\";
    const std::string dir = root + "cfg\\";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << dir;
    ASSERT_TRUE(wintest::writeFile(dir + "config.dat", "LOG_SPAM\nQUARANTINE_SPAM\n"));
    const int32_t id = api.loadConfig(dir.c_str());
    const Sample before = sample("before the disk fills", std::string(30000, 'b')),
                 full1 = sample("on a full disk", std::string(100000, 'f')), full2 = sample("still full"),
                 after = sample("after space is freed", std::string(30000, 'a'));
    const std::string week = send(before, id);

    // Bodies come from the ordinary temporary folder, so only the records lack space.
    const std::string filler = root + "filler";
    HANDLE fill = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(fill, INVALID_HANDLE_VALUE);
    std::vector<char> block(1 << 16, 'x');
    for (DWORD size = 1 << 16; size > 0; size /= 2) {
        DWORD wrote = 0;
        while (WriteFile(fill, block.data(), size, &wrote, nullptr) && wrote == size) {}
    }
    CloseHandle(fill);
    HANDLE probe = CreateFileA((root + "probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    const BOOL fits = WriteFile(probe, block.data(), 4096, &wrote, nullptr) && wrote == 4096;
    CloseHandle(probe);
    DeleteFileA((root + "probe").c_str());
    ASSERT_FALSE(fits) << "the disk is not full";

    send(full1, id);
    send(full2, id);
    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    send(after, id);

    // Before and after: whole. In between: at most a first part of each record, so the
    // line after the full disk may follow a cut one directly; it must end the log whole.
    bool whole = false;
    const std::string log = fileText(dir + week + "\\spamlog.log");
    const std::vector<std::string> lines = reliability::logLines(log, &whole);
    EXPECT_TRUE(whole) << "the log does not end in a whole line";
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().substr(reliability::stampOf(lines.front()).size()), before.lineAfterStamp());
    const std::string lastLine = after.lineAfterStamp();
    ASSERT_GE(log.size(), lastLine.size() + 15);
    EXPECT_EQ(log.substr(log.size() - lastLine.size()), lastLine);
    const size_t stampAt = log.size() - lastLine.size() - 15;
    EXPECT_FALSE(reliability::periodOfStamp(log.substr(stampAt, 15)).empty()) << "no stamp before the last line";
    const std::vector<std::string> copies = reliability::copiesIn(dir + week);
    ASSERT_GE(copies.size(), 2u);
    EXPECT_TRUE(fileText(dir + week + "\\" + copies.front()) == before.copy()) << copies.front();
    EXPECT_TRUE(fileText(dir + week + "\\" + copies.back()) == after.copy()) << copies.back();
    size_t cutBytes = 0;
    for (size_t i = 1; i + 1 < copies.size(); ++i) {
        const std::string got = fileText(dir + week + "\\" + copies[i]);
        std::printf("copy %s on the full disk: %zu bytes\n", copies[i].c_str(), got.size());
        cutBytes += got.size();
        const bool isPrefix = full1.copy().compare(0, got.size(), got) == 0 && got.size() <= full1.copy().size();
        const bool isPrefix2 = full2.copy().compare(0, got.size(), got) == 0 && got.size() <= full2.copy().size();
        EXPECT_TRUE(isPrefix || isPrefix2) << copies[i] << " holds more than a first part of its message";
    }
    // The premise: the disk really was full for the big copy.
    EXPECT_LT(cutBytes, full1.copy().size()) << "nothing was cut short";
    std::printf("on the full disk: %zu lines and %zu copies in all, the log %zu bytes\n", lines.size(),
                copies.size(), log.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kHoldFlag) == 0) return holdWithoutSharing(argv[2], argv[3], argv[4]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
