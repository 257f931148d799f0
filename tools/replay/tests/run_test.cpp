// brindlow-replay's whole run over an in-memory file system, a string console and a
// plug-in of the test's own that writes one log line per message: what is refused before
// the plug-in is loaded (and with which exit code), what a bad file inside a folder
// costs, the plug-in's own failures, links in the tree, Ctrl-C at a safe point, the
// settings boxes shown escaped, and every message handed over once from many threads.
#include "replay/run.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "common/memory_file_system.h"
#include "common/memory_machine.h"
#include "test_support.h"

namespace brindlow {
namespace replay {
namespace {

using tools::MemoryFileSystem;
using tools::Status;
using namespace std::string_literals;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The plug-in: loads, checks the version, and for each message writes a line to
// spamlog.log in the configuration's week folder and keeps the message's bytes.
class FakeHost final : public PluginHost {
public:
    // Keeps references to both arguments, so the file system and the stop flag have to outlive the
    // host. The fixture sees to that by declaring them first.
    FakeHost(MemoryFileSystem& fs, tools::StopFlag& stop) : fs_(fs), stop_(stop) {}

    Status load(const std::string& dll) override {
        // The calls list takes the life-cycle calls (load, version, loadConfig, release, unload)
        // and leaves out handOver. A test can therefore compare the whole sequence with one
        // vector, however many messages were replayed.
        calls.push_back("load " + dll);
        // The system's text is passed on raw, with its %1 placeholder. The "not loadable" row
        // expects it printed as "The file is not a valid Win32 application, error 193", so whoever
        // prints the status fills the placeholder, drops the full stop and adds the number.
        return loadFails ? Status::error("cannot load the plug-in", "", 193, "%1 is not a valid Win32 application.")
                         : Status();
    }
    bool acceptsVersion(const std::string& version) override {
        calls.push_back("version " + version);
        return !refuseVersion;
    }
    std::string pluginName() override { return "Brindlow 0.0.9"; }
    int32_t loadConfig(const std::string& folder) override {
        calls.push_back("loadConfig " + folder);
        // The folder comes with its trailing backslash ("loadConfig C:\cfg\" is what the tests
        // expect), so handOver can put file names straight behind config_.
        config_ = folder;
        return configId;
    }
    Status handOver(const HandOver& m, int32_t id) override {
        // Checked ahead of the mutex. That is possible because failOn is set before the run and
        // only read during it. A message failed here leaves no trace in messages, spam or the log,
        // which is what the counts of the skipping test rest on.
        if (m.path == failOn)
            return Status::error("cannot be opened", m.path, 32,
                                 "The process cannot access the file because it is being used by "
                                 "another process.");
        // One at a time: the in-memory file system is not for several threads.
        std::lock_guard<std::mutex> guard(mutex_);
        // replay's lock should stand for the whole hand-over, so it is looked for at each message
        // and not once per run. underLock must then equal the number of messages.
        if (fs_.exists(config_ + "brindlow-replay.lock")) ++underLock;
        std::unique_ptr<tools::ReadableFile> file;
        // Opens at the message's own offset: an mbox holds several messages under one path, and
        // m.span tells them apart.
        Status s = testing::openAt(fs_, m.path, m.span.start, &file);
        if (!s.ok()) return s;
        std::string rest;
        // Body bytes arrive in pieces and are joined in rest. The default Status returned is the
        // ok one.
        BodySink sink = [&rest](std::string_view bytes) {
            rest.append(bytes);
            return Status();
        };
        SplitMessage split;
        // The reader splits a message in two: header lines go into split, the body goes through
        // the sink. Joining them again gives the bytes the tests compare. For an mbox message,
        // ">From two" has become "From two" by then.
        s = readMessage(*file, m.path, m.span, m.fromMbox, &split, &sink);
        if (!s.ok()) return s;
        std::string bytes;
        for (const std::string& line : split.headerLines) bytes += line;
        // messages and spam grow together under the mutex, so index i in both means the same
        // message. Both are filled before the id check below, so a message handed over with a
        // wrong id is still listed.
        messages.push_back(bytes + rest);
        spam.push_back(m.classification.isSpam);
        // The id has to be the one loadConfig gave out. A run that mixed up or lost the id would
        // get an error for each message.
        if (id != configId) return Status::error("wrong configuration");
        if (writeLog) {
            // Appended to what the log held, as the plug-in appends.
            const std::string path = config_ + "202610\\spamlog.log";
            std::string log = fs_.exists(path) ? fs_.contents(path) : std::string();
            fs_.addFile(path, log + "line " + std::to_string(messages.size()) + "\n");
        }
        // The size is at least 1 here, since a message was pushed above, so the default stopAfter
        // of 0 requests no stop. The request comes after the log line is written, which keeps log
        // lines and messages equal when a run is interrupted.
        if (messages.size() == stopAfter) stop_.request();  // as Ctrl-C would, mid-run
        return Status();
    }
    void releaseConfig(int32_t id) override { calls.push_back("release " + std::to_string(id)); }
    void unload() override { calls.push_back("unload"); }
    std::vector<Box> boxes() override { return boxList; }

    // The defaults describe a plug-in that accepts everything; a test changes just the field it is
    // about. These are plain members read without the mutex, so set them before run().
    bool loadFails = false, refuseVersion = false, writeLog = true;
    // Any id but 0 stands for a loaded configuration; 0 is how the plug-in refuses one. The value
    // 7 turns up again in "configuration 7" and "release 7".
    int32_t configId = 7;
    size_t stopAfter = 0;
    size_t underLock = 0;  // messages handed over while replay's lock stood
    std::string failOn;  // a path whose message cannot be read when its turn comes
    std::vector<Box> boxList;
    std::vector<std::string> calls, messages;
    std::vector<int32_t> spam;

private:
    MemoryFileSystem& fs_;
    tools::StopFlag& stop_;
    // Guards messages, spam, underLock and the file system while handOver runs on several threads.
    std::mutex mutex_;
    std::string config_;
};

// The hand-over on this thread, one "thread" after the other.
void inTurn(int threads, const std::function<void(int)>& body, const std::function<void()>& tick) {
    // body(1) starts once body(0) has returned, so a body that waited for another one would hang
    // here. In exchange the order of the messages is fixed, and tests can compare them without
    // sorting. The tick follows each body on the same thread.
    for (int t = 0; t < threads; ++t) {
        body(t);
        tick();
    }
}

// The truly concurrent counterpart of inTurn. It returns after all the bodies have ended, so
// whatever they captured by reference stays valid while they run.
void onThreads(int threads, const std::function<void(int)>& body, const std::function<void()>& tick) {
    std::vector<std::thread> started;
    // Each std::thread gets its own copy of the std::function and of t, so the loop variable may
    // change while threads start.
    for (int t = 0; t < threads; ++t) started.emplace_back(body, t);
    // A std::thread destroyed while still joinable ends the process, so all of them are joined
    // before the vector goes.
    for (std::thread& t : started) t.join();
    // One tick after the joins, on the calling thread: progress code is not entered from several
    // threads at once.
    tick();
}

// googletest builds a new fixture for each test, so files, recorded calls and output start out
// fresh. Within one test they carry over from run to run, and a test that runs twice has to reset
// what it looks at.
class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        // Both logging flags are on, so neither spam nor other mail draws a "not recorded"
        // warning. Tests that expect an empty error output depend on this.
        fs.addFile("C:\\cfg\\config.dat", "LOG_SPAM\nLOG_NON_SPAM\n");
        fs.addDirectory("C:\\prog");
        // Relative arguments such as x.eml or Mail\cfg start from here, and no test puts anything
        // in this folder, so they are not found.
        fs.setCurrentDirectory("C:\\work");
        // Without --dll the plug-in is looked for beside the program, hence "load
        // C:\prog\brindlow.dll" in the expected calls. No such file is added, because FakeHost
        // answers for it.
        machine.program = "C:\\prog\\brindlow-replay.exe";
    }
    int run(std::vector<std::string> args, Parallel parallel = inTurn) {
        // The environment is built anew for each call but refers to the fixture's own objects.
        // What a test sets on host, stop or machine beforehand is what the run sees, and what the
        // run prints can be read from console afterwards.
        ReplayEnv env{{fs, console, stop, machine}, host, std::move(parallel)};
        return runReplay(args, env);
    }
    // Counts every line in the log, those of earlier runs or of the test's set-up included, while
    // the summary counts the lines of its own run. A log that does not exist counts as 0.
    uint64_t logLines() {
        if (!fs.exists("C:\\cfg\\202610\\spamlog.log")) return 0;
        const std::string log = fs.contents("C:\\cfg\\202610\\spamlog.log");
        return static_cast<uint64_t>(std::count(log.begin(), log.end(), '\n'));
    }

    MemoryFileSystem fs;
    tools::StringConsole console;
    tools::StopFlag stop;
    // host and machine take references to the members above them. Members are built in the order
    // of declaration, so moving these up would hand them objects not yet constructed.
    FakeHost host{fs, stop};
    tools::MemoryMachine machine{fs};
};

// Manifest messages come first, then the inputs. Within the folder the order goes by name, so
// 1.EML precedes 2.mbox although it was added later. The extension counts in any case of letters,
// and notes.txt is passed over without a word.
TEST_F(Replay, AManifestAndInputsAreHandedOverInOrder) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\r\n\r\nbody a\r\n");
    fs.addFile("C:\\mail\\folder\\2.mbox", "From x\nSubject: m1\n\none\n\nFrom y\nSubject: m2\n\n>From two\n\n");
    fs.addFile("C:\\mail\\folder\\1.EML", "Subject: first in the folder\n\n");
    fs.addFile("C:\\mail\\folder\\notes.txt", "not mail");
    // The file name is relative to the manifest's folder: the current directory is C:\work, yet
    // C:\mail\a.eml is found.
    fs.addFile("C:\\mail\\m.json", "{\"messages\": [{\"file\": \"a.eml\", \"spam\": false}]}");
    const int code = run({"--config", "C:\\cfg", "--manifest", "C:\\mail\\m.json", "--spam", "C:\\mail\\folder"});
    EXPECT_EQ(code, tools::kExitOk) << console.errText;
    // The .eml comes through byte for byte, CR LF included. Each mbox message loses its "From "
    // line and the blank line that ends it, so "From x\nSubject: m1\n\none\n\n" arrives as
    // "Subject: m1\n\none\n".
    EXPECT_EQ(host.messages, std::vector<std::string>({"Subject: a\r\n\r\nbody a\r\n", "Subject: first in the folder\n\n",
                                                       "Subject: m1\n\none\n", "Subject: m2\n\nFrom two\n"}));
    // The manifest's own "spam": false holds for a.eml although --spam is given. The option marks
    // the three messages from the folder.
    EXPECT_EQ(host.spam, std::vector<int32_t>({0, 1, 1, 1}));
    // Release comes before unload, and the configuration folder has gained the trailing backslash
    // that was not typed.
    EXPECT_EQ(host.calls, std::vector<std::string>({"load C:\\prog\\brindlow.dll", "version 1.07",
                                                    "loadConfig C:\\cfg\\", "release 7", "unload"}));
    EXPECT_TRUE(contains(console.outText, "plug-in: Brindlow 0.0.9 (C:\\prog\\brindlow.dll)\n")) << console.outText;
    EXPECT_TRUE(contains(console.outText, "configuration 7: C:\\cfg\\\n"));
    EXPECT_TRUE(contains(console.outText, "messages handed over: 4\n")) << console.outText;
    EXPECT_TRUE(contains(console.outText, "log lines written: 4 (spamlog.log 4)\n")) << console.outText;
    EXPECT_TRUE(contains(console.outText, "output directories:\n  C:\\cfg\\202610\n")) << console.outText;
    EXPECT_TRUE(contains(console.outText, "warning boxes pressed: 0\n"));
    // An exact comparison: a needless warning, or a skip message for notes.txt, would fail here.
    EXPECT_EQ(console.errText, "");
}

TEST_F(Replay, TheLockStandsForTheHandOverAndNoSummaryCountsIt) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\r\n\r\nbody a\r\n");
    // The same file given twice counts as two messages, as there is no removal of duplicates; the
    // two then show up in underLock.
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.eml", "C:\\mail\\a.eml"}), tools::kExitOk) << console.errText;
    EXPECT_EQ(host.underLock, 2u);
    EXPECT_FALSE(fs.exists("C:\\cfg\\brindlow-replay.lock"));
    // The summary lists what the plug-in wrote. Files that replay itself puts in the configuration
    // folder must not appear there as the plug-in's work.
    EXPECT_FALSE(contains(console.outText, "other files written")) << console.outText;

    // A replay that another one's lock keeps out loads nothing.
    fs.addFile("C:\\cfg\\brindlow-replay.lock", "brindlow-replay.lock\nprocess 8 9\nstarted then\n");
    // Matches the lock's "process 8 9" in both numbers, the id and the start. Without this entry
    // the holder would count as ended and its lock would be taken over.
    machine.running.push_back({8, 9});
    host.calls.clear();
    console.errText.clear();
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.eml"}), tools::kExitProblems);
    EXPECT_TRUE(contains(console.errText, "another brindlow-replay (process 8, started then) is replaying into C:\\cfg\\"))
        << console.errText;
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(fs.exists("C:\\cfg\\brindlow-replay.lock")) << "another's lock stays";
}

// One command line and its refusal. The code also picks the ending that is expected: kExitUsage
// must bring the usage text, other codes the words "nothing was replayed".
struct RefusedRow {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* want;  // in the error output
};

// Each row is one run in the same file system, which no refused run may change. The inputs are
// checked as a whole before the start: a good ok.eml ahead of a bad one does not save the run.
TEST_F(Replay, BadInputIsRefusedBeforeThePluginIsLoaded) {
    fs.addFile("C:\\mail\\ok.eml", "Subject: ok\n\n");
    fs.addFile("C:\\mail\\empty.eml", "");
    // The s suffix makes a std::string that keeps the zero bytes. As a plain literal the text
    // would end at the first of them, and the test would check a much shorter file. The content is
    // a little-endian byte order mark followed by "Su".
    fs.addFile("C:\\mail\\utf16.eml", "\xFF\xFES\0u\0"s);
    fs.addFile("C:\\mail\\nul.eml", "To: a\nSubject: a\0b\n\n"s);
    fs.addFile("C:\\mail\\cr.mbox", "From a\rSubject: x\r\rbody\r");
    fs.addFile("C:\\mail\\deep.json", "{\"messages\": [\n" + std::string(100, '[') + std::string(100, ']') + "]}");
    fs.addFile("C:\\mail\\missing.json", "{\"messages\": [\"ok.eml\",\n \"gone.eml\"]}");
    fs.addFile("C:\\cfg-file", "a file");
    fs.addDirectory("C:\\Почта");
    fs.addDirectory("C:\\nomail");
    // The folder with a blank exists, so "C:\My" followed by "Mail\cfg", as an unquoted path
    // arrives, can be joined again into a real path. That is what lets the refusal suggest the
    // quoted form.
    fs.addDirectory("C:\\My Mail\\cfg");
    fs.addFile("C:\\My Mail\\in", "Subject: in\n\n");
    const RefusedRow rows[] = {
        {"an unknown option", {"--config", "C:\\cfg", "--mainfest", "m.json"}, tools::kExitUsage,
         "unknown option --mainfest (did you mean --manifest?)"},
        {"no configuration folder", {"C:\\mail\\ok.eml"}, tools::kExitUsage, "--config DIR is needed"},
        {"no messages", {"--config", "C:\\cfg"}, tools::kExitUsage, "no messages: give a --manifest"},
        {"a bad option value", {"--config", "C:\\cfg", "--address", "1.2.3", "C:\\mail\\ok.eml"},
         tools::kExitUsage, "option --address: expected a dotted IPv4 address"},
        {"a configuration folder that is missing", {"--config", "C:\\none", "C:\\mail\\ok.eml"},
         tools::kExitProblems, "the configuration folder C:\\none does not exist (the plug-in never creates it)\n"
                               "nothing was replayed.\n"},
        {"a configuration folder cut at a blank", {"--config", "C:\\My", "Mail\\cfg", "C:\\mail\\ok.eml"},
         tools::kExitProblems, "the configuration folder C:\\My does not exist (the plug-in never creates it)\n"
                               "  put a path with blanks in double quotes: \"C:\\My Mail\\cfg\"\n"},
        {"an input cut at a blank", {"--config", "C:\\cfg", "C:\\mail\\ok.eml", "C:\\My", "Mail\\in"},
         tools::kExitProblems, "input 2: C:\\My: no such file or folder\n"
                               "  put a path with blanks in double quotes: \"C:\\My Mail\\in\"\n"},
        {"... the second half", {"--config", "C:\\cfg", "C:\\My Mail\\in", "x.eml"},
         tools::kExitProblems, "input 2: x.eml: no such file or folder\n"},
        {"a configuration folder that is a file", {"--config", "C:\\cfg-file", "C:\\mail\\ok.eml"},
         tools::kExitProblems, "C:\\cfg-file is a file"},
        {"a configuration folder without an ANSI name", {"--config", "C:\\Почта", "C:\\mail\\ok.eml"},
         tools::kExitProblems, "the configuration folder C:\\Почта\\ has no name in the system's ANSI code page"},
        {"a manifest nested too deep", {"--config", "C:\\cfg", "--manifest", "C:\\mail\\deep.json"},
         tools::kExitProblems, "C:\\mail\\deep.json:2: nested deeper than 64 levels"},
        {"a manifest's file that is missing", {"--config", "C:\\cfg", "--manifest", "C:\\mail\\missing.json"},
         tools::kExitProblems, "missing.json:2: field \"messages[1]\": C:\\mail\\gone.eml: no such file or folder"},
        {"an empty .eml", {"--config", "C:\\cfg", "C:\\mail\\ok.eml", "C:\\mail\\empty.eml"}, tools::kExitProblems,
         "input 2: C:\\mail\\empty.eml: the file is empty (0 bytes)"},
        {"a UTF-16 .eml", {"--config", "C:\\cfg", "C:\\mail\\utf16.eml"}, tools::kExitProblems,
         "C:\\mail\\utf16.eml: line 1: UTF-16 text"},
        {"a NUL in a header line", {"--config", "C:\\cfg", "C:\\mail\\nul.eml"}, tools::kExitProblems,
         "C:\\mail\\nul.eml: line 2: a NUL byte in a header line"},
        {"a CR-only mbox", {"--config", "C:\\cfg", "C:\\mail\\cr.mbox"}, tools::kExitProblems,
         "C:\\mail\\cr.mbox: line 1: a CR without a line feed"},
        {"an input that is missing", {"--config", "C:\\cfg", "C:\\mail\\nowhere.eml"}, tools::kExitProblems,
         "input 1: C:\\mail\\nowhere.eml: no such file or folder"},
        {"a folder without mail", {"--config", "C:\\cfg", "C:\\nomail"}, tools::kExitProblems,
         "C:\\nomail: the folder holds no .eml or .mbox file"},
    };
    for (const RefusedRow& row : rows) {
        // A fresh console for each row; otherwise the text of an earlier refusal could satisfy the
        // search for a later one. The environment refers to this same object, so assigning to it
        // is enough.
        console = tools::StringConsole();
        host.calls.clear();
        EXPECT_EQ(run(row.args), row.code) << row.name << ": " << console.errText;
        EXPECT_TRUE(contains(console.errText, row.want))
            << row.name << ": got \"" << console.errText << "\", want \"" << row.want << "\"";
        // Usage text helps with a mistyped command line. For a missing or broken file it would
        // bury the actual message, so those refusals end with a plain statement instead.
        if (row.code == tools::kExitUsage) {
            EXPECT_TRUE(contains(console.errText, "\nusage: brindlow-replay [options] --config DIR [--manifest FILE] "
                                                  "[INPUT...]\n(brindlow-replay --help says more)\n"))
                << row.name << ": " << console.errText;
        } else {
            EXPECT_TRUE(contains(console.errText, "nothing was replayed")) << row.name;
        }
        EXPECT_TRUE(host.calls.empty()) << row.name << ": the plug-in was loaded";
        EXPECT_EQ(console.outText, "") << row.name;
    }
    // Checked once after all rows: FakeHost would have created this folder with the first
    // message's log line.
    EXPECT_FALSE(fs.exists("C:\\cfg\\202610")) << "nothing was written";
}

// The same faults that refuse a run when the file is named outright cost just that file when it is
// found in a folder. The other files are replayed, and kExitPartial tells that some were left out.
TEST_F(Replay, BadFilesInsideAFolderAreSkippedWithAMessage) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    fs.addFile("C:\\mail\\b-empty.eml", "");
    fs.addFile("C:\\mail\\c-nul.eml", "Subject: \0\n\n"s);
    // The name holds an escape character. It is a legal name to the memory file system, but the
    // message must show it as \x1B and not send it to the terminal.
    fs.addFile("C:\\mail\\d\x1b[2J.eml", "");
    // The target does not exist. The expected reason is still that it is a link, so the link is
    // judged by itself without looking where it leads.
    fs.addLink("C:\\mail\\e-link.eml", "C:\\elsewhere\\x.eml");
    fs.addFile("C:\\mail\\f.mbox", "From x\nSubject: f\n\n");
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail"}), tools::kExitPartial) << console.errText;
    EXPECT_EQ(host.messages, std::vector<std::string>({"Subject: a\n\n", "Subject: f\n"}));
    for (const char* want : {"skipped C:\\mail\\b-empty.eml: the file is empty",
                             "skipped C:\\mail\\c-nul.eml: line 1: a NUL byte",
                             "skipped C:\\mail\\d\\x1B[2J.eml: the file is empty",
                             "skipped C:\\mail\\e-link.eml: a link; links in a folder are not followed"})
        EXPECT_TRUE(contains(console.errText, want)) << want << " in " << console.errText;
    // Six entries less the four skipped leave a.eml and f.mbox.
    EXPECT_TRUE(contains(console.outText, "messages handed over: 2 (4 inputs skipped)\n")) << console.outText;

    // One skipped is counted as one.
    fs.remove("C:\\mail\\c-nul.eml");
    fs.remove("C:\\mail\\d\x1b[2J.eml");
    fs.remove("C:\\mail\\e-link.eml");
    console = tools::StringConsole();
    // host.messages is not cleared and holds four entries after this run, but the summary must say
    // 2: it counts its own run.
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail"}), tools::kExitPartial) << console.errText;
    EXPECT_TRUE(contains(console.outText, "messages handed over: 2 (1 input skipped)\n")) << console.outText;

    // When every file of the folder is skipped there is nothing to replay.
    fs.remove("C:\\mail\\a.eml");
    fs.remove("C:\\mail\\f.mbox");
    host.calls.clear();
    // With b-empty.eml as the last file left, the result is no longer partial. There is nothing to
    // hand over, so the run ends as a refusal and the plug-in is not loaded.
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail"}), tools::kExitProblems);
    EXPECT_TRUE(contains(console.errText, "no messages left: every file found was skipped")) << console.errText;
    EXPECT_TRUE(host.calls.empty());
}

// The rows fail one step later each time, and the expected calls show the clean-up that belongs to
// each step: no unload when load failed, and no release when loadConfig gave no configuration.
TEST_F(Replay, APluginThatCannotBeUsedEndsTheRunWithFour) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    const struct {
        const char* name;
        bool loadFails, refuseVersion;
        int32_t configId;
        const char* want;
        std::vector<std::string> calls;
    } rows[] = {
        {"not loadable", true, false, 7,
         "C:\\prog\\brindlow.dll: cannot load the plug-in (The file is not a valid Win32 application, error 193)\n"
         "  put brindlow.dll beside the tool, or name it with --dll\n",
         {"load C:\\prog\\brindlow.dll"}},
        {"the version refused", false, true, 7, "the plug-in refuses Korvane version 1.07",
         {"load C:\\prog\\brindlow.dll", "version 1.07", "unload"}},
        {"the configuration refused", false, false, 0, "the plug-in could not load the configuration C:\\cfg\\",
         {"load C:\\prog\\brindlow.dll", "version 1.07", "loadConfig C:\\cfg\\", "unload"}},
    };
    for (const auto& row : rows) {
        console = tools::StringConsole();
        host.calls.clear();
        // All three are set for each row, so the failure of the row before does not linger and
        // stop the run too early.
        host.loadFails = row.loadFails;
        host.refuseVersion = row.refuseVersion;
        host.configId = row.configId;
        EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.eml"}), tools::kExitPlugin) << row.name;
        EXPECT_TRUE(contains(console.errText, row.want)) << row.name << ": " << console.errText;
        EXPECT_EQ(host.calls, row.calls) << row.name;
        // The list is not cleared between rows, so it must stay empty across all of them.
        EXPECT_TRUE(host.messages.empty()) << row.name;
    }
}

TEST_F(Replay, LinksInTheConfigurationTreeAreReportedNotFollowed) {
    fs.addFile("C:\\cfg\\202610\\spamlog.log", "old 1\nold 2\n");
    fs.addLink("C:\\cfg\\a", "C:\\cfg");  // ln -s . cfg/a
    fs.addLink("C:\\cfg\\202610\\up", "..");
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.eml"}), tools::kExitOk) << console.errText;
    // Two old lines and one new one. The summary below must say 1, the difference, not the 3 that
    // the file holds.
    EXPECT_EQ(logLines(), 3u);
    EXPECT_TRUE(contains(console.outText, "log lines written: 1 (spamlog.log 1)\n"))
        << "counted once, not again through the links: " << console.outText;
    EXPECT_TRUE(contains(console.outText, "links not followed: 2\n  C:\\cfg\\202610\\up\n  C:\\cfg\\a\n"))
        << console.outText;
}

// The second run finds three lines in the log and leaves six, and must report 3 again. Reporting
// the file's total would give 6.
TEST_F(Replay, LinesAreCountedFromWhatTheLogsHeldBefore) {
    fs.addFile("C:\\mail\\a.mbox", "From a\nSubject: 1\n\nFrom b\nSubject: 2\n\nFrom c\nSubject: 3\n\n");
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.mbox"}), tools::kExitOk) << console.errText;
    EXPECT_TRUE(contains(console.outText, "log lines written: 3 (spamlog.log 3)\n")) << console.outText;
    console = tools::StringConsole();
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.mbox"}), tools::kExitOk);
    EXPECT_TRUE(contains(console.outText, "log lines written: 3 (spamlog.log 3)\n")) << console.outText;
    EXPECT_EQ(logLines(), 6u);
}

// The stop flag is raised within the third hand-over. inTurn runs one body at a time, so no other
// thread has a message in hand and the count is exactly 3; with onThreads, messages already begun
// could still be finished.
TEST_F(Replay, CtrlCLetsTheMessageInHandFinishAndStopsAtASafePoint) {
    std::string mbox;
    for (int i = 0; i < 50; ++i) mbox += "From x\nSubject: " + std::to_string(i) + "\n\n";
    fs.addFile("C:\\mail\\many.mbox", mbox);
    host.stopAfter = 3;
    EXPECT_EQ(run({"--config", "C:\\cfg", "--progress", "C:\\mail\\many.mbox"}), tools::kExitInterrupted);
    EXPECT_EQ(host.messages.size(), 3u) << "no further message after the stop";
    EXPECT_EQ(logLines(), 3u) << "as many log lines as messages handed over";
    // An interrupted run takes the same way out as a full one: release, then unload, as the last
    // two calls.
    EXPECT_EQ(host.calls.back(), "unload");
    EXPECT_EQ(host.calls[host.calls.size() - 2], "release 7") << "the configuration is released";
    EXPECT_TRUE(contains(console.outText, "messages handed over: 3 of 50 (interrupted by Ctrl-C)\n"))
        << console.outText;
    EXPECT_TRUE(contains(console.outText, "log lines written: 3 (spamlog.log 3)\n")) << console.outText;
    EXPECT_TRUE(contains(console.errText, "\nbrindlow-replay: interrupted by Ctrl-C: 3 of 50 messages handed over, the "
                                          "configuration released\n"))
        << console.errText;
    EXPECT_TRUE(contains(console.errText, "] 3/50\n")) << "the progress ends where the run stopped: "
                                                       << console.errText;
}

TEST_F(Replay, CtrlCBeforeTheHandOverLoadsNothing) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    // The flag is up before the run begins, so it has to be looked at before the plug-in is
    // loaded, not just between messages. The exit code is that of an interruption, although no
    // message was in hand.
    stop.request();
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.eml", "C:\\mail\\a.eml"}), tools::kExitInterrupted);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(console.errText, "brindlow-replay: interrupted by Ctrl-C: no message was handed over; nothing was replayed\n");
}

TEST_F(Replay, SettingsBoxesArePrintedEscaped) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    // The second text mixes what could disturb a terminal: an escape sequence, a bell, a backspace
    // and U+202E, which turns the writing direction. The backslash is doubled in the output, so
    // that a backslash from the text cannot be mistaken for the start of an escape.
    host.boxList = {{"Unknown plugin setting", "LOG_SAPM"},
                    {"Unknown plugin setting", "\x1b[2J\a\b\xe2\x80\xaeLOG \\ SPAM"}};
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.eml"}), tools::kExitOk);
    EXPECT_TRUE(contains(console.errText, "box \"Unknown plugin setting\": LOG_SAPM\n")) << console.errText;
    EXPECT_TRUE(contains(console.errText,
                         "box \"Unknown plugin setting\": \\x1B[2J\\x07\\x08\\u202ELOG \\\\ SPAM\n"))
        << console.errText;
    // Looks through the whole error output, not just the box line: no raw escape character may get
    // out anywhere.
    EXPECT_EQ(console.errText.find('\x1b'), std::string::npos);
    EXPECT_TRUE(contains(console.outText, "warning boxes pressed: 2\n"));
}

// What the settings leave out is said before the plug-in starts and in the summary, read
// as the plug-in reads them (config.dat, else default_config.dat beside the DLL used).
TEST_F(Replay, SettingsThatRecordNothingAreToldBeforeAndAfter) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    fs.addFile("C:\\mail\\b.eml", "Subject: b\n\n");
    // For list type 3, a DONT_ flag closes its way even where the matching LOG_ or QUARANTINE_
    // flag is on. With LOG_NON_SPAM and DONT_LOG_WLIST_FROM the log is closed by the exception and
    // the copy by its missing flag, so nothing is recorded. With list type 4 the exception does
    // not apply, and the log line stands.
    const struct {
        const char* name;
        const char* configDat;  // null: no config.dat
        const char* defaultDat;  // beside C:\prog\brindlow.dll; null: none
        std::vector<std::string> options;
        const char* warning;  // empty: none
    } rows[] = {
        {"spam with neither spam flag", "LOG_NON_SPAM\n", nullptr, {"--spam"},
         "LOG_SPAM and QUARANTINE_SPAM are off: spam is not recorded"},
        {"mail that is not spam", "LOG_SPAM\nQUARANTINE_SPAM\n", nullptr, {},
         "LOG_NON_SPAM and QUARANTINE_NON_SPAM are off: mail that is not spam is not recorded"},
        {"whitelisted spam follows the other flags", "LOG_SPAM\n", nullptr, {"--spam", "--whitelisted"},
         "LOG_NON_SPAM and QUARANTINE_NON_SPAM are off: mail that is not spam is not recorded"},
        {"whitelisted by From, both left out", "LOG_NON_SPAM\nQUARANTINE_NON_SPAM\nDONT_LOG_WLIST_FROM\nDONT_QUARANTINE_WLIST_FROM\n",
         nullptr, {"--list-type", "3"},
         "DONT_LOG_WLIST_FROM and DONT_QUARANTINE_WLIST_FROM are on: mail whitelisted by its From address (list "
         "type 3) is not recorded"},
        {"whitelisted by From, one left out and one off", "LOG_NON_SPAM\nDONT_LOG_WLIST_FROM\n", nullptr,
         {"--list-type", "3"},
         "DONT_LOG_WLIST_FROM is on and QUARANTINE_NON_SPAM is off: mail whitelisted by its From address (list "
         "type 3) is not recorded"},
        {"spam whitelisted by From", "QUARANTINE_SPAM\nDONT_QUARANTINE_WLIST_FROM\n", nullptr,
         {"--spam", "--list-type", "3"},
         "LOG_SPAM is off and DONT_QUARANTINE_WLIST_FROM is on: spam whitelisted by its From address (list type 3) "
         "is not recorded"},
        {"a copy alone is a record", "QUARANTINE_NON_SPAM\n", nullptr, {}, ""},
        {"the exception does not touch other lists", "LOG_NON_SPAM\nDONT_LOG_WLIST_FROM\n", nullptr,
         {"--list-type", "4", "--address", "1.2.3.4"}, ""},
        {"default_config.dat beside the DLL is read", nullptr, "LOG_SPAM\n", {},
         "LOG_NON_SPAM and QUARANTINE_NON_SPAM are off: mail that is not spam is not recorded"},
        {"config.dat wins, and is read alone", "QUARANTINE_SPAM\n", "LOG_NON_SPAM\n", {},
         "LOG_NON_SPAM and QUARANTINE_NON_SPAM are off"},
        {"an empty config.dat is every setting off", "", "LOG_SPAM\nLOG_NON_SPAM\n", {},
         "LOG_NON_SPAM and QUARANTINE_NON_SPAM are off"},
    };
    for (const auto& row : rows) {
        // Both files go first, or SetUp's config.dat or the row before would decide the outcome.
        // Most rows have no default_config.dat to remove, so remove has to put up with a missing
        // file.
        fs.remove("C:\\cfg\\config.dat");
        fs.remove("C:\\prog\\default_config.dat");
        // Null and "" differ: null leaves the file out and lets default_config.dat count, while ""
        // creates an empty config.dat, which still hides the default one.
        if (row.configDat != nullptr) fs.addFile("C:\\cfg\\config.dat", row.configDat);
        if (row.defaultDat != nullptr) fs.addFile("C:\\prog\\default_config.dat", row.defaultDat);
        console = tools::StringConsole();
        std::vector<std::string> args = {"--config", "C:\\cfg"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back("C:\\mail\\a.eml");
        args.push_back("C:\\mail\\b.eml");
        // Settings that record nothing are worth a warning but are no failure: the exit code stays
        // ok.
        EXPECT_EQ(run(args), tools::kExitOk) << row.name << ": " << console.errText;
        const std::string want = row.warning;
        // A row without a warning must be quiet in both places, the error output and the summary.
        if (want.empty()) {
            EXPECT_EQ(console.errText, "") << row.name;
            EXPECT_FALSE(contains(console.outText, "not recorded")) << row.name << ": " << console.outText;
            continue;
        }
        EXPECT_TRUE(contains(console.errText, "brindlow-replay: warning: " + want)) << row.name << ": " << console.errText;
        // The 2 are a.eml and b.eml; the row's options apply to both alike.
        EXPECT_TRUE(contains(console.outText, "not recorded: 2 messages (" + want)) << row.name << ": " << console.outText;
        // Said before the plug-in is loaded; summed up before the boxes' count.
        EXPECT_LT(console.outText.find("not recorded: "), console.outText.find("warning boxes pressed: "));
    }
}

// With neither file there, the cause is named once and the summary speaks of every message instead
// of a number. The mail is handed over all the same, and the run ends ok.
TEST_F(Replay, NoSettingsFileMeansNothingIsRecorded) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    fs.addFile("C:\\mail\\b.eml", "Subject: b\n\n");
    fs.remove("C:\\cfg\\config.dat");
    // The bare -- ends the options; what follows is taken as an input.
    EXPECT_EQ(run({"--config", "C:\\cfg", "--spam", "C:\\mail\\a.eml", "--", "C:\\mail\\b.eml"}), tools::kExitOk);
    EXPECT_EQ(console.errText,
              "brindlow-replay: warning: neither C:\\cfg\\config.dat nor C:\\prog\\default_config.dat (beside the "
              "brindlow.dll used) opens: every setting is off; nothing will be recorded\n");
    EXPECT_TRUE(contains(console.outText, "not recorded: every message (neither C:\\cfg\\config.dat nor "
                                          "C:\\prog\\default_config.dat (beside the brindlow.dll used) opens: every "
                                          "setting is off)\nwarning boxes pressed: 0\n"))
        << console.outText;
    // --dll names the other place looked in.
    console = tools::StringConsole();
    // The folder is there but holds no default_config.dat, so the warning stays and must name this
    // place instead of C:\prog: the default settings are looked for beside the DLL in use.
    fs.addDirectory("D:\\plugins");
    EXPECT_EQ(run({"--config", "C:\\cfg", "--dll", "D:\\plugins\\brindlow.dll", "C:\\mail\\a.eml"}), tools::kExitOk);
    EXPECT_TRUE(contains(console.errText, "nor D:\\plugins\\default_config.dat (beside")) << console.errText;
    EXPECT_EQ(machine.settingsModules.back(), "D:\\plugins\\brindlow.dll");
}

// Line breaks are the exception to the escaping: CR LF and a bare LF alike start a new line,
// indented by four blanks so that it is seen to belong to the box. Other control characters within
// a line are still escaped.
TEST_F(Replay, ABoxTextOfSeveralLinesIsShownAsLines) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    host.boxList = {{"Brindlow", "first line\r\nsecond \x1b line\nthird\n"}};
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\a.eml"}), tools::kExitOk);
    EXPECT_TRUE(contains(console.errText, "box \"Brindlow\": first line\n    second \\x1B line\n    third\n"))
        << console.errText;
    EXPECT_FALSE(contains(console.errText, "\\x0A")) << console.errText;
    EXPECT_FALSE(contains(console.errText, "\\x0D")) << console.errText;
}

TEST_F(Replay, ProgressAndVersionAndHelp) {
    // Works without --config or any input, which a replay would refuse.
    EXPECT_EQ(run({"--help"}), tools::kExitOk);
    EXPECT_TRUE(contains(console.outText, "usage: brindlow-replay")) << console.outText;
    console = tools::StringConsole();
    machine.versions["D:\\x\\brindlow.dll"] = "0.0.9.0";
    EXPECT_EQ(run({"--version", "--dll", "D:\\x\\brindlow.dll"}), tools::kExitOk);
    // One entry, so --help before it asked for no version.
    EXPECT_EQ(machine.versionsAsked, std::vector<std::string>({"D:\\x\\brindlow.dll"}));
    EXPECT_TRUE(contains(console.outText, "brindlow-replay ")) << console.outText;
    EXPECT_TRUE(contains(console.outText, "0.0.9.0 (D:\\x\\brindlow.dll)")) << console.outText;
    // A file without a version record is there, but no DLL; nothing there is not found.
    fs.addFile("D:\\x\\notes.dll", "text");
    // The first pair spells out its type because the list's element type is deduced from it; the
    // second pair in bare braces gives nothing to deduce from.
    for (const auto& [dll, want] : {std::pair<std::string, std::string>{"D:\\x\\notes.dll", "brindlow.dll: not a DLL (D:\\x\\notes.dll has no version record)\n"},
                                    {"D:\\x\\gone.dll", "brindlow.dll: not found (D:\\x\\gone.dll)\n"}}) {
        console = tools::StringConsole();
        // A DLL that is missing or is none is reported as part of the version text and does not
        // make --version fail.
        EXPECT_EQ(run({"--version", "--dll", dll}), tools::kExitOk);
        EXPECT_TRUE(contains(console.outText, want)) << console.outText;
    }
    EXPECT_TRUE(host.calls.empty()) << "the DLL is read, never loaded, for --version";

    // Forced to a file: a line at each tenth; on a terminal, the status line.
    std::string mbox;
    for (int i = 0; i < 30; ++i) mbox += "From x\nSubject: " + std::to_string(i) + "\n\n";
    fs.addFile("C:\\mail\\many.mbox", mbox);
    console = tools::StringConsole();
    // This console is no terminal, so progress has to be asked for and goes to the error output as
    // ordinary lines. The last one must show the full count.
    EXPECT_EQ(run({"--config", "C:\\cfg", "--progress", "C:\\mail\\many.mbox"}), tools::kExitOk);
    EXPECT_TRUE(contains(console.errText, "] 30/30\n")) << console.errText;
    console = tools::StringConsole(/*terminal=*/true);
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail\\many.mbox"}), tools::kExitOk);
    // ASSERT and not EXPECT: back() on an empty vector below would be undefined, so the test has
    // to end here.
    ASSERT_FALSE(console.statusLines.empty()) << "more than a screenful to a console";
    EXPECT_TRUE(contains(console.statusLines.back(), "] 30/30")) << console.statusLines.back();
    console = tools::StringConsole(/*terminal=*/true);
    EXPECT_EQ(run({"--config", "C:\\cfg", "--no-progress", "C:\\mail\\many.mbox"}), tools::kExitOk);
    EXPECT_TRUE(console.statusLines.empty());
}

// The hand-over order is open with several threads, so the test checks the set of messages: none
// lost, none handed over twice.
TEST_F(Replay, ManyThreadsHandEveryMessageOverOnce) {
    std::string mbox;
    const int kMessages = 200;
    for (int i = 0; i < kMessages; ++i) mbox += "From x\nSubject: " + std::to_string(i) + "\n\n";
    fs.addFile("C:\\mail\\many.mbox", mbox);
    // Without the log, FakeHost only reads the file system during the hand-over, and does so under
    // its mutex.
    host.writeLog = false;
    EXPECT_EQ(run({"--config", "C:\\cfg", "--threads", "8", "C:\\mail\\many.mbox"}, onThreads), tools::kExitOk)
        << console.errText;
    std::vector<std::string> got = host.messages, want;
    for (int i = 0; i < kMessages; ++i) want.push_back("Subject: " + std::to_string(i) + "\n");
    // Both lists are sorted as text, which puts "Subject: 10" before "Subject: 2" in each of them.
    // Sorting keeps duplicates, so a message handed over twice, or left out, still makes the lists
    // differ.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(Replay, AMessageThatCannotBeReadWhenItsTurnComesIsSkipped) {
    fs.addFile("C:\\mail\\a.eml", "Subject: a\n\n");
    fs.addFile("C:\\mail\\b.eml", "Subject: b\n\n");
    fs.addFile("C:\\mail\\c.eml", "Subject: c\n\n");
    // The file itself is in order and passes the check of the inputs; it fails when the host is
    // asked to take it. This is a different path from the skipped files of a folder, with its own
    // wording in the summary ("could not be read" instead of "inputs skipped").
    host.failOn = "C:\\mail\\b.eml";
    EXPECT_EQ(run({"--config", "C:\\cfg", "C:\\mail"}), tools::kExitPartial);
    EXPECT_TRUE(contains(console.errText,
                         "skipped: C:\\mail\\b.eml: cannot be opened (The process cannot access the file "
                         "because it is being used by another process, error 32)\n"))
        << console.errText;
    // c.eml comes after the failure, so one unreadable message does not end the run.
    EXPECT_EQ(host.messages, std::vector<std::string>({"Subject: a\n\n", "Subject: c\n\n"}));
    EXPECT_TRUE(contains(console.outText, "messages handed over: 2 (1 could not be read)\n")) << console.outText;
    EXPECT_TRUE(contains(console.outText, "log lines written: 2 (spamlog.log 2)\n")) << console.outText;
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
