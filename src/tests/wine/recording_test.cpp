// Messages recorded through the real DLL into real files: the activity log's bytes on
// disk, quarantine copies byte for byte, the directory layouts, stamps, and the lock's
// extent while a settings box waits for the user.
#include "support/win/test_files.h"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>

#include "plugin_fixture.h"

namespace {

// Only ever lengthens: a string of n characters or more comes back whole, so an expected field
// that has to be cut is written out already cut.
std::string pad(const std::string& s, size_t n) {
    return s.size() >= n ? s : s + std::string(n - s.size(), ' ');
}

using wintest::periodNow;

// Checks 15 characters from `at`: six digits, a dash at index 6, then eight digits, the last two
// being the start of the sequence. Past the end of the string the character reads as NUL, which is
// neither dash nor digit, so a short string answers false and nothing is read out of bounds.
bool isStamp(const std::string& s, size_t at) {
    // yymmdd-HHMMSS then at least two digits of sequence.
    for (size_t i = 0; i < 15; ++i) {
        char c = at + i < s.size() ? s[at + i] : '\0';
        if (i == 6 ? c != '-' : (c < '0' || c > '9')) return false;
    }
    return true;
}

class Recording : public PluginTest {
protected:
    // The base set-up has to run first: it makes the private DLL copy and fills in dllPath, which
    // loadPlugin needs.
    void SetUp() override {
        PluginTest::SetUp();
        loadPlugin();
    }
    int32_t load(const std::string& dir) { return api.loadConfig(dir.c_str()); }
    // Sends a message and returns the period it was recorded under (retrying across
    // a week boundary is left to the caller; it happens once a week at midnight).
    std::string send(standin::HostMessage& m, int32_t id) {
        std::string period = periodNow();
        m.send(api, id);
        return period;
    }
    // Input behind the exact log lines. The address is four raw bytes in reading order and shows
    // up there as 192.0.2.10. The From has both a display name and an angle-bracket part, so its
    // short and full columns differ; the lone CRLF ends the headers.
    static void workedExample(standin::HostMessage& m) {
        m.info.isSpam = 1;
        m.info.match.listType = 2;
        const uint8_t address[] = {192, 0, 2, 10};
        std::memcpy(m.info.match.address, address, 4);
        m.setHeaders({"Received: from mx\r\n", "Subject: You have won a prize\r\n",
                      "From: Prize Desk <prizedesk>\r\n", "To: member17\r\n", "\r\n"});
    }
};

TEST_F(Recording, LogLinesOnDiskAreExactWithCrLf) {
    std::string wide = makeConfigDir("wide", "LOG_SPAM\n");
    std::string narrow = makeConfigDir(
        "narrow", "LOG_SPAM\nWIDTH_FROM 8\nWIDTH_SUBJECT 10\nWIDTH_TO 6\nWIDTH_FULL_FROM 12\n"
                  "WIDTH_FULL_SUBJECT 5\n");
    // One message goes to both configurations, so apart from the stamp the two lines can differ
    // only through the widths.
    standin::HostMessage m;
    workedExample(m);
    std::string p1 = send(m, load(wide));
    std::string p2 = send(m, load(narrow));

    std::string a, b;
    ASSERT_TRUE(wintest::readFile(wide + p1 + "\\spamlog.log", &a));
    ASSERT_TRUE(wintest::readFile(narrow + p2 + "\\spamlog.log", &b));
    std::string head = " S-i" + pad(" blist 192.0.2.10", 27);
    std::string wantWide = head + pad("<prizedesk>", 35) + " " + pad("You have won a prize", 50) +
                           " " + pad("member17", 50) + " " + " Prize Desk <prizedesk>" + " " +
                           " You have won a prize" + "\r\n";
    // Each width cuts its own column: 8 turns "<prizedesk>" into "<prizede". The two full columns
    // start with a blank that counts towards the width, so 12 leaves " Prize Desk " and 5 leaves "
    // You ".
    std::string wantNarrow = head + "<prizede" + " " + "You have w" + " " + "member" + " " +
                             " Prize Desk " + " " + " You " + "\r\n";
    // Wide: stamp 15, flags 4, match 27, then 35, 50 and 50 for the padded columns, 23 and 21 for
    // the uncut full ones, and 5 separating blanks make 229. Narrow: 46 + 8 + 10 + 6 + 12 + 5 and
    // 4 blanks between the columns make 91. The CRLF adds 2. Both checks are fatal because
    // substr(15) below throws on a line shorter than a stamp.
    ASSERT_EQ(a.size(), 229u + 2) << a;
    ASSERT_EQ(b.size(), 91u + 2) << b;
    EXPECT_TRUE(isStamp(a, 0)) << a;
    EXPECT_EQ(a.substr(15), wantWide);
    EXPECT_EQ(b.substr(15), wantNarrow);
    EXPECT_FALSE(wintest::fileExists(wide + p1 + "\\maillog.log"));
}

TEST_F(Recording, QuarantineCopiesAreByteIdentical) {
    // With both settings on, a copy is due however the message is judged, so the verdict is left
    // alone here.
    std::string dir = makeConfigDir("q", "QUARANTINE_SPAM\nQUARANTINE_NON_SPAM\n");
    int32_t id = load(dir);
    std::string binary;
    // 49159 bytes, three full chunks and 7 over. As 7 is odd, i * 7 runs through all 256 byte
    // values in every 256 steps, so CR, LF and Ctrl-Z turn up throughout.
    for (int i = 0; i < 3 * 16384 + 7; ++i) binary += static_cast<char>((i * 7) & 0xFF);
    binary[5] = '\0';          // a NUL early in the first chunk
    binary[16384] = '\0';      // and one at the very start of the second
    const std::string bodies[] = {
        binary,
        std::string(16384, 'x'),                  // exactly one chunk
        "line one\r\nline two\nthree\r\r\n\x1a z",  // line ends and Ctrl-Z pass untouched
        "",
    };
    // The line ends differ on purpose: CRLF, a bare LF and none. The copy must be the plain
    // concatenation, so "X-Odd: no end" is followed directly by the final CRLF, with nothing
    // added.
    std::vector<std::string> headers = {"From: a@b\r\n", "Subject: x\n", "X-Odd: no end",
                                        "\r\n"};
    std::string joined;
    for (const std::string& h : headers) joined += h;
    std::vector<std::string> want;
    for (const std::string& body : bodies) {
        standin::HostMessage m;
        m.setHeaders(headers);
        ASSERT_TRUE(m.setBody(body));
        send(m, id);
        want.push_back(joined + body);
    }
    standin::HostMessage headerless;  // no header lines: the copy is the body alone
    headerless.setBody("body only");
    // The listing below uses the period of this last send, so all five messages have to fall in
    // the same week.
    std::string period = send(headerless, id);
    want.push_back("body only");

    std::vector<std::string> copies;
    for (const std::string& name : wintest::listTree(dir + period))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") copies.push_back(name);
    // Four bodies and the headerless message make 5. The check is fatal because the loop indexes
    // want by the position in copies.
    ASSERT_EQ(copies.size(), want.size());
    // Stamps sort in the order of recording within a run.
    for (size_t i = 0; i < copies.size(); ++i) {
        std::string got;
        ASSERT_TRUE(wintest::readFile(dir + period + "\\" + copies[i], &got));
        EXPECT_EQ(got.size(), want[i].size()) << copies[i];
        // Compared as a bool so that a mismatch prints the file's name and not some 49 KB of
        // binary.
        EXPECT_TRUE(got == want[i]) << copies[i] << " differs from its message";
        EXPECT_TRUE(isStamp(copies[i], 0)) << copies[i];
    }
}

TEST_F(Recording, LayoutsAndNameMapping) {
    struct Row {
        const char* settings;
        const char* server;
        const char* user;
        const char* subdir;  // below the period directory
    };
    // A user with text after '@' supplies the server himself: "alice@mailhost" goes to
    // \mailhost\alice and the server "ignored" is not used. With nothing after the '@', as in
    // "x@", the given server and the whole name stay. The characters ':', '|' and '"' become '_'.
    const Row rows[] = {
        {"LOG_SPAM\n", "pop3server", "alice", ""},
        {"LOG_SPAM\nSERVER_LOGGING\n", "pop3server", "alice", "\\pop3server"},
        {"LOG_SPAM\nUSER_LOGGING\n", "pop3server", "alice", "\\alice"},
        {"LOG_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n", "pop3server", "alice", "\\pop3server\\alice"},
        {"LOG_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n", "ignored", "alice@mailhost", "\\mailhost\\alice"},
        {"LOG_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n", "host:110", "a|b\"c", "\\host_110\\a_b_c"},
        {"LOG_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n", "srv", "x@", "\\srv\\x@"},
    };
    int n = 0;
    for (const Row& row : rows) {
        // A new directory per row, so the tree count below sees one message's files and no
        // leftovers.
        std::string dir = makeConfigDir("layout" + std::to_string(n++), row.settings);
        standin::HostMessage m;
        m.info.isSpam = 1;
        m.setAccount(row.server, row.user);
        std::string period = send(m, load(dir));
        EXPECT_TRUE(wintest::fileExists(dir + period + row.subdir + "\\spamlog.log"))
            << row.settings << " " << row.server << " " << row.user;
        // config.dat, the period directory, one per further component, the log.
        size_t components = std::count(row.subdir, row.subdir + std::strlen(row.subdir), '\\');
        // For "\host_110\a_b_c" there are two backslashes, so 5 entries: the 3 fixed ones and two
        // directories.
        EXPECT_EQ(wintest::listTree(dir).size(), 3 + components) << "only the log and its directories";
    }
}

TEST_F(Recording, SplitLogsSendNonSpamToTheMailLog) {
    std::string dir = makeConfigDir("split", "LOG_SPAM\nLOG_NON_SPAM\nSPLIT_LOGS\n");
    int32_t id = load(dir);
    standin::HostMessage spam, ham, both;
    spam.info.isSpam = 1;
    both.info.isSpam = 1;
    both.info.isWhitelisted = 1;  // judged as non-spam, but its line goes to the spam log
    send(spam, id);
    send(ham, id);
    std::string period = send(both, id);
    std::string spamLog, mailLog;
    ASSERT_TRUE(wintest::readFile(dir + period + "\\spamlog.log", &spamLog));
    ASSERT_TRUE(wintest::readFile(dir + period + "\\maillog.log", &mailLog));
    // The spam log gets the lines of `spam` and `both`, the mail log that of `ham`. Counting
    // newlines also catches a line written to both files.
    EXPECT_EQ(std::count(spamLog.begin(), spamLog.end(), '\n'), 2);
    EXPECT_EQ(std::count(mailLog.begin(), mailLog.end(), '\n'), 1);
    EXPECT_NE(spamLog.find(" SWi"), std::string::npos);
    EXPECT_NE(mailLog.find(" --i"), std::string::npos);
}

// Reads every stamp of a directory's spam log, in order.
std::vector<std::string> stampsIn(const std::string& log) {
    std::vector<std::string> out;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find("\r\n", at);
        // A last line without its CRLF is left out, so only completely written lines give a stamp.
        if (end == std::string::npos) break;
        out.push_back(log.substr(at, log.find(' ', at) - at));
        at = end + 2;
    }
    return out;
}

TEST_F(Recording, StampsCountWithinASecondAcrossConfigurations) {
    std::string a = makeConfigDir("a", "LOG_SPAM\n");
    std::string b = makeConfigDir("b", "LOG_SPAM\n");
    std::string none = makeConfigDir("none", "");
    // Loaded before the loop, which first waits for a new second; the second of the DLL's own
    // loading is therefore over and the count can start at 00.
    int32_t ia = load(a), ib = load(b), in = load(none);
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Wait for the start of a second so that five messages fit in it.
        time_t start = time(nullptr);
        while (time(nullptr) == start) Sleep(1);
        standin::HostMessage m;
        m.info.isSpam = 1;
        std::string period = send(m, ia);
        send(m, in);  // records nothing and must not use a sequence number
        send(m, ib);
        send(m, ia);
        // The wait ended at start + 1. If the clock has moved on since, the messages may straddle
        // two seconds and the attempt is repeated.
        bool sameSecond = time(nullptr) == start + 1;
        std::string la, lb;
        wintest::readFile(a + period + "\\spamlog.log", &la);
        wintest::readFile(b + period + "\\spamlog.log", &lb);
        std::vector<std::string> sa = stampsIn(la), sb = stampsIn(lb);
        if (!sameSecond || sa.size() < 2 || sb.empty()) continue;
        // Earlier attempts leave their lines in the same logs, so the newest are taken from the
        // end: two for `a`, one for `b`.
        std::string first = sa[sa.size() - 2], middle = sb.back(), last = sa.back();
        // The first 13 characters are yymmdd-HHMMSS; the sequence starts at index 13.
        EXPECT_EQ(first.substr(0, 13), last.substr(0, 13));
        EXPECT_EQ(first.substr(13), "00");
        EXPECT_EQ(middle.substr(13), "01") << "configurations share one sequence";
        EXPECT_EQ(last.substr(13), "02");
        return;
    }
    FAIL() << "never managed to record within one second";
}

TEST_F(Recording, TheLoadingSecondCountsAsUsed) {
    std::string dir = makeConfigDir("first", "LOG_SPAM\n");
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Unloading comes before the wait so that the fresh load falls right after the turn of the
        // second, leaving most of it for the message.
        api.unload();
        time_t start = time(nullptr);
        while (time(nullptr) == start) Sleep(1);
        loadPlugin();
        standin::HostMessage m;
        m.info.isSpam = 1;
        int32_t id = load(dir);
        std::string period = send(m, id);
        bool sameSecond = time(nullptr) == start + 1;
        // The id belongs to this load of the module, so it is given back before a retry unloads
        // it.
        api.releaseConfig(id);
        if (!sameSecond) continue;
        std::string log;
        ASSERT_TRUE(wintest::readFile(dir + period + "\\spamlog.log", &log));
        // In a second begun after loading, the first message gets 00; here it gets 01, because
        // loading has taken 00. back() skips the lines of earlier attempts.
        EXPECT_EQ(stampsIn(log).back().substr(13), "01");
        return;
    }
    FAIL() << "never managed to load and record within one second";
}

TEST_F(Recording, NothingIsCreatedForAMissingConfigurationDirectory) {
    std::string dir = folder + "missing\\";
    int32_t id = load(dir);
    standin::HostMessage m;
    m.info.isSpam = 1;
    send(m, id);
    EXPECT_FALSE(wintest::directoryExists(dir));
    // A stale id is ignored.
    m.send(api, id + 100);
    // The whole test folder is compared, so a file made anywhere in it would show, not just one in
    // the missing directory.
    EXPECT_EQ(wintest::listTree(folder), std::vector<std::string>({"plugin\\", "plugin\\brindlow.dll"}));
}

TEST_F(Recording, AFileWhereTheWeekDirectoryBelongsSkipsOnlyThatMessage) {
    std::string dir = makeConfigDir("blocked", "LOG_SPAM\nQUARANTINE_SPAM\n");
    int32_t id = load(dir);
    std::string period = periodNow();
    // A plain file now holds the name that the period directory needs, so that directory cannot be
    // created.
    ASSERT_TRUE(wintest::writeFile(dir + period, "in the way"));
    standin::HostMessage m;
    m.info.isSpam = 1;
    m.setBody("body");
    send(m, id);
    std::string left;
    ASSERT_TRUE(wintest::readFile(dir + period, &left));
    // Reading the file back shows that it was neither replaced nor appended to.
    EXPECT_EQ(left, "in the way");
    EXPECT_EQ(wintest::listTree(dir).size(), 2u) << "config.dat and the blocking file only";
}

// While a settings box waits for the user, the module lock is held, so a message on
// another thread waits too.
struct Pending {
    // Both pointers are borrowed from the test, so their targets must outlive the sending thread.
    const standin::PluginApi* api;
    standin::HostMessage* message;
    int32_t id;
    // Set only after send has returned, so 0 means that the message is still waiting or its thread
    // has not got that far.
    volatile LONG done = 0;
};

DWORD WINAPI sendOnThread(LPVOID p) {
    auto* pending = static_cast<Pending*>(p);
    pending->message->send(*pending->api, pending->id);
    InterlockedExchange(&pending->done, 1);
    return 0;
}

// Owns the directory string, because loadConfig is given its c_str() and does not return until the
// box is dismissed.
struct LoadArgs {
    const standin::PluginApi* api;
    std::string dir;
};

DWORD WINAPI loadOnThread(LPVOID p) {
    auto* args = static_cast<LoadArgs*>(p);
    args->api->loadConfig(args->dir.c_str());
    return 0;
}

TEST_F(Recording, AMessageWaitsWhileASettingsBoxIsOpen) {
    std::string dir = makeConfigDir("live", "LOG_SPAM\n");
    int32_t id = load(dir);
    standin::BoxWatcher watcher;
    // Paused before the loader starts; otherwise the watcher would press OK and the lock might be
    // free again before the message is sent.
    watcher.pause(true);
    LoadArgs args{&api, makeConfigDir("bad", "what is this\n")};
    HANDLE loader = CreateThread(nullptr, 0, loadOnThread, &args, 0, nullptr);
    // Wait for the box to be up.
    HWND box = nullptr;
    // Polls for about 5 seconds at most. "#32770" is the Windows class of dialog boxes. The
    // message must not be sent before the box is up, or it could take the lock first and be
    // recorded at once.
    for (int i = 0; i < 500 && box == nullptr; ++i) {
        Sleep(10);
        box = FindWindowA("#32770", "Unknown plugin setting");
    }
    ASSERT_NE(box, nullptr);
    standin::HostMessage m;
    m.info.isSpam = 1;
    Pending pending{&api, &m, id};
    HANDLE sender = CreateThread(nullptr, 0, sendOnThread, &pending, 0, nullptr);
    // Half a second gives an unblocked send ample time to finish, so `done` still being 0 means
    // that it waits.
    Sleep(500);
    EXPECT_EQ(pending.done, 0) << "the message was recorded while the box held the lock";
    // From here the chain runs out: the watcher presses OK, the load finishes and lets go of the
    // lock, and the sender gets it.
    watcher.pause(false);
    EXPECT_EQ(WaitForSingleObject(sender, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(pending.done, 1);
    WaitForSingleObject(loader, 10000);
    CloseHandle(sender);
    CloseHandle(loader);
    EXPECT_TRUE(wintest::fileExists(dir + periodNow() + "\\spamlog.log"));
}

}  // namespace
