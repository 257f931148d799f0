// One directory's checks over lines made by the plug-in's own composer, read through the
// tools' line reader: a whole directory has no findings; each kind of fault gives its
// finding, as damage or as a notice where the line or the settings cannot tell; lines
// of any length; the settings' rules per kind.
#include "store/verify.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "common/line_reader.h"
#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;

struct Finding {
    Severity severity;
    std::string file;
    uint64_t line;
    std::string text;
};

class Collect : public Findings {
public:
    void report(Severity severity, std::string_view file, uint64_t line, std::string_view text) override {
        all.push_back({severity, std::string(file), line, std::string(text)});
    }
    std::string dump() const {
        std::string out;
        for (const Finding& f : all)
            out += std::string(f.severity == Severity::damage ? "damage " : "notice ") + f.file + ":" +
                   std::to_string(f.line) + " " + f.text + "\n";
        return out;
    }
    int count(Severity s) const {
        int n = 0;
        for (const Finding& f : all) n += f.severity == s;
        return n;
    }
    std::vector<Finding> all;
};

ConfigRecord settings(const char* lines) { return test::settingsRecord(lines); }

// A log line as the plug-in writes it for these settings, with its CR LF.
std::string logLine(const ConfigRecord& config, const char* stamp, bool spam, const char* result,
                    const char* subject = " Hello", bool whitelisted = false) {
    test::Message m{subject, " Ann <ann@example.org>", " bob@example.com", result, spam, whitelisted};
    LogWidths w{config.widthFrom, config.widthSubject, config.widthTo, config.widthFullFrom, config.widthFullSubject};
    return test::compose(m, w, stamp).line + "\r\n";
}

// A directory of week 2003/15 as the test describes it.
struct Directory {
    std::string spamLog, mailLog;
    std::vector<std::pair<std::string, uint64_t>> copies;  // stamp, size
};

// A log's bytes as a file to read.
class StringFile : public tools::ReadableFile {
public:
    explicit StringFile(std::string bytes) : bytes_(std::move(bytes)) {}
    tools::Status read(char* buffer, size_t capacity, size_t* got) override {
        *got = bytes_.copy(buffer, capacity, at_);
        at_ += *got;
        return tools::Status();
    }

private:
    std::string bytes_;
    size_t at_ = 0;
};

// The directory's logs read through a LineReader with this chunk size and line bound.
std::string check(const ConfigRecord& config, const Directory& d, Collect& findings, size_t chunkSize = 4096,
                  size_t bound = tools::kDefaultLineBound) {
    DirectoryCheck dc(config, WeekName{2003, 15}, findings, bound);
    std::vector<char> chunk(chunkSize);
    auto feed = [&](TreeEntry log, const char* name, const std::string& bytes) {
        if (bytes.empty()) return;
        dc.beginLog(log, name);
        StringFile file(bytes);
        tools::LineReader reader(file, chunk.data(), chunk.size(), bound);
        tools::Line line;
        while (reader.next(&line)) dc.line(line);
        dc.endLog();
    };
    feed(TreeEntry::spamLog, "spamlog.log", d.spamLog);
    feed(TreeEntry::mailLog, "maillog.log", d.mailLog);
    for (const auto& c : d.copies) {
        StoreStamp s{};
        EXPECT_TRUE(parseStamp(c.first, s));
        dc.copy(c.first + ".txt", s, c.second);
    }
    dc.finish();
    return findings.dump();
}

const char kQuarantineSpam[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";

TEST(DirectoryCheck, WholeDirectoryHasNoFindings) {
    ConfigRecord c = settings(kQuarantineSpam);
    Directory d;
    d.spamLog = logLine(c, "030415-14250100", true, " blist from") + logLine(c, "030415-14250101", true, "") +
                logLine(c, "030415-142501100", true, " body");
    d.mailLog = logLine(c, "030415-14250102", false, " wlist from");
    d.copies = {{"030415-14250100", 10}, {"030415-14250101", 10}, {"030415-142501100", 3}};
    Collect f;
    EXPECT_EQ(check(c, d, f), "");
}

struct FaultCase {
    const char* name;
    const char* settings;
    Directory directory;
    Severity severity;
    const char* file;
    uint64_t line;
    const char* textPart;
};

const ConfigRecord kQ = settings(kQuarantineSpam);
const ConfigRecord kQW = settings("LOG_SPAM\nQUARANTINE_SPAM\nDONT_QUARANTINE_WLIST_FROM\n");
const std::string kA = logLine(kQ, "030415-14250100", true, "");
const std::string kB = logLine(kQ, "030415-14250101", true, "");
const char kNegative[] = "LOG_SPAM\nWIDTH_FROM -1\n";
const ConfigRecord kN = settings(kNegative);
// Widths 0 0 0 2 10 after a result text of 27 bytes, four blanks and "a b": the result
// field ends before the first blank (full From " a") or after it (full From "a").
const char kNarrow[] = "LOG_SPAM\nWIDTH_FROM 0\nWIDTH_SUBJECT 0\nWIDTH_TO 0\nWIDTH_FULL_FROM 2\nWIDTH_FULL_SUBJECT 10\n";
const std::string kUnclear = kA.substr(0, 19) + " " + std::string(26, 'x') + "    a b\r\n";

const FaultCase kFaultCases[] = {
    {"copy missing", kQuarantineSpam, {kA + kB, "", {{"030415-14250100", 5}}}, Severity::damage, "spamlog.log", 2,
     "no copy 030415-14250101.txt"},
    {"copy without a line", kQuarantineSpam, {kA, "", {{"030415-14250100", 5}, {"030415-14250107", 5}}},
     Severity::damage, "030415-14250107.txt", 0, "without a line"},
    {"copy without a line when some quarantined kinds are not logged", "QUARANTINE_SPAM\nQUARANTINE_NON_SPAM\nLOG_SPAM\n",
     {kA, "", {{"030415-14250100", 5}, {"030415-14250107", 5}}}, Severity::notice, "030415-14250107.txt", 0,
     "do not log"},
    {"empty copy", kQuarantineSpam, {kA, "", {{"030415-14250100", 0}}}, Severity::damage, "030415-14250100.txt", 0,
     "empty"},
    {"stamp repeats", kQuarantineSpam,
     {kA + kB + logLine(kQ, "030415-14250102", true, "") + logLine(kQ, "030415-14250102", true, ""), "",
      {{"030415-14250100", 5}, {"030415-14250101", 5}, {"030415-14250102", 5}}},
     Severity::damage, "spamlog.log", 4, "repeats line 3"},
    {"stamp runs backwards", kQuarantineSpam,
     {logLine(kQ, "030415-14250200", true, "") + kA, "", {{"030415-14250200", 5}, {"030415-14250100", 5}}},
     Severity::damage, "spamlog.log", 2, "runs backwards"},
    {"restart within the second", kQuarantineSpam,
     {kA + kB + logLine(kQ, "030415-14250102", true, "") + logLine(kQ, "030415-14250101", true, ""), "",
      {{"030415-14250100", 5}, {"030415-14250101", 5}, {"030415-14250102", 5}}},
     Severity::notice, "spamlog.log", 4, "loaded again within that second"},
    {"sequence 99 then 100 is in order, 100 then 99 is not", kQuarantineSpam,
     {logLine(kQ, "030415-142501100", true, "") + logLine(kQ, "030415-14250199", true, ""), "",
      {{"030415-142501100", 5}, {"030415-14250199", 5}}},
     Severity::damage, "spamlog.log", 2, "runs backwards"},
    {"stamp of another week", kQuarantineSpam,
     {logLine(kQ, "030422-14250100", true, ""), "", {{"030422-14250100", 5}}}, Severity::damage, "spamlog.log", 1,
     "not lie in week 200315"},
    {"copy named for another week", kQuarantineSpam,
     {kA, "", {{"030415-14250100", 5}, {"030101-00000000", 5}}}, Severity::damage, "030101-00000000.txt", 0,
     "not lie in week 200315"},
    {"spam line in maillog.log", kQuarantineSpam, {"", kA, {{"030415-14250100", 5}}}, Severity::damage, "maillog.log",
     1, "maillog.log only gets"},
    {"line cut short", kQuarantineSpam, {kA + kB.substr(0, 50), "", {{"030415-14250100", 5}}}, Severity::damage,
     "spamlog.log", 2, "cut short"},
    {"line without its carriage return", kQuarantineSpam,
     {kA.substr(0, kA.size() - 2) + "\n", "", {{"030415-14250100", 5}}}, Severity::damage, "spamlog.log", 1,
     "without a carriage return"},
    {"binary garbage", kQuarantineSpam, {kA + "\x01\x02\xffzz\r\n", "", {{"030415-14250100", 5}}},
     Severity::damage, "spamlog.log", 2, "stamp"},
    {"line far longer than the widths allow", kQuarantineSpam,
     {kA + std::string(70000, 'x') + "\r\n", "", {{"030415-14250100", 5}}}, Severity::damage, "spamlog.log", 2,
     "longer than any line"},
    {"whitelist-by-From line without a copy cannot be judged", "LOG_SPAM\nQUARANTINE_SPAM\nDONT_QUARANTINE_WLIST_FROM\n",
     {logLine(kQW, "030415-14250100", true, " wlist from"), "", {}}, Severity::notice, "spamlog.log", 1,
     "cannot be told"},
    {"time-out line without a copy cannot be judged", "LOG_SPAM\nQUARANTINE_SPAM\nDONT_QUARANTINE_WLIST_FROM\n",
     {logLine(kQW, "030415-14250100", true, " time-out zoneA"), "", {}}, Severity::notice, "spamlog.log", 1,
     "time-out"},
    {"negative width leaves the columns unchecked", kNegative,
     {logLine(kN, "030415-14250100", true, "") + logLine(kN, "030415-14250101", true, ""), "", {}},
     Severity::notice, "spamlog.log", 1, "a width is negative"},
    {"result text whose end cannot be told", kNarrow, {kUnclear, "", {}}, Severity::notice, "spamlog.log", 1,
     "fits the widths in 2 ways that end the result text in different places"},
    {"other line without a copy is damage even when wlist-from is spared",
     "LOG_SPAM\nQUARANTINE_SPAM\nDONT_QUARANTINE_WLIST_FROM\n",
     {logLine(kQW, "030415-14250100", true, " wlist 10.0.0.5"), "", {}}, Severity::damage, "spamlog.log", 1,
     "no copy"},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, AreNamedWithTheirPlace) {
    const FaultCase& c = GetParam();
    Collect f;
    std::string all = check(settings(c.settings), c.directory, f);
    bool found = false;
    for (const Finding& x : f.all)
        found |= x.severity == c.severity && x.file == c.file && x.line == c.line &&
                 x.text.find(c.textPart) != std::string::npos;
    EXPECT_TRUE(found) << "want " << (c.severity == Severity::damage ? "damage " : "notice ") << c.file << ":"
                       << c.line << " ..." << c.textPart << "...\ngot:\n"
                       << all;
    if (c.severity == Severity::notice) {
        EXPECT_EQ(f.count(Severity::damage), 0) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Negative widths are said once per log, not once per line; each log's own first line
// carries it.
TEST(DirectoryCheck, NegativeWidthsAreSaidOncePerLog) {
    Directory d;
    d.spamLog = logLine(kN, "030415-14250100", true, "") + logLine(kN, "030415-14250101", true, "");
    d.mailLog = logLine(kN, "030415-14250102", false, "") + logLine(kN, "030415-14250103", false, "");
    Collect f;
    check(kN, d, f);
    ASSERT_EQ(f.all.size(), 2u) << f.dump();
    EXPECT_EQ(f.all[0].file + ":" + std::to_string(f.all[0].line), "spamlog.log:1") << f.dump();
    EXPECT_EQ(f.all[1].file + ":" + std::to_string(f.all[1].line), "maillog.log:1") << f.dump();
    EXPECT_EQ(f.count(Severity::notice), 2) << f.dump();
}

// The findings do not depend on where the reads cut the logs.
TEST(DirectoryCheck, ChunkBoundariesDoNotChangeTheFindings) {
    ConfigRecord c = settings(kQuarantineSpam);
    Directory d;
    d.spamLog = logLine(c, "030415-14250100", true, "") + logLine(c, "030415-14250101", true, "") + "garbage\r\n" +
                logLine(c, "030415-14250102", true, "").substr(0, 30);
    d.copies = {{"030415-14250100", 10}, {"030415-14250107", 10}};
    Collect whole;
    const std::string want = check(c, d, whole, 1 << 16);
    ASSERT_NE(want, "");
    for (size_t chunk : {1u, 2u, 3u, 17u, 64u}) {
        Collect f;
        EXPECT_EQ(check(c, d, f, chunk), want) << "chunks of " << chunk;
    }
}

// Lines of any length: one the plug-in writes with a Subject column 200,000 wide is read
// whole and found whole; one longer than the line bound is measured and said to be
// unchecked, its copy still matched by its stamp, and is never taken for damage.
TEST(DirectoryCheck, LongLinesAreReadOrMeasuredNeverMistaken) {
    const char* wide = "LOG_SPAM\nQUARANTINE_SPAM\nWIDTH_SUBJECT 200000\nWIDTH_FULL_SUBJECT 200000\nWIDTH_FROM 70000\n";
    ConfigRecord c = settings(wide);
    Directory d;
    d.spamLog = logLine(c, "030415-14250100", true, " blist from") + logLine(c, "030415-14250101", true, "");
    ASSERT_GT(d.spamLog.size(), 2 * 270000u);
    d.copies = {{"030415-14250100", 10}, {"030415-14250101", 10}};
    Collect whole;
    EXPECT_EQ(check(c, d, whole, 65536), "") << "lines over 65,535 bytes are lines like any other";

    Collect bounded;
    check(c, d, bounded, 4096, 100000);
    EXPECT_EQ(bounded.count(Severity::damage), 0) << bounded.dump();
    ASSERT_EQ(bounded.count(Severity::notice), 2) << bounded.dump();
    EXPECT_NE(bounded.all[0].text.find("more than this tool reads whole (100000)"), std::string::npos)
        << bounded.dump();
    EXPECT_EQ(bounded.all[0].line, 1u);
}

// The fault a long line must still show: a copy that is due and missing, found from the
// stamp and markers of a line too long to read whole.
TEST(DirectoryCheck, AnUncheckedLineStillNeedsItsCopy) {
    ConfigRecord c = settings("LOG_SPAM\nQUARANTINE_SPAM\nWIDTH_SUBJECT 200000\n");
    Directory d;
    d.spamLog = logLine(c, "030415-14250100", true, "");
    Collect f;
    check(c, d, f, 4096, 1000);
    EXPECT_EQ(f.count(Severity::damage), 1) << f.dump();
    EXPECT_NE(f.dump().find("no copy 030415-14250100.txt"), std::string::npos) << f.dump();
}

TEST(SettingsRules, CopyDuePerKind) {
    ConfigRecord spamOnly = settings("QUARANTINE_SPAM\n");
    EXPECT_EQ(copyDue(spamOnly, true, false, ResultKind::notWlistFrom), CopyDue::yes);
    EXPECT_EQ(copyDue(spamOnly, true, true, ResultKind::notWlistFrom), CopyDue::no)
        << "a whitelisted message counts as not spam";
    EXPECT_EQ(copyDue(spamOnly, false, false, ResultKind::unknown), CopyDue::no);
    EXPECT_EQ(copyDue(spamOnly, true, false, ResultKind::readsWlistFrom), CopyDue::yes)
        << "without DONT_QUARANTINE_WLIST_FROM the list does not matter";
    ConfigRecord spared = settings("QUARANTINE_NON_SPAM\nDONT_QUARANTINE_WLIST_FROM\n");
    EXPECT_EQ(copyDue(spared, true, true, ResultKind::readsWlistFrom), CopyDue::cannotTell);
    EXPECT_EQ(copyDue(spared, false, false, ResultKind::unknown), CopyDue::cannotTell);
    EXPECT_EQ(copyDue(spared, false, false, ResultKind::notWlistFrom), CopyDue::yes);
}

TEST(SettingsRules, EveryCopyHasALineOnlyWhenEveryQuarantinedKindIsLogged) {
    EXPECT_TRUE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_SPAM\n")));
    EXPECT_FALSE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_NON_SPAM\n")));
    EXPECT_FALSE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_SPAM\nDONT_LOG_WLIST_FROM\n")))
        << "a whitelist-by-From spam gets a copy but no line";
    EXPECT_TRUE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_SPAM\nDONT_LOG_WLIST_FROM\nDONT_QUARANTINE_WLIST_FROM\n")));
    EXPECT_TRUE(everyCopyHasLine(settings("LOG_SPAM\n"))) << "nothing is quarantined";
}

TEST(TreeNames, EachDepthTakesWhatThePluginWrites) {
    StoreStamp s{};
    EXPECT_EQ(classifyEntry("spamlog.log", false, 0, nullptr), TreeEntry::spamLog);
    EXPECT_EQ(classifyEntry("MAILLOG.LOG", false, 2, nullptr), TreeEntry::mailLog);
    EXPECT_EQ(classifyEntry("030415-14250100.txt", false, 1, &s), TreeEntry::copy);
    EXPECT_EQ(s.day, 15);
    EXPECT_EQ(classifyEntry("030415-1425010.txt", false, 0, nullptr), TreeEntry::foreign);
    EXPECT_EQ(classifyEntry("notes.txt", false, 0, nullptr), TreeEntry::foreign);
    EXPECT_EQ(classifyEntry("spamlog.log.bak", false, 0, nullptr), TreeEntry::foreign);
    EXPECT_EQ(classifyEntry("pop3server", true, 0, nullptr), TreeEntry::outputDir);
    EXPECT_EQ(classifyEntry("alice", true, 1, nullptr), TreeEntry::outputDir);
    EXPECT_EQ(classifyEntry("deeper", true, 2, nullptr), TreeEntry::foreign) << "below the user directory";
    WeekName w{};
    EXPECT_EQ(classifyTopEntry("200315", true, &w), TopEntry::week);
    EXPECT_EQ(classifyTopEntry("200315", false, &w), TopEntry::other) << "a file where a week should be";
    EXPECT_EQ(classifyTopEntry("200399", true, &w), TopEntry::other);
    EXPECT_EQ(classifyTopEntry("Config.dat", false, &w), TopEntry::settingsFile);
    EXPECT_EQ(classifyTopEntry("brindlow-replay.lock", false, &w), TopEntry::settingsFile) << "replay's own";
    EXPECT_EQ(classifyTopEntry("brindlow-replay.last", false, &w), TopEntry::settingsFile) << "replay's own";
    EXPECT_EQ(classifyTopEntry("brindlow-replay.lock.88.partial", false, &w), TopEntry::settingsFile);
    EXPECT_EQ(classifyTopEntry("brindlow-replay.", false, &w), TopEntry::other);
    EXPECT_EQ(classifyTopEntry("brindlow-replay.lock", true, &w), TopEntry::other) << "a folder";
}

}  // namespace
}  // namespace store
}  // namespace brindlow
