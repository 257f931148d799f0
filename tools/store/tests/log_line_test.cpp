// Log lines read back into columns: lines made by the plug-in's own line composer for
// many texts and widths are always read, and read right where they can be told; broken
// lines are refused with a reason; lines that fit several ways say so.
#include "store/log_line.h"

#include <cstring>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::caseName;
using testing_support::show;

// The order is From, Subject, To, full From, full Subject. The random tests below fill LogWidths
// by position too, so reordering its members would silently swap columns in these tests.
constexpr LogWidths kDefaults = {35, 50, 50, 256, 256};

using test::Message;

// Adds to the shared composer's result the width that the result field really took in the line,
// which the tests compare with the resultField of a reading.
struct Composed : test::Composed {
    size_t resultField;
};

// Composes a line and works out where its From column should begin. The default stamp is 15 bytes
// long and its last two digits give sequence 0.
Composed composeLine(const Message& m, const LogWidths& w, const char* stampText = "030415-14250100") {
    Composed c;
    // The cast assigns the base part alone. resultField is still uninitialised here and must be
    // set before c is returned.
    static_cast<test::Composed&>(c) = test::compose(m, w, stampText);
    // A result text shorter than kResultFieldWidth still takes the whole field; a longer one
    // stretches it and pushes the later columns right. A text of 29 bytes, as in the long result
    // test below, gives a resultField of 29.
    c.resultField = m.result.size() > kResultFieldWidth ? m.result.size() : kResultFieldWidth;
    return c;
}

// A TextSpan holds a start and a length, not text, so it must be applied to the very line it was
// parsed from.
std::string span(const std::string& line, TextSpan s) { return std::string(s.of(line)); }

// Takes off the blanks that pad a column. Tabs stay, because the random texts contain them as real
// content.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string ltrim(std::string s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

// Begins with a fresh ParsedLogLine for each call, so no reading or problem from an earlier line
// can leak into the result.
ParsedLogLine parse(const std::string& line, const LogWidths& w) {
    ParsedLogLine p;
    parseLogLine(line, w, p);
    return p;
}

TEST(LogLineColumns, WorkedExampleIsReadColumnByColumn) {
    Message m{" You have won a prize", " Prize Desk <prizedesk>", " member17", " blist 192.0.2.10"};
    Composed c = composeLine(m, kDefaults);
    // Pins the composer's layout before the parser is judged: the full From takes 23 bytes and the
    // full Subject 21, which leaves 185 for everything else.
    ASSERT_EQ(c.line.size(), 229u);
    ParsedLogLine p = parse(c.line, kDefaults);
    ASSERT_EQ(p.status, LineStatus::ok) << (p.problem ? p.problem : "");
    EXPECT_TRUE(p.isSpam);
    EXPECT_FALSE(p.isWhitelisted);
    EXPECT_FALSE(p.auxFlag) << "the third marker i means auxFlag 0";
    // The sequence is what follows the first 13 characters of the stamp: 030415-142501 and then
    // 00.
    EXPECT_EQ(p.stamp.sequence, 0u);
    const LogReading& r = p.readings[0];
    EXPECT_EQ(span(c.line, r.result), " blist 192.0.2.10");
    // The From column holds just the address in its angle brackets, while fullFrom further down
    // keeps the display name and its leading blank. The 11 bytes are padded to the column's 35,
    // hence rtrim.
    EXPECT_EQ(rtrim(span(c.line, r.from)), "<prizedesk>");
    EXPECT_EQ(rtrim(span(c.line, r.subject)), "You have won a prize");
    EXPECT_EQ(rtrim(span(c.line, r.to)), "member17");
    EXPECT_EQ(span(c.line, r.fullFrom), " Prize Desk <prizedesk>");
    EXPECT_EQ(span(c.line, r.fullSubject), " You have won a prize");
}

// Texts from a small alphabet rich in what makes columns hard to tell apart: blanks,
// '<', tabs and the letters of "unknown".
std::string randomText(std::mt19937& rng, size_t maxLength) {
    // The blank stands here twice, so it is drawn twice as often as any other character. The
    // highest index is sizeof minus 2, since the distribution includes its upper bound and the
    // last byte is the terminating NUL.
    static const char kAlphabet[] = "  \t<>aunkow@.xyz=?";
    size_t n = std::uniform_int_distribution<size_t>(0, maxLength)(rng);
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += kAlphabet[std::uniform_int_distribution<size_t>(0, sizeof kAlphabet - 2)(rng)];
    return s;
}

// Every line the plug-in writes is read, never called damaged; where one reading is
// claimed, it is the one the line was written with (up to the blanks on either side of
// the separator, which no reader can place); an unclear split still has the right
// result field.
TEST(LogLineColumns, EveryComposedLineIsReadAndReadRight) {
    // A fixed seed lets a failing round be run again with the same texts and widths on the same
    // standard library.
    std::mt19937 rng(20240611);
    int ok = 0, total = 0;
    for (int round = 0; round < 20000; ++round) {
        // Every fourth round uses the default widths. The others draw narrow ones, zero included,
        // so texts of up to 20 bytes often do not fit their columns.
        LogWidths w = round % 4 == 0 ? kDefaults
                                     : LogWidths{std::uniform_int_distribution<int32_t>(0, 12)(rng),
                                                 std::uniform_int_distribution<int32_t>(0, 12)(rng),
                                                 std::uniform_int_distribution<int32_t>(0, 12)(rng),
                                                 std::uniform_int_distribution<int32_t>(0, 24)(rng),
                                                 std::uniform_int_distribution<int32_t>(0, 24)(rng)};
        Message m;
        m.subject = randomText(rng, 20);
        m.from = randomText(rng, 20);
        m.to = randomText(rng, 10);
        // Every third round has no result text. Of the rest, those divisible by 5, such as 5 and
        // 10, may draw up to 61 bytes and so overrun the result field.
        m.result = round % 3 == 0 ? "" : " " + randomText(rng, round % 5 == 0 ? 60 : 20);
        // The periods 2, 3 and 5 of the three flags share no factor, so all eight combinations
        // turn up within 30 rounds. Round 7, for one, sets all three.
        m.spam = round % 2;
        m.whitelisted = round % 3 == 1;
        m.aux = round % 5 == 2;
        Composed c = composeLine(m, w);
        ParsedLogLine p = parse(c.line, w);
        ++total;
        // This has to stay an ASSERT ahead of the checks below, which look at readings. The
        // message streams p.problem, which is set when the status is bad.
        ASSERT_NE(p.status, LineStatus::bad)
            << "round " << round << ": " << p.problem << " in " << show(c.line) << " widths " << w.from << ","
            << w.subject << "," << w.to << "," << w.fullFrom << "," << w.fullSubject;
        // The flags come from the markers, so they must be right even where the split between full
        // From and full Subject is unclear.
        EXPECT_EQ(p.isSpam, m.spam);
        EXPECT_EQ(p.isWhitelisted, m.whitelisted);
        EXPECT_EQ(p.auxFlag, m.aux);
        if (p.status == LineStatus::ok) {
            ++ok;
            const LogReading& r = p.readings[0];
            ASSERT_EQ(r.resultField, c.resultField) << "round " << round << " " << show(c.line);
            ASSERT_EQ(rtrim(span(c.line, r.fullFrom)), rtrim(c.fullFrom)) << "round " << round << " " << show(c.line);
            ASSERT_EQ(ltrim(span(c.line, r.fullSubject)), ltrim(c.fullSubject))
                << "round " << round << " " << show(c.line);
        } else if (p.status == LineStatus::splitUnclear) {
            ASSERT_EQ(p.readings[0].resultField, c.resultField) << "round " << round << " " << show(c.line);
        }
    }
    // Most of these lines are hard on purpose; still, far from all may come out unclear.
    EXPECT_GT(ok, total / 2) << ok << " of " << total << " lines read with one reading";
}

// Bytes of any kind, at any widths: no read outside the line, and every reading it
// claims lies inside the line in column order.
TEST(LogLineColumns, AnyBytesAreReadSafely) {
    std::mt19937 rng(99);
    for (int round = 0; round < 20000; ++round) {
        // Odd rounds start with a valid stamp and markers, so the random bytes reach the column
        // reading instead of being refused at the stamp.
        std::string line = round % 2 ? "030415-14250100 S-i" : "";
        size_t n = std::uniform_int_distribution<size_t>(0, 300)(rng);
        for (size_t i = 0; i < n; ++i)
            line += round % 3 ? static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng))
                              : " <a"[std::uniform_int_distribution<int>(0, 2)(rng)];
        // The From width can be negative, and every seventh round the full Subject width is
        // INT32_MAX, so adding the widths up in 32 bits could overflow.
        LogWidths w{std::uniform_int_distribution<int32_t>(-2, 40)(rng), std::uniform_int_distribution<int32_t>(0, 40)(rng),
                    std::uniform_int_distribution<int32_t>(0, 40)(rng), std::uniform_int_distribution<int32_t>(0, 80)(rng),
                    round % 7 == 0 ? INT32_MAX : std::uniform_int_distribution<int32_t>(0, 80)(rng)};
        std::vector<char> exact(line.begin(), line.end());  // no spare byte for a stray read to hit
        ParsedLogLine p;
        parseLogLine(std::string_view(exact.data(), exact.size()), w, p);
        ASSERT_LE(p.readings.size(), ParsedLogLine::kMaxReadings);
        // readingCount may be higher than the number of readings kept, which stops at
        // kMaxReadings.
        ASSERT_EQ(p.readings.size(), std::min(p.readingCount, ParsedLogLine::kMaxReadings));
        for (const LogReading& r : p.readings) {
            ASSERT_LE(r.fullSubject.start + r.fullSubject.length, line.size()) << show(line);
            // The added 1 lets both columns start at the same place; Subject just may not start
            // before From.
            ASSERT_LT(r.from.start, r.subject.start + 1);
            ASSERT_LE(r.fullFrom.start + r.fullFrom.length, r.fullSubject.start);
        }
        // A problem text is present exactly when the status is bad, and the other tests rely on
        // this when they print it.
        ASSERT_EQ(p.status == LineStatus::bad, p.problem != nullptr);
    }
}

TEST(LogLineColumns, LongResultTextPushesTheFromColumnAndIsFound) {
    Message m{" Offer", " Shop <shop@example.org>", " member17", " a-wlist 192.168.100.200 body"};
    // Guards the test's premise: the text is 29 bytes long. If kResultFieldWidth grew to that
    // size, nothing would be pushed and the test would prove nothing.
    ASSERT_GT(m.result.size(), kResultFieldWidth);
    Composed c = composeLine(m, kDefaults);
    ParsedLogLine p = parse(c.line, kDefaults);
    ASSERT_EQ(p.status, LineStatus::ok);
    EXPECT_EQ(p.readings[0].resultField, m.result.size());
    EXPECT_EQ(span(c.line, p.readings[0].result), m.result);
    EXPECT_EQ(rtrim(span(c.line, p.readings[0].from)), "<shop@example.org>");
}

// The full From " alice" and the full Subject " hello world" stand side by side as
// " alice  hello world": the split could fall at any blank. The From and Subject columns
// tell which, each on its own; when both are too narrow to tell, the line says so.
TEST(LogLineColumns, FromOrSubjectColumnPlacesTheSplit) {
    Message m{" hello world", " alice", " bob", ""};
    // A From width of 10 leaves blanks after alice, which end the name; at 5 there is no room for
    // them, so the name might go on. A Subject width of 2 still shows how hello begins, while 0
    // shows nothing. The full widths of 40 cut neither text.
    struct Row {
        const char* name;
        LogWidths widths;
        LineStatus want;
    } rows[] = {
        {"From column wide enough to show where alice ends", {10, 0, 3, 40, 40}, LineStatus::ok},
        {"Subject column shows hello before world", {5, 2, 3, 40, 40}, LineStatus::ok},
        {"neither can tell", {5, 0, 3, 40, 40}, LineStatus::splitUnclear},
    };
    for (const Row& r : rows) {
        Composed c = composeLine(m, r.widths);
        ParsedLogLine p = parse(c.line, r.widths);
        EXPECT_EQ(static_cast<int>(p.status), static_cast<int>(r.want)) << r.name << ": " << show(c.line);
        if (p.status == LineStatus::ok) {
            EXPECT_EQ(span(c.line, p.readings[0].fullFrom), " alice") << r.name;
        }
    }
}

// The line is a std::string because one row carries a NUL byte, which would end a C string early.
// problemPart need only occur somewhere in the reported problem.
struct BadCase {
    const char* name;
    std::string line;
    const char* problemPart;
};

// Must stay above kBadCases, whose rows are cut from it: globals in one source file are
// initialised in the order they are defined.
const std::string kGood = composeLine(Message{" Hi", " <a@example.org>", " b", " body"}, kDefaults).line;

std::string withByte(std::string s, size_t at, char c) {
    s[at] = c;
    return s;
}

// In kGood the stamp fills bytes 0 to 14 and the markers 16 to 18, so substr(15) keeps everything
// but the stamp. Bytes 60, 100 and 120 fall in the fixed columns, where one byte lost or gained
// shifts what follows. The last row is sound by its own widths and fails because it is read with
// kDefaults.
const BadCase kBadCases[] = {
    {"empty line", "", "stamp"},
    {"stamp only", "030415-14250100", "stamp"},
    {"stamp with a bad month", "031315-14250100" + kGood.substr(15), "stamp"},
    {"markers unknown", withByte(kGood, 16, 'X'), "markers"},
    {"third marker swapped", withByte(kGood, 18, 'W'), "markers"},
    {"a byte missing", kGood.substr(0, 60) + kGood.substr(61), "columns"},
    {"a byte too many in the fixed columns", kGood.substr(0, 60) + "x" + kGood.substr(60), "columns"},
    {"cut inside the fixed columns", kGood.substr(0, 120), "columns"},
    {"NUL byte", withByte(kGood, 100, '\0'), "NUL"},
    {"carriage return inside", withByte(kGood, 100, '\r'), "carriage return"},
    {"widths of another configuration", composeLine(Message{" Hi", " <a@x>", " b", ""}, {20, 20, 20, 256, 256}).line,
     "columns"},
};

class BadLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLines, AreRefusedWithAReason) {
    const BadCase& c = GetParam();
    ParsedLogLine p = parse(c.line, kDefaults);
    ASSERT_EQ(p.status, LineStatus::bad) << show(c.line);
    // Building a std::string from a null pointer is undefined, so the test must stop here if no
    // reason was given.
    ASSERT_NE(p.problem, nullptr);
    EXPECT_NE(std::string(p.problem).find(c.problemPart), std::string::npos)
        << "got \"" << p.problem << "\", want it to mention " << c.problemPart;
}

// GoogleTest needs a distinct name for each row, so two rows must not share a name text.
INSTANTIATE_TEST_SUITE_P(Table, BadLines, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(LogLineColumns, NegativeWidthsLeaveOnlyStampAndMarkers) {
    LogWidths w = {-20, 50, 50, 256, 256};
    ParsedLogLine p = parse(composeLine(Message{" Hi", " <a@x>", " b", ""}, w).line, w);
    // Unchecked differs from both ok and bad: stamp and markers were read, but the columns were
    // not judged against the widths.
    EXPECT_EQ(p.status, LineStatus::unchecked);
    EXPECT_EQ(p.stampLength, 15u);
    EXPECT_TRUE(p.isSpam);
}

// The third sequence digit makes the stamp 16 bytes long, so the markers and all columns sit one
// byte further right than in the other tests.
TEST(LogLineColumns, ThreeDigitSequenceStampIsRead) {
    Composed c = composeLine(Message{" Hi", " <a@x>", " b", ""}, kDefaults, "030415-142501100");
    ParsedLogLine p = parse(c.line, kDefaults);
    ASSERT_EQ(p.status, LineStatus::ok);
    EXPECT_EQ(p.stamp.sequence, 100u);
    EXPECT_EQ(p.stampLength, 16u);
}

struct KindCase {
    const char* name;
    const char* result;
    ResultKind want;
};

// The word from must end where it stands: " wlist from body" counts, " wlist fromage" does not.
// The last row is 32 bytes long, so it also covers a stretched result field.
const KindCase kKindCases[] = {
    {"whitelist by From", " wlist from", ResultKind::readsWlistFrom},
    {"whitelist by From in the body", " wlist from body", ResultKind::readsWlistFrom},
    {"whitelist by address", " wlist 10.0.0.5", ResultKind::notWlistFrom},
    {"blacklist by From", " blist from", ResultKind::notWlistFrom},
    {"list named wlist fromage", " wlist fromage", ResultKind::notWlistFrom},
    {"no result", "", ResultKind::notWlistFrom},
    {"time-out", " time-out zoneA", ResultKind::timeOut},
    {"long named list result", " a-wlist 192.168.100.200 abcdefg", ResultKind::notWlistFrom},
};

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, ResultTextTellsWhatItCan) {
    const KindCase& c = GetParam();
    Composed line = composeLine(Message{" Hi", " <a@x>", " b", c.result}, kDefaults);
    ParsedLogLine p = parse(line.line, kDefaults);
    ASSERT_EQ(p.status, LineStatus::ok);
    // resultKindOf needs the same line that p was parsed from, because p refers to the text by
    // position.
    EXPECT_EQ(static_cast<int>(resultKindOf(line.line, p)), static_cast<int>(c.want)) << c.result;
}

INSTANTIATE_TEST_SUITE_P(Table, Kinds, ::testing::ValuesIn(kKindCases),
                         [](const auto& info) { return caseName(info.param.name); });

// An unreadable line must give unknown, not notWlistFrom, which is the answer for a readable line
// with an empty result.
TEST(LogLineColumns, KindOfAnUnreadableLineIsUnknown) {
    ParsedLogLine p = parse("garbage", kDefaults);
    EXPECT_EQ(static_cast<int>(resultKindOf("garbage", p)), static_cast<int>(ResultKind::unknown));
}

}  // namespace
}  // namespace store
}  // namespace brindlow
