// brindlow-check.exe as a child process over real files and folders: findings at their
// lines (a misspelt key, a NUL byte and a Ctrl-Z read by the real C runtime), refused
// folders and command lines with their exit codes, --version with the real DLL's record,
// folder names in and outside the ANSI code page, and UTF-8 with CR LF through a pipe.
// Every child is killed after its time-out.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/version.h"
#include "standin/standin.h"
#include "support/win/test_files.h"
#include "common/win/file_system.h"
#include "common/version.h"
#include "common/win/text.h"

namespace {

namespace win = brindlow::tools::win;

// Used for both ways of starting the tool, run() and runThroughPipe(), so a child stuck on a
// message box ends as finished == false instead of hanging the test.
constexpr DWORD kTimeoutMs = 60000;
// "Почта" (mail): no form in the Western code pages; "Boîte": one in 1252 but not in 1251.
const std::string kCyrillic = "\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0";
// The \xae escape ends before the "t" because that is no hex digit; a letter from a to f there
// would be taken into the escape.
const std::string kLatin = "Bo\xc3\xaete";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// std::remove only moves the kept characters forward, and erase then cuts off the leftover tail.
// Expectations on run()'s output can therefore be written with a plain "\n".
std::string withoutCr(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The row of the check's settings table for a key, its blanks collapsed: "LOG_SPAM on
// line 1".
std::string settingRow(const std::string& out, const std::string& key) {
    // The line feed before the key and the blank after it make the match exact: "LOG_SPAM" finds
    // neither an indented message that quotes the key nor a longer key that starts with it.
    const size_t at = out.find("\n" + key + " ");
    // Returned as text, not as a failure, so the caller's EXPECT_EQ fails and its message names
    // the missing key.
    if (at == std::string::npos) return "(no row for " + key + ")";
    // at is the line feed before the row, so the row starts at at + 1. If no line feed follows,
    // the count is huge and substr stops at the end of the text.
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    std::string row;
    for (char c : line)
        if (c != ' ' || (!row.empty() && row.back() != ' ')) row += c;
    return row;
}

struct PipeRun {
    // Stays false, with exitCode at 0xFFFFFFFF, when the pipe or the child could not be made and
    // also when the child had to be killed.
    bool finished = false;
    DWORD exitCode = 0xFFFFFFFF;
    std::string bytes;  // standard output and error, as they came through the pipe
};

// Runs a command line as it is given (no quoting added) with standard output and error
// on one pipe; kills the child after timeoutMs.
PipeRun runThroughPipe(const std::string& commandLine, DWORD timeoutMs = kTimeoutMs) {
    PipeRun run;
    // TRUE makes both pipe ends inheritable, which the child needs in order to use the write end
    // as its output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    // The read end belongs to the test alone, so it is taken out of what the child inherits.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, so it gets a buffer of its own that can be
    // changed. No application name is passed, so the program is the first word of this line and
    // callers quote it.
    std::wstring line = win::widen(commandLine);
    const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The test's copy of the write end must go before the loop: while it is open the pipe never
    // counts as broken, and the loop would run to the deadline even after the child's exit.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return run;
    }
    // The sum may wrap round with the tick count; the signed difference in the loop allows for
    // that. With a deadline of 5 and a count of 0xFFFFFFF0 it is -21, so not yet due.
    const DWORD deadline = GetTickCount() + timeoutMs;
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        // Peeking returns at once where ReadFile would wait on an empty pipe, which keeps the
        // deadline in force. It fails only after what the child left in the pipe has been read, so
        // the last output isn't lost.
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;  // the child is gone
        if (available > 0) {
            DWORD got = 0;
            // Asking for no more than is already there keeps this read from blocking.
            if (!ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) break;
            run.bytes.append(buffer, got);
            continue;
        }
        if (static_cast<LONG>(GetTickCount() - deadline) > 0) break;
        Sleep(5);
    }
    // The pipe can close shortly before the process has ended, so the child gets up to five more
    // seconds. Only an exit within that time sets finished and the real exit code.
    if (WaitForSingleObject(pi.hProcess, 5000) == WAIT_OBJECT_0) {
        run.finished = true;
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
    } else {
        TerminateProcess(pi.hProcess, 0xDEAD);
        // TerminateProcess returns before the process is gone; the wait lets it release its files
        // and folders before TearDown removes them.
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(readEnd);
    return run;
}

// Gives each test its own temporary folder, with the helpers to fill it and to run the tool on it.
// GoogleTest builds a new fixture object per test, so nothing carries over from one test to the
// next.
class CheckExe : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here leaves SetUp at once; GoogleTest then skips the test's body but
        // still calls TearDown.
        const char* exe = std::getenv("BRINDLOW_CHECK");
        ASSERT_NE(exe, nullptr) << "BRINDLOW_CHECK must be set";
        check = wintest::windowsPath(exe);
        folder = wintest::makeTempDir("check");
        ASSERT_FALSE(folder.empty());
        scratch = makeDir("scratch");
    }
    void TearDown() override {
        // folder is still empty when SetUp stopped early, and then there is nothing of the test's
        // own to remove.
        if (!folder.empty()) removeTree(folder);
    }

    // Folders and files by their UTF-8 names, through the W calls of the tools' base.
    std::string makeDir(const std::string& name) {
        // The path handed back ends in a backslash, so tests append a file name directly. That
        // same ending matters in the test of the escaped closing quote.
        const std::string dir = folder + name + "\\";
        EXPECT_TRUE(files.makeDirectory(dir).ok()) << dir;
        return dir;
    }
    // Writes a new file and returns its path. Each step runs only if the one before it succeeded,
    // so the failure message describes the first error; createNew refuses a path that already
    // exists.
    std::string put(const std::string& path, const std::string& bytes) {
        std::unique_ptr<brindlow::tools::WritableFile> file;
        brindlow::tools::Status s = files.createNew(path, &file);
        if (s) s = file->write(bytes);
        // Closing is checked too, since it flushes and may be the first to report a failed write.
        if (s) s = file->close();
        EXPECT_TRUE(s.ok()) << brindlow::tools::describe(s);
        return path;
    }
    // Works depth first, because remove() takes a folder only when it is empty.
    void removeTree(const std::string& dir) {
        std::vector<brindlow::tools::DirEntry> entries;
        if (files.list(dir, &entries)) {
            for (const auto& e : entries) {
                const std::string path = brindlow::tools::joinPath(dir, e.name);
                // A link has a kind of its own, so it goes to the other branch and is removed as
                // itself; its target is never entered.
                if (e.kind == brindlow::tools::EntryKind::directory) {
                    removeTree(path);
                } else {
                    files.remove(path);
                }
            }
        }
        files.remove(dir);
    }

    // The check's run with its output read back from files; CRs dropped.
    wintest::ProgramRun run(const std::vector<std::string>& args) {
        // scratch lies inside folder, so whatever runProgram leaves there goes with the rest in
        // TearDown.
        wintest::ProgramRun r = wintest::runProgram(check, args, scratch, kTimeoutMs);
        r.out = withoutCr(r.out);
        r.err = withoutCr(r.err);
        return r;
    }

    win::WinFileSystem files;
    std::string check, folder, scratch;
};

TEST_F(CheckExe, AMisspeltKeyIsReportedOnItsLine) {
    const std::string config = makeDir("config");
    // Five lines, each a different case: a valid key, a comment, a misspelt key, "=" in place of a
    // blank, and a leading blank.
    put(config + "config.dat", "LOG_SPAM\r\n# comment\r\nLOG_NON_SAPM\r\nWIDTH_TO=60\r\n WIDTH_FROM 20\r\n");
    // The folder "nowhere" is never made, so no default file beside the DLL can play a part.
    wintest::ProgramRun r = run({"--dll", folder + "nowhere\\brindlow.dll", config});
    ASSERT_TRUE(r.finished) << "a box was shown? " << r.out;
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "settings file: " + config + "config.dat\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "  line 3: \"LOG_NON_SAPM\": draws an \"Unknown plugin setting\" box; "
                                "did you mean LOG_NON_SPAM?\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  line 5: \" WIDTH_FROM 20\": ignored")) << r.out;
    EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM on line 1");
    EXPECT_EQ(settingRow(r.out, "LOG_NON_SPAM"), "LOG_NON_SPAM off built-in");
    // "WIDTH_TO=60" does set the key, but to 0 and not 60; the row shows the value in force and
    // the line it came from.
    EXPECT_EQ(settingRow(r.out, "WIDTH_TO"), "WIDTH_TO 0 line 4");
    EXPECT_EQ(settingRow(r.out, "WIDTH_FROM"), "WIDTH_FROM 35 built-in");
    EXPECT_TRUE(contains(r.out, "\n1 line would draw a warning box; ")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(CheckExe, TheDefaultFileIsTheOneTheDllWouldRead) {
    // Left empty on purpose: the default file comes into play only when the configuration folder
    // has no file of its own.
    const std::string config = makeDir("config");  // no config.dat
    const std::string plugin = makeDir("plugin");
    put(plugin + "default_config.dat", "LOG_SPAM\r\nWIDTH_SUBJECT 30\r\n");
    put(folder + "mine.dat", "QUARANTINE_SPAM\r\n");
    const struct {
        std::vector<std::string> args;
        std::string file;  // empty: none
        const char* key;
        const char* row;
    } rows[] = {
        {{"--dll", plugin + "brindlow.dll", config}, plugin + "default_config.dat", "WIDTH_SUBJECT",
         "WIDTH_SUBJECT 30 line 2"},
        {{"--default-file", folder + "mine.dat", config}, folder + "mine.dat", "QUARANTINE_SPAM",
         "QUARANTINE_SPAM on line 1"},
        {{"--dll", folder + "none\\brindlow.dll", config}, "", "LOG_SPAM", "LOG_SPAM off built-in"},
    };
    for (const auto& row : rows) {
        wintest::ProgramRun r = run(row.args);
        ASSERT_TRUE(r.finished);
        // Having no settings file at all is no problem either: the third row also exits with 0 and
        // shows built-in values.
        EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
        if (row.file.empty()) {
            EXPECT_TRUE(contains(r.out, "settings file: none")) << r.out;
            EXPECT_TRUE(contains(r.out, "  " + config + "config.dat: there is none\n")) << r.out;
        } else {
            EXPECT_TRUE(contains(r.out, "settings file: " + row.file + "\n")) << r.out;
        }
        EXPECT_EQ(settingRow(r.out, row.key), row.row) << r.out;
    }
}

// The C runtime's own text mode reads the file: a NUL byte hides the rest of its line
// only, and a Ctrl-Z ends the reading.
TEST_F(CheckExe, NulAndCtrlZLinesAreReportedAtTheirLines) {
    const std::string config = makeDir("config");
    put(config + "config.dat", std::string("LOG_SPAM\0junk\r\nLOG_SAPM\r\nWIDTH_TO 7\r\n", 37) +
                                   "\x1aQUARANTINE_SPAM\r\nnonsense\r\n");
    wintest::ProgramRun r = run({"--dll", folder + "nowhere\\brindlow.dll", config});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "  line 2: \"LOG_SAPM\": draws an \"Unknown plugin setting\" box; did you "
                                "mean LOG_SPAM?\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  line 1: \"LOG_SPAM\": a NUL byte follows its first 8 bytes: the plug-in "
                                "reads the line only up to it, so the 4 bytes after it are not read\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  line 4: a Ctrl-Z (\\x1A) begins the line: the plug-in takes it for the "
                                "end of the file and stops reading there, so the rest of line 4 and the "
                                "line after it are not read\n"))
        << r.out;
    EXPECT_FALSE(contains(r.out, "longer than 1023")) << r.out;
    EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM on line 1");
    EXPECT_EQ(settingRow(r.out, "WIDTH_TO"), "WIDTH_TO 7 line 3");
    EXPECT_EQ(settingRow(r.out, "QUARANTINE_SPAM"), "QUARANTINE_SPAM off built-in");
    EXPECT_TRUE(contains(r.out, "\n1 line would draw a warning box; ")) << r.out;
}

TEST_F(CheckExe, CommandLinesAndFoldersItCannotTakeAreRefused) {
    put(folder + "plain.txt", "LOG_SPAM\r\n");
    // A folder that can't be used gives exit code 1, a command line the tool does not take gives
    // 2. The unknown option comes with a folder that exists, so the refusal can only be about the
    // option.
    const struct {
        const char* name;
        std::vector<std::string> args;
        DWORD exitCode;
        std::string err;  // part of standard error
    } cases[] = {
        {"a folder that does not exist", {folder + "nowhere"}, 1,
         "brindlow-check: the configuration folder " + folder + "nowhere does not exist (the plug-in never creates it)"},
        {"a file given as the folder", {folder + "plain.txt"}, 1, folder + "plain.txt: a file, not a folder"},
        {"an unknown option", {"--defualt-file", "x", folder}, 2,
         "unknown option --defualt-file (did you mean --default-file?)"},
        {"no folder", {}, 2, "no configuration folder given"},
    };
    for (const auto& c : cases) {
        wintest::ProgramRun r = run(c.args);
        ASSERT_TRUE(r.finished) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.out << r.err;
        EXPECT_TRUE(contains(r.err, c.err)) << c.name << ": " << r.err;
        // A refusal goes to standard error alone; no part of a report may come before it.
        EXPECT_EQ(r.out, "") << c.name;
    }
}

TEST_F(CheckExe, SlashQuestionMarkIsHelp) {
    wintest::ProgramRun r = run({"/?"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    // rfind with position 0 looks only at the start of the text, so this tests that the output
    // begins with the usage line.
    EXPECT_EQ(r.out.rfind("usage: brindlow-check ", 0), 0u) << r.out;
    EXPECT_TRUE(contains(r.out, "--default-file PATH")) << r.out;
    EXPECT_EQ(r.err, "");
}

// What cmd hands over for "C:\dir\": the backslash escapes the closing quote, so the
// argument ends in a quote (or swallows the options after it).
TEST_F(CheckExe, AFolderEndingInAQuoteIsRefusedWithTheHint) {
    const std::string config = makeDir("config");
    put(config + "config.dat", "LOG_SPAM\r\n");
    // Only the program's own path is quoted properly; the folder after it is quoted by hand below,
    // as run() would take separate arguments and could not show the fault.
    const std::string exe = wintest::quotedArgument(check);
    for (const std::string& tail : {std::string(), std::string(" --dll x.dll")}) {
        // config ends in a backslash, so the quote added here is escaped and the argument runs on.
        // With the second tail, " --dll x.dll" becomes part of the folder's name instead of an
        // option.
        PipeRun r = runThroughPipe(exe + " \"" + config + "\"" + tail);
        ASSERT_TRUE(r.finished) << tail;
        EXPECT_EQ(r.exitCode, 2u) << tail << ": " << r.bytes;
        EXPECT_TRUE(contains(r.bytes, "drop the closing backslash")) << tail << ": " << r.bytes;
        EXPECT_FALSE(contains(r.bytes, "settings file:")) << r.bytes;
    }
}

TEST_F(CheckExe, VersionNamesTheToolAndTheDll) {
    const std::string dll = wintest::dllUnderTest();
    wintest::ProgramRun r = run({"--dll", dll, "--version"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    // The tool in the form of the DLL's record: both "0.0.0.9".
    EXPECT_EQ(r.out.rfind("brindlow-check " + brindlow::tools::versionNumbersText() + " (build ", 0), 0u) << r.out;
    EXPECT_TRUE(contains(r.out, "\nbrindlow.dll: " + brindlow::tools::versionNumbersText() + " (")) << r.out;
    const size_t at = r.out.find("\nbrindlow.dll: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string dllLine = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    EXPECT_NE(dllLine.find_first_of("0123456789"), std::string::npos) << dllLine;
    EXPECT_FALSE(contains(dllLine, "not found")) << dllLine;
    EXPECT_TRUE(contains(dllLine, "(" + dll + ")")) << dllLine;
    EXPECT_FALSE(contains(r.out, "warning")) << "the DLL under test is the tool's version: " << r.out;

    // A DLL that is missing, or a file that is none, is stated in the output and still exits with
    // 0, each with its own wording.
    wintest::ProgramRun missing = run({"--dll", folder + "none\\brindlow.dll", "--version"});
    EXPECT_EQ(missing.exitCode, 0u);
    EXPECT_TRUE(contains(missing.out, "brindlow.dll: not found (" + folder + "none\\brindlow.dll)")) << missing.out;
    put(folder + "text.dll", "no module at all");
    wintest::ProgramRun text = run({"--dll", folder + "text.dll", "--version"});
    EXPECT_EQ(text.exitCode, 0u);
    EXPECT_TRUE(contains(text.out, "brindlow.dll: not a DLL (" + folder + "text.dll has no version record)")) << text.out;
}

// A folder whose name the ANSI code page can write is read as the plug-in reads it; one
// it cannot write is refused, since Korvane could not hand it to the plug-in either. The
// same goes for the folder of the DLL that holds the default file.
TEST_F(CheckExe, FolderNamesInAndOutsideTheAnsiCodePage) {
    SCOPED_TRACE("ANSI code page " + std::to_string(GetACP()));
    int round = 0;
    // Which name fits depends on the machine: code page 1252 can write only the second, 1251 only
    // the first. The expectations are therefore chosen at run time from hasAnsiForm().
    for (const std::string& name : {kCyrillic, kLatin}) {
        const std::string config = makeDir(name);
        put(config + "config.dat", "LOG_SPAM\r\nLOG_SAPM\r\n");
        const bool ansi = wintest::hasAnsiForm(config);
        SCOPED_TRACE(name + (ansi ? ": has an ANSI form" : ": has no ANSI form"));
        wintest::ProgramRun r = run({"--dll", folder + "nowhere\\brindlow.dll", config});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
        if (ansi) {
            EXPECT_TRUE(contains(r.out, "settings file: " + config + "config.dat\n")) << r.out;
            EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM on line 1") << r.out;
            EXPECT_TRUE(contains(r.out, "  line 2: \"LOG_SAPM\"")) << r.out;
        } else {
            EXPECT_TRUE(contains(r.err, config + ": this folder's name has no form in the ANSI code page (" +
                                            std::to_string(GetACP()) + ")"))
                << r.err;
            EXPECT_TRUE(contains(r.err, "plug-in could not read its settings either")) << r.err;
            EXPECT_EQ(r.out, "");
        }

        // The number gives each round a fresh folder without settings. Its own name is plain
        // ASCII, so in this second half only the DLL's folder is put to the test.
        const std::string empty = makeDir("empty" + std::to_string(round++));
        put(config + "default_config.dat", "QUARANTINE_SPAM\r\n");
        wintest::ProgramRun d = run({"--dll", config + "brindlow.dll", empty});
        ASSERT_TRUE(d.finished);
        if (ansi) {
            EXPECT_EQ(d.exitCode, 0u) << d.out << d.err;
            EXPECT_TRUE(contains(d.out, "settings file: " + config + "default_config.dat\n")) << d.out;
            EXPECT_EQ(settingRow(d.out, "QUARANTINE_SPAM"), "QUARANTINE_SPAM on line 1") << d.out;
        } else {
            // Unlike the configuration folder, a DLL folder that can't be written in the code page
            // is no refusal: the check goes on without a default file and exits with 0.
            EXPECT_EQ(d.exitCode, 0u) << d.out << d.err;
            EXPECT_TRUE(contains(d.out, "  " + config + "default_config.dat: not looked for: the path of " +
                                            config + "brindlow.dll has no form in the ANSI code page"))
                << d.out;
        }
    }
}

TEST_F(CheckExe, OutputThroughAPipeIsUtf8WithCrLf) {
    const std::string config = makeDir(kLatin);
    put(config + "config.dat", "LOG_SPAM\r\nLOG_SAPM\x1b[2J\r\n");
    // run() drops the CRs, so the raw bytes have to come through the pipe here.
    PipeRun r = runThroughPipe(wintest::quotedArgument(check) + " --dll " +
                               wintest::quotedArgument(folder + "nowhere\\brindlow.dll") + " " +
                               wintest::quotedArgument(config));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1u) << r.bytes;
    // The folder's name is in the report or in the refusal, and in UTF-8 either way.
    EXPECT_TRUE(contains(r.bytes, config)) << r.bytes;
    size_t lineFeeds = 0;
    for (size_t i = 0; i < r.bytes.size(); ++i) {
        if (r.bytes[i] != '\n') continue;
        ++lineFeeds;
        EXPECT_TRUE(i > 0 && r.bytes[i - 1] == '\r') << "a bare line feed at byte " << i;
        // CR CR LF is what results when text that already has CR LF ends is translated a second
        // time.
        EXPECT_FALSE(i > 1 && r.bytes[i - 2] == '\r') << "CR CR LF at byte " << i;
    }
    // Without at least two line ends the loop above would have proved next to nothing.
    EXPECT_GT(lineFeeds, 1u) << r.bytes;
    EXPECT_FALSE(contains(r.bytes, "\x1b")) << "an ESC reached the pipe";
}

}  // namespace
