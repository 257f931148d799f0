// brindlow-store run as a child process over trees that the real DLL wrote through the
// host stand-in: verify on a whole tree and on one with faults added on purpose, search
// by decoded subject and the CSV form, export to .eml and mbox, prune's dry run and real
// run, and bad input of every kind. With BRINDLOW_STORE_KEEP set, the exported mbox and
// the copies it came from are left there for a reader outside Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "standin.h"

namespace {

std::string pad2(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// The week directory's name for now, as the plug-in makes it.
std::string periodNow() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
    int yday = before[t.wMonth - 1] + t.wDay - 1 + (leap && t.wMonth > 2 ? 1 : 0);
    return std::to_string(t.wYear) + pad2((yday + 6) / 7);
}

std::wstring widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

using ToolRun = standin::ProgramRun;

// Runs brindlow-store with the given arguments (UTF-8), failing the test when it cannot
// start or takes longer than a minute.
ToolRun runStore(const std::string& folder, const std::vector<std::string>& args) {
    const std::string exe = standin::windowsPath(std::getenv("BRINDLOW_STORE"));
    ToolRun run = standin::runProgram(exe, args, folder, 60000);
    if (!run.started) ADD_FAILURE() << "cannot start " << exe;
    else if (!run.finished) ADD_FAILURE() << "brindlow-store did not finish within a minute";
    return run;
}

std::string show(const ToolRun& r) { return "exit " + std::to_string(r.exitCode) + "\nout:\n" + r.out + "\nerr:\n" + r.err; }

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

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
    for (const std::string& f : standin::listTree(dir)) {
        std::string bytes;
        if (f.back() != '\\') standin::readFile(dir + f, &bytes);
        all[f] = bytes;
    }
    return all;
}

// One message as the test sends it.
struct Mail {
    const char* subject;
    const char* from;
    bool spam;
    bool whitelisted;
    int listType;
    int matchKind;
    const char* matchText;
    const char* body;
};

const Mail kMails[] = {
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
        folder = standin::makeTempDir("store");
        ASSERT_FALSE(folder.empty());
        std::string pluginDir = folder + "plugin\\";
        ASSERT_TRUE(CreateDirectoryA(pluginDir.c_str(), nullptr));
        dllPath = pluginDir + "brindlow.dll";
        ASSERT_TRUE(CopyFileA(standin::dllUnderTest().c_str(), dllPath.c_str(), FALSE));
        ASSERT_TRUE(api.load(dllPath)) << api.error;
    }
    void TearDown() override {
        api.unload();
        standin::removeTree(folder);
    }

    std::string makeConfig(const std::string& name, const char* settings) {
        std::string dir = folder + name + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        standin::writeFile(dir + "config.dat", settings);
        return dir;
    }

    // Sends every test mail to the configuration; returns the week they went to and
    // keeps each mail's copy bytes (header lines, then body) in order.
    std::string record(const std::string& dir, bool serverAndUser = false) {
        int32_t id = api.loadConfig(dir.c_str());
        std::string period = periodNow();
        for (const Mail& m : kMails) {
            standin::HostMessage message;
            message.info.isSpam = m.spam;
            message.info.isWhitelisted = m.whitelisted;
            message.info.match.listType = m.listType;
            message.info.match.matchKind = m.matchKind;
            const uint8_t address[] = {192, 168, 100, 200};
            std::memcpy(message.info.match.address, address, 4);
            if (m.matchText[0] != '\0') message.setMatchText(m.matchText);
            if (serverAndUser) message.setAccount("pop.example.org", "alice");
            std::vector<std::string> headers = {"Received: from mx.example.org\r\n",
                                                std::string("From: ") + m.from + "\r\n", "To: member17@example.org\r\n",
                                                std::string("Subject: ") + m.subject + "\r\n", "\r\n"};
            message.setHeaders(headers);
            message.setBody(m.body);
            message.send(api, id);
            std::string copy;
            for (const std::string& h : headers) copy += h;
            sent.push_back(copy + m.body);
        }
        api.releaseConfig(id);
        EXPECT_EQ(period, periodNow()) << "the week changed while recording; run again";
        return period;
    }

    ToolRun store(const std::vector<std::string>& args) { return runStore(folder, args); }

    std::string folder, dllPath;
    standin::PluginApi api;
    std::vector<std::string> sent;
};

const char kFlat[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";
const char kNested[] =
    "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nQUARANTINE_NON_SPAM\nDONT_QUARANTINE_WLIST_FROM\n"
    "SERVER_LOGGING\nUSER_LOGGING\nWIDTH_FROM 12\nWIDTH_SUBJECT 20\nWIDTH_TO 10\nWIDTH_FULL_FROM 40\n";

TEST_F(Store, VerifyReportsTreesWrittenByThePluginWhole) {
    std::string flat = makeConfig("flat", kFlat), nested = makeConfig("nested", kNested);
    std::string week = record(flat);
    record(nested, true);
    auto before = snapshot(folder);
    for (const std::string& dir : {flat, nested}) {
        ToolRun r = store({"verify", dir});
        EXPECT_EQ(r.exitCode, 0u) << show(r);
        EXPECT_TRUE(has(r.out, "the tree is whole")) << show(r);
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
    ASSERT_TRUE(standin::readFile(w + "spamlog.log", &spam));
    ASSERT_TRUE(standin::readFile(w + "maillog.log", &mail));
    std::vector<std::string> spamLines = linesOf(spam), mailLines = linesOf(mail);
    ASSERT_EQ(spamLines.size(), 3u);
    ASSERT_EQ(mailLines.size(), 2u);
    std::string first = spamLines[0].substr(0, 15), second = spamLines[1].substr(0, 15);
    std::string stray = first.substr(0, 13) + "77";

    ASSERT_TRUE(DeleteFileA((w + first + ".txt").c_str()));           // a copy lost
    ASSERT_TRUE(standin::writeFile(w + second + ".txt", ""));        // a copy emptied
    ASSERT_TRUE(standin::writeFile(w + stray + ".txt", "Subject: x\r\n\r\n"));  // a copy without a line
    ASSERT_TRUE(standin::writeFile(w + "notes.txt", "mine"));       // a foreign file
    // spamlog.log: line 2 loses a byte of its From column, then garbage, then a line
    // whose stamp runs back to midnight; maillog.log's last line is cut short.
    std::string damagedSecond = spamLines[1].substr(0, 60) + spamLines[1].substr(61);
    std::string backwards = spamLines[2].substr(0, 7) + "00000005" + spamLines[2].substr(15);
    ASSERT_TRUE(standin::writeFile(w + "spamlog.log", spamLines[0] + "\r\n" + damagedSecond + "\r\n" + spamLines[2] +
                                                          "\r\n" + std::string("\x01\xff garbage\r\n") + backwards +
                                                          "\r\n"));
    ASSERT_TRUE(standin::writeFile(w + "maillog.log", mailLines[0] + "\r\n" + mailLines[1].substr(0, 40)));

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
// sequence again: verify calls that a notice, not damage.
TEST_F(Store, VerifyCallsARestartWithinOneSecondANotice) {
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
        standin::readFile(dir + week + "\\spamlog.log", &log);
        std::vector<std::string> lines = linesOf(log);
        repeated = lines.size() >= 2 && lines[lines.size() - 1].substr(0, 15) == lines[lines.size() - 2].substr(0, 15);
    }
    if (!repeated) GTEST_SKIP() << "could not load the plug-in twice within one second";
    ToolRun r = store({"verify", dir});
    EXPECT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "the plug-in was loaded again within that second")) << show(r);
}

TEST_F(Store, SearchFindsMessagesByDecodedSubjectAndOtherFilters) {
    std::string dir = makeConfig("flat", kFlat);
    std::string week = record(dir);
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
        std::string count = std::to_string(row.want) + (row.want == 1 ? " message\r\n" : " messages\r\n");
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
    ASSERT_EQ(lines.size(), 6u) << show(r);
    EXPECT_EQ(lines[0].rfind("week,directory,log,line,stamp,spam,whitelisted,", 0), 0u) << lines[0];
    EXPECT_TRUE(has(r.out, ",\"Lunch, \"\"today\"\"\",")) << "a field with a comma and quotes is quoted\n" << r.out;
    EXPECT_TRUE(has(r.out, ",Caf\xC3\xA9 au lait,=?utf-8?Q?Caf=C3=A9_au_lait?=,yes,ok\r\n")) << r.out;
    EXPECT_TRUE(has(r.out, "," + week + ",spamlog.log,")) << r.out;
    EXPECT_EQ(countOf(r.out, ",yes,ok\r\n") + countOf(r.out, ",no,ok\r\n"), 5) << r.out;
    EXPECT_TRUE(has(r.out, " a-wlist 192.168.100.200 abcdefg") || has(r.out, ",a-wlist 192.168.100.200 abcdefg,"))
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
    std::vector<std::string> files = standin::listTree(eml);
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::string> spamCopies = {sent[0], sent[1], sent[3]};
    for (size_t i = 0; i < files.size(); ++i) {
        std::string bytes;
        ASSERT_TRUE(standin::readFile(eml + files[i], &bytes));
        EXPECT_EQ(bytes, spamCopies[i]) << files[i] << " differs from its message";
    }

    std::string mbox = folder + "all.mbox";
    r = store({"export", dir, "--mbox", mbox});
    ASSERT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "exported 3 of 5 matching messages")) << show(r);
    EXPECT_TRUE(has(r.out, "(2 have no quarantine copy)")) << show(r);
    std::string bytes;
    ASSERT_TRUE(standin::readFile(mbox, &bytes));
    EXPECT_EQ(countOf("\n" + bytes, "\nFrom "), 3) << bytes;
    EXPECT_TRUE(has(bytes, "\r\n\r\n>From the desk of the prize office\r\n>>From an earlier reply\r\n")) << bytes;

    ToolRun again = store({"export", dir, "--mbox", mbox});
    EXPECT_EQ(again.exitCode, 1u) << show(again);
    EXPECT_TRUE(has(again.err, "never overwritten")) << show(again);
    ToolRun inside = store({"export", dir, "--mbox", dir + "x.mbox"});
    EXPECT_EQ(inside.exitCode, 1u) << show(inside);
    EXPECT_TRUE(has(inside.err, "inside the configuration directory")) << show(inside);
    EXPECT_EQ(snapshot(dir), before) << "export changed the tree";

    if (const char* keep = std::getenv("BRINDLOW_STORE_KEEP")) {
        std::string k = standin::windowsPath(keep) + "\\";
        standin::removeTree(k);
        CreateDirectoryA(k.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(mbox.c_str(), (k + "export.mbox").c_str(), FALSE));
        for (size_t i = 0; i < spamCopies.size(); ++i)
            ASSERT_TRUE(standin::writeFile(k + "copy" + std::to_string(i) + ".eml", spamCopies[i]));
    }
}

std::string copyWeek(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    for (const std::string& f : standin::listTree(from)) {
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
    ASSERT_TRUE(standin::writeFile(dir + oldForeign + "\\pop.example.org\\notes.txt", "mine"));
    ASSERT_TRUE(standin::writeFile(dir + "readme.txt", "mine"));
    auto before = snapshot(dir);

    ToolRun dry = store({"prune", dir, "--older-than", "4w", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 1u) << "a week it had to keep is reported\n" << show(dry);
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
    EXPECT_EQ(real.exitCode, 1u) << show(real);
    EXPECT_TRUE(has(real.out, "deleted 2 week directories")) << show(real);
    for (const std::string& gone : {old1, old2}) EXPECT_FALSE(standin::directoryExists(dir + gone)) << gone;
    for (const std::string& kept : {week, oldForeign, future}) EXPECT_TRUE(standin::directoryExists(dir + kept)) << kept;
    EXPECT_TRUE(standin::fileExists(dir + "readme.txt"));
    EXPECT_TRUE(standin::fileExists(dir + "config.dat"));
    EXPECT_EQ(standin::listTree(dir + week + "\\"), standin::listTree(dir + future + "\\"))
        << "the current week was touched";
}

TEST_F(Store, SettingsFallBackToTheDefaultFileBesideTheNamedPlugin) {
    std::string dir = folder + "nocfg\\";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    std::string plugin = folder + "plugin\\";
    ASSERT_TRUE(standin::writeFile(plugin + "default_config.dat", "QUARANTINE_SPAM\nWIDTH_FROM 12\n"));
    ToolRun r = store({"verify", dir, "--dll", dllPath});
    EXPECT_EQ(r.exitCode, 0u) << show(r);
    EXPECT_TRUE(has(r.out, "settings: " + plugin + "default_config.dat\r\n")) << show(r);
    EXPECT_TRUE(has(r.out, "quarantines spam on, non-spam off; widths 12 50 50 256 256")) << show(r);
}

// A path past MAX_PATH made the way only other programs can (the \\?\ form): three
// directories of 100 characters below base, and a file in the last.
std::wstring longPath(const std::string& base, int depth) {
    std::wstring path = L"\\\\?\\" + widen(base);
    if (path.back() == L'\\') path.pop_back();
    for (int i = 0; i < depth; ++i) path += L"\\" + std::wstring(100, wchar_t(L'a' + i));
    return path;
}

bool makeLongPath(const std::string& base) {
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
        {"no such directory", {"verify", folder + "missing"}, 1, "cannot be found"},
        {"a file for the directory", {"search", dir + "config.dat"}, 1, "is a file"},
        {"a directory past MAX_PATH", {"verify", folder + std::string(300, 'x')}, 1, "longer than 259"},
        {"unknown command", {"check", dir}, 2, "unknown command"},
        {"unknown option", {"verify", dir, "--fast"}, 2, "does not take --fast"},
        {"no arguments at all", {}, 0, "usage:"},
        {"bad week range", {"search", dir, "--weeks", "2024"}, 2, "--weeks"},
    };
    for (const Row& row : rows) {
        ToolRun r = store(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.name << "\n" << show(r);
        EXPECT_TRUE(has(r.out + r.err, row.says)) << row.name << "\n" << show(r);
    }

    // Binary garbage for a whole log, a long path below a week, an unknown settings line.
    std::string garbage;
    for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) % 256);
    ASSERT_TRUE(standin::writeFile(dir + week + "\\maillog.log", garbage));
    ASSERT_TRUE(makeLongPath(dir + week + "\\"));
    ASSERT_TRUE(standin::writeFile(dir + "config.dat", std::string(kFlat) + "QUARANTINE_EVERYTHING\n"));
    auto before = snapshot(dir);
    ToolRun verify = store({"verify", dir});
    EXPECT_EQ(verify.exitCode, 1u) << show(verify);
    EXPECT_TRUE(has(verify.out, "longer than 259 characters")) << show(verify);
    EXPECT_TRUE(has(verify.out, "line 5: \"QUARANTINE_EVERYTHING\" is not a setting")) << show(verify);
    EXPECT_TRUE(has(verify.out, "damage: " + week + "\\maillog.log:1:")) << show(verify);
    for (const char* command : {"search", "verify"}) {
        ToolRun r = store({command, dir, "--csv"});
        EXPECT_LE(r.exitCode, 2u) << command << " crashed\n" << show(r);
    }
    ToolRun search = store({"search", dir, "--subject", "x"});
    EXPECT_EQ(search.exitCode, 0u) << show(search);
    ToolRun pruned = store({"prune", dir, "--older-than", "0", "--delete"});
    EXPECT_EQ(pruned.exitCode, 0u) << "the current week is never pruned\n" << show(pruned);
    EXPECT_EQ(snapshot(dir), before) << "nothing may change the tree here";
    removeLongPath(dir + week + "\\");
}

}  // namespace
