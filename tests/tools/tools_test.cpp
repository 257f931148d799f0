// brindlow-replay and brindlow-check run as child processes over real files with the real
// DLL: replays write what the settings ask (copies byte for byte), bad input is refused
// with nothing replayed, the check finds a misspelt key. A hung child fails by time-out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin.h"

namespace {

using ToolRun = standin::ProgramRun;

// An unset variable gives an empty path instead of a null pointer handed to std::string; SetUp
// turns the empty path into a failure that names both variables.
std::string toolPath(const char* variable) {
    const char* path = std::getenv(variable);
    return path ? standin::windowsPath(path) : std::string();
}

// Runs a tool; the tools write text mode, so its output is compared with plain line feeds.
ToolRun runTool(const std::string& exe, const std::vector<std::string>& args, const std::string& scratch,
                DWORD timeoutMs = 60000) {
    ToolRun run = standin::runProgram(exe, args, scratch, timeoutMs);
    // Both streams are changed in place through their addresses. Expected texts ending in a plain
    // "\n" depend on this, since a CR before the line feed would make them fail to match.
    for (std::string* text : {&run.out, &run.err})
        text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    return run;
}

// The row of the check's settings table for a key, its blanks collapsed: "LOG_SPAM on
// line 1".
std::string settingRow(const std::string& out, const std::string& key) {
    // The line feed in front ties the match to the start of a line, so an indented finding that
    // mentions the key is passed over. The blank behind it stops a key from matching a longer one
    // that begins with the same letters.
    size_t at = out.find("\n" + key + " ");
    if (at == std::string::npos) return "(no row for " + key + ")";
    // When no line feed follows, find returns npos and the length comes out larger than what is
    // left; substr then stops at the end of the text, so a last line without a line feed is still
    // read whole.
    std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1), row;
    for (char c : line)
        if (c != ' ' || (!row.empty() && row.back() != ' ')) row += c;
    return row;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Counting line feeds counts the log's finished lines; a last line without its line feed would not
// be included.
size_t countOf(const std::string& text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

// The size is compared first because s.size() - n is unsigned and would wrap round for a text
// shorter than the suffix.
bool endsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Each test gets its own temporary folder, so settings, messages and logs of one test cannot be
// counted in another. Paths kept here end in a backslash, and file names are appended to them
// directly.
class Tools : public ::testing::Test {
protected:
    void SetUp() override {
        replay = toolPath("BRINDLOW_REPLAY");
        check = toolPath("BRINDLOW_CHECK");
        // An assertion that fails in SetUp keeps the test body from running, so the tests can use
        // both tool paths without checking them again.
        ASSERT_FALSE(replay.empty() || check.empty()) << "BRINDLOW_REPLAY and BRINDLOW_CHECK must be set";
        folder = standin::makeTempDir("tools");
        ASSERT_FALSE(folder.empty());
        // The scratch folder handed to each child run lies beside the configuration folders, not
        // in them, so nothing placed there appears when a test lists a configuration folder and
        // compares the listing whole.
        scratch = folder + "scratch\\";
        CreateDirectoryA(scratch.c_str(), nullptr);
    }
    void TearDown() override { standin::removeTree(folder); }

    // The name goes through the ANSI call, so it must have a form in the code page; tests with
    // other names use makeDirW. The result of the call is not checked here: if the folder could
    // not be made, the next put into it fails and names the path.
    std::string makeDir(const std::string& name) {
        std::string dir = folder + name + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        return dir;
    }
    // Returns the path so that a test can write a file and keep its name in one statement. A
    // failed write is recorded but does not stop the test.
    std::string put(const std::string& path, const std::string& bytes) {
        EXPECT_TRUE(standin::writeFile(path, bytes)) << path;
        return path;
    }
    ToolRun replayWith(std::vector<std::string> args, DWORD timeoutMs = 60000) {
        // The list was taken by value, so the caller's own is unchanged. The DLL goes in front of
        // the caller's options, which is why a test that names its own --dll must call runTool
        // directly.
        args.insert(args.begin(), {"--dll", standin::dllUnderTest()});
        return runTool(replay, args, scratch, timeoutMs);
    }
    // The files below a configuration directory other than its settings, all in one
    // period directory; period gets its name.
    std::vector<std::string> writtenFiles(const std::string& config, std::string* period) {
        // The listing gives paths relative to the configuration folder, with a closing backslash
        // on folders, so the loop can drop those and the settings file. The period is the part of
        // the first file before its first backslash: "P\spamlog.log" gives "P". With no files it
        // is empty.
        std::vector<std::string> files;
        for (const std::string& name : standin::listTree(config))
            if (name.back() != '\\' && name != "config.dat") files.push_back(name);
        *period = files.empty() ? std::string() : files[0].substr(0, files[0].find('\\'));
        return files;
    }
    // Quarantine copies are told from logs by their .txt ending. The listing's order is kept, and
    // the tests that pair copies with messages by index depend on it.
    std::vector<std::string> copiesIn(const std::string& dir) {
        std::vector<std::string> copies;
        for (const std::string& name : standin::listTree(dir))
            if (endsWith(name, ".txt")) copies.push_back(name);
        return copies;
    }

    std::string replay, check, folder, scratch;
};

std::string binaryBody() {
    std::string body = "\r\nbinary part follows\r\n";
    // Since 31 is odd, i * 31 runs through all 256 byte values before repeating, so the 20,000
    // bytes hold 78 full rounds and part of another. Besides NULs there are lone CRs, lone LFs and
    // Ctrl-Z bytes, each of which a text-mode read or write could change, so a byte-for-byte
    // comparison shows any such step.
    for (int i = 0; i < 20000; ++i) body += static_cast<char>((i * 31) & 0xFF);  // NULs among them
    return body + "\r\nend\r\n";
}

TEST_F(Tools, ReplayingASampleTreeWritesWhatTheSettingsAsk) {
    std::string mail = makeDir("mail");
    std::string config = makeDir("config");
    // Without SPLIT_LOGS all lines would go to one file, as the mbox test below shows with
    // spamlog.log. Here the split lets the test check which log each message reached.
    put(config + "config.dat",
        "LOG_SPAM\nLOG_NON_SPAM\nSPLIT_LOGS\nQUARANTINE_SPAM\nDONT_LOG_WLIST_FROM\n");
    // This message has CR LF line ends and a folded Received header, while the next has plain line
    // feeds, so the run takes both kinds of line end.
    const std::string spam = put(mail + "1-spam.eml",
        "Received: from mx.example.org\r\n\tby relay.example.org; Mon, 2 Mar 2026 10:00:00 +0000\r\n"
        "From: Prize Desk <prizes@example.com>\r\nTo: reader@example.org\r\n"
        "Subject: You have won\r\n\r\nClaim it now.\r\n");
    const std::string ham = put(mail + "2-ham.eml",
        "From: Ana Teller <ana@example.org>\nTo: reader@example.org\nSubject: Minutes\n\nSee attached.\n");
    const std::string friendly = put(mail + "3-whitelisted.eml",
        "From: Friend <friend@example.net>\r\nSubject: Lunch?\r\n\r\nNoon.\r\n");
    const std::string binary = put(mail + "4-nul.eml",
        "From: Bulk <bulk@example.com>\r\nSubject: Invoice\r\nContent-Type: application/octet-stream\r\n" +
        binaryBody());
    // An entry is either an object with its own fields or just a file name, as the second one is.
    // The server and user given here add no folders to the output, because the settings do not ask
    // for SERVER_LOGGING or USER_LOGGING.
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
    // Four messages give three lines: the two spam messages go to spamlog.log, the ordinary one to
    // maillog.log, and the whitelisted one is left out by DONT_LOG_WLIST_FROM.
    EXPECT_TRUE(contains(run.out, "log lines written: 3 (maillog.log 1, spamlog.log 2)")) << run.out;
    EXPECT_TRUE(contains(run.out, "quarantine copies written: 2")) << run.out;
    EXPECT_TRUE(contains(run.out, "warning boxes pressed: 0")) << run.out;

    std::string period;
    std::vector<std::string> files = writtenFiles(config, &period);
    // The later steps use the period's name to build paths, so the test stops here if the count is
    // wrong. Two logs plus the copies of the two spam messages make four.
    ASSERT_EQ(files.size(), 4u) << "two logs and two copies";
    EXPECT_EQ(period.size(), 6u) << period;
    EXPECT_TRUE(contains(run.out, config + period)) << "the output directory is named: " << run.out;

    std::string spamLog, mailLog;
    ASSERT_TRUE(standin::readFile(config + period + "\\spamlog.log", &spamLog));
    ASSERT_TRUE(standin::readFile(config + period + "\\maillog.log", &mailLog));
    EXPECT_EQ(countOf(spamLog, '\n'), 2u) << spamLog;
    EXPECT_EQ(countOf(mailLog, '\n'), 1u) << mailLog << " (the whitelisted message is not logged)";
    // The result column is 27 wide; the From column follows it directly.
    std::string result = " blist 192.0.2.10";
    // The text is 17 characters long, so resize adds ten blanks to reach 27. The search below then
    // proves the column's width as well as its words, since the address must follow at once.
    result.resize(27, ' ');
    EXPECT_TRUE(contains(spamLog, " S-i" + result + "<prizes@example.com> ")) << spamLog;
    // The binary message was given a matchKind of 2 and no list type, and its result column is
    // expected to begin with "body" where the first message has "blist" and the address.
    EXPECT_TRUE(contains(spamLog, " S-i body")) << spamLog;
    EXPECT_TRUE(contains(mailLog, " --i") && contains(mailLog, "Minutes")) << mailLog;

    // Copies in stamp order are the quarantined messages in replay order, byte for byte.
    std::vector<std::string> copies = copiesIn(config + period);
    ASSERT_EQ(copies.size(), 2u);
    const std::string want[] = {spam, binary};
    for (size_t i = 0; i < 2; ++i) {
        std::string got, original;
        ASSERT_TRUE(standin::readFile(config + period + "\\" + copies[i], &got));
        ASSERT_TRUE(standin::readFile(want[i], &original));
        EXPECT_EQ(got.size(), original.size()) << copies[i];
        // Comparing inside EXPECT_TRUE keeps the binary bytes out of the failure message; the
        // check of the sizes before it gives a first hint of what went wrong.
        EXPECT_TRUE(got == original) << copies[i] << " differs from " << want[i];
    }
}

TEST_F(Tools, AnMboxOfThreeMessagesGivesThreeRecords) {
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_NON_SPAM\nQUARANTINE_NON_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n");
    // These are the messages as they should come out. The second has body lines that begin with
    // "From " and ">From ", and the third ends after its headers with no body at all.
    const std::string messages[] = {
        "From: One <one@example.org>\nSubject: first\n\nStart here.\n",
        "From: Two <two@example.org>\nSubject: second\n\nquoted below\nFrom here\n>From there\n",
        "From: Three <three@example.org>\nSubject: third\n",
    };
    // Each message is followed by one blank line that belongs to the mbox format and must not
    // reach the copy. In the second, every From line in the body carries one more ">" than the
    // original, so "From here" is stored as ">From here" and ">From there" as ">>From there";
    // reading must take off exactly one.
    const std::string mbox =
        "From one@example.org Mon Mar  2 10:00:00 2026\n" + messages[0] + "\n" +
        "From two@example.org Mon Mar  2 10:01:00 2026\n"
        "From: Two <two@example.org>\nSubject: second\n\nquoted below\n>From here\n>>From there\n\n" +
        "From three@example.org Mon Mar  2 10:02:00 2026\n" + messages[2] + "\n";
    put(folder + "three.mbox", mbox);
    ToolRun run = replayWith({"--config", config, "--user", "reader@mail.example.org",
                          folder + "three.mbox"});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "messages handed over: 3")) << run.out;
    EXPECT_TRUE(contains(run.out, "log lines written: 3")) << run.out;
    EXPECT_TRUE(contains(run.out, "quarantine copies written: 3")) << run.out;

    std::string period;
    // Called only for the period's name; the files themselves are looked up below in the user's
    // folder.
    writtenFiles(config, &period);
    // The user name's server part names the server directory.
    std::string dir = config + period + "\\mail.example.org\\reader\\";
    std::string log;
    // None of the messages is spam, yet their lines are in spamlog.log: with SPLIT_LOGS left out
    // of the settings, both kinds share this file.
    ASSERT_TRUE(standin::readFile(dir + "spamlog.log", &log)) << dir;
    EXPECT_EQ(countOf(log, '\n'), 3u) << log;
    for (const char* subject : {"first", "second", "third"}) EXPECT_TRUE(contains(log, subject)) << log;
    std::vector<std::string> copies = copiesIn(dir);
    ASSERT_EQ(copies.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        std::string got;
        ASSERT_TRUE(standin::readFile(dir + copies[i], &got));
        EXPECT_EQ(got, messages[i]) << "copy " << i << " is the message as it was before quoting";
    }
}

TEST_F(Tools, BadInputIsRefusedAndNothingIsReplayed) {
    std::string config = makeDir("config");
    // Were the plug-in loaded at all, this line would show a box and the log would
    // be written; neither may happen.
    put(config + "config.dat", "LOG_SPAM\nLOG_NON_SPAM\nnot a setting\n");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    struct Row {
        const char* name;
        const char* manifest;  // null: no manifest
        std::vector<std::string> options;
        const char* want;      // in stderr
    };
    const Row rows[] = {
        {"a text where a list type belongs",
         "{\"messages\": [\n  \"a.eml\",\n  {\"file\": \"a.eml\", \"listType\": \"seven\"}\n]}", {},
         "manifest.json:3: field \"messages[1].listType\": expected an integer"},
        {"a match text longer than its room",
         "{\"messages\": [\n{\"file\": \"a.eml\",\n \"matchKind\": 4, \"matchText\": \"too long\"}]}", {},
         "manifest.json:3: field \"messages[0].matchText\": \"too long\" is 8 bytes"},
        {"an inline list text longer than its room", "{\"messages\": [\"a.eml\"]}",
         {"--list-type", "8", "--list-text", "a-list-name-of-30-characters.."},
         "option --list-text: \"a-list-name-of-30-characters..\" is 30 bytes"},
        {"a message file that is missing",
         "{\"messages\": [\"a.eml\",\n {\"file\": \"missing.eml\"}]}", {},
         "manifest.json:2: field \"messages[1].file\": "},
        {"a bad option value", nullptr, {"--address", "300.1.2.3", "a.eml"},
         "option --address: expected a dotted IPv4 address"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"--config", config};
        if (row.manifest != nullptr) {
            put(folder + "manifest.json", row.manifest);
            args.push_back("--manifest");
            args.push_back(folder + "manifest.json");
        }
        for (const std::string& o : row.options) args.push_back(o == "a.eml" ? folder + o : o);
        ToolRun run = replayWith(args);
        ASSERT_TRUE(run.finished) << row.name << ": " << run.err;
        EXPECT_EQ(run.exitCode, 1u) << row.name;
        EXPECT_TRUE(contains(run.err, row.want))
            << row.name << ": got \"" << run.err << "\", want it to contain \"" << row.want << "\"";
        EXPECT_TRUE(contains(run.err, "nothing was replayed")) << row.name;
        EXPECT_FALSE(contains(run.err, "box \"")) << row.name << ": the plug-in was loaded";
        EXPECT_EQ(standin::listTree(config), std::vector<std::string>({"config.dat"})) << row.name;
    }
}

TEST_F(Tools, SettingsBoxesAreShownPressedAndCounted) {
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_SPAM\nLOG_SAPM\n");
    put(folder + "a.eml", "Subject: a\r\n\r\nbody\r\n");
    // The message is handed over as spam so that LOG_SPAM applies to it: the valid first setting
    // must still give its log line although the second line draws a box.
    ToolRun run = replayWith({"--config", config, "--spam", folder + "a.eml"});
    // A box nobody presses would block the child until its time-out, so a run that did not finish
    // points to one left open.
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
        // Every message has its own number in the subject and its own length, from an empty body
        // for 0 up to 38,883 letters for 39. Copies that were mixed, cut short or written twice
        // therefore cannot equal the set of originals.
        std::string bytes = "Subject: message " + std::to_string(i) + "\r\n\r\n" +
                            std::string(static_cast<size_t>(i) * 997, static_cast<char>('a' + i % 26));
        originals.push_back(bytes);
        put(mail + name, bytes);
    }
    ToolRun run = replayWith({"--config", config, "--spam", "--threads", "4", "--progress", mail});
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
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
        standin::readFile(config + period + "\\" + c, &bytes);
        got.push_back(bytes);
    }
    // With four threads the order in which copies are written is not fixed, so both lists are
    // sorted and compared as sets that keep duplicates.
    std::sort(got.begin(), got.end());
    std::sort(originals.begin(), originals.end());
    EXPECT_TRUE(got == originals) << "every copy is one whole message";
}

TEST_F(Tools, CheckFindsAMisspeltKeyAndItsLine) {
    std::string config = makeDir("config");
    put(config + "config.dat", "LOG_SPAM\n# comment\nLOG_NON_SAPM\nWIDTH_TO=60\n WIDTH_FROM 20\n");
    // The DLL's path leads to a folder that was never made: the check does not need the plug-in,
    // and here the settings come from the configuration folder's own file.
    ToolRun run = runTool(check, {"--dll", folder + "nowhere\\brindlow.dll", config}, scratch);
    ASSERT_TRUE(run.finished) << "a box was shown: " << run.out;
    // The one line that would draw a box is enough for code 1, though the check itself ran to its
    // end.
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "settings file: " + config + "config.dat")) << run.out;
    EXPECT_TRUE(contains(run.out, "line 3: \"LOG_NON_SAPM\": draws an \"Unknown plugin setting\" box; "
                                  "did you mean LOG_NON_SPAM?"))
        << run.out;
    EXPECT_EQ(settingRow(run.out, "LOG_SPAM"), "LOG_SPAM on line 1");
    EXPECT_EQ(settingRow(run.out, "LOG_NON_SPAM"), "LOG_NON_SPAM off default");
    EXPECT_EQ(settingRow(run.out, "WIDTH_TO"), "WIDTH_TO 0 line 4");
    EXPECT_EQ(settingRow(run.out, "WIDTH_FROM"), "WIDTH_FROM 35 default");
    EXPECT_TRUE(contains(run.out, "line 5: \" WIDTH_FROM 20\": ignored")) << run.out;
    EXPECT_TRUE(contains(run.out, "1 line would draw a warning.")) << run.out;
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
    // The rows try a default file beside the DLL's path, one named by option, and none. No
    // brindlow.dll is put in the plug-in folder, so the path alone decides where the default file
    // is looked for. Without a file the keys show their built-in values, as "LOG_SPAM off
    // default".
    const Row rows[] = {
        {{"--dll", plugin + "brindlow.dll", config}, plugin + "default_config.dat", "WIDTH_SUBJECT",
         "WIDTH_SUBJECT 30 line 2"},
        {{"--default-file", folder + "mine.dat", config}, folder + "mine.dat", "QUARANTINE_SPAM",
         "QUARANTINE_SPAM on line 1"},
        {{"--dll", folder + "none\\brindlow.dll", config}, "", "LOG_SPAM", "LOG_SPAM off default"},
    };
    for (const Row& row : rows) {
        ToolRun run = runTool(check, row.args, scratch);
        ASSERT_TRUE(run.finished);
        // Having no settings file is not an error, so the last row expects code 0 as well.
        EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
        if (row.file.empty())
            EXPECT_TRUE(contains(run.out, "settings file: none")) << run.out;
        else
            EXPECT_TRUE(contains(run.out, "settings file: " + row.file + "\n")) << run.out;
        EXPECT_EQ(settingRow(run.out, row.key), row.row) << run.out;
    }
}

}  // namespace
