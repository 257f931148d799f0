// One directory's checks over lines made by the plug-in's own composer, read through the
// tools' line reader: a whole directory has no findings; each kind of fault gives its
// finding, as damage or as a notice where the line or the settings cannot tell; lines
// of any length; the settings' rules per kind.
#include "store/verify.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"
#include "common/exit_codes.h"
#include "common/line_reader.h"
#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The search resumes one character after the last hit, so overlapping hits would count separately;
// the parts searched for here, such as "damage: ", cannot overlap themselves.
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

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
    // Gives one row per finding in the order reported, for example "damage spamlog.log:2 ...", and
    // an empty string when there are none. The exact tests compare this text whole, so a change of
    // its format changes their expected strings too.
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
    // The widths come from the same settings the check will be given, because the check splits a
    // line into columns by them. Lines made for one record may be checked under another only while
    // both have the same widths, as with kQ's lines under plain LOG_SPAM.
    test::Message m{subject, " Ann <ann@example.org>", " bob@example.com", result, spam, whitelisted};
    LogWidths w{config.widthFrom, config.widthSubject, config.widthTo, config.widthFullFrom, config.widthFullSubject};
    return test::compose(m, w, stamp).line + "\r\n";
}

// A directory of week 2003/15 as the test describes it.
struct Directory {
    // The tables fill this by position: spam log, mail log, copies, newerThanLogs, beingWritten,
    // spamLogFailed, spamLogGrew. A row ending in {}, {}, false, 30 thus means no special copies,
    // a readable log and 30 bytes appended after the read. A field put in between would shift the
    // values of those rows.
    std::string spamLog, mailLog;
    std::vector<std::pair<std::string, uint64_t>> copies;  // stamp, size
    // The walk's view of a live folder: copies (by stamp) that were not there before the
    // logs were read, copies being written, a log that could not be read to its end.
    std::vector<std::string> newerThanLogs = {}, beingWritten = {};
    bool spamLogFailed = false;
    uint64_t spamLogGrew = 0;  // bytes the plug-in appended to spamlog.log after its read
};

bool among(const std::vector<std::string>& stamps, const std::string& stamp) {
    return std::find(stamps.begin(), stamps.end(), stamp) != stamps.end();
}

// 2003-04-15 14:25:01 UTC, the second of the stamps "030415-142501..", and an hour
// later, when every line's copy is long due.
constexpr int64_t kStampSecond = 1050416701;
// The default clock for the checks. It lies far beyond the few seconds in which a copy may still
// be on its way, so a test that names no time sees a folder at rest.
constexpr int64_t kHourLater = kStampSecond + 3600;

// A log's bytes as a file to read.
class StringFile : public tools::ReadableFile {
public:
    explicit StringFile(std::string bytes) : bytes_(std::move(bytes)) {}
    // at_ stops at the string's length, where copy gives 0 bytes; an OK status with 0 bytes is how
    // the reader learns of the end. The position must not pass the length, or std::string::copy
    // would throw.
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
                  size_t bound = tools::kDefaultLineBound, int64_t now = kHourLater) {
    // The calls go in a fixed order: beginLog, the lines and endLog for each log, then the copies,
    // then finish with the clock. Findings are added to those already in the collector and the
    // whole dump is returned, so a caller wanting one run's findings passes a fresh Collect.
    DirectoryCheck dc(config, WeekName{2003, 15}, findings, bound);
    std::vector<char> chunk(chunkSize);
    auto feed = [&](TreeEntry log, const char* name, const std::string& bytes, bool failed, uint64_t grew) {
        // An empty string stands for a log that is not there, so the check hears nothing of it. A
        // failed log is still begun and ended even without bytes, because the check has to know
        // that lines may be lacking.
        if (bytes.empty() && !failed) return;
        dc.beginLog(log, name);
        StringFile file(bytes);
        tools::LineReader reader(file, chunk.data(), chunk.size(), bound);
        tools::Line line;
        while (reader.next(&line)) dc.line(line);
        // The failure is told to the check here; the reader itself runs through the given bytes
        // normally. The second argument is the log's size after the read, so a value above the
        // bytes read shows that the plug-in is still appending.
        dc.endLog(!failed, bytes.size() + grew);
    };
    feed(TreeEntry::spamLog, "spamlog.log", d.spamLog, d.spamLogFailed, d.spamLogGrew);
    feed(TreeEntry::mailLog, "maillog.log", d.mailLog, false, 0);
    for (const auto& c : d.copies) {
        StoreStamp s{};
        // A stamp mistyped in a table fails here, rather than passing as an odd finding of the
        // check.
        EXPECT_TRUE(parseStamp(c.first, s));
        // CopyState takes being written first and newer than the logs second, the reverse of the
        // order of these two fields in Directory.
        dc.copy(c.first + ".txt", s, c.second, CopyState{among(d.beingWritten, c.first), among(d.newerThanLogs, c.first)});
    }
    dc.finish(now);
    return findings.dump();
}

// Spam is both quarantined and logged, so a spam line needs a copy and a copy needs a line.
// Messages that are not spam are logged but not quarantined, and with the logs split they go to
// maillog.log, where their lines need no copy.
const char kQuarantineSpam[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";

TEST(DirectoryCheck, WholeDirectoryHasNoFindings) {
    ConfigRecord c = settings(kQuarantineSpam);
    Directory d;
    // The digits after the second are the sequence number, which grows from two digits to three:
    // 030415-142501100 is number 100 of that second, not a later time. Number 102 is not used
    // here; number 02 sits in the mail log and has no copy, as its kind is not quarantined.
    d.spamLog = logLine(c, "030415-14250100", true, " blist from") + logLine(c, "030415-14250101", true, "") +
                logLine(c, "030415-142501100", true, " body");
    d.mailLog = logLine(c, "030415-14250102", false, " wlist from");
    d.copies = {{"030415-14250100", 10}, {"030415-14250101", 10}, {"030415-142501100", 3}};
    Collect f;
    EXPECT_EQ(check(c, d, f), "");
}

// One directory and one finding it must give. textPart needs to be only a piece of the finding's
// text, while severity, file and line must match exactly.
struct FaultCase {
    const char* name;
    const char* settings;
    Directory directory;
    Severity severity;
    const char* file;
    uint64_t line;
    const char* textPart;
    int64_t now = kHourLater;  // the clock when the copies were listed
};

// These constants are built when the program starts, from top to bottom within this file. The
// lines need their settings and the tables need the lines, so a constant moved below its user
// would be read while still empty.
const ConfigRecord kQ = settings(kQuarantineSpam);
const ConfigRecord kQW = settings("LOG_SPAM\nQUARANTINE_SPAM\nDONT_QUARANTINE_WLIST_FROM\n");
const std::string kA = logLine(kQ, "030415-14250100", true, "");
const std::string kB = logLine(kQ, "030415-14250101", true, "");
const char kNegative[] = "LOG_SPAM\nWIDTH_FROM -1\n";
const ConfigRecord kN = settings(kNegative);
// Widths 0 0 0 2 10 after a result text of 27 bytes, four blanks and "a b": the result
// field ends before the first blank (full From " a") or after it (full From "a").
const char kNarrow[] = "LOG_SPAM\nWIDTH_FROM 0\nWIDTH_SUBJECT 0\nWIDTH_TO 0\nWIDTH_FULL_FROM 2\nWIDTH_FULL_SUBJECT 10\n";
// The 15 characters of the stamp and the four bytes after it come from a real line, so the line is
// recognised and only its columns are in doubt. The blank and the 26 letters make up the 27 bytes
// of result text.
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
     Severity::damage, "spamlog.log", 4,
     "2 messages share stamp 030415-14250102 (spamlog.log:3, spamlog.log:4); its copy holds them one after another"},
    {"a reload within the second gives a stamp of that second again", kQuarantineSpam,
     {kA + kB + logLine(kQ, "030415-14250102", true, "") + logLine(kQ, "030415-14250101", true, ""), "",
      {{"030415-14250100", 5}, {"030415-14250101", 5}, {"030415-14250102", 5}}},
     Severity::damage, "spamlog.log", 4, "2 messages share stamp 030415-14250101 (spamlog.log:2, spamlog.log:4); its copy"},
    {"the stamp after a reload's first shares a copy too, in order though it is", kQuarantineSpam,
     {kA + kB + logLine(kQ, "030415-14250102", true, "") + logLine(kQ, "030415-14250101", true, "") +
          logLine(kQ, "030415-14250102", true, ""),
      "", {{"030415-14250100", 5}, {"030415-14250101", 5}, {"030415-14250102", 5}}},
     Severity::damage, "spamlog.log", 5, "2 messages share stamp 030415-14250102 (spamlog.log:3, spamlog.log:5)"},
    {"a stamp shared by the two logs", kQuarantineSpam,
     {kA + kB, logLine(kQ, "030415-14250101", false, ""), {{"030415-14250100", 5}, {"030415-14250101", 5}}},
     Severity::damage, "maillog.log", 1,
     "2 messages share stamp 030415-14250101 (spamlog.log:2, maillog.log:1); its copy holds them one after another"},
    {"three lines of one stamp, none of them quarantined", "LOG_SPAM\n",
     {kA + kA + kA, "", {}}, Severity::damage, "spamlog.log", 2,
     "3 messages share stamp 030415-14250100 (spamlog.log:1, spamlog.log:2, spamlog.log:3)"},
    {"stamp runs backwards", kQuarantineSpam,
     {logLine(kQ, "030415-14250200", true, "") + kA, "", {{"030415-14250200", 5}, {"030415-14250100", 5}}},
     Severity::damage, "spamlog.log", 2, "runs backwards"},
    {"restart within the second to a stamp no line has", kQuarantineSpam,
     {logLine(kQ, "030415-14250102", true, "") + logLine(kQ, "030415-14250103", true, "") + kB, "",
      {{"030415-14250101", 5}, {"030415-14250102", 5}, {"030415-14250103", 5}}},
     Severity::notice, "spamlog.log", 3, "loaded again within that second"},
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

    // A live folder: the plug-in writes a message's line, then its copy.
    {"copy of a line of this second not yet written", kQuarantineSpam, {kA, "", {}}, Severity::notice,
     "spamlog.log", 1, "its copy 030415-14250100.txt is not yet written", kStampSecond},
    {"copy of a line five seconds old not yet written", kQuarantineSpam, {kA, "", {}}, Severity::notice,
     "spamlog.log", 1, "not yet written", kStampSecond + 5},
    {"copy of a line six seconds old is missing", kQuarantineSpam, {kA, "", {}}, Severity::damage, "spamlog.log", 1,
     "no copy 030415-14250100.txt", kStampSecond + 6},
    {"copy of a line two seconds ahead of the clock not yet written", kQuarantineSpam, {kA, "", {}},
     Severity::notice, "spamlog.log", 1, "not yet written", kStampSecond - 2},
    {"copy of a line three seconds ahead of the clock is missing", kQuarantineSpam, {kA, "", {}}, Severity::damage,
     "spamlog.log", 1, "no copy", kStampSecond - 3},
    {"copy of a line of this second missing when a later line follows", kQuarantineSpam,
     {kA + kB, "", {{"030415-14250101", 5}}}, Severity::damage, "spamlog.log", 1, "no copy 030415-14250100.txt",
     kStampSecond},
    {"copy of the last line before one cut short is missing", kQuarantineSpam, {kA + kB.substr(0, 50), "", {}},
     Severity::damage, "spamlog.log", 1, "no copy 030415-14250100.txt", kStampSecond},
    {"last line being written", kQuarantineSpam,
     {kA + kB.substr(0, 50), "", {{"030415-14250100", 5}}, {}, {}, false, 30}, Severity::notice, "spamlog.log", 2,
     "stamp 030415-14250101: the file ends inside this line (50 bytes so far)", kStampSecond + 1},
    {"last line of this second cut short, the log no longer growing", kQuarantineSpam,
     {kA + kB.substr(0, 50), "", {{"030415-14250100", 5}}}, Severity::damage, "spamlog.log", 2, "cut short",
     kStampSecond},
    {"last line cut short long ago, something appended since", kQuarantineSpam,
     {kA + kB.substr(0, 50), "", {{"030415-14250100", 5}}, {}, {}, false, 30}, Severity::damage, "spamlog.log", 2,
     "cut short"},
    {"last line cut before its stamp ends is cut short", kQuarantineSpam,
     {kA + kB.substr(0, 10), "", {{"030415-14250100", 5}}, {}, {}, false, 30}, Severity::damage, "spamlog.log", 2,
     "cut short", kStampSecond},
    {"copy written after the logs were read", kQuarantineSpam,
     {kA, "", {{"030415-14250100", 5}, {"030415-14250101", 5}}, {"030415-14250101"}}, Severity::notice,
     "030415-14250101.txt", 0, "has no line in the logs as read, but was written after they were read"},
    {"copy being written without a line in the logs as read", kQuarantineSpam,
     {kA, "", {{"030415-14250100", 5}, {"030415-14250101", 5}}, {}, {"030415-14250101"}}, Severity::notice,
     "030415-14250101.txt", 0, "has no line in the logs as read"},
    {"copy without a line, old and not new since the first listing", kQuarantineSpam,
     {kA, "", {{"030415-14250100", 5}, {"030415-14250101", 5}}, {"030415-14250100"}}, Severity::damage,
     "030415-14250101.txt", 0, "without a line", kStampSecond},

    // A log that could not be read.
    {"copies left unjudged when a log could not be read", kQuarantineSpam,
     {kA, "", {{"030415-14250100", 5}, {"030415-14250101", 5}}, {}, {}, true}, Severity::notice, "", 0,
     "the copies of this folder were not checked: its log could not be read"},
    {"a line of the other log still needs its copy", "LOG_SPAM\nLOG_NON_SPAM\nSPLIT_LOGS\nQUARANTINE_NON_SPAM\n",
     {"", logLine(kQ, "030415-14250102", false, ""), {{"030415-14250101", 5}}, {}, {}, true}, Severity::damage,
     "maillog.log", 1, "no copy 030415-14250102.txt"},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, AreNamedWithTheirPlace) {
    const FaultCase& c = GetParam();
    Collect f;
    // The settings record is a temporary, which lives until this statement ends; the check that
    // uses it is created and finished inside the call.
    std::string all = check(settings(c.settings), c.directory, f, 4096, tools::kDefaultLineBound, c.now);
    bool found = false;
    // One match is enough, so a fault may bring further findings with it. A failure prints them
    // all, which shows whether the place, the severity or the wording was off.
    for (const Finding& x : f.all)
        found |= x.severity == c.severity && x.file == c.file && x.line == c.line &&
                 x.text.find(c.textPart) != std::string::npos;
    EXPECT_TRUE(found) << "want " << (c.severity == Severity::damage ? "damage " : "notice ") << c.file << ":"
                       << c.line << " ..." << c.textPart << "...\ngot:\n"
                       << all;
    // A row expecting a notice also demands that no damage was reported beside it, since the point
    // of a notice is that the case cannot be judged as a fault.
    if (c.severity == Severity::notice) {
        EXPECT_EQ(f.count(Severity::damage), 0) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Negative widths are said once per log, not once per line; each log's own first line
// carries it.
TEST(DirectoryCheck, NegativeWidthsAreSaidOncePerLog) {
    // These settings quarantine nothing, so the four lines need no copies, and the two notices
    // about the widths are all that may appear.
    Directory d;
    d.spamLog = logLine(kN, "030415-14250100", true, "") + logLine(kN, "030415-14250101", true, "");
    d.mailLog = logLine(kN, "030415-14250102", false, "") + logLine(kN, "030415-14250103", false, "");
    Collect f;
    check(kN, d, f);
    // Stops the test here when the count is off, because the lines below index the first two
    // findings.
    ASSERT_EQ(f.all.size(), 2u) << f.dump();
    EXPECT_EQ(f.all[0].file + ":" + std::to_string(f.all[0].line), "spamlog.log:1") << f.dump();
    EXPECT_EQ(f.all[1].file + ":" + std::to_string(f.all[1].line), "maillog.log:1") << f.dump();
    EXPECT_EQ(f.count(Severity::notice), 2) << f.dump();
}

// The findings do not depend on where the reads cut the logs.
TEST(DirectoryCheck, ChunkBoundariesDoNotChangeTheFindings) {
    ConfigRecord c = settings(kQuarantineSpam);
    Directory d;
    // Mixes several faults so that a slip at a read boundary has something to alter: the copy of
    // 01 is missing, 07 has no line, one line is garbage and the last ends after 30 bytes.
    d.spamLog = logLine(c, "030415-14250100", true, "") + logLine(c, "030415-14250101", true, "") + "garbage\r\n" +
                logLine(c, "030415-14250102", true, "").substr(0, 30);
    d.copies = {{"030415-14250100", 10}, {"030415-14250107", 10}};
    Collect whole;
    const std::string want = check(c, d, whole, 1 << 16);
    // Without findings in the reference run the comparisons below could pass while testing
    // nothing.
    ASSERT_NE(want, "");
    // With chunks of one byte the CR and the LF come in separate reads, and with the other sizes
    // the stamps and columns are cut at shifting places. Each of these lines is longer than the
    // smallest chunks and has to be joined from several reads.
    for (size_t chunk : {1u, 2u, 3u, 17u, 64u}) {
        Collect f;
        EXPECT_EQ(check(c, d, f, chunk), want) << "chunks of " << chunk;
    }
}

// Lines of any length: one the plug-in writes with a Subject column 200,000 wide is read
// whole and found whole; one longer than the line bound is measured and said to be
// unchecked, its copy still matched by its stamp, and is never taken for damage.
TEST(DirectoryCheck, LongLinesAreReadOrMeasuredNeverMistaken) {
    // The Subject and From columns alone pad a line to at least 270,000 bytes, well above both
    // 65,535 and the bound of 100,000 used in the second run.
    const char* wide = "LOG_SPAM\nQUARANTINE_SPAM\nWIDTH_SUBJECT 200000\nWIDTH_FULL_SUBJECT 200000\nWIDTH_FROM 70000\n";
    ConfigRecord c = settings(wide);
    Directory d;
    d.spamLog = logLine(c, "030415-14250100", true, " blist from") + logLine(c, "030415-14250101", true, "");
    ASSERT_GT(d.spamLog.size(), 2 * 270000u);
    d.copies = {{"030415-14250100", 10}, {"030415-14250101", 10}};
    Collect whole;
    EXPECT_EQ(check(c, d, whole, 65536), "") << "lines over 65,535 bytes are lines like any other";

    Collect bounded;
    // The same directory with a bound below the length of its lines. Both lines go over it, hence
    // exactly two notices, and the absence of damage shows that both copies were still matched to
    // them.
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
    // The bound of 1,000 bytes is far below the 200,000 of the Subject column, so the line cannot
    // be read whole. The directory has no copies, and the hour on the default clock rules out one
    // still to come.
    check(c, d, f, 4096, 1000);
    EXPECT_EQ(f.count(Severity::damage), 1) << f.dump();
    EXPECT_NE(f.dump().find("no copy 030415-14250100.txt"), std::string::npos) << f.dump();
}

// Findings given once for many lines or copies, word for word.
struct ExactCase {
    const char* name;
    const char* settings;
    Directory directory;
    const char* want;
};

// Repeats kA, so the thousand lines share one stamp. The table below calls this while the program
// starts, which requires kA to be built by then.
std::string thousandLines() {
    std::string log;
    for (int i = 0; i < 1000; ++i) log += kA;
    return log;
}

// An empty want means no finding. The first row has four copies and one line, so three copies stay
// unjudged and are covered by one notice without a file name; in the second the only copy has its
// line, and the failed read is not mentioned. For a thousand equal stamps ten places are named and
// the rest counted: 1000 less 10 is 990. The words about the shared copy appear only when there is
// a copy.
const ExactCase kExactCases[] = {
    {"an unread log leaves its folder's copies unjudged, said once", kQuarantineSpam,
     {kA, "", {{"030415-14250100", 5}, {"030415-14250101", 5}, {"030415-14250102", 5}, {"030415-14250103", 5}},
      {}, {}, true},
     "notice :0 the copies of this folder were not checked: its log could not be read\n"},
    {"an unread log whose lines all have their copies leaves nothing unjudged", kQuarantineSpam,
     {kA, "", {{"030415-14250100", 5}}, {}, {}, true}, ""},
    {"a shared stamp without a copy names none", "LOG_SPAM\n", {kA + kA, "", {}},
     "damage spamlog.log:2 2 messages share stamp 030415-14250100 (spamlog.log:1, spamlog.log:2)\n"},
    {"a stamp given a thousand times is one finding", "LOG_SPAM\n", {thousandLines(), "", {}},
     "damage spamlog.log:2 1000 messages share stamp 030415-14250100 (spamlog.log:1, spamlog.log:2, spamlog.log:3, "
     "spamlog.log:4, spamlog.log:5, spamlog.log:6, spamlog.log:7, spamlog.log:8, spamlog.log:9, spamlog.log:10 and "
     "990 more)\n"},
    {"a reload that shares a stamp is damage, not the reload's notice", kQuarantineSpam,
     {kA + kB + logLine(kQ, "030415-14250102", true, "") + kB, "",
      {{"030415-14250100", 5}, {"030415-14250101", 5}, {"030415-14250102", 5}}},
     "damage spamlog.log:4 2 messages share stamp 030415-14250101 (spamlog.log:2, spamlog.log:4); its copy holds "
     "them one after another\n"},
};

class Exact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(Exact, FindingsAreWordForWord) {
    const ExactCase& c = GetParam();
    Collect f;
    // Compares the full dump, so an additional finding, a repeated one or a different order fails
    // the test as well as a changed word.
    EXPECT_EQ(check(settings(c.settings), c.directory, f), c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Exact, ::testing::ValuesIn(kExactCases),
                         [](const auto& info) { return caseName(info.param.name); });

// verify over a folder the plug-in writes while it runs (the in-memory file system's
// read hook plays the plug-in): a message recorded while a log is read, a line whose
// copy is still to come, a copy whose line came after the read. None is damage.
class VerifyLive : public test::StoreFixture {
protected:
    const std::string week = root + "\\200315";
    const test::Message spam{" Hello", " Ann <ann@example.org>", " bob", " blist from"};

    void SetUp() override {
        useSettings(kQuarantineSpam);
        env.chunkSize = 4096;
        addMessage("200315", "030415-14250000", spam, test::copyBytes("Old", 300));
    }
};

// The moment the plug-in writes. What is appended at the first read still reaches the reader; what
// is appended at the second comes when the reader is already at the end, so its line stays unseen.
enum class During { firstRead, lastRead };

struct LiveCase {
    const char* name;
    During when;
    bool lineOnly;      // the plug-in is between the line and the copy
    const char* want;  // the notice, or empty for none
};

const LiveCase kLiveCases[] = {
    {"message recorded while the log is read", During::firstRead, false, ""},
    {"line recorded while the log is read, its copy still to come", During::firstRead, true,
     "200315\\spamlog.log:2: stamp 030415-14250100: its copy 030415-14250100.txt is not yet written"},
    {"message recorded after the log was read", During::lastRead, false,
     "200315\\030415-14250100.txt: has no line in the logs as read, but was written after they were read"},
};

TEST_F(VerifyLive, AMessageInHandIsNoDamage) {
    for (const LiveCase& c : kLiveCases) {
        SCOPED_TRACE(c.name);
        // The cases share one test, so each starts from a new file system and calls SetUp again;
        // otherwise the message of the case before would still be in the log and shift the line
        // numbers.
        fs = tools::MemoryFileSystem();
        SetUp();
        const std::string log = week + "\\spamlog.log";
        bool recorded = false;
        // The hook refers to recorded and c by reference, so it may run only while this round of
        // the loop lasts.
        fs.onRead(log, [&](int reads) {
            // The reader's first read takes the whole small log; its second finds the end.
            if (recorded || reads != (c.when == During::firstRead ? 1 : 2)) return;
            // The flag limits the hook to a single message. The line is then added before the
            // copy, in the order the plug-in uses, and lineOnly stops between the two.
            recorded = true;
            addMessage("200315", "030415-14250100", spam);
            if (!c.lineOnly) fs.addFile(week + "\\030415-14250100.txt", test::copyBytes("New", 300));
        });
        // A notice leaves the exit code at OK and the tree counted as whole; the problem code is
        // for damage.
        EXPECT_EQ(run({"verify", root}), tools::kExitOk) << shown();
        // Shows that the expected read took place. If the read count no longer fitted, nothing
        // would be recorded and the folder would simply look at rest.
        EXPECT_TRUE(recorded);
        EXPECT_TRUE(has(console.outText, "the tree is whole")) << shown();
        if (*c.want) {
            EXPECT_TRUE(has(console.outText, "notice: " + std::string(c.want))) << shown();
        } else {
            EXPECT_TRUE(has(console.outText, "200315: 2 lines, 2 copies: whole")) << shown();
        }
    }
}

// The plug-in made the copy just before the folder was listed and wrote it just after:
// listed empty, it settles full while it is looked at, and is no empty copy.
TEST_F(VerifyLive, ACopyListedEmptyThatSettlesFullIsNotEmpty) {
    const std::string copy = week + "\\030415-14250100.txt";
    // Passing an empty string makes a copy of 0 bytes, whereas leaving the argument out, as in the
    // live cases, writes the line alone.
    addMessage("200315", "030415-14250100", spam, std::string());
    // Dates the copy to the present moment of the test's clock, so that verify has a reason to
    // look at it again instead of judging it at once.
    fs.setModified(copy, machine.clock);
    int pauses = 0;
    // Takes the place of real waiting. The first pause fills the copy, and each pause moves the
    // test's clock on by its whole seconds: 1000 milliseconds give 1, while a shorter pause gives
    // 0.
    env.pause = [&](unsigned milliseconds) {
        if (pauses++ == 0) fs.addFile(copy, test::copyBytes("New", 300));  // in the second of its making
        machine.clock += milliseconds / 1000;
    };
    EXPECT_EQ(run({"verify", root}), tools::kExitOk) << shown();
    // Without a pause the copy would not have been filled, so this separates a verify that did not
    // wait from one that waited and judged wrongly.
    EXPECT_GT(pauses, 0) << "the copy was judged at its first look";
    EXPECT_FALSE(has(console.outText, "empty copy")) << shown();
    EXPECT_TRUE(has(console.outText, "200315: 2 lines, 2 copies: whole")) << shown();
}

// Another program holds spamlog.log open without sharing: the log is damage, and its
// folder's copies are named once as not checked, never each as a copy without a line.
TEST_F(VerifyLive, ALogThatCannotBeReadLeavesItsCopiesUnjudged) {
    addMessage("200315", "030415-14250001", spam, test::copyBytes("Two", 300));
    addMessage("200315", "030415-14250002", spam, test::copyBytes("Three", 300));
    fs.failOn("openRead", week + "\\spamlog.log", 32);  // ERROR_SHARING_VIOLATION
    EXPECT_EQ(run({"verify", root}), tools::kExitProblems) << shown();
    // With the two added here the folder holds three copies, so judging them without the log would
    // bring three more findings. The count of one shows that the unread log is the sole damage.
    EXPECT_EQ(countOf(console.outText, "damage: "), 1) << shown();
    EXPECT_TRUE(has(console.outText, "damage: 200315\\spamlog.log: cannot be read to its end")) << shown();
    EXPECT_EQ(countOf(console.outText, "notice: "), 1) << shown();
    EXPECT_TRUE(has(console.outText,
                    "notice: 200315: the copies of this folder were not checked: its log could not be read"))
        << shown();
    EXPECT_FALSE(has(console.outText, "without a line")) << shown();
}

TEST(SettingsRules, CopyDuePerKind) {
    ConfigRecord spamOnly = settings("QUARANTINE_SPAM\n");
    // The arguments after the settings are spam, whitelisted and what the result text tells of the
    // whitelist-by-From. The second and third together decide whether the spam or the non-spam
    // setting applies.
    EXPECT_EQ(copyDue(spamOnly, true, false, ResultKind::notWlistFrom), CopyDue::yes);
    EXPECT_EQ(copyDue(spamOnly, true, true, ResultKind::notWlistFrom), CopyDue::no)
        << "a whitelisted message counts as not spam";
    EXPECT_EQ(copyDue(spamOnly, false, false, ResultKind::unknown), CopyDue::no);
    EXPECT_EQ(copyDue(spamOnly, true, false, ResultKind::readsWlistFrom), CopyDue::yes)
        << "without DONT_QUARANTINE_WLIST_FROM the list does not matter";
    ConfigRecord spared = settings("QUARANTINE_NON_SPAM\nDONT_QUARANTINE_WLIST_FROM\n");
    // The message is spam but whitelisted, so QUARANTINE_NON_SPAM governs it. With the From list
    // spared, a text that reads like that list, or one that could not be read, leaves the answer
    // open; only a text that surely means something else makes the copy due.
    EXPECT_EQ(copyDue(spared, true, true, ResultKind::readsWlistFrom), CopyDue::cannotTell);
    EXPECT_EQ(copyDue(spared, false, false, ResultKind::unknown), CopyDue::cannotTell);
    EXPECT_EQ(copyDue(spared, false, false, ResultKind::notWlistFrom), CopyDue::yes);
}

TEST(SettingsRules, EveryCopyHasALineOnlyWhenEveryQuarantinedKindIsLogged) {
    EXPECT_TRUE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_SPAM\n")));
    // Spam gets a copy here but only the other kind gets a line, so a copy without a line proves
    // nothing. The check then gives a notice in place of damage.
    EXPECT_FALSE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_NON_SPAM\n")));
    EXPECT_FALSE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_SPAM\nDONT_LOG_WLIST_FROM\n")))
        << "a whitelist-by-From spam gets a copy but no line";
    // Both exceptions cover the same messages: a whitelist-by-From spam gets neither a copy nor a
    // line, so the copies that do exist all have lines again.
    EXPECT_TRUE(everyCopyHasLine(settings("QUARANTINE_SPAM\nLOG_SPAM\nDONT_LOG_WLIST_FROM\nDONT_QUARANTINE_WLIST_FROM\n")));
    EXPECT_TRUE(everyCopyHasLine(settings("LOG_SPAM\n"))) << "nothing is quarantined";
}

TEST(TreeNames, EachDepthTakesWhatThePluginWrites) {
    StoreStamp s{};
    // The arguments are the name, whether it is a folder, the depth below the week folder and
    // where to put a parsed stamp; the last may be null when the caller does not need it.
    EXPECT_EQ(classifyEntry("spamlog.log", false, 0, nullptr), TreeEntry::spamLog);
    // Names are compared without regard to case, and a log is accepted at the deepest level too.
    EXPECT_EQ(classifyEntry("MAILLOG.LOG", false, 2, nullptr), TreeEntry::mailLog);
    EXPECT_EQ(classifyEntry("030415-14250100.txt", false, 1, &s), TreeEntry::copy);
    EXPECT_EQ(s.day, 15);
    // After the second 142501 only one digit is left for the sequence number, and the shortest
    // form has two, so this is not a name the plug-in gives a copy.
    EXPECT_EQ(classifyEntry("030415-1425010.txt", false, 0, nullptr), TreeEntry::foreign);
    EXPECT_EQ(classifyEntry("notes.txt", false, 0, nullptr), TreeEntry::foreign);
    EXPECT_EQ(classifyEntry("spamlog.log.bak", false, 0, nullptr), TreeEntry::foreign);
    EXPECT_EQ(classifyEntry("pop3server", true, 0, nullptr), TreeEntry::outputDir);
    // Output folders may lie at depths 0 and 1, so the deepest files are at depth 2 and a folder
    // found there is foreign.
    EXPECT_EQ(classifyEntry("alice", true, 1, nullptr), TreeEntry::outputDir);
    EXPECT_EQ(classifyEntry("deeper", true, 2, nullptr), TreeEntry::foreign) << "below the user directory";
    WeekName w{};
    EXPECT_EQ(classifyTopEntry("200315", true, &w), TopEntry::week);
    EXPECT_EQ(classifyTopEntry("200315", false, &w), TopEntry::other) << "a file where a week should be";
    // Six digits are not enough: the last two must be a possible week number, and 99 is not.
    EXPECT_EQ(classifyTopEntry("200399", true, &w), TopEntry::other);
    EXPECT_EQ(classifyTopEntry("Config.dat", false, &w), TopEntry::settingsFile);
    EXPECT_EQ(classifyTopEntry("brindlow-replay.lock", false, &w), TopEntry::settingsFile) << "replay's own";
    EXPECT_EQ(classifyTopEntry("brindlow-replay.last", false, &w), TopEntry::settingsFile) << "replay's own";
    EXPECT_EQ(classifyTopEntry("brindlow-replay.lock.88.partial", false, &w), TopEntry::settingsFile);
    // The prefix alone does not count as one of replay's files; something has to follow the dot.
    EXPECT_EQ(classifyTopEntry("brindlow-replay.", false, &w), TopEntry::other);
    EXPECT_EQ(classifyTopEntry("brindlow-replay.lock", true, &w), TopEntry::other) << "a folder";
}

}  // namespace
}  // namespace store
}  // namespace brindlow
