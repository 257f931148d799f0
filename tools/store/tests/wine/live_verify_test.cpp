// brindlow-store verify beside a writer, under Wine: the real brindlow.dll recording a
// few thousand messages through brindlow-replay while verify runs again and again, and a
// spamlog.log held open without sharing by this process. Every wait is for a state (a
// file there, a process ended) and bounded by a deadline.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/win/text.h"
#include "support/win/test_files.h"

namespace {

using brindlow::tools::win::widen;
using ToolRun = wintest::ProgramRun;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string show(const ToolRun& r) {
    return "exit " + std::to_string(r.exitCode) + "\nout:\n" + r.out + "\nerr:\n" + r.err;
}

std::string toolPath(const char* variable) {
    const char* path = std::getenv(variable);
    return path ? wintest::windowsPath(path) : std::string();
}

// Spam only, each message logged and quarantined: every line has a copy due.
const char kSettings[] = "LOG_SPAM\nQUARANTINE_SPAM\n";

// An mbox of n small messages, each with a Subject of its own.
std::string smallMbox(int n) {
    std::string mbox;
    for (int i = 0; i < n; ++i) {
        const std::string number = std::to_string(i);
        mbox += "From sender" + number + "@example.org Mon Mar  2 10:00:00 2026\n"
                "From: Sender " + number + " <sender" + number + "@example.org>\n"
                "To: member@example.org\nSubject: offer " + number + "\n\nBuy now, number " + number + ".\n\n";
    }
    return mbox;
}

// A program started and left to run: its output goes to files of scratch.
class Background {
public:
    ~Background() {
        if (process_) {
            TerminateProcess(process_, 0xDEAD);
            WaitForSingleObject(process_, 5000);
            CloseHandle(process_);
        }
    }

    bool start(const std::string& exe, const std::vector<std::string>& args, const std::string& scratch) {
        std::string line = wintest::quotedArgument(exe);
        for (const std::string& a : args) line += " " + wintest::quotedArgument(a);
        std::wstring wide = widen(line);
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileA((scratch + "background.out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out;
        si.hStdError = out;
        PROCESS_INFORMATION pi{};
        const bool started = out != INVALID_HANDLE_VALUE &&
                             CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (!started) return false;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        outPath_ = scratch + "background.out";
        return true;
    }
    bool ended() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }
    // Waits for the end at most timeoutMs; its exit code, or nothing when it runs on.
    bool wait(DWORD timeoutMs, DWORD* exitCode) {
        if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
        GetExitCodeProcess(process_, exitCode);
        return true;
    }
    std::string output() const {
        std::string text;
        wintest::readFile(outPath_, &text);
        return text;
    }

private:
    HANDLE process_ = nullptr;
    std::string outPath_;
};

class LiveVerify : public ::testing::Test {
protected:
    void SetUp() override {
        store = toolPath("BRINDLOW_STORE");
        replay = toolPath("BRINDLOW_REPLAY");
        ASSERT_FALSE(store.empty() || replay.empty()) << "BRINDLOW_STORE and BRINDLOW_REPLAY must be set";
        folder = wintest::makeTempDir("live-verify");
        ASSERT_FALSE(folder.empty());
        config = folder + "config\\";
        ASSERT_TRUE(CreateDirectoryA(config.c_str(), nullptr));
        ASSERT_TRUE(wintest::writeFile(config + "config.dat", kSettings));
    }
    void TearDown() override { wintest::removeTree(folder); }

    std::vector<std::string> replayArgs(const std::string& mbox) {
        return {"--dll", wintest::dllUnderTest(), "--config", config, "--spam", "--no-progress", mbox};
    }
    ToolRun verify() {
        ToolRun r = wintest::runProgram(store, {"verify", config}, folder, 60000);
        if (!r.started) ADD_FAILURE() << "cannot start " << store;
        else if (!r.finished) ADD_FAILURE() << "verify did not finish within a minute";
        return r;
    }
    // The first week folder's spamlog.log, once the plug-in has made it; empty when it
    // has not by the deadline.
    std::string waitForLog(DWORD timeoutMs) {
        const DWORD start = GetTickCount();
        for (;;) {
            for (const std::string& name : wintest::listTree(config))
                if (name.size() > 12 && name.compare(name.size() - 12, 12, "\\spamlog.log") == 0) return config + name;
            if (GetTickCount() - start >= timeoutMs) return "";
            Sleep(20);
        }
    }

    std::string store, replay, folder, config;
};

// The users' case: verify beside a running replay called the tree damaged, a line read
// after its folder was listed looking copy-less. Now every run beside it is whole (the
// message in hand at most a notice), and so is the tree once the replay is done.
TEST_F(LiveVerify, ARunningReplayIsNeverDamage) {
    const int kMessages = 3000;
    const std::string mbox = folder + "mail.mbox";
    ASSERT_TRUE(wintest::writeFile(mbox, smallMbox(kMessages)));
    Background writer;
    ASSERT_TRUE(writer.start(replay, replayArgs(mbox), folder));
    ASSERT_FALSE(waitForLog(60000).empty()) << "the plug-in wrote no log within a minute\n" << writer.output();

    int runs = 0, runsBeside = 0;
    const DWORD start = GetTickCount(), kMostMs = 240000;
    for (bool ended = false; (!ended || runs < 3) && GetTickCount() - start < kMostMs; ++runs) {
        ended = writer.ended();
        if (!ended) ++runsBeside;
        ToolRun r = verify();
        EXPECT_EQ(r.exitCode, 0u) << "run " << runs << (ended ? " after the replay" : " beside the replay") << "\n"
                                  << show(r);
        EXPECT_TRUE(has(r.out, ": 0 damage")) << show(r);
        if (r.exitCode != 0) break;
    }
    DWORD exitCode = 0xFFFFFFFF;
    ASSERT_TRUE(writer.wait(60000, &exitCode)) << "the replay did not end";
    EXPECT_EQ(exitCode, 0u) << writer.output();
    EXPECT_GE(runsBeside, 1) << "the replay ended before verify ran beside it; give it more messages";
    EXPECT_GE(runs, 3);

    ToolRun last = verify();
    EXPECT_EQ(last.exitCode, 0u) << show(last);
    EXPECT_TRUE(has(last.out, std::to_string(kMessages) + " log lines, " + std::to_string(kMessages) +
                                  " copies: 0 damage"))
        << show(last);
    EXPECT_TRUE(has(last.out, "the tree is whole")) << show(last);
    EXPECT_FALSE(has(last.out, "not yet written")) << show(last);
    EXPECT_FALSE(has(last.out, "written after they were read")) << show(last);
}

// Another program holds spamlog.log open without sharing: one damage for the log, one
// finding for its folder's copies, none for each copy.
TEST_F(LiveVerify, ALogHeldOpenLeavesItsCopiesUnjudgedOnce) {
    const std::string mbox = folder + "mail.mbox";
    ASSERT_TRUE(wintest::writeFile(mbox, smallMbox(5)));
    ToolRun recorded = wintest::runProgram(replay, replayArgs(mbox), folder, 60000);
    ASSERT_EQ(recorded.exitCode, 0u) << show(recorded);
    const std::string log = waitForLog(0);
    ASSERT_FALSE(log.empty());

    HANDLE held = CreateFileW(widen(log).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ToolRun r = verify();
    CloseHandle(held);
    EXPECT_EQ(r.exitCode, 1u) << show(r);
    EXPECT_EQ(countOf(r.out, "damage: "), 1) << show(r);
    EXPECT_EQ(countOf(r.out, "spamlog.log: cannot be read to its end"), 1) << show(r);
    EXPECT_EQ(countOf(r.out, ": the copies of this folder were not checked: its log could not be read"), 1)
        << show(r);
    EXPECT_FALSE(has(r.out, "without a line")) << show(r);
    EXPECT_TRUE(has(r.out, "0 log lines, 5 copies: 1 damage")) << show(r);

    ToolRun again = verify();
    EXPECT_EQ(again.exitCode, 0u) << show(again);
    EXPECT_TRUE(has(again.out, "5 log lines, 5 copies: 0 damage")) << show(again);
}

}  // namespace
