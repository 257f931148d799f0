// brindlow-store run as a child process over trees that the real DLL wrote through the
// host stand-in: verify on a whole tree and on one with faults added on purpose, search
// by decoded subject and the CSV form, export to .eml and mbox (every copy, byte for
// byte), targets that are the tree under another name refused, hostile subjects shown
// escaped, the plug-in's long lines and long paths judged right, prune's dry run and
// real run, a link where a week would be, a report beside a copy held open without
// sharing, search and export beside the real DLL writing, and bad input of every kind.
// With BRINDLOW_STORE_KEEP set, the exported mbox and the copies it came from are left
// there for a reader outside Wine; BRINDLOW_STORE_LINKS names the folder where the
// wrapper made a link into a tree and a link where a week folder would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "common/win/text.h"
#include "standin/standin.h"
#include "store/live_copy.h"
#include "support/win/test_files.h"

namespace {

// Pads a number under 100 to two digits, so week 7 becomes "07" and a period name keeps its six
// characters.
std::string pad2(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

using wintest::periodNow;

using brindlow::tools::win::widen;

using ToolRun = wintest::ProgramRun;

// Runs brindlow-store with the given arguments (UTF-8), failing the test when it cannot
// start or takes longer than a minute.
ToolRun runStore(const std::string& folder, const std::vector<std::string>& args) {
    const std::string exe = wintest::windowsPath(std::getenv("BRINDLOW_STORE"));
    ToolRun run = wintest::runProgram(exe, args, folder, 60000);
    if (!run.started) ADD_FAILURE() << "cannot start " << exe;
    else if (!run.finished) ADD_FAILURE() << "brindlow-store did not finish within a minute";
    return run;
}

// Both streams and the exit code go into one text, streamed into the assertions so that a failure
// shows what the child process said.
std::string show(const ToolRun& r) { return "exit " + std::to_string(r.exitCode) + "\nout:\n" + r.out + "\nerr:\n" + r.err; }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". The part must not be empty.
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Splits at CR LF pairs; a lone CR or LF stays inside its line. "a\r\nb" gives "a" and "b", while
// "a\r\n" gives just "a": a closing line end adds no empty line, and a last line without one is
// still returned.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Every file below a folder with its bytes: a tree's whole state.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> all;
    for (const std::string& f : wintest::listTree(dir)) {
        std::string bytes;
        if (f.back() != '\\') wintest::readFile(dir + f, &bytes);
        all[f] = bytes;
    }
    return all;
}

// One message as the test sends it.
struct Mail {
    // The header value exactly as sent, encoded words included, so that searches can be checked
    // against its decoded form.
    std::string subject;
    std::string from;
    bool spam;
    bool whitelisted;
    // This and matchKind go unchanged into the host's match record in record().
    int listType;
    int matchKind;
    // Left unset in the host message when empty.
    std::string matchText;
    std::string body;
};

// Many expectations count on this list and its order: five mails, of which 0, 1 and 3 are spam,
// and 2 is the whitelisted one. The subjects cover Q and B encoding and a comma with quotes; the
// first body starts with "From " and ">From " lines for the mbox quoting. A mail added, moved or
// changed here means new numbers in the tests that record it.
const std::vector<Mail> kMails = {
    {"=?utf-8?Q?Caf=C3=A9_au_lait?=", "Prize Desk <prizedesk@example.org>", true, false, 2, 0, "",
     "From the desk of the prize office\r\n>From an earlier reply\r\nBye\r\n"},
    {"=?iso-8859-1?B?UXVhcnRlcmx5IHJlcG9ydA==?=", "Ann Example <ann@example.org>", true, false, 1, 2, "",
     "Numbers attached.\r\n"},
    {"Lunch, \"today\"", "Bob <bob@example.com>", false, true, 3, 0, "", "See you at noon.\r\n"},
    {"Special offer", "Shop <shop@example.net>", true, false, 6, 4, "abcdefg", "Buy now.\r\n"},
    {"Minutes", "Carol <carol@example.com>", false, false, 0, 0, "", "From now on we meet on Mondays.\r\n"},
};

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        folder = wintest::makeTempDir("store");
        ASSERT_FALSE(folder.empty());
        std::string pluginDir = folder + "plugin\\";
        ASSERT_TRUE(CreateDirectoryA(pluginDir.c_str(), nullptr));
        dllPath = pluginDir + "brindlow.dll";
        ASSERT_TRUE(CopyFileA(wintest::dllUnderTest().c_str(), dllPath.c_str(), FALSE));
        ASSERT_TRUE(api.load(dllPath)) << api.error;
    }
    void TearDown() override {
        api.unload();
        wintest::removeTree(folder);
    }

    std::string makeConfig(const std::string& name, const char* settings) {
        std::string dir = folder + name + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        wintest::writeFile(dir + "config.dat", settings);
        return dir;
    }

    // Sends the mails to the configuration; returns the week they went to and keeps
    // each mail's copy bytes (header lines, then body) in order.
    std::string record(const std::string& dir, bool serverAndUser = false, const std::vector<Mail>& mails = kMails) {
        int32_t id = api.loadConfig(dir.c_str());
        // Taken before the first mail and compared again after the last. If the UTC week turns
        // over in between, the mails may be spread over two week directories and the returned name
        // would fit just some of them.
        std::string period = periodNow();
        for (const Mail& m : mails) {
            standin::HostMessage message;
            message.info.isSpam = m.spam;
            message.info.isWhitelisted = m.whitelisted;
            message.info.match.listType = m.listType;
            message.info.match.matchKind = m.matchKind;
            // Every mail carries this address; the CSV test looks for it in the result column of
            // the mail that also has a match text.
            const uint8_t address[] = {192, 168, 100, 200};
            std::memcpy(message.info.match.address, address, 4);
            if (!m.matchText.empty()) message.setMatchText(m.matchText);
            // The account supplies the two directory levels below the week, pop.example.org\alice,
            // that a configuration with SERVER_LOGGING and USER_LOGGING is expected to use.
            if (serverAndUser) message.setAccount("pop.example.org", "alice");
            std::vector<std::string> headers = {"Received: from mx.example.org\r\n",
                                                std::string("From: ") + m.from + "\r\n", "To: member17@example.org\r\n",
                                                std::string("Subject: ") + m.subject + "\r\n", "\r\n"};
            message.setHeaders(headers);
            message.setBody(m.body);
            message.send(api, id);
            // The expected copy is built from the very strings handed to the host, so the export
            // tests compare against what was sent and not against what the plug-in wrote.
            std::string copy;
            for (const std::string& h : headers) copy += h;
            sent.push_back(copy + m.body);
        }
        api.releaseConfig(id);
        EXPECT_EQ(period, periodNow()) << "the week changed while recording; run again";
        return period;
    }

    ToolRun store(const std::vector<std::string>& args) { return runStore(folder, args); }

    // The folder ends in a backslash and holds everything a test makes, apart from the linked tree
    // and the kept export.
    std::string folder, dllPath;
    standin::PluginApi api;
    // Grows with each call of record() and is not cleared in between, so an index into it matches
    // an index into the mails just for the first call in a test.
    std::vector<std::string> sent;
};

// One directory per week and two logs: spam goes to spamlog.log and the rest to maillog.log.
// Copies are made of spam alone, so kMails gives 3 lines and 3 copies on one side, 2 lines and no
// copies on the other.
const char kFlat[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";
// Directories per server and user, a single log for both kinds, and copies of both kinds except
// mail whitelisted by its From. kMails gives 5 lines in spamlog.log and 4 copies. The narrow
// widths make the columns cut longer values.
const char kNested[] =
    "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nQUARANTINE_NON_SPAM\nDONT_QUARANTINE_WLIST_FROM\n"
    "SERVER_LOGGING\nUSER_LOGGING\nWIDTH_FROM 12\nWIDTH_SUBJECT 20\nWIDTH_TO 10\nWIDTH_FULL_FROM 40\n";

TEST_F(Store, VerifyReportsTreesWrittenByThePluginWhole) {
    std::string flat = makeConfig("flat", kFlat), nested = makeConfig("nested", kNested);
    std::string week = record(flat);
    record(nested, true);
    // Covers the whole test folder, both trees and the plug-in's own folder, so a file written
    // beside a tree would show as well.
    auto before = snapshot(folder);
    for (const std::string& dir : {flat, nested}) {
        ToolRun r = store({"verify", dir});
        EXPECT_EQ(r.exitCode, 0u) << show(r);
        EXPECT_TRUE(has(r.out, "the tree is whole")) << show(r);
        // The leading blank matters: without it "10 damage" would match too.
        EXPECT_TRUE(has(r.out, " 0 damage")) << show(r);
    }
    ToolRun r = store({"verify", nested});
    EXPECT_TRUE(has(r.out, week + "\\pop.example.org\\alice: 5 lines, 4 copies: whole")) << show(r);
    // The whitelist-by-From message got no copy, as DONT_QUARANTINE_WLIST_FROM asks, and
    // its line alone cannot prove that it was that kind of match.
    EXPECT_TRUE(has(r.out, "notice: " + week + "\\pop.example.org\\alice\\spamlog.log:3: stamp")) << show(r);
    EXPECT_TRUE(has(r.out, "cannot be told from the line")) << show(r);
    EXPECT_EQ(snapshot(folder), before) << "verify changed the tree";
}

TEST_F(Store, VerifyNamesEachFaultAddedToARealTree) {
    std::string dir = makeConfig("flat", kFlat);
    std::string week = record(dir);
    std::string w = dir + week + "\\";
    std::string spam, mail;
    ASSERT_TRUE(wintest::readFile(w + "spamlog.log", &spam));
    ASSERT_TRUE(wintest::readFile(w + "maillog.log", &mail));
    std::vector<std::string> spamLines = linesOf(spam), mailLines = linesOf(mail);
    ASSERT_EQ(spamLines.size(), 3u);
    ASSERT_EQ(mailLines.size(), 2u);
    std::string first = spamLines[0].substr(0, 15), second = spamLines[1].substr(0, 15);
    std::string stray = first.substr(0, 13) + "77";

    ASSERT_TRUE(DeleteFileA((w + first + ".txt").c_str()));           // a copy lost
    ASSERT_TRUE(wintest::writeFile(w + second + ".txt", ""));        // a copy emptied
    ASSERT_TRUE(wintest::writeFile(w + stray + ".txt", "Subject: x\r\n\r\n"));  // a copy without a line
    ASSERT_TRUE(wintest::writeFile(w + "notes.txt", "mine"));       // a foreign file
    // spamlog.log: line 2 loses a byte of its From column, then garbage, then a line
    // whose stamp runs back to midnight; maillog.log's last line is cut short.
    std::string damagedSecond = spamLines[1].substr(0, 60) + spamLines[1].substr(61);
    std::string backwards = spamLines[2].substr(0, 7) + "00000005" + spamLines[2].substr(15);
    ASSERT_TRUE(wintest::writeFile(w + "spamlog.log", spamLines[0] + "\r\n" + damagedSecond + "\r\n" + spamLines[2] +
                                                          "\r\n" + std::string("\x01\xff garbage\r\n") + backwards +
                                                          "\r\n"));
    ASSERT_TRUE(wintest::writeFile(w + "maillog.log", mailLines[0] + "\r\n" + mailLines[1].substr(0, 40)));

    ToolRun r = store({"verify", dir});
    EXPECT_EQ(r.exitCode, 1u) << show(r);
    const std::string p = "damage: " + week + "\\";
    const std::vector<std::string> want = {
        p + "spamlog.log:1: stamp " + first + ": the settings quarantine this kind of message, but there is no copy",
        p + second + ".txt: is an empty copy",
        p + stray + ".txt: is a copy without a line",
        p + "notes.txt: is a file that is not part of the tree",
        p + "spamlog.log:2: does not have the columns of the configured widths",
        p + "spamlog.log:4: does not start with a stamp",
        p + "spamlog.log:5: stamp " + backwards.substr(0, 15) + " runs backwards",
        p + "maillog.log:2: is cut short",
        "the tree is DAMAGED",
    };
    for (const std::string& line : want) EXPECT_TRUE(has(r.out, line)) << "want: " << line << "\n" << show(r);
}

// A plug-in loaded again within the second of its last stamp starts that second's
// sequence again and gives its stamp a second time: the two messages share one copy
// name, which verify calls damage.
TEST_F(Store, VerifyCallsARestartWithinOneSecondThatRepeatsAStampDamage) {
    std::string dir = makeConfig("restart", "LOG_SPAM\n");
    std::string week = periodNow();
    bool repeated = false;
    for (int attempt = 0; attempt < 5 && !repeated; ++attempt) {
        api.unload();
        // Start just after a second begins, so that both loads and their first stamps
        // (sequence 01, the attach's own second) fall within it.
        SYSTEMTIME t;
        do GetSystemTime(&t); while (t.wMilliseconds > 100);
        for (int load = 0; load < 2; ++load) {
            ASSERT_TRUE(api.load(dllPath)) << api.error;
            int32_t id = api.loadConfig(dir.c_str());
            standin::HostMessage m;
            m.info.isSpam = 1;
            m.setHeaders({"Subject: restart\r\n", "\r\n"});
            m.send(api, id);
            api.releaseConfig(id);
            api.unload();
        }
        ASSERT_TRUE(api.load(dllPath)) << api.error;
        std::string log;
        wintest::readFile(dir + week + "\\spamlog.log", &log);
        std::vector<std::string> lines = linesOf(log);
        repeated = lines.size() >= 2 && lines[lines.size() - 1].substr(0, 15) == lines[lines.size() - 2].substr(0, 15);
    }
    if (!repeated) GTEST_SKIP() << "could not load the plug-in twice within one second";
    std::string log;
    wintest::readFile(dir + week + "\\spamlog.log", &log);
    const std::vector<std::string> lines = linesOf(log);
    const std::string n = std::to_string(lines.size());
    ToolRun r = store({"verify", dir});
    EXPECT_EQ(r.exitCode, 1u) << show(r);
    EXPECT_TRUE(has(r.out, "damage: " + week + "\\spamlog.log:" + n + ": 2 messages share stamp " +
                               lines.back().substr(0, 15) + " (spamlog.log:" + std::to_string(lines.size() - 1) +
                               ", spamlog.log:" + n + ")"))
        << show(r);
    EXPECT_FALSE(has(r.out, "the plug-in was loaded again within that second")) << show(r);
}

TEST_F(Store, SearchFindsMessagesByDecodedSubjectAndOtherFilters) {
    std::string dir = makeConfig("flat", kFlat);
    std::string week = record(dir);
    // Each row holds the filter arguments, the number of messages they must find, and a text the
    // listing must show, or nullptr when the count is enough. The mixed case in the first row and
    // in "ANN@" shows that matching ignores case.
    struct Row {
        std::vector<std::string> filter;
        int want;
        const char* shows;
    } rows[] = {
        {{"--subject", "caf\xC3\xA9 AU"}, 1, "Caf\xC3\xA9 au lait"},   // Q, UTF-8, found by its decoded text
        {{"--subject", "quarterly report"}, 1, "Quarterly report"},  // B, ISO-8859-1
        {{"--subject", "=?utf-8"}, 0, nullptr},                      // the stored form is not searched
        {{"--spam"}, 3, nullptr},
        {{"--not-spam", "--whitelisted"}, 1, "Lunch, \"today\""},
        {{"--from", "ANN@"}, 1, "<ann@example.org>"},
        {{"--to", "member17"}, 5, nullptr},
        {{"--weeks", "200001-200052"}, 0, nullptr},
        {{"--weeks", week}, 5, nullptr},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"search", dir};
        args.insert(args.end(), row.filter.begin(), row.filter.end());
        ToolRun r = store(args);
        std::string what = row.filter[0] + " " + (row.filter.size() > 1 ? row.filter[1] : "");
        EXPECT_EQ(r.exitCode, 0u) << what << "\n" << show(r);
        // The noun follows the number, "1 message" but "0 messages".
        std::string count = std::to_string(row.want) + (row.want == 1 ? " message\r\n" : " messages\r\n");
        // The line end before the count keeps "3 messages" from being found inside "13 messages".
        EXPECT_TRUE(has(r.out, "\r\n" + count)) << what << "\n" << show(r);
        if (row.shows != nullptr) {
            EXPECT_TRUE(has(r.out, row.shows)) << what << "\n" << show(r);
        }
    }
}

TEST_F(Store, SearchWritesCsvWithAHeaderRow) {
    std::string dir = makeConfig("flat", kFlat);
    std::string week = record(dir);
    ToolRun r = store({"search", dir, "--csv"});
    ASSERT_EQ(r.exitCode, 0u) << show(r);
    std::vector<std::string> lines = linesOf(r.out);
    // One header and five messages. Splitting at line ends is sound here because no field of these
    // mails holds one.
    ASSERT_EQ(lines.size(), 6u) << show(r);
    // rfind with position 0 can match at the start and nowhere else, so this is a prefix test. The
    // header may go on with more columns.
    EXPECT_EQ(lines[0].rfind("\"week\",\"directory\",\"log\",\"line\",\"stamp\",\"spam\",\"whitelisted\",", 0), 0u)
        << lines[0];
    EXPECT_TRUE(has(r.out, ",\"Lunch, \"\"today\"\"\",")) << "a field with a comma and quotes is quoted\n" << r.out;
    EXPECT_TRUE(has(r.out, ",\"Caf\xC3\xA9 au lait\",\"Prize Desk <prizedesk@example.org>\","
                           "\"'=?utf-8?Q?Caf=C3=A9_au_lait?=\",\"yes\",\"ok\"\r\n"))
        << "the stored Subject begins with '=' and gets its quote mark\n" << r.out;
    // The comma in front means that this is the second field, so in a tree without server and user
    // levels the directory column repeats the week.
    EXPECT_TRUE(has(r.out, ",\"" + week + "\",\"spamlog.log\",")) << r.out;
    // A row ends in yes or no and then ok. Adding the two counts shows that all five rows were
    // read as ok, without fixing how many are yes.
    EXPECT_EQ(countOf(r.out, ",\"yes\",\"ok\"\r\n") + countOf(r.out, ",\"no\",\"ok\"\r\n"), 5) << r.out;
    EXPECT_TRUE(has(r.out, ",\"a-wlist 192.168.100.200 abcdefg\","))
        << "a result longer than its column is read whole\n" << r.out;
}

TEST_F(Store, ExportWritesTheMatchingCopiesAsEmlAndMbox) {
    std::string dir = makeConfig("flat", kFlat);
    record(dir);
    auto before = snapshot(dir);
    std::string eml = folder + "eml\\";
    ToolRun r = store({"export", dir, "--spam", "--eml", eml});
    ASSERT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 3 of 3 matching messages")) << show(r);
    std::vector<std::string> files = wintest::listTree(eml);
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::string> spamCopies = {sent[0], sent[1], sent[3]};
    for (size_t i = 0; i < files.size(); ++i) {
        std::string bytes;
        ASSERT_TRUE(wintest::readFile(eml + files[i], &bytes));
        EXPECT_EQ(bytes, spamCopies[i]) << files[i] << " differs from its message";
    }

    std::string mbox = folder + "all.mbox";
    r = store({"export", dir, "--mbox", mbox});
    ASSERT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 3 of 5 matching messages")) << show(r);
    EXPECT_TRUE(has(r.out, "(2 have no quarantine copy)")) << show(r);
    std::string bytes;
    ASSERT_TRUE(wintest::readFile(mbox, &bytes));
    EXPECT_EQ(countOf("\n" + bytes, "\nFrom "), 3) << bytes;
    EXPECT_TRUE(has(bytes, "\r\n\r\n>From the desk of the prize office\r\n>>From an earlier reply\r\n")) << bytes;

    ToolRun again = store({"export", dir, "--mbox", mbox});
    EXPECT_EQ(again.exitCode, 1u) << show(again);
    EXPECT_TRUE(has(again.err, "never overwritten")) << show(again);
    ToolRun inside = store({"export", dir, "--mbox", dir + "x.mbox"});
    EXPECT_EQ(inside.exitCode, 1u) << show(inside);
    EXPECT_TRUE(has(inside.err, "lies inside the configuration folder")) << show(inside);
    EXPECT_EQ(snapshot(dir), before) << "export changed the tree";
}

// The names an .eml may not take on the real file system: a file, a partial file left by
// a run cut short, a folder, and a file held open without sharing. Each is refused by
// the create or the rename itself and kept as it was; the copy takes the next name.
TEST_F(Store, ExportEmlTakesNoNameThatIsTaken) {
    std::string dir = makeConfig("taken", kFlat);
    const std::string period = record(dir);
    std::vector<std::string> stems;
    for (const std::string& name : wintest::listTree(dir + period))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            stems.push_back(name.substr(0, name.size() - 4));
    ASSERT_EQ(stems.size(), 3u);
    const std::string out = folder + "taken-eml\\";
    ASSERT_TRUE(CreateDirectoryA(out.c_str(), nullptr));
    ASSERT_TRUE(wintest::writeFile(out + stems[0] + ".eml", "taken"));
    ASSERT_TRUE(wintest::writeFile(out + stems[0] + ".eml.partial", "left over"));
    ASSERT_TRUE(CreateDirectoryA((out + stems[0] + "-2.eml").c_str(), nullptr));
    ASSERT_TRUE(wintest::writeFile(out + stems[1] + ".eml", "held"));
    HANDLE held = CreateFileW(widen(out + stems[1] + ".eml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ToolRun r = store({"export", dir, "--spam", "--eml", out});
    CloseHandle(held);
    ASSERT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 3 of 3 matching messages")) << show(r);
    const std::vector<std::string> spamCopies = {sent[0], sent[1], sent[3]};
    std::string bytes;
    ASSERT_TRUE(wintest::readFile(out + stems[0] + "-3.eml", &bytes)) << show(r);
    EXPECT_EQ(bytes, spamCopies[0]);
    ASSERT_TRUE(wintest::readFile(out + stems[1] + "-2.eml", &bytes)) << show(r);
    EXPECT_EQ(bytes, spamCopies[1]);
    ASSERT_TRUE(wintest::readFile(out + stems[2] + ".eml", &bytes)) << show(r);
    EXPECT_EQ(bytes, spamCopies[2]);
    ASSERT_TRUE(wintest::readFile(out + stems[0] + ".eml", &bytes));
    EXPECT_EQ(bytes, "taken");
    ASSERT_TRUE(wintest::readFile(out + stems[0] + ".eml.partial", &bytes));
    EXPECT_EQ(bytes, "left over");
    EXPECT_TRUE(wintest::directoryExists(out + stems[0] + "-2.eml"));
    ASSERT_TRUE(wintest::readFile(out + stems[1] + ".eml", &bytes));
    EXPECT_EQ(bytes, "held");
    EXPECT_EQ(wintest::listTree(out).size(), 7u) << "nothing more than the three copies was left";
}

// A copy the settings call for that is gone, and one cut to nothing: neither becomes an
// .eml, each is named in its row and the summary, and the run is partly done (3). The
// export waits until the clock has left the lines' seconds behind by more than a copy
// takes to come (a line younger than that whose copy is missing is being written).
TEST_F(Store, ExportNamesMissingAndEmptyCopies) {
    std::string dir = makeConfig("damaged", kFlat);
    const std::string period = record(dir);
    const std::time_t recorded = std::time(nullptr);
    for (int waited = 0; std::time(nullptr) <= recorded + brindlow::store::kLineInHandSeconds; waited += 50) {
        ASSERT_LT(waited, 20000) << "the clock does not move";
        Sleep(50);
    }
    std::vector<std::string> copies;
    for (const std::string& name : wintest::listTree(dir + period))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) copies.push_back(name);
    ASSERT_EQ(copies.size(), 3u);
    ASSERT_TRUE(DeleteFileA((dir + period + "\\" + copies[0]).c_str()));
    ASSERT_TRUE(wintest::writeFile(dir + period + "\\" + copies[1], ""));
    const std::string out = folder + "damaged-eml\\";
    ToolRun r = store({"export", dir, "--spam", "--eml", out});
    EXPECT_EQ(r.exitCode, 3u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 1 of 3 matching messages to ")) << show(r);
    EXPECT_TRUE(has(r.out, "; 1 copy that the settings call for is missing (MISS: see verify); 1 copy is empty "
                           "(EMPTY: see verify)\r\n"))
        << show(r);
    EXPECT_EQ(countOf(r.out, "  MISS  "), 1) << show(r);
    EXPECT_EQ(countOf(r.out, "  EMPTY "), 1) << show(r);
    EXPECT_TRUE(has(r.err, copies[1] + " is an empty copy (see verify); not exported")) << show(r);
    EXPECT_EQ(wintest::listTree(out), std::vector<std::string>{copies[2].substr(0, copies[2].size() - 4) + ".eml"})
        << show(r);
}

std::string copyWeek(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    for (const std::string& f : wintest::listTree(from)) {
        if (f.back() == '\\') CreateDirectoryA((to + f).c_str(), nullptr);
        else CopyFileA((from + f).c_str(), (to + f).c_str(), FALSE);
    }
    return to;
}

TEST_F(Store, PruneDeletesOnlyOldWeeksAndOnlyWhenAsked) {
    std::string dir = makeConfig("nested", kNested);
    std::string week = record(dir, true);
    int year = std::stoi(week.substr(0, 4));
    // Older weeks made from the plug-in's own week, a week to come, and foreign things.
    std::string old1 = std::to_string(year - 1) + "10", old2 = std::to_string(year - 2) + "20";
    std::string oldForeign = std::to_string(year - 2) + "30", future = std::to_string(year + 1) + "05";
    for (const std::string& name : {old1, old2, oldForeign, future}) copyWeek(dir + week + "\\", dir + name + "\\");
    ASSERT_TRUE(wintest::writeFile(dir + oldForeign + "\\pop.example.org\\notes.txt", "mine"));
    ASSERT_TRUE(wintest::writeFile(dir + "readme.txt", "mine"));
    auto before = snapshot(dir);

    ToolRun dry = store({"prune", dir, "--older-than", "4w", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 3u) << "a week it had to keep is reported: partly done\n" << show(dry);
    EXPECT_EQ(countOf(dry.out, "would delete " + std::to_string(year - 1)), 1) << show(dry);
    EXPECT_TRUE(has(dry.out, "would delete " + old1 + " (")) << show(dry);
    EXPECT_TRUE(has(dry.out, "would delete " + old2 + " (")) << show(dry);
    EXPECT_TRUE(has(dry.out, "keeps " + oldForeign + ": it holds " + oldForeign + "\\pop.example.org\\notes.txt"))
        << show(dry);
    EXPECT_FALSE(has(dry.out, week + " (")) << show(dry);
    EXPECT_FALSE(has(dry.out, future)) << show(dry);
    EXPECT_TRUE(has(dry.out, "would delete 2 week directories, 10 files")) << show(dry);
    EXPECT_EQ(snapshot(dir), before) << "the dry run changed the tree";
    ToolRun byDefault = store({"prune", dir, "--older-than", "0"});
    EXPECT_TRUE(has(byDefault.out, "dry run")) << show(byDefault);
    EXPECT_EQ(snapshot(dir), before) << "prune without --delete changed the tree";

    ToolRun real = store({"prune", dir, "--older-than", "0", "--delete"});
    EXPECT_EQ(real.exitCode, 3u) << show(real);
    EXPECT_TRUE(has(real.out, "deleted 2 week directories")) << show(real);
    for (const std::string& gone : {old1, old2}) EXPECT_FALSE(wintest::directoryExists(dir + gone)) << gone;
    for (const std::string& kept : {week, oldForeign, future}) EXPECT_TRUE(wintest::directoryExists(dir + kept)) << kept;
    EXPECT_TRUE(wintest::fileExists(dir + "readme.txt"));
    EXPECT_TRUE(wintest::fileExists(dir + "config.dat"));
    EXPECT_EQ(wintest::listTree(dir + week + "\\"), wintest::listTree(dir + future + "\\"))
        << "the current week was touched";
}

TEST_F(Store, SettingsFallBackToTheDefaultFileBesideTheNamedPlugin) {
    std::string dir = folder + "nocfg\\";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    std::string plugin = folder + "plugin\\";
    ASSERT_TRUE(wintest::writeFile(plugin + "default_config.dat", "QUARANTINE_SPAM\nWIDTH_FROM 12\n"));
    ToolRun r = store({"verify", dir, "--dll", dllPath});
    EXPECT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "settings: " + plugin + "default_config.dat\r\n")) << show(r);
    EXPECT_TRUE(has(r.out, "quarantines spam on, non-spam off; WIDTH_FROM 12, WIDTH_TO 50, WIDTH_SUBJECT 50, "
                           "WIDTH_FULL_FROM 256, WIDTH_FULL_SUBJECT 256\r\n")) << show(r);
}

// A path past MAX_PATH made the way only other programs can (the \\?\ form): three
// directories of 100 characters below base, and a file in the last.
std::wstring longPath(const std::string& base, int depth) {
    std::wstring path = L"\\\\?\\" + widen(base);
    // Each level brings its own backslash, and a doubled one would not be collapsed in this form.
    if (path.back() == L'\\') path.pop_back();
    // Level 1 is a hundred times "a", level 2 "b", level 3 "c". Three levels add 303 characters,
    // which passes MAX_PATH however short the base is.
    for (int i = 0; i < depth; ++i) path += L"\\" + std::wstring(100, wchar_t(L'a' + i));
    return path;
}

bool makeLongPath(const std::string& base) {
    // CreateDirectoryW makes just the last level of a path, so the levels are made from the top
    // down. One that is already there is accepted.
    for (int i = 1; i <= 3; ++i)
        if (!CreateDirectoryW(longPath(base, i).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    HANDLE h = CreateFileW((longPath(base, 3) + L"\\deep.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

void removeLongPath(const std::string& base) {
    DeleteFileW((longPath(base, 3) + L"\\deep.txt").c_str());
    // From the deepest level up, because RemoveDirectoryW takes empty directories only. Failures
    // are ignored.
    for (int i = 3; i >= 1; --i) RemoveDirectoryW(longPath(base, i).c_str());
}

TEST_F(Store, BadInputGivesAClearMessageAndNeverACrash) {
    std::string dir = makeConfig("flat", kFlat);
    std::string week = record(dir);
    struct Row {
        const char* name;
        std::vector<std::string> args;
        DWORD exitCode;
        const char* says;
    } rows[] = {
        {"no such directory", {"verify", folder + "missing"}, 1, "does not exist (the plug-in never creates it)"},
        {"a file for the directory", {"search", dir + "config.dat"}, 1, "is a file"},
        {"a missing folder past MAX_PATH", {"verify", folder + std::string(300, 'x')}, 1, "does not exist (the plug-in never creates it)"},
        {"unknown command", {"check", dir}, 2, "unknown command"},
        {"a command's typo", {"serch", dir}, 2, "did you mean search?"},
        {"unknown option", {"verify", dir, "--fast"}, 2, "unknown option --fast"},
        {"no arguments at all", {}, 2, "usage:"},
        {"bad week range", {"search", dir, "--weeks", "2024"}, 2, "--weeks"},
        {"\"C:\\dir\\\" as cmd hands it over", {"verify", dir.substr(0, dir.size() - 1) + "\"", "--csv"}, 2,
         "drop the closing backslash"},
    };
    for (const Row& row : rows) {
        ToolRun r = store(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.name << "\n" << show(r);
        EXPECT_TRUE(has(r.out + r.err, row.says)) << row.name << "\n" << show(r);
    }

    // Binary garbage for a whole log, a long path below a week, an unknown settings line.
    std::string garbage;
    for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) % 256);
    ASSERT_TRUE(wintest::writeFile(dir + week + "\\maillog.log", garbage));
    ASSERT_TRUE(makeLongPath(dir + week + "\\"));
    ASSERT_TRUE(wintest::writeFile(dir + "config.dat", std::string(kFlat) + "QUARANTINE_EVERYTHING\n"));
    auto before = snapshot(dir);
    ToolRun verify = store({"verify", dir});
    EXPECT_EQ(verify.exitCode, 1u) << show(verify);
    EXPECT_TRUE(has(verify.out, "characters as the plug-in names it, longer than the 259 it can write")) << show(verify);
    EXPECT_TRUE(has(verify.out, "line 5: \"QUARANTINE_EVERYTHING\" is not a setting")) << show(verify);
    EXPECT_TRUE(has(verify.out, "damage: " + week + "\\maillog.log:1:")) << show(verify);
    for (const char* command : {"search", "verify"}) {
        ToolRun r = store({command, dir, "--csv"});
        EXPECT_LE(r.exitCode, 3u) << command << " crashed\n" << show(r);
    }
    ToolRun search = store({"search", dir, "--subject", "x"});
    EXPECT_EQ(search.exitCode, 3u) << "lines it could not read make a search partly done\n" << show(search);
    EXPECT_TRUE(has(search.err, "log lines could not be read")) << show(search);
    ToolRun pruned = store({"prune", dir, "--older-than", "0", "--delete"});
    EXPECT_EQ(pruned.exitCode, 0u) << "the current week is never pruned\n" << show(pruned);
    EXPECT_EQ(snapshot(dir), before) << "nothing may change the tree here";
    removeLongPath(dir + week + "\\");
}

// The copy a mail becomes: its header lines, then its body.
std::string copyOf(const Mail& m) {
    // Has to match the header lines record() sends, byte for byte. bodyFor() takes its sizes from
    // here, and a difference would make the copies miss their intended length.
    return "Received: from mx.example.org\r\nFrom: " + m.from + "\r\nTo: member17@example.org\r\nSubject: " +
           m.subject + "\r\n\r\n" + m.body;
}

// A body that makes the mail's copy exactly size bytes, in lines of 70 and a shorter
// last one, ending in a line end (as the mbox form keeps a copy byte for byte).
std::string bodyFor(const Mail& m, size_t size) {
    Mail sized = m;
    // The body is emptied so that copyOf() measures the headers alone, with the blank line after
    // them.
    sized.body.clear();
    std::string body;
    const size_t headers = copyOf(sized).size();
    while (headers + body.size() + 72 + 2 <= size) body += std::string(70, 'b') + "\r\n";
    // The loop before leaves room for this line's CR LF at least. With 108 bytes of headers and a
    // size of 1,122, 14 full lines make 1,008 bytes, and 1,122 - 108 - 1,008 - 2 = 4 letters
    // remain. The size must be at least the headers plus 2, or the unsigned subtraction wraps
    // around.
    body += std::string(size - headers - body.size() - 2, 'e') + "\r\n";
    return body;
}

// the demo's case that lost messages: seven spam messages, all with copies (three
// of exactly 1,122 bytes, one longer than a read's 64 KiB, one with From lines in its
// body), and two others. Export writes all seven, byte for byte; the mbox is kept for
// Python's mailbox module to read back.
TEST_F(Store, ExportWritesEverySpamCopyOfARealTree) {
    std::vector<Mail> mails;
    for (int i = 0; i < 7; ++i) {
        Mail m{"Offer " + std::to_string(i), "Shop <shop@example.net>", true, false, 2, 0, "", ""};
        const size_t sizes[] = {1122, 1122, 1122, 70000, 300, 5000, 65536};
        m.body = bodyFor(m, sizes[i]);
        if (i == 4) m.body = "From the desk\r\n>From a reply\r\n" + m.body;
        mails.push_back(m);
        if (i % 3 == 0) mails.push_back(Mail{"Minutes " + std::to_string(i), "Carol <carol@example.com>", false, false,
                                             0, 0, "", "Hello\r\n"});
    }
    std::string dir = makeConfig("demo", "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n");
    std::string week = record(dir, false, mails);
    std::vector<std::string> spamCopies;
    for (size_t i = 0; i < mails.size(); ++i)
        if (mails[i].spam) spamCopies.push_back(sent[i]);
    ASSERT_EQ(spamCopies.size(), 7u);
    EXPECT_EQ(spamCopies[0].size(), 1122u);
    ToolRun found = store({"search", dir, "--spam"});
    EXPECT_EQ(found.exitCode, 0u) << show(found);
    EXPECT_TRUE(has(found.out, "\r\n7 messages\r\n")) << show(found);

    std::string eml = folder + "demo-eml";
    ToolRun r = store({"export", dir, "--spam", "--eml", eml});
    ASSERT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 7 of 7 matching messages")) << show(r);
    EXPECT_FALSE(has(r.err, "could not be read")) << show(r);
    std::vector<std::string> files = wintest::listTree(eml + "\\");
    ASSERT_EQ(files.size(), 7u) << show(r);
    for (size_t i = 0; i < files.size(); ++i) {
        std::string bytes;
        ASSERT_TRUE(wintest::readFile(eml + "\\" + files[i], &bytes));
        EXPECT_TRUE(bytes == spamCopies[i]) << files[i] << " differs from its message (" << bytes.size() << " bytes, want "
                                            << spamCopies[i].size() << ")";
    }
    std::string mbox = folder + "demo.mbox";
    r = store({"export", dir, "--spam", "--mbox", mbox});
    ASSERT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 7 of 7 matching messages")) << show(r);
    EXPECT_FALSE(wintest::fileExists(mbox + ".partial"));

    if (const char* keep = std::getenv("BRINDLOW_STORE_KEEP")) {
        std::string k = wintest::windowsPath(keep) + "\\";
        wintest::removeTree(k);
        CreateDirectoryA(k.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(mbox.c_str(), (k + "export.mbox").c_str(), FALSE));
        for (size_t i = 0; i < spamCopies.size(); ++i)
            ASSERT_TRUE(wintest::writeFile(k + "copy" + std::to_string(i) + ".eml", spamCopies[i]));
    }
}

// Reads the attributes from the directory listing, which describes the entry itself. The path must
// have no closing backslash, as FindFirstFileA fails on one.
bool isReparsePoint(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(path.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// the tree's own folder under another name is no place to export to: its 8.3 short
// name, and a link made from Linux (ln -s, by the test's wrapper) into the tree.
TEST_F(Store, ExportRefusesTheTreeUnderAnotherName) {
    std::string dir = makeConfig("records-with-a-long-name", kFlat);
    std::string week = record(dir);
    wchar_t shortName[MAX_PATH];
    const DWORD n = GetShortPathNameW(widen(dir).c_str(), shortName, MAX_PATH);
    ASSERT_GT(n, 0u);
    ASSERT_LT(n, static_cast<DWORD>(MAX_PATH));
    std::string shortDir;
    for (DWORD i = 0; i < n; ++i) shortDir += static_cast<char>(shortName[i]);  // ASCII
    ASSERT_NE(shortDir, dir) << "Wine gave no short name";
    auto before = snapshot(folder);
    for (const std::vector<std::string>& target :
         {std::vector<std::string>{"--mbox", shortDir + "x.mbox"}, {"--eml", shortDir + week}, {"--eml", shortDir}}) {
        ToolRun r = store({"export", dir, "--spam", target[0], target[1]});
        EXPECT_EQ(r.exitCode, 1u) << target[1] << "\n" << show(r);
        EXPECT_TRUE(has(r.err, "lies inside the configuration folder")) << target[1] << "\n" << show(r);
    }
    EXPECT_TRUE(snapshot(folder) == before) << "a refused export wrote something";

    const char* links = std::getenv("BRINDLOW_STORE_LINKS");
    if (links == nullptr) GTEST_SKIP() << "BRINDLOW_STORE_LINKS not set: run through run_store_wine_tests";
    const std::string l = wintest::windowsPath(links) + "\\";
    ASSERT_TRUE(isReparsePoint(l + "into-tree")) << l << "into-tree: the listing does not show a reparse point";
    const std::string linked = l + "tree\\";
    ASSERT_TRUE(wintest::writeFile(linked + "config.dat", kFlat));
    record(linked);
    std::map<std::string, std::string> treeBefore = snapshot(linked);
    for (const std::vector<std::string>& target : {std::vector<std::string>{"--mbox", l + "into-tree\\x.mbox"},
                                                   {"--eml", l + "into-tree\\new"},
                                                   {"--eml", l + "into-tree"}}) {
        ToolRun r = store({"export", linked, "--spam", target[0], target[1]});
        EXPECT_EQ(r.exitCode, 1u) << target[1] << "\n" << show(r);
        EXPECT_TRUE(has(r.err, "lies inside the configuration folder")) << target[1] << "\n" << show(r);
    }
    EXPECT_TRUE(snapshot(linked) == treeBefore) << "a refused export wrote into the tree";
    ToolRun verify = store({"verify", linked});
    EXPECT_EQ(verify.exitCode, 0u) << show(verify);
    wintest::removeTree(linked);
}

// A link where an old week folder would be, in a tree the plug-in recorded: prune names
// it and keeps it with exit 3, dry run and --delete alike, and nothing is deleted
// through it; a folder 000000 (a year before the plug-in's clock) is a notice and stays;
// a real old week beside them is deleted.
TEST_F(Store, PruneKeepsALinkWhereAWeekWouldBe) {
    const char* links = std::getenv("BRINDLOW_STORE_LINKS");
    if (links == nullptr) GTEST_SKIP() << "BRINDLOW_STORE_LINKS not set: run through run_store_wine_tests";
    const std::string l = wintest::windowsPath(links) + "\\";
    const std::string dir = l + "prune\\", precious = l + "precious\\";
    ASSERT_TRUE(isReparsePoint(dir + "201901")) << dir << "201901: the listing does not show a reparse point";
    ASSERT_TRUE(wintest::writeFile(dir + "config.dat", kFlat));
    ASSERT_TRUE(wintest::writeFile(precious + "spamlog.log", "mine\r\n"));
    const std::string week = record(dir);
    const std::string old = std::to_string(std::stoi(week.substr(0, 4)) - 1) + "10";
    copyWeek(dir + week + "\\", dir + old + "\\");
    copyWeek(dir + week + "\\", dir + "000000\\");
    const auto yearZero = snapshot(dir + "000000\\"), preciousBefore = snapshot(precious);
    ASSERT_EQ(preciousBefore.size(), 1u);

    for (const char* mode : {"--dry-run", "--delete"}) {
        ToolRun r = store({"prune", dir, "--older-than", "4w", mode});
        EXPECT_EQ(r.exitCode, 3u) << mode << "\n" << show(r);
        EXPECT_EQ(countOf(r.out, "keeps 201901: it is a link (never followed, never deleted through)\r\n"), 1)
            << mode << "\n" << show(r);
        EXPECT_EQ(countOf(r.out, "notice: 000000 is not part of the record tree: the plug-in's clock gives no year "
                                 "before 1970 (left alone)\r\n"),
                  1)
            << mode << "\n" << show(r);
        const std::string verb = std::string(mode) == "--delete" ? "deleted " : "would delete ";
        EXPECT_TRUE(has(r.out, verb + old + " (")) << mode << "\n" << show(r);
        EXPECT_TRUE(has(r.out, verb + "1 week directory, ")) << mode << "\n" << show(r);
        EXPECT_TRUE(isReparsePoint(dir + "201901")) << mode << ": the link is gone";
        EXPECT_EQ(snapshot(precious), preciousBefore) << mode << ": deleted through the link";
        EXPECT_EQ(snapshot(dir + "000000\\"), yearZero) << mode;
    }
    EXPECT_FALSE(wintest::directoryExists(dir + old));
    EXPECT_TRUE(wintest::directoryExists(dir + week));
}

// what a Subject holds reaches the console escaped, in the table and the CSV; a
// Subject that begins with '=' is no formula in the CSV.
TEST_F(Store, HostileSubjectsAreShownEscaped) {
    // The first subject has an escape sequence that clears the terminal, a bell, and U+202E, which
    // turns the text after it around so that "gpj.exe" reads as "exe.jpg". The second would be
    // taken for a formula by a spreadsheet.
    std::vector<Mail> mails = {
        {"\x1B[2J\x07Pay\xE2\x80\xAEgpj.exe", "Mallory <m@example.net>", true, false, 2, 0, "", "x\r\n"},
        {"=HYPERLINK(\"http://example.net\",\"click\")", "=?utf-8?Q?Caf=C3=A9_Desk?= <desk@example.net>", true, false,
         2, 0, "", "y\r\n"},
    };
    std::string dir = makeConfig("hostile", kFlat);
    record(dir, false, mails);
    ToolRun table = store({"search", dir});
    ToolRun csv = store({"search", dir, "--csv"});
    for (const ToolRun* r : {&table, &csv}) {
        EXPECT_EQ(r->exitCode, 0u) << show(*r);
        for (const char* raw : {"\x1B", "\x07", "\xE2\x80\xAE"})
            EXPECT_FALSE(has(r->out, raw)) << show(*r);
        EXPECT_TRUE(has(r->out, "\\x1B[2J\\x07Pay\\u202Egpj.exe")) << show(*r);
        // Escaping must stop at the control characters: an ordinary accented letter still comes
        // out as itself.
        EXPECT_TRUE(has(r->out, "Caf\xC3\xA9 Desk <desk@example.net>")) << "the From's display name decoded\n"
                                                                       << show(*r);
    }
    // The apostrophe goes before the "=" inside the quoted field, and the subject's own quotes are
    // doubled.
    EXPECT_TRUE(has(csv.out, ",\"'=HYPERLINK(\"\"http://example.net\"\",\"\"click\"\")\",")) << csv.out;
    ToolRun bom = store({"search", dir, "--csv", "--bom"});
    EXPECT_EQ(bom.out.compare(0, 3, "\xEF\xBB\xBF"), 0) << "a pipe gets the byte-order mark";
}

// the plug-in's lines with a Subject column 200,000 wide (over 65,535 bytes each)
// and with WIDTH_FULL_SUBJECT 200000 verify clean and are found.
TEST_F(Store, LongLinesOfThePluginVerifyClean) {
    for (const char* settings : {"LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nWIDTH_FULL_SUBJECT 200000\n",
                                 "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nWIDTH_SUBJECT 200000\nWIDTH_FULL_SUBJECT 200000\n"}) {
        std::string dir = makeConfig(std::string("wide") + std::to_string(std::strlen(settings)), settings);
        std::string week = record(dir);
        std::string log;
        ASSERT_TRUE(wintest::readFile(dir + week + "\\spamlog.log", &log));
        ToolRun r = store({"verify", dir});
        EXPECT_EQ(r.exitCode, 0u) << settings << show(r);
        EXPECT_TRUE(has(r.out, week + ": 5 lines, 3 copies: whole")) << settings << show(r);
        EXPECT_TRUE(has(r.out, " 0 damage, 0 notices")) << settings << show(r);
        ToolRun s = store({"search", dir, "--subject", "quarterly"});
        EXPECT_EQ(s.exitCode, 0u) << show(s);
        EXPECT_TRUE(has(s.out, "\r\n1 message\r\n")) << show(s);
        if (has(settings, "WIDTH_SUBJECT")) {
            EXPECT_GT(log.size(), 5 * 200000u) << "each line is over 65,535 bytes";
        }
    }
}

// verify judges the paths the plug-in makes, from the configuration folder's
// absolute name: the same verdict whether the folder is given absolute or relative.
TEST_F(Store, PathLengthsAreJudgedAsThePluginMakesThem) {
    // The copy's path: folder + name + "\" + week + "\" + 19 characters; 259 in all.
    const size_t nameLength = 259 - 19 - 1 - 6 - 1 - folder.size();
    ASSERT_LT(nameLength, 230u);
    const std::string name(nameLength, 'L');
    std::string dir = makeConfig(name, "LOG_SPAM\nQUARANTINE_SPAM\n");
    std::vector<Mail> one = {kMails[0]};
    std::string week = record(dir, false, one);
    std::vector<std::string> files = wintest::listTree(dir + week + "\\");
    ASSERT_EQ(files.size(), 2u) << "the plug-in writes its copy at 259 characters";
    ASSERT_EQ((dir + week + "\\" + files[0]).size(), 259u) << files[0];
    // One character more than the plug-in can write, made through the \\?\ form.
    const std::string longer = files[0].substr(0, 13) + "100.txt";
    HANDLE h = CreateFileW((L"\\\\?\\" + widen(dir + week + "\\" + longer)).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    char cwd[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    ToolRun relative = store({"verify", name});
    ToolRun dotted = store({"verify", ".\\" + name + "\\..\\" + name});
    SetCurrentDirectoryA(cwd);
    ToolRun absolute = store({"verify", dir});
    for (const ToolRun* r : {&relative, &dotted, &absolute}) {
        EXPECT_EQ(r->exitCode, 1u) << show(*r);
        EXPECT_TRUE(has(r->out, longer + ": makes a path of 260 characters as the plug-in names it")) << show(*r);
        EXPECT_FALSE(has(r->out, files[0] + ": makes a path")) << "259 characters are the plug-in's own\n" << show(*r);
    }
    DeleteFileW((L"\\\\?\\" + widen(dir + week + "\\" + longer)).c_str());
}

}  // namespace

// The plug-in at work on a copy while the tool reads the tree: a writer that holds the
// copy open as the plug-in's "a+b" does (read and write sharing) and appends to it every
// 200 ms. export leaves the copy out as busy, exit 3, and never keeps the writer from
// its file; once the writer is done, the next export takes every copy whole.
struct SlowWriter {
    HANDLE file = INVALID_HANDLE_VALUE;
    volatile LONG stop = 0;
    volatile LONG failedWrites = 0;
};

DWORD WINAPI appendSlowly(void* argument) {
    SlowWriter& w = *static_cast<SlowWriter*>(argument);
    const std::string piece(4000, 'z');
    while (InterlockedCompareExchange(&w.stop, 0, 0) == 0) {
        DWORD wrote = 0;
        if (!WriteFile(w.file, piece.data(), static_cast<DWORD>(piece.size()), &wrote, nullptr))
            InterlockedIncrement(&w.failedWrites);
        Sleep(200);
    }
    return 0;
}

TEST_F(Store, ExportLeavesOutACopyThePluginIsWriting) {
    std::string dir = makeConfig("live", kFlat);
    const std::string period = record(dir);
    std::vector<std::string> copies;
    for (const std::string& name : wintest::listTree(dir + period))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) copies.push_back(name);
    ASSERT_EQ(copies.size(), 3u);
    const std::string live = dir + period + "\\" + copies[1];

    SlowWriter writer;
    writer.file = CreateFileA(live.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer.file, INVALID_HANDLE_VALUE);
    HANDLE thread = CreateThread(nullptr, 0, appendSlowly, &writer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ToolRun r = store({"export", dir, "--spam", "--eml", folder + "busy\\"});
    InterlockedExchange(&writer.stop, 1);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(writer.file);
    EXPECT_EQ(writer.failedWrites, 0) << "the tool kept the writer from its file";
    EXPECT_EQ(r.exitCode, 3u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 2 of 3 matching messages")) << show(r);
    EXPECT_TRUE(has(r.out, "1 being written by the plug-in (busy) were left out: run the export again")) << show(r);
    EXPECT_EQ(wintest::listTree(folder + "busy\\").size(), 2u) << show(r);

    // The writer is done: the copy settles, and a later export takes it.
    ToolRun again;
    const DWORD settling = GetTickCount();
    for (int attempt = 0;; ++attempt) {
        const std::string out = folder + "again" + std::to_string(attempt) + "\\";
        again = store({"export", dir, "--spam", "--eml", out});
        if (again.exitCode != 3u) break;
        ASSERT_LT(GetTickCount() - settling, 30000u) << "the copy did not settle\n" << show(again);
    }
    EXPECT_EQ(again.exitCode, 0u) << show(again);
    EXPECT_TRUE(has(again.out, "exported 3 of 3 matching messages")) << show(again);
}

// The real DLL recording spam in this process, message after message, until told to
// stop or kLiveMessages are sent: the tools run beside it as they would beside Korvane.
constexpr LONG kLiveMessages = 3000;

struct LiveSender {
    standin::PluginApi* api = nullptr;
    int32_t id = 0;
    volatile LONG stop = 0;
    volatile LONG sent = 0;
};

DWORD WINAPI sendUntilStopped(void* argument) {
    LiveSender& s = *static_cast<LiveSender*>(argument);
    while (InterlockedCompareExchange(&s.stop, 0, 0) == 0 && s.sent < kLiveMessages) {
        standin::HostMessage message;
        message.info.isSpam = true;
        message.info.match.listType = 2;
        const LONG n = InterlockedCompareExchange(&s.sent, 0, 0);
        message.setHeaders({"From: Live <live@example.org>\r\n", "To: member17@example.org\r\n",
                            "Subject: live " + std::to_string(n) + "\r\n", "\r\n"});
        message.setBody("Body of message " + std::to_string(n) + ".\r\n" + std::string(2000, 'b') + "\r\n");
        message.send(*s.api, s.id);
        InterlockedIncrement(&s.sent);
        Sleep(4);  // spread over the tools' runs, not a wait for anything
    }
    return 0;
}

// The COPY field of each CSV row (the field before the last).
std::vector<std::string> copyFields(const std::string& csv) {
    std::vector<std::string> fields;
    std::vector<std::string> lines = linesOf(csv);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t last = line.rfind(",\"");
        const size_t before = last == std::string::npos || last == 0 ? std::string::npos : line.rfind(",\"", last - 1);
        if (before == std::string::npos) continue;
        fields.push_back(line.substr(before + 2, last - before - 3));
    }
    return fields;
}

TEST_F(Store, SearchExportAndReportBesideThePluginWritingTellNothingFalse) {
    const std::string dir = makeConfig("busy", "LOG_SPAM\nQUARANTINE_SPAM\n");
    LiveSender sender;
    sender.api = &api;
    sender.id = api.loadConfig(dir.c_str());
    HANDLE thread = CreateThread(nullptr, 0, sendUntilStopped, &sender, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    const DWORD started = GetTickCount();
    while (InterlockedCompareExchange(&sender.sent, 0, 0) < 20 && GetTickCount() - started < 30000) Sleep(10);

    // Every spam message gets a copy: none may be called missing while they arrive.
    bool besideIt = false;  // every tool ran while the plug-in was writing
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ToolRun search = store({"search", dir, "--csv"});
        EXPECT_EQ(search.exitCode, 0u) << show(search);
        const std::vector<std::string> copies = copyFields(search.out);
        EXPECT_FALSE(copies.empty()) << show(search);
        for (const std::string& c : copies)
            EXPECT_TRUE(c == "yes" || c == "being written" || c == "not yet written") << c << "\n" << show(search);
        const std::string out = folder + "out" + std::to_string(round) + "\\";
        ToolRun exported = store({"export", dir, "--eml", out});
        EXPECT_TRUE(exported.exitCode == 0u || exported.exitCode == 3u) << show(exported);
        EXPECT_FALSE(has(exported.out + exported.err, "no quarantine copy")) << show(exported);
        EXPECT_FALSE(has(exported.out + exported.err, "missing")) << show(exported);
        if (exported.exitCode == 3u) EXPECT_TRUE(has(exported.out, "run the export again")) << show(exported);
        ToolRun page = store({"report", dir, "--out", folder + "page" + std::to_string(round) + ".html"});
        EXPECT_TRUE(page.exitCode == 0u || page.exitCode == 3u) << show(page);
        if (page.exitCode == 3u) EXPECT_TRUE(has(page.out, "run the report again")) << show(page);
        EXPECT_FALSE(has(page.err, "cannot be read")) << show(page);
        besideIt = besideIt || WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
    }
    InterlockedExchange(&sender.stop, 1);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(besideIt) << "the plug-in was done before the tools ran beside it";
    CloseHandle(thread);
    api.releaseConfig(sender.id);
    const LONG sent = sender.sent;

    // Once the copies have settled, every message is there, each in a copy of its own.
    ToolRun search;
    const DWORD settling = GetTickCount();
    for (;;) {
        search = store({"search", dir, "--csv"});
        const std::vector<std::string> copies = copyFields(search.out);
        if (copies.size() == static_cast<size_t>(sent) &&
            std::all_of(copies.begin(), copies.end(), [](const std::string& c) { return c == "yes"; }))
            break;
        ASSERT_LT(GetTickCount() - settling, 30000u) << "the copies did not settle\n" << show(search);
    }
    ToolRun all = store({"export", dir, "--eml", folder + "all\\"});
    EXPECT_EQ(all.exitCode, 0u) << show(all);
    EXPECT_TRUE(has(all.out, "exported " + std::to_string(sent) + " of " + std::to_string(sent) + " matching"))
        << show(all);
}

// A copy another program holds open without sharing cannot be read: the page is written
// all the same, with the message's row and without its copy, listed with the copies left
// out, and the tool ends partly done. Once the copy is let go, the next page has it.
TEST_F(Store, ReportLeavesOutACopyHeldOpenWithoutSharing) {
    std::string dir = makeConfig("held", kFlat);
    const std::string period = record(dir);
    std::vector<std::string> copies;
    for (const std::string& name : wintest::listTree(dir + period))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) copies.push_back(name);
    ASSERT_EQ(copies.size(), 3u);
    const std::string stamp = copies[1].substr(0, copies[1].size() - 4);
    HANDLE held = CreateFileW(widen(dir + period + "\\" + copies[1]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string page = folder + "held.html";
    ToolRun r = store({"report", dir, "--out", page});
    CloseHandle(held);
    EXPECT_EQ(r.exitCode, 3u) << show(r);
    EXPECT_TRUE(has(r.err, period + "\\" + copies[1] + " cannot be read: ")) << show(r);
    EXPECT_TRUE(has(r.err, "the page lists its message without it")) << show(r);
    EXPECT_TRUE(has(r.out, ": 5 messages, 2 of 3 quarantine copies in the page")) << show(r);
    std::string bytes;
    ASSERT_TRUE(wintest::readFile(page, &bytes)) << show(r);
    EXPECT_FALSE(wintest::fileExists(page + ".partial"));
    EXPECT_TRUE(has(bytes, "\"embedded\":2,\"leftOut\":1")) << show(r);
    EXPECT_TRUE(has(bytes, "\"leftOut\":[\"" + stamp + "\"]")) << show(r);
    EXPECT_EQ(countOf(bytes, "{\"stamp\":\"" + stamp + "\""), 1) << "its row, and no copy";

    ToolRun again = store({"report", dir, "--out", page});
    EXPECT_EQ(again.exitCode, 0u) << show(again);
    EXPECT_TRUE(has(again.out, "3 of 3 quarantine copies in the page")) << show(again);
}
