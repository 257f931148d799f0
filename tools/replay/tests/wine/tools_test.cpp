// brindlow-replay and brindlow-check run as child processes over real files with the real
// DLL: replays write what the settings ask (copies byte for byte), bad input is refused
// with nothing replayed and the exit code of its kind, names outside the code page are
// taken, links in the tree are reported and never followed, a log of hundreds of
// megabytes is counted without being held, box texts are shown escaped, and the check
// finds a misspelt key. A hung child fails by time-out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/win/text.h"
#include "standin/standin.h"
#include "support/win/test_files.h"

namespace {

using ToolRun = wintest::ProgramRun;
using brindlow::tools::win::widen;

// Files and folders of any name, with W calls (the stand-in's helpers take ANSI names).
bool makeDirW(const std::string& utf8) { return CreateDirectoryW(widen(utf8).c_str(), nullptr) != 0; }
// Creates the file or empties an existing one (CREATE_ALWAYS), then writes the bytes in one call,
// so their count must fit a DWORD. The share mode of 0 keeps others out until the handle closes.
// Returns false when the file cannot be created or fewer bytes than asked were written.
bool putW(const std::string& utf8, const std::string& bytes) {
    HANDLE h = CreateFileW(widen(utf8).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    // A short write counts as failure too; the handle is closed on either outcome before the
    // result is returned.
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                    wrote == bytes.size();
    CloseHandle(h);
    return ok;
}
// Takes a file or an empty folder: both calls are made, the one that does not fit the name fails,
// and its result is ignored. RemoveDirectoryW refuses a folder that still holds something, so
// callers remove the files inside first.
void removeW(const std::string& utf8) {
    DeleteFileW(widen(utf8).c_str());
    RemoveDirectoryW(widen(utf8).c_str());
}
// An unset variable gives an empty string, not a null pointer for std::string to choke on; SetUp
// turns that empty string into a failed assertion with a message.
std::string toolPath(const char* variable) {
    const char* path = std::getenv(variable);
    return path ? wintest::windowsPath(path) : std::string();
}

// Runs a tool; the tools write text mode, so its output is compared with plain line feeds.
ToolRun runTool(const std::string& exe, const std::vector<std::string>& args, const std::string& scratch,
                DWORD timeoutMs = 60000) {
    ToolRun run = wintest::runProgram(exe, args, scratch, timeoutMs);
    // Both streams are stripped of every CR, so expected texts can end in a plain "\n". A CR that
    // a tool printed inside a line is lost as well, so no test can check for one through this
    // function.
    for (std::string* text : {&run.out, &run.err})
        text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    return run;
}

// The row of the check's settings table for a key, its blanks collapsed: "LOG_SPAM on
// line 1".
std::string settingRow(const std::string& out, const std::string& key) {
    // The line feed before the key and the blank after it make this match a whole word at the
    // start of a line: LOG_SPAM is not found inside a longer key or in the middle of a message. A
    // row on the very first line of the output would not be found.
    size_t at = out.find("\n" + key + " ");
    if (at == std::string::npos) return "(no row for " + key + ")";
    // at is the line feed before the row. With at = 10 and the next line feed at 30, this takes 19
    // characters from position 11, up to but not including 30. If no line feed follows, npos less
    // a small number is still larger than the rest of the text, and substr stops at its end.
    std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1), row;
    for (char c : line)
        if (c != ' ' || (!row.empty() && row.back() != ' ')) row += c;
    return row;
}

// The match is exact and case-sensitive, and an empty part is found in any text, so an empty
// expectation would check nothing.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t countOf(const std::string& text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

// The length is tested first because s.size() - n is unsigned and would wrap for a string shorter
// than the suffix. Case matters: ".TXT" does not match ".txt".
bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Gives each test its own temporary folder, deleted afterwards, and the paths of the two tools
// from the environment. The folder paths it holds and hands out end in a backslash, so tests
// append a name directly. Tests run a tool through replayWith or runTool, then read the
// configuration folder back through writtenFiles and copiesIn.
class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        replay = toolPath("BRINDLOW_REPLAY");
        check = toolPath("BRINDLOW_CHECK");
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test goes on to
        // start a program with an empty path.
        ASSERT_FALSE(replay.empty() || check.empty()) << "BRINDLOW_REPLAY and BRINDLOW_CHECK must be set";
        folder = wintest::makeTempDir("tools");
        ASSERT_FALSE(folder.empty());
        // Plain joining works only because folder already ends in a backslash; the tests rely on
        // the same when they write folder + "a.eml". The scratch folder is the one given to
        // runProgram, and lies apart from the configuration folders whose contents the tests list.
        scratch = folder + "scratch\\";
        CreateDirectoryA(scratch.c_str(), nullptr);
    }
    void TearDown() override { wintest::removeTree(folder); }

    // The result of CreateDirectoryA is not looked at: a folder that exists already is accepted,
    // and one that could not be made shows up when a file is put in it.
    std::string makeDir(const std::string& name) {
        std::string dir = folder + name + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        return dir;
    }
    // Returns the path it wrote, so a test can create a message and keep its path for the command
    // line or a later comparison in one statement. A failed write is recorded without ending the
    // test.
    std::string put(const std::string& path, const std::string& bytes) {
        EXPECT_TRUE(wintest::writeFile(path, bytes)) << path;
        return path;
    }
    ToolRun replayWith(std::vector<std::string> args, DWORD timeoutMs = 60000) {
        // Goes in front of the test's own arguments, which therefore must not name a DLL
        // themselves; a test that does calls runTool directly.
        args.insert(args.begin(), {"--dll", wintest::dllUnderTest()});
        return runTool(replay, args, scratch, timeoutMs);
    }
    // The files below a configuration directory other than its settings and replay's own
    // (its lock and last stamp), all in one period directory; period gets its name.
    std::vector<std::string> writtenFiles(const std::string& config, std::string* period) {
        // listTree gives names relative to config, and folders among them end in a backslash,
        // which is how they are left out here. The "brindlow-replay." prefix is compared at
        // position 0 only, so a file of that name inside a period folder would still be listed.
        std::vector<std::string> files;
        for (const std::string& name : wintest::listTree(config))
            if (name.back() != '\\' && name != "config.dat" && name.rfind("brindlow-replay.", 0) != 0)
                files.push_back(name);
        *period = files.empty() ? std::string() : files[0].substr(0, files[0].find('\\'));
        return files;
    }
    // Keeps the order in which listTree gives the names. Tests that match copies[i] with the i-th
    // message handed over rely on that order being the order of the stamps in the file names.
    std::vector<std::string> copiesIn(const std::string& dir) {
        std::vector<std::string> copies;
        for (const std::string& name : wintest::listTree(dir))
            if (endsWith(name, ".txt")) copies.push_back(name);
        return copies;
    }

    // replay and check are the tools' paths in Windows form; folder is the test's own root, and
    // scratch lies inside it, so removing folder in TearDown clears both.
    std::string replay, check, folder, scratch;
};

// 31 is odd, so i * 31 modulo 256 runs through all 256 byte values before it repeats: 0, 31, 62
// and so on, with a NUL at i = 0, 256, 512. The 20,000 bytes are 78 full rounds and 32 more, so
// lone CRs, lone line feeds and 0x1A occur too; a copy made in text mode or as a C string would
// differ from the original.
std::string binaryBody() {
    std::string body = "\r\nbinary part follows\r\n";
    for (int i = 0; i < 20000; ++i) body += static_cast<char>((i * 31) & 0xFF);  // NULs among them
    return body + "\r\nend\r\n";
}

// Four messages exercise the settings together: 1 and 4 are spam and are logged and copied, 2 goes
// to the other log without a copy, and 3 is whitelisted and leaves no trace. That gives three log
// lines and two copies from four messages handed over.
TEST_F(Tools, ReplayingASampleTreeWritesWhatTheSettingsAsk) {
    std::string mail = makeDir("mail");
    std::string config = makeDir("config");
    // SPLIT_LOGS is what sends message 2 to maillog.log. The mbox test below leaves it out, and
    // there the messages that are not spam are logged in spamlog.log.
    put(config + "config.dat",
        "LOG_SPAM\nLOG_NON_SPAM\nSPLIT_LOGS\nQUARANTINE_SPAM\nDONT_LOG_WLIST_FROM\n");
    const std::string spam = put(mail + "1-spam.eml",
        "Received: from mx.example.org\r\n\tby relay.example.org; Mon, 2 Mar 2026 10:00:00 +0000\r\n"
        "From: Prize Desk <prizes@example.com>\r\nTo: reader@example.org\r\n"
        "Subject: You have won\r\n\r\nClaim it now.\r\n");
    // This message has bare line feeds where the others have CR LF, so both kinds of line end go
    // through the same replay.
    const std::string ham = put(mail + "2-ham.eml",
        "From: Ana Teller <ana@example.org>\nTo: reader@example.org\nSubject: Minutes\n\nSee attached.\n");
    const std::string friendly = put(mail + "3-whitelisted.eml",
        "From: Friend <friend@example.net>\r\nSubject: Lunch?\r\n\r\nNoon.\r\n");
    const std::string binary = put(mail + "4-nul.eml",
        "From: Bulk <bulk@example.com>\r\nSubject: Invoice\r\nContent-Type: application/octet-stream\r\n" +
        binaryBody());
    // Covers both forms of an entry, a bare path and an object with fields of its own, on top of
    // the defaults. The file paths are written relative to folder, where the manifest itself is
    // put, and with forward slashes.
    put(folder + "manifest.json", R"({
  "defaults": {"server": "pop.example.org", "user": "reader"},
  "messages": [
    {"file": "mail/1-spam.eml", "spam": true, "listType": 2, "address": "192.0.2.10"},
    "mail/2-ham.eml",
    {"file": "mail/3-whitelisted.eml", "whitelisted": true, "listType": 3},
    {"file": "mail/4-nul.eml", "spam": true, "matchKind": 2}
  ]
})");
    ToolRun run = replayWith({"--config", config, "--manifest", folder + "manifest.json"});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "messages handed over: 4")) << run.out;
    EXPECT_TRUE(contains(run.out, "log lines written: 3 (maillog.log 1, spamlog.log 2)")) << run.out;
    EXPECT_TRUE(contains(run.out, "quarantine copies written: 2")) << run.out;
    EXPECT_TRUE(contains(run.out, "warning boxes pressed: 0")) << run.out;

    std::string period;
    std::vector<std::string> files = writtenFiles(config, &period);
    // Fatal, because the lines below build paths from period and would otherwise fail with less
    // telling messages.
    ASSERT_EQ(files.size(), 4u) << "two logs and two copies";
    // Six characters, as in a folder named 202610; only the length is checked, since the name
    // depends on the day the test runs.
    EXPECT_EQ(period.size(), 6u) << period;
    EXPECT_TRUE(contains(run.out, config + period)) << "the output directory is named: " << run.out;

    std::string spamLog, mailLog;
    ASSERT_TRUE(wintest::readFile(config + period + "\\spamlog.log", &spamLog));
    ASSERT_TRUE(wintest::readFile(config + period + "\\maillog.log", &mailLog));
    EXPECT_EQ(countOf(spamLog, '\n'), 2u) << spamLog;
    EXPECT_EQ(countOf(mailLog, '\n'), 1u) << mailLog << " (the whitelisted message is not logged)";
    // The result column is 27 wide; the From column follows it directly.
    std::string result = " blist 192.0.2.10";
    // The text is 17 characters long, so ten blanks are added to reach 27. Searching for the
    // padded text together with the address after it checks the column's width as well as its
    // content.
    result.resize(27, ' ');
    EXPECT_TRUE(contains(spamLog, " S-i" + result + "<prizes@example.com> ")) << spamLog;
    // The other spam line belongs to message 4, whose matchKind of 2 appears in the log as "body".
    EXPECT_TRUE(contains(spamLog, " S-i body")) << spamLog;
    EXPECT_TRUE(contains(mailLog, " --i") && contains(mailLog, "Minutes")) << mailLog;

    // Copies in stamp order are the quarantined messages in replay order, byte for byte.
    std::vector<std::string> copies = copiesIn(config + period);
    ASSERT_EQ(copies.size(), 2u);
    // spam and binary are the paths that put returned, so the originals are read back from disk
    // and compared with what the plug-in stored. Message 1 comes first because it was first in the
    // manifest.
    const std::string want[] = {spam, binary};
    for (size_t i = 0; i < 2; ++i) {
        std::string got, original;
        ASSERT_TRUE(wintest::readFile(config + period + "\\" + copies[i], &got));
        ASSERT_TRUE(wintest::readFile(want[i], &original));
        EXPECT_EQ(got.size(), original.size()) << copies[i];
        // Compared through EXPECT_TRUE so that a mismatch names the two files; EXPECT_EQ would
        // print both contents, which here include 20,000 binary bytes.
        EXPECT_TRUE(got == original) << copies[i] << " differs from " << want[i];
    }
}

// Checks that one mbox file is split at its "From " lines, that quoted lines lose exactly one ">",
// and that each copy equals the message before it was put in the mbox.
TEST_F(Tools, AnMboxOfThreeMessagesGivesThreeRecords) {
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_NON_SPAM\nQUARANTINE_NON_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n");
    // These are the texts expected in the copies. The second has a body line that starts with
    // "From " and one that already starts with ">From ", the two cases quoting must keep apart;
    // the third has headers only.
    const std::string messages[] = {
        "From: One <one@example.org>\nSubject: first\n\nStart here.\n",
        "From: Two <two@example.org>\nSubject: second\n\nquoted below\nFrom here\n>From there\n",
        "From: Three <three@example.org>\nSubject: third\n",
    };
    // The second message is spelled out again because its body must be quoted here: "From here"
    // becomes ">From here" and ">From there" becomes ">>From there". The blank line after each
    // message belongs to the mbox format and must not turn up in the copy, which the third message
    // shows, as it has no blank line of its own.
    const std::string mbox =
        "From one@example.org Mon Mar  2 10:00:00 2026\n" + messages[0] + "\n" +
        "From two@example.org Mon Mar  2 10:01:00 2026\n"
        "From: Two <two@example.org>\nSubject: second\n\nquoted below\n>From here\n>>From there\n\n" +
        "From three@example.org Mon Mar  2 10:02:00 2026\n" + messages[2] + "\n";
    put(folder + "three.mbox", mbox);
    // Without --spam the messages count as not spam, which is why the configuration sets
    // LOG_NON_SPAM and QUARANTINE_NON_SPAM.
    ToolRun run = replayWith({"--config", config, "--user", "reader@mail.example.org",
                          folder + "three.mbox"});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "messages handed over: 3")) << run.out;
    EXPECT_TRUE(contains(run.out, "log lines written: 3")) << run.out;
    EXPECT_TRUE(contains(run.out, "quarantine copies written: 3")) << run.out;

    std::string period;
    // Called for the period alone; the files themselves are looked for one level further down, in
    // the server and user folders.
    writtenFiles(config, &period);
    // The user name's server part names the server directory.
    std::string dir = config + period + "\\mail.example.org\\reader\\";
    std::string log;
    ASSERT_TRUE(wintest::readFile(dir + "spamlog.log", &log)) << dir;
    EXPECT_EQ(countOf(log, '\n'), 3u) << log;
    for (const char* subject : {"first", "second", "third"}) EXPECT_TRUE(contains(log, subject)) << log;
    std::vector<std::string> copies = copiesIn(dir);
    ASSERT_EQ(copies.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        std::string got;
        ASSERT_TRUE(wintest::readFile(dir + copies[i], &got));
        // The originals use bare line feeds, so this also shows that line ends are not changed on
        // the way.
        EXPECT_EQ(got, messages[i]) << "copy " << i << " is the message as it was before quoting";
    }
}

// Runs the tool once per row on one shared configuration folder. Each row expects the exit code of
// its kind (1 for input that cannot be used, 2 for a command line that cannot be), a message that
// names the place, and a folder that is untouched afterwards, which is what lets the next row
// start from the same state.
TEST_F(Tools, BadInputIsRefusedAndNothingIsReplayed) {
    std::string config = makeDir("config");
    // Were the plug-in loaded at all, this line would show a box and the log would
    // be written; neither may happen.
    put(config + "config.dat", "LOG_SPAM\nLOG_NON_SPAM\nnot a setting\n");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    put(folder + "empty.eml", "");
    put(folder + "cr.mbox", "From a@example.org Mon Mar  2 10:00:00 2026\rSubject: a\r\rbody\r");
    // (not "nul.eml": NUL is a device name on Windows, whatever follows its dot)
    put(folder + "nul-header.eml", std::string("From: a@example.org\r\nSubject: a") + '\0' + "b\r\n\r\nbody\r\n");
    std::string utf16 = "\xFF\xFE";
    // Little-endian UTF-16 after its byte order mark: each ASCII character is followed by a zero
    // byte. The zero is added as a character, because a string literal would end at it.
    for (char c : std::string("Subject: a\r\n\r\nbody\r\n")) utf16 += std::string(1, c) + '\0';
    put(folder + "utf16.eml", utf16);
    std::string deep = "{\"messages\": [\n";
    for (int i = 0; i < 20000; ++i) deep += "[";
    struct Row {
        const char* name;
        std::string manifest;  // empty: no manifest
        std::vector<std::string> options;
        DWORD code;
        const char* want;      // in stderr
    };
    const Row rows[] = {
        {"a text where a list type belongs",
         "{\"messages\": [\n  \"a.eml\",\n  {\"file\": \"a.eml\", \"listType\": \"seven\"}\n]}", {}, 1,
         "manifest.json:3: field \"messages[1].listType\": expected an integer"},
        {"a match text longer than its room",
         "{\"messages\": [\n{\"file\": \"a.eml\",\n \"matchKind\": 4, \"matchText\": \"too long\"}]}", {}, 1,
         "manifest.json:3: field \"messages[0].matchText\": \"too long\" is 8 bytes"},
        {"a manifest nested 20,000 levels deep", deep, {}, 1,
         "manifest.json:2: nested deeper than 64 levels"},
        {"an inline list text longer than its room", "{\"messages\": [\"a.eml\"]}",
         {"--list-type", "8", "--list-text", "a-list-name-of-30-characters.."}, 2,
         "option --list-text: \"a-list-name-of-30-characters..\" is 30 bytes"},
        {"a message file that is missing",
         "{\"messages\": [\"a.eml\",\n {\"file\": \"missing.eml\"}]}", {}, 1,
         "manifest.json:2: field \"messages[1].file\": "},
        {"a bad option value", "", {"--address", "300.1.2.3", "a.eml"}, 2,
         "option --address: expected a dotted IPv4 address"},
        {"an unknown option", "", {"--spma", "a.eml"}, 2, "unknown option --spma (did you mean --spam?)"},
        {"an empty .eml", "", {"a.eml", "empty.eml"}, 1, "empty.eml: the file is empty (0 bytes)"},
        {"an mbox with CR-only line ends", "", {"cr.mbox"}, 1, "cr.mbox: line 1: a CR without a line feed"},
        {"a NUL byte in a header line", "", {"nul-header.eml"}, 1, "nul-header.eml: line 2: a NUL byte in a header line"},
        {"a UTF-16 .eml", "", {"utf16.eml"}, 1, "utf16.eml: line 1: UTF-16 text"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"--config", config};
        // The manifest is written anew for each row that has one. A file left by an earlier row
        // does no harm, because a row without a manifest does not name it.
        if (!row.manifest.empty()) {
            put(folder + "manifest.json", row.manifest);
            args.push_back("--manifest");
            args.push_back(folder + "manifest.json");
        }
        // Message files are written in the table without a folder, since folder is known only at
        // run time. They are told from options by their ending, so a new row with another kind of
        // file needs its ending added here.
        for (const std::string& o : row.options)
            args.push_back(endsWith(o, ".eml") || endsWith(o, ".mbox") ? folder + o : o);
        ToolRun run = replayWith(args);
        ASSERT_TRUE(run.finished) << row.name << ": " << run.err;
        EXPECT_EQ(run.exitCode, row.code) << row.name << ": " << run.err;
        EXPECT_TRUE(contains(run.err, row.want))
            << row.name << ": got \"" << run.err << "\", want it to contain \"" << row.want << "\"";
        // A refused input says nothing was replayed; a refused command line shows the usage.
        EXPECT_TRUE(contains(run.err, row.code == 2 ? "\n(brindlow-replay --help says more)\n" : "nothing was replayed"))
            << row.name << ": " << run.err;
        EXPECT_FALSE(contains(run.err, "box \"")) << row.name << ": the plug-in was loaded";
        // The listing must hold config.dat and nothing else: a lock, a stamp or a period folder
        // left behind would fail the row.
        EXPECT_EQ(wintest::listTree(config), std::vector<std::string>({"config.dat"})) << row.name;
    }
}

// The second line is no known key, so the plug-in shows a box. Replay has to press it itself, or
// the child would wait until the time-out and run.finished would be false. The valid line before
// it still takes effect, hence the one log line.
TEST_F(Tools, SettingsBoxesAreShownPressedAndCounted) {
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_SPAM\nLOG_SAPM\n");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    ToolRun run = replayWith({"--config", config, "--spam", folder + "a.eml"});
    ASSERT_TRUE(run.finished) << "a box was left open: " << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, "box \"Unknown plugin setting\": LOG_SAPM")) << run.err;
    EXPECT_TRUE(contains(run.out, "warning boxes pressed: 1")) << run.out;
    EXPECT_TRUE(contains(run.out, "log lines written: 1")) << run.out;
}

TEST_F(Tools, ManyThreadsHandEveryMessageOverOnce) {
    std::string mail = makeDir("mail");
    std::string config = makeDir("config");
    put(config + "config.dat", "QUARANTINE_SPAM\nLOG_SPAM\n");
    const int kMessages = 40;
    std::vector<std::string> originals;
    for (int i = 0; i < kMessages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "m%02d.eml", i);
        // Each message differs in number and length: the body grows by 997 bytes a message, from
        // none to 38,883 for the last. Letters repeat after 26 messages, but the length and the
        // subject do not, so a mixed or cut copy cannot equal another original.
        std::string bytes = "Subject: message " + std::to_string(i) + "\r\n\r\n" +
                            std::string(static_cast<size_t>(i) * 997, static_cast<char>('a' + i % 26));
        originals.push_back(bytes);
        put(mail + name, bytes);
    }
    ToolRun run = replayWith({"--config", config, "--spam", "--threads", "4", "--progress", mail});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    // The progress bar goes to stderr, which leaves stdout to the summary that the next lines
    // check.
    EXPECT_TRUE(contains(run.err, "40/40")) << "progress bar: " << run.err;
    EXPECT_TRUE(contains(run.out, "messages handed over: 40")) << run.out;
    EXPECT_TRUE(contains(run.out, "quarantine copies written: 40")) << run.out;
    std::string period;
    writtenFiles(config, &period);
    std::vector<std::string> copies = copiesIn(config + period);
    ASSERT_EQ(copies.size(), static_cast<size_t>(kMessages)) << "one copy each, stamps unique";
    std::vector<std::string> got;
    for (const std::string& c : copies) {
        std::string bytes;
        wintest::readFile(config + period + "\\" + c, &bytes);
        got.push_back(bytes);
    }
    // With four threads the order in which messages are copied is not fixed, so both lists are
    // sorted before they are compared. Equal sorted lists mean that no message is missing, doubled
    // or mixed with another.
    std::sort(got.begin(), got.end());
    std::sort(originals.begin(), originals.end());
    EXPECT_TRUE(got == originals) << "every copy is one whole message";
}

// Bad files found in a folder are skipped and the rest is replayed, with exit code 3. The same
// kinds of file named directly on the command line stop the whole run with code 1, as the table of
// refused input above shows.
TEST_F(Tools, BadFilesInAFolderAreSkippedAndTheRestReplayed) {
    std::string mail = makeDir("mail");
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_SPAM\n");
    put(mail + "1-good.eml", "Subject: good\r\n\r\nbody\r\n");
    put(mail + "2-empty.eml", "");
    put(mail + "3-cr.mbox", "From a@example.org Mon Mar  2 10:00:00 2026\rSubject: a\r\rbody\r");
    put(mail + "4-good.mbox", "From a@example.org Mon Mar  2 10:00:00 2026\nSubject: m\n\nbody\n\n");
    ToolRun run = replayWith({"--config", config, "--spam", mail});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 3u) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, "skipped " + mail + "2-empty.eml: the file is empty")) << run.err;
    EXPECT_TRUE(contains(run.err, "skipped " + mail + "3-cr.mbox: line 1: a CR without a line feed")) << run.err;
    // Two messages from four files: 1-good.eml and the single message in 4-good.mbox.
    EXPECT_TRUE(contains(run.out, "messages handed over: 2 (2 inputs skipped)\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "log lines written: 2 (spamlog.log 2)")) << run.out;
}

TEST_F(Tools, NamesOutsideTheCodePageAreTakenWhereThePluginNeedsNone) {
    // 日本語.eml named on the command line, and a folder Почта: read with W calls.
    const std::string japanese = folder + "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.eml";
    const std::string russian = folder + "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0";
    std::string config = makeDir("config");
    put(config + "config.dat", "QUARANTINE_SPAM\nLOG_SPAM\n");
    const std::string one = "Subject: one\r\n\r\nfirst\r\n", two = "Subject: two\r\n\r\nsecond\r\n";
    ASSERT_TRUE(putW(japanese, one));
    ASSERT_TRUE(makeDirW(russian));
    ASSERT_TRUE(putW(russian + "\\a.eml", two));
    // The Japanese file is named before the Russian folder, so its message is handed over first;
    // copies[0] and copies[1] below are checked in that order.
    ToolRun run = replayWith({"--config", config, "--spam", japanese, russian});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "messages handed over: 2\n")) << run.out;
    std::string period;
    writtenFiles(config, &period);
    std::vector<std::string> copies = copiesIn(config + period);
    ASSERT_EQ(copies.size(), 2u) << run.out;
    std::string got;
    ASSERT_TRUE(wintest::readFile(config + period + "\\" + copies[0], &got));
    EXPECT_EQ(got, one);
    ASSERT_TRUE(wintest::readFile(config + period + "\\" + copies[1], &got));
    EXPECT_EQ(got, two);
    // Removed here with W calls, the file before its folder, so that TearDown is not left with
    // names its helpers may be unable to express.
    removeW(russian + "\\a.eml");
    removeW(russian);
    removeW(japanese);

    // The configuration folder is named to the plug-in in the ANSI code page: a folder
    // without an ANSI name is refused before the plug-in is loaded.
    std::string unnamed;
    // Takes the first candidate that the system's code page cannot express. On code page 1252 that
    // is the Russian name; on 1251, which has Cyrillic letters, it is the Japanese one. The four
    // bytes cut off are ".eml".
    for (const std::string& name : {russian, japanese.substr(0, japanese.size() - 4)})
        if (!wintest::hasAnsiForm(name) && unnamed.empty()) unnamed = name + "-config";
    ASSERT_FALSE(unnamed.empty()) << "every candidate has a name in code page " << GetACP();
    ASSERT_TRUE(makeDirW(unnamed));
    ASSERT_TRUE(putW(unnamed + "\\config.dat", "LOG_SPAM\n"));
    put(folder + "a.eml", one);
    run = replayWith({"--config", unnamed, folder + "a.eml"});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    // The folder was given without a closing backslash, yet the message shows one, because replay
    // adds it before it names the folder.
    EXPECT_TRUE(contains(run.err, "the configuration folder " + unnamed +
                                      "\\ has no name in the system's ANSI code page"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "nothing was replayed")) << run.err;
    removeW(unnamed + "\\config.dat");
    removeW(unnamed);
}

TEST_F(Tools, ALinkLoopInTheTreeIsReportedNotFollowed) {
    // Made by tools/replay/tests/wine/make_links.sh from Linux: Wine's CreateSymbolicLinkW makes none.
    const char* links = std::getenv("BRINDLOW_TOOLS_LINKS");
    // Without the prepared folder the test fails; it is not skipped.
    ASSERT_NE(links, nullptr) << "BRINDLOW_TOOLS_LINKS must name the folder make_links.sh made";
    const std::string base = wintest::windowsPath(links) + "\\";
    const std::string config = base + "loop\\config\\";
    WIN32_FIND_DATAA found;
    // The path has no closing backslash and no wildcard, so the search returns the entry of the
    // link itself and not something behind it.
    HANDLE h = FindFirstFileA((config + "a").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "no link " << config << "a";
    FindClose(h);
    // The test means something only if the link shows as a reparse point. If it appeared as an
    // ordinary folder, the replay would have no mark by which to stop at it.
    ASSERT_TRUE(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        << "the listing does not show the link as a reparse point: " << found.dwFileAttributes;

    // An endless walk shows as a time-out, here 30 seconds instead of the usual 60.
    ToolRun run = replayWith({"--config", config, "--spam", base + "loop\\a.eml"}, 30000);
    ASSERT_TRUE(run.finished) << "the walk went round the loop: " << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    // A walk that entered the link would meet the same log again under a second path and count its
    // line more than once. The number is what this run added, so lines from earlier runs in the
    // same folder do not matter.
    EXPECT_TRUE(contains(run.out, "log lines written: 1 (spamlog.log 1)\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "links not followed: 1\n  " + config + "a\n")) << run.out;
    std::vector<std::string> names = wintest::listTree(config);
    EXPECT_NE(std::find(names.begin(), names.end(), "a\\"), names.end()) << "the link is listed";
    // The entry "a\" itself is two characters long and allowed; a longer name with that beginning
    // lies behind the link.
    for (const std::string& name : names)
        EXPECT_FALSE(name.size() > 2 && name.compare(0, 2, "a\\") == 0)
            << "the stand-in's walk entered the link: " << name;

    // A tree holding a link to a folder: removing the tree never touches the target,
    // and a link that could not be removed is reported.
    const bool removed = wintest::removeTree(base + "holder\\");
    EXPECT_TRUE(wintest::fileExists(base + "victim\\keep.txt")) << "deleted through the link";
    // The link may or may not be removable, so both outcomes pass. What is checked is that
    // removeTree does not claim success while the folder is still there.
    if (wintest::directoryExists(base + "holder\\")) EXPECT_FALSE(removed) << "a failure not reported";
}

TEST_F(Tools, AHugeLogIsCountedWithoutBeingHeld) {
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_SPAM\n");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    // The first replay is only there to make the plug-in create the log, whose path depends on the
    // period; the second one is measured.
    ToolRun run = replayWith({"--config", config, "--spam", folder + "a.eml"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    std::string period;
    writtenFiles(config, &period);
    const std::string log = config + period + "\\spamlog.log";
    // 640 MB of log before the next replay (a sparse extension: the walk reads it all,
    // twice); held whole, it would take a gigabyte of one piece in a 32-bit process.
    HANDLE h = CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 640ll << 20;
    // The order matters: SetEndOfFile puts the end of the file where the pointer stands, so the
    // pointer is moved to 671,088,640 first.
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    // The handle was opened without sharing, so it has to be closed before the next replay, or
    // neither the tool nor the plug-in could open the log.
    CloseHandle(h);
    run = replayWith({"--config", config, "--spam", folder + "a.eml"});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    // The count is the difference between the tree before and after, so one line is reported
    // although the log already held the first replay's line.
    EXPECT_TRUE(contains(run.out, "log lines written: 1 (spamlog.log 1)\n")) << run.out;
}

TEST_F(Tools, SettingsBoxTextsAreShownEscaped) {
    std::string config = makeDir("config");
    // ESC [2J clears the screen of a terminal and 0x07 rings its bell, so printed raw this key
    // would act on the user's console. The expected text shows the two control bytes as \x1B and
    // \x07, while the printable "[2J" between them stays as it is.
    put(config + "config.dat", "LOG_SPAM\nLOG_\x1b[2J\x07\n");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    ToolRun run = replayWith({"--config", config, "--spam", folder + "a.eml"});
    ASSERT_TRUE(run.finished) << "a box was left open: " << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, "box \"Unknown plugin setting\": LOG_\\x1B[2J\\x07")) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "a raw ESC reached the output";
    EXPECT_TRUE(contains(run.out, "warning boxes pressed: 1")) << run.out;
}

// One row for each way of ending: 0 for help and version, 1 for a missing folder, 2 for a bad
// command line, 4 for a plug-in that cannot be loaded or refuses the version given. A null text in
// a row means that stream is not checked.
TEST_F(Tools, ExitCodesHelpAndVersion) {
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_SPAM\n");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    put(folder + "not-a-dll.dll", "plain text");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        DWORD code;
        const char* out;  // in stdout, or null
        const char* err;  // in stderr, or null
    };
    // The row about the closing backslash passes one argument that holds a quote, a blank and the
    // message's path. That is the shape left when a backslash before a closing quote escapes it
    // and the next argument is drawn in.
    const Row rows[] = {
        {"help", {"--help"}, 0, "usage: brindlow-replay", nullptr},
        {"help the Windows way", {"/?"}, 0, "--config DIR", nullptr},
        {"version", {"--version"}, 0, "brindlow-replay 0.", nullptr},
        {"a bad command line", {"--config", config, "--threads", "0", folder + "a.eml"}, 2, nullptr,
         "option --threads: expected a number from 1 to 64"},
        {"a folder named with its closing backslash", {"--config", config + "\" " + folder + "a.eml"}, 2,
         nullptr, "drop the closing backslash"},
        {"a plug-in that is no DLL", {"--config", config, "--dll", folder + "not-a-dll.dll", folder + "a.eml"}, 4,
         nullptr, "not-a-dll.dll: cannot load the plug-in ("},
        // Error 193 and 126 in the system's words, without their "%1", and what to do.
        {"... says what to do", {"--config", config, "--dll", folder + "not-a-dll.dll", folder + "a.eml"}, 4,
         nullptr, "error 193)\n  put brindlow.dll beside the tool, or name it with --dll\n"},
        {"a plug-in that is not there", {"--config", config, "--dll", folder + "gone.dll", folder + "a.eml"}, 4,
         nullptr, "error 126)\n  put brindlow.dll beside the tool, or name it with --dll\n"},
        {"help as /help", {"/help"}, 0, "usage: brindlow-replay", nullptr},
        {"help as -?", {"-?"}, 0, "usage: brindlow-replay", nullptr},
        {"--version of a file without a version record", {"--version", "--dll", folder + "not-a-dll.dll"}, 0,
         "brindlow.dll: not a DLL (", nullptr},
        {"a missing folder", {"--config", folder + "nowhere", folder + "a.eml"}, 1, nullptr,
         "the configuration folder "},
        {"a Korvane version the plug-in refuses", {"--config", config, "--korvane-version", "0.50", folder + "a.eml"},
         4, nullptr, "the plug-in refuses Korvane version 0.50"},
    };
    for (const Row& row : rows) {
        // --dll comes first in replayWith; a second --dll is refused, so run these bare.
        std::vector<std::string> args = row.args;
        const bool ownDll = std::find(args.begin(), args.end(), "--dll") != args.end();
        ToolRun run = ownDll ? runTool(replay, args, scratch) : replayWith(args);
        ASSERT_TRUE(run.finished) << row.name << ": " << run.err;
        EXPECT_EQ(run.exitCode, row.code) << row.name << ": " << run.out << run.err;
        if (row.out) EXPECT_TRUE(contains(run.out, row.out)) << row.name << ": " << run.out;
        if (row.err) EXPECT_TRUE(contains(run.err, row.err)) << row.name << ": " << run.err;
    }
    // The rows above say what the messages must contain; this says what they must not. The
    // system's text for error 193 has a "%1" in it as a place for the file name, and no percent
    // sign may be left in the output.
    for (const char* dll : {"not-a-dll.dll", "gone.dll"}) {
        ToolRun run = runTool(replay, {"--config", config, "--dll", folder + dll, folder + "a.eml"}, scratch);
        EXPECT_FALSE(contains(run.err, "%")) << dll << ": " << run.err;
    }
    ToolRun version = replayWith({"--version"});
    EXPECT_TRUE(contains(version.out, "brindlow.dll: 0.")) << "the DLL's version record: " << version.out;
    EXPECT_FALSE(contains(version.out, "not found")) << version.out;
}

// The first run of a user who put the tool and brindlow.dll in a folder, and nothing
// else: no config.dat, no default_config.dat beside the DLL. Replay says before it
// starts and again in its summary that nothing will be recorded, and nothing is.
TEST_F(Tools, OnlyTheDllBesideTheToolMeansNothingIsRecorded) {
    const std::string tools = makeDir("only the dll");
    // The tool is copied along with the DLL, and started without --dll, so that it has to find
    // brindlow.dll beside itself. The DLL gets that name here whatever the file under test is
    // called.
    ASSERT_TRUE(CopyFileA(replay.c_str(), (tools + "brindlow-replay.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(wintest::dllUnderTest().c_str(), (tools + "brindlow.dll").c_str(), FALSE));
    const std::string config = makeDir("empty config");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    ToolRun run = runTool(tools + "brindlow-replay.exe", {"--config", config, "--spam", folder + "a.eml"}, scratch);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    // Built once and looked for twice, in the warning on stderr and in the summary on stdout, so
    // both must give the same reason with the same two paths.
    const std::string why = "neither " + config + "config.dat nor " + tools +
                            "default_config.dat (beside the brindlow.dll used) opens";
    EXPECT_TRUE(contains(run.err, "brindlow-replay: warning: " + why + ": every setting is off; nothing will be recorded\n"))
        << run.err;
    // The message is still handed over and the exit code is 0: having no settings is a warning,
    // not an error.
    EXPECT_TRUE(contains(run.out, "messages handed over: 1\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "log lines written: 0\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "not recorded: every message (" + why + ": every setting is off)\n")) << run.out;
    std::string period;
    EXPECT_TRUE(writtenFiles(config, &period).empty()) << "the plug-in recorded something";
}

// cmd cuts an unquoted path at its blanks: the hint names the whole path, quoted.
TEST_F(Tools, APathCutAtABlankIsNamedWhole) {
    const std::string config = makeDir("my config");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    // Only "my config" was made, so the folder "my" does not exist. The next line passes "config"
    // as a separate argument, just as cmd would after cutting the path at its blank, and the hint
    // has to join the two again.
    const std::string cut = folder + "my";
    ToolRun run = replayWith({"--config", cut, "config", folder + "a.eml"});
    EXPECT_EQ(run.exitCode, 1u) << run.err;
    EXPECT_TRUE(contains(run.err, "the configuration folder " + cut + " does not exist (the plug-in never creates it)\n"
                                  "  put a path with blanks in double quotes: \"" + cut + " config\"\n"))
        << run.err;
}

TEST_F(Tools, CheckFindsAMisspeltKeyAndItsLine) {
    std::string config = makeDir("config");
    // Five lines, one case each: a valid key, a comment, a misspelt key, a value after "=" instead
    // of a blank, and a key after a leading blank. The line numbers expected below count the
    // comment too.
    put(config + "config.dat", "LOG_SPAM\n# comment\nLOG_NON_SAPM\nWIDTH_TO=60\n WIDTH_FROM 20\n");
    // The DLL named here does not exist, so the check must get by on the settings file alone,
    // without loading the plug-in.
    ToolRun run = runTool(check, {"--dll", folder + "nowhere\\brindlow.dll", config}, scratch);
    ASSERT_TRUE(run.finished) << "a box was shown: " << run.out;
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "settings file: " + config + "config.dat")) << run.out;
    EXPECT_TRUE(contains(run.out, "line 3: \"LOG_NON_SAPM\": draws an \"Unknown plugin setting\" box; "
                                  "did you mean LOG_NON_SPAM?"))
        << run.out;
    EXPECT_EQ(settingRow(run.out, "LOG_SPAM"), "LOG_SPAM on line 1");
    // The misspelt line sets nothing: the key it was meant for keeps its built-in value.
    EXPECT_EQ(settingRow(run.out, "LOG_NON_SPAM"), "LOG_NON_SPAM off built-in");
    EXPECT_EQ(settingRow(run.out, "WIDTH_TO"), "WIDTH_TO 0 line 4");
    // The line with the leading blank is ignored, so the width stays at the built-in 35 and not
    // the 20 written there.
    EXPECT_EQ(settingRow(run.out, "WIDTH_FROM"), "WIDTH_FROM 35 built-in");
    EXPECT_TRUE(contains(run.out, "line 5: \" WIDTH_FROM 20\": ignored")) << run.out;
    EXPECT_TRUE(contains(run.out, "1 line would draw a warning box; ")) << run.out;
}

TEST_F(Tools, CheckReadsTheDefaultFileTheDllWouldRead) {
    std::string config = makeDir("config");  // no config.dat
    std::string plugin = makeDir("plugin");
    put(plugin + "default_config.dat", "LOG_SPAM\nWIDTH_SUBJECT 30\n");
    put(folder + "mine.dat", "QUARANTINE_SPAM\n");
    struct Row {
        std::vector<std::string> args;
        std::string file;  // empty: none
        const char* key;
        const char* row;
    };
    // With no config.dat, the settings come from default_config.dat in the folder of the DLL
    // named, or from the file given with --default-file, or from nowhere, in which case built-in
    // values apply. The DLL itself is not created in either folder, as only its path is used.
    const Row rows[] = {
        {{"--dll", plugin + "brindlow.dll", config}, plugin + "default_config.dat", "WIDTH_SUBJECT",
         "WIDTH_SUBJECT 30 line 2"},
        {{"--default-file", folder + "mine.dat", config}, folder + "mine.dat", "QUARANTINE_SPAM",
         "QUARANTINE_SPAM on line 1"},
        {{"--dll", folder + "none\\brindlow.dll", config}, "", "LOG_SPAM", "LOG_SPAM off built-in"},
    };
    for (const Row& row : rows) {
        ToolRun run = runTool(check, row.args, scratch);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
        if (row.file.empty())
            EXPECT_TRUE(contains(run.out, "settings file: none")) << run.out;
        else
            EXPECT_TRUE(contains(run.out, "settings file: " + row.file + "\n")) << run.out;
        EXPECT_EQ(settingRow(run.out, row.key), row.row) << run.out;
    }
}

// Made by tools/replay/tests/wine/make_links.sh from Linux: files named as DOS devices.
TEST_F(Tools, FilesNamedAsDevicesAreReplayedAsTheFilesTheyAre) {
    const char* links = std::getenv("BRINDLOW_TOOLS_LINKS");
    ASSERT_NE(links, nullptr) << "BRINDLOW_TOOLS_LINKS must name the folder make_links.sh made";
    const std::string devices = wintest::windowsPath(links) + "\\devices\\";
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_NON_SPAM\nQUARANTINE_NON_SPAM\n");
    // A folder of them, then the same through a manifest named aux.json: one after the
    // other into one folder, so the second also shows that no copy gets a second message.
    const std::vector<std::vector<std::string>> runs = {{devices + "mail"}, {"--manifest", devices + "aux.json"}};
    // In both sets of inputs the path stands last, which is why inputs.back() serves to name the
    // run in a failure.
    for (const std::vector<std::string>& inputs : runs) {
        std::vector<std::string> args = {"--config", config};
        args.insert(args.end(), inputs.begin(), inputs.end());
        // Opened as a device, "con" would wait for keyboard input, so a wrong open shows as a
        // time-out.
        ToolRun run = replayWith(args, 30000);
        ASSERT_TRUE(run.finished) << "a device read blocks: " << inputs.back();
        EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "messages handed over: 4\n")) << run.out << run.err;
        EXPECT_TRUE(contains(run.out, "quarantine copies written: 4\n")) << run.out;
        for (const std::string& text : {run.out, run.err}) {
            // The text looked for is \\.\, the prefix of device paths: it must not show in what
            // the user reads, neither in the summary nor in an error.
            EXPECT_FALSE(contains(text, "\\\\.\\")) << text;
            EXPECT_FALSE(contains(text, "cannot read the attributes of")) << text;
        }
    }
    std::string period;
    std::vector<std::string> files = writtenFiles(config, &period);
    std::vector<std::string> copies = copiesIn(config + period);
    ASSERT_EQ(copies.size(), 8u) << "one copy per message";
    std::vector<std::string> got;
    for (const std::string& copy : copies) {
        std::string bytes;
        ASSERT_TRUE(wintest::readFile(config + period + "\\" + copy, &bytes));
        got.push_back(bytes);
    }
    for (const char* name : {"aux", "com1", "nul", "con"}) {
        // Rebuilds the message each file is expected to hold, so this text and the prepared files
        // must be changed together.
        const std::string want = std::string("From: ") + name + "@example.org\r\nSubject: " + name +
                                 "\r\n\r\nthe " + name + " message\r\n";
        // Two, because each of the two runs stores the message once; a copy that had a second
        // message appended would equal none of the expected texts.
        EXPECT_EQ(std::count(got.begin(), got.end(), want), 2) << name << ": its bytes, once in each of two copies";
    }
}

// Replays one after another into one folder, as a cmd "for" loop runs them: each message
// its own copy, however fast they follow each other; and one that starts while another
// holds the folder is refused, naming it.
TEST_F(Tools, ReplaysOneAfterAnotherNeverShareACopy) {
    // Six separate processes follow each other at once, so a stamp kept only in memory could
    // repeat from one run to the next and two messages could end up under one name.
    std::string mail = makeDir("mail");
    std::string config = makeDir("config");
    put(config + "config.dat", "QUARANTINE_NON_SPAM\n");
    for (int i = 0; i < 6; ++i) {
        const std::string message = put(mail + std::to_string(i) + ".eml", "Subject: number " + std::to_string(i) + "\r\n\r\nbody\r\n");
        ToolRun run = replayWith({"--config", config, message});
        ASSERT_TRUE(run.finished) << run.err;
        ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    }
    std::string period;
    writtenFiles(config, &period);
    std::vector<std::string> copies = copiesIn(config + period);
    EXPECT_EQ(copies.size(), 6u);
    for (const std::string& copy : copies) {
        std::string bytes;
        ASSERT_TRUE(wintest::readFile(config + period + "\\" + copy, &bytes));
        // Each message has three line feeds (subject, blank line, body), so six in one file would
        // mean that two messages share it.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 3) << copy << " holds more than one message:\n" << bytes;
    }
    std::string lock;
    EXPECT_FALSE(wintest::readFile(config + "brindlow-replay.lock", &lock)) << "the lock went with each run";

    // This test program itself runs: a lock that names it is another replay's.
    FILETIME created, exited, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    // A FILETIME is a 64-bit count in two 32-bit halves. The high half is widened before the
    // shift, since shifting a 32-bit value by 32 is undefined.
    const unsigned long long start = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    // The lock names its holder by process number and start time together. The number alone is not
    // enough, as Windows gives it to a new process once the old one has ended.
    put(config + "brindlow-replay.lock", "brindlow-replay.lock\nprocess " + std::to_string(GetCurrentProcessId()) + " " +
                                             std::to_string(start) + "\nstarted 2026-03-02 14:25:00 UTC\n");
    ToolRun refused = replayWith({"--config", config, mail + "0.eml"});
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 1u) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, "another brindlow-replay (process " + std::to_string(GetCurrentProcessId()) +
                                          ", started 2026-03-02 14:25:00 UTC) is replaying into " + config))
        << refused.err;
    // The same lock once its process is gone (a start that is not this one's): taken over.
    put(config + "brindlow-replay.lock", "brindlow-replay.lock\nprocess " + std::to_string(GetCurrentProcessId()) + " " +
                                             std::to_string(start + 1) + "\nstarted 2026-03-02 14:25:00 UTC\n");
    // The number belongs to a running process but the start time is off by one, so the holder
    // counts as gone. The replay goes ahead, says that it took the lock over, and removes it at
    // the end like its own.
    ToolRun taken = replayWith({"--config", config, mail + "0.eml"});
    ASSERT_TRUE(taken.finished);
    EXPECT_EQ(taken.exitCode, 0u) << taken.out << taken.err;
    EXPECT_TRUE(contains(taken.err, "which no longer runs, was taken over")) << taken.err;
    EXPECT_FALSE(wintest::readFile(config + "brindlow-replay.lock", &lock));
}

}  // namespace
