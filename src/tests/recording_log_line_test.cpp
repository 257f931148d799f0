// The activity-log line byte for byte (the worked examples, zero and negative widths,
// and a comparison with printf itself), the markers and the result column read back, how
// it is written through the OS table, and the choice of log, the retry and the refusals.
#include "recording/log_line.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"
#include "support/log_line_text.h"
#include "recording/header_capture.h"
#include "recording/result_text.h"
#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::caseName;
using testing_support::lineBytes;
using testing_support::show;
using testing_support::TestConfig;
using testing_support::TestMessage;

constexpr char kFormat[] = "%.99s %c%c%c%-27s%-*.*s %-*.*s %-*.*s %.*s %.*s\n";

struct Widths {
    int32_t from, subject, to, fullFrom, fullSubject;
};

constexpr Widths kDefaultWidths = {35, 50, 50, 256, 256};

// The worked example's message: spam, not whitelisted, auxFlag 0, blacklisted address.
struct Example {
    CapturedHeaders headers;
    LogTexts texts;
    Example() {
        const char* lines[] = {"Received: from somewhere\r\n", "Subject: You have won a prize\r\n",
                               "From: Prize Desk <prizedesk>\r\n", "To: member17\r\n"};
        captureHeaders(lines, 4, headers);
        texts = deriveLogTexts(headers);
    }
    LogLineFields fields(const Widths& w) const {
        LogLineFields f{};
        f.messageStamp = "030415-14250100";
        f.isSpam = true;
        f.resultText = " blist 192.0.2.10";
        f.texts = texts;
        f.widthFrom = w.from;
        f.widthSubject = w.subject;
        f.widthTo = w.to;
        f.widthFullFrom = w.fullFrom;
        f.widthFullSubject = w.fullSubject;
        return f;
    }
};

const std::string kExampleLine =
    "030415-14250100 S-i blist 192.0.2.10          <prizedesk>                       "
    "  You have won a prize                               member17                   "
    "                         Prize Desk <prizedesk>  You have won a prize";
const std::string kFirst46 = kExampleLine.substr(0, 46);

struct GoldenCase {
    const char* name;
    Widths widths;
    std::string want;  // without the line feed
};

const GoldenCase kGoldenCases[] = {
    {"default widths", kDefaultWidths, kExampleLine},
    {"narrow widths", {8, 10, 6, 12, 5},
     kFirst46 + "<prizede" + " " + "You have w" + " " + "member" + " " + " Prize Desk " + " " + " You "},
    {"zero widths leave the blanks around", {0, 0, 0, 0, 0}, kFirst46 + "    "},
    {"negative widths show whole texts and pad to the magnitude", {-20, -5, -9, -3, -1},
     kFirst46 + "<prizedesk>" + std::string(9, ' ') + " " + "You have won a prize" + " " +
         "member17 " + " " + " Prize Desk <prizedesk>" + " " + " You have won a prize"},
    {"widths equal to the lengths", {11, 20, 8, 23, 21},
     kFirst46 + "<prizedesk> You have won a prize member17  Prize Desk <prizedesk>  You have won a prize"},
    {"widths one below the lengths", {10, 19, 7, 22, 20},
     kFirst46 + "<prizedesk You have won a priz member1  Prize Desk <prizedesk  You have won a priz"},
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, LineIsByteForByte) {
    const GoldenCase& c = GetParam();
    Example example;
    LogLineSegments line;
    composeLogLine(example.fields(c.widths), line);
    const std::string got = lineBytes(line);
    const std::string want = c.want + "\n";
    EXPECT_EQ(got, want) << "got " << show(got) << "\nwant " << show(want);
    EXPECT_EQ(logLineLength(line), want.size());
}

INSTANTIATE_TEST_SUITE_P(Table, Golden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(GoldenLengths, WorkedExamplesHave229And91Characters) {
    Example example;
    LogLineSegments line;
    composeLogLine(example.fields(kDefaultWidths), line);
    EXPECT_EQ(logLineLength(line), 229u + 1);
    composeLogLine(example.fields({8, 10, 6, 12, 5}), line);
    EXPECT_EQ(logLineLength(line), 91u + 1);
}

std::string printfLine(const LogLineFields& f) {
    auto precision = [](int32_t width, const char* text) {
        const int length = static_cast<int>(std::strlen(text));
        return width < length ? width : length;
    };
    const LogTexts& t = f.texts;
    const char spam = f.isSpam ? 'S' : '-';
    const char white = f.isWhitelisted ? 'W' : '-';
    const char aux = f.auxFlag ? '-' : 'i';
    const int n = std::snprintf(nullptr, 0, kFormat, f.messageStamp, spam, white, aux, f.resultText,
                                f.widthFrom, precision(f.widthFrom, t.fromText), t.fromText,
                                f.widthSubject, precision(f.widthSubject, t.subjectText), t.subjectText,
                                f.widthTo, precision(f.widthTo, t.toText), t.toText,
                                precision(f.widthFullFrom, t.fullFromText), t.fullFromText,
                                precision(f.widthFullSubject, t.fullSubjectText), t.fullSubjectText);
    std::vector<char> out(static_cast<size_t>(n) + 1);
    std::snprintf(out.data(), out.size(), kFormat, f.messageStamp, spam, white, aux, f.resultText,
                  f.widthFrom, precision(f.widthFrom, t.fromText), t.fromText, f.widthSubject,
                  precision(f.widthSubject, t.subjectText), t.subjectText, f.widthTo,
                  precision(f.widthTo, t.toText), t.toText, precision(f.widthFullFrom, t.fullFromText),
                  t.fullFromText, precision(f.widthFullSubject, t.fullSubjectText), t.fullSubjectText);
    return std::string(out.data(), static_cast<size_t>(n));
}

TEST(AgainstPrintf, SameBytesForATableOfWidthsAndTexts) {
    const std::string long4095(4095, 'L');
    const std::string long27 = " " + std::string(26, 'r');
    const std::string long259 = " " + std::string(258, 'R');
    const struct {
        const char* result;
        LogTexts texts;
    } textSets[] = {
        {"", {"unknown", "unknown", "unknown", "unknown", "unknown"}},
        {" blist 192.0.2.10", {"<a@b>", "Hello", "x@y", " A <a@b>", " Hello"}},
        {long27.c_str(), {"<tail> (work)", "  two  ", "t", "\xe9\xff", "\t"}},
        {long259.c_str(),
         {long4095.c_str(), long4095.c_str(), long4095.c_str(), long4095.c_str(), long4095.c_str()}},
    };
    const Widths widthSets[] = {
        kDefaultWidths, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {-1, -1, -1, -1, -1},
        {-40, -3, -7000, -2, -5000}, {4094, 4095, 4096, 4094, 4096}, {6000, 1, 0, 6000, -6000},
    };
    int set = 0;
    for (const auto& texts : textSets) {
        for (const Widths& w : widthSets) {
            for (int flags = 0; flags < 8; flags += 3) {
                LogLineFields f{};
                f.messageStamp = set % 2 == 0 ? "030415-14250100" : "991231-235959123";
                f.isSpam = (flags & 1) != 0;
                f.isWhitelisted = (flags & 2) != 0;
                f.auxFlag = (flags & 4) != 0;
                f.resultText = texts.result;
                f.texts = texts.texts;
                f.widthFrom = w.from;
                f.widthSubject = w.subject;
                f.widthTo = w.to;
                f.widthFullFrom = w.fullFrom;
                f.widthFullSubject = w.fullSubject;
                LogLineSegments line;
                composeLogLine(f, line);
                const std::string got = lineBytes(line);
                const std::string want = printfLine(f);
                ASSERT_EQ(got, want) << "text set " << set << " widths " << w.from << "," << w.subject
                                     << "," << w.to << "," << w.fullFrom << "," << w.fullSubject
                                     << "\ngot " << show(got) << "\nwant " << show(want);
            }
        }
        ++set;
    }
}

// The markers as the composer writes them read back as the fields they came from, at
// the place after the stamp and its blank.
TEST(Markers, WhatTheComposerWritesReadsBack) {
    Example example;
    for (int flags = 0; flags < 8; ++flags) {
        LogLineFields f = example.fields(kDefaultWidths);
        f.isSpam = (flags & 1) != 0;
        f.isWhitelisted = (flags & 2) != 0;
        f.auxFlag = (flags & 4) != 0;
        LogLineSegments line;
        composeLogLine(f, line);
        const std::string bytes = lineBytes(line);
        const size_t at = std::strlen(f.messageStamp) + 1;
        LogMarkers m{};
        ASSERT_TRUE(readLogMarkers(std::string_view(bytes).substr(at), m)) << show(bytes.substr(0, 20));
        EXPECT_EQ(m.isSpam, f.isSpam) << show(bytes.substr(at, kMarkerCount));
        EXPECT_EQ(m.isWhitelisted, f.isWhitelisted) << show(bytes.substr(at, kMarkerCount));
        EXPECT_EQ(m.auxFlag, f.auxFlag) << show(bytes.substr(at, kMarkerCount));
    }
}

TEST(Markers, RefusesAnythingElse) {
    const struct {
        const char* text;
        bool valid;
    } rows[] = {
        {"S-i", true},  {"-W-", true},  {"SWi blist", true}, {"", false},    {"S-", false},
        {"s-i", false}, {"SwI", false}, {"W-i", false},      {"S-W", false}, {"-iS", false},
        {" S-", false}, {"S i", false},
    };
    for (const auto& r : rows) {
        LogMarkers m{true, true, true};
        EXPECT_EQ(readLogMarkers(r.text, m), r.valid) << show(r.text);
        if (!r.valid) {
            EXPECT_TRUE(m.isSpam && m.isWhitelisted && m.auxFlag) << "changed by " << show(r.text);
        }
    }
}

// The result column is filled to its width, and a longer result text, up to the longest
// one there is, pushes the From column right by its excess.
TEST(ResultColumn, FromStartsAfterTheWiderOfTextAndColumn) {
    Example example;
    for (size_t length : {size_t{0}, size_t{1}, kResultColumnWidth - 1, kResultColumnWidth,
                          kResultColumnWidth + 1, kResultTextMaxLength}) {
        const std::string result(length, 'r');
        LogLineFields f = example.fields(kDefaultWidths);
        f.resultText = result.c_str();
        LogLineSegments line;
        composeLogLine(f, line);
        const std::string bytes = lineBytes(line);
        const size_t resultAt = std::strlen(f.messageStamp) + 1 + kMarkerCount;
        const size_t fromAt = resultAt + (length > kResultColumnWidth ? length : kResultColumnWidth);
        EXPECT_EQ(bytes.substr(resultAt, length), result) << "result of " << length;
        EXPECT_EQ(bytes.substr(resultAt + length, fromAt - resultAt - length),
                  std::string(fromAt - resultAt - length, ' '))
            << "result of " << length;
        EXPECT_EQ(bytes.substr(fromAt, 11), "<prizedesk>") << "result of " << length;
    }
}

// Widths up to the ends of int32 change only blank counts: nothing is formatted into a
// buffer of that size, so composing is cheap and exact even for INT32_MIN.
TEST(ExtremeWidths, BlankRunsReachTheMagnitudeOfTheWidth) {
    Example example;
    LogLineSegments line;
    composeLogLine(example.fields({INT32_MIN, INT32_MAX, -1, INT32_MAX, INT32_MIN}), line);
    const uint64_t fixed = 46 + 1 + 1 + 1 + 1;  // first columns and the four blanks
    const uint64_t from = UINT64_C(2147483648);
    const uint64_t subject = INT32_MAX;
    const uint64_t to = 8;
    const uint64_t fullFrom = 23, fullSubject = 21;
    EXPECT_EQ(logLineLength(line), fixed + from + subject + to + fullFrom + fullSubject + 1);
    EXPECT_LE(line.count, LogLineSegments::kMaxSegments);
}

TEST(Emit, ADefaultWidthLineIsOneWrite) {
    Example example;
    FakeOs os;
    OsFile* file = os.openFile("C:\\line.log", "a+b");
    ASSERT_NE(file, nullptr);
    LogLineSegments line;
    composeLogLine(example.fields(kDefaultWidths), line);
    os.calls.clear();
    emitLogLine(os, file, line);
    os.closeFile(file);
    EXPECT_EQ(os.files["C:\\line.log"], kExampleLine + "\n");
    EXPECT_EQ(os.calls, (std::vector<std::string>{"write 230", "close"}));
}

TEST(Emit, HugeWidthsStayInBoundedWrites) {
    Example example;
    const struct {
        const char* name;
        Widths widths;
        uint64_t length;
    } cases[] = {
        {"from 100000", {100000, 0, 0, 0, 0}, 46 + 100000 + 4 + 1},
        {"negative subject 100000", {0, -100000, 0, 0, 0}, 46 + 100000 + 4 + 1},
        {"all large", {100000, 100000, 100000, 100000, 100000}, 46 + 300000 + 4 + 23 + 21 + 1},
    };
    for (const auto& c : cases) {
        FakeOs os;
        OsFile* file = os.openFile("C:\\line.log", "a+b");
        ASSERT_NE(file, nullptr);
        LogLineSegments line;
        composeLogLine(example.fields(c.widths), line);
        emitLogLine(os, file, line);
        os.closeFile(file);
        const std::string& bytes = os.files["C:\\line.log"];
        EXPECT_EQ(bytes.size(), c.length) << c.name;
        EXPECT_EQ(bytes.substr(0, 46), kFirst46) << c.name;
        EXPECT_EQ(bytes.back(), '\n') << c.name;
        EXPECT_LE(os.maxWrite, 4096u) << c.name;
        // The open, the close and the fewest writes of at most 1024 bytes.
        EXPECT_EQ(os.calls.size(), 2 + static_cast<size_t>((c.length + 1023) / 1024)) << c.name;
    }
}

TEST(Emit, LongTextsAreWrittenWhole) {
    const std::string long4095(4095, 'L');
    LogLineFields f{};
    f.messageStamp = "030415-14250100";
    f.resultText = "";
    f.texts = {long4095.c_str(), long4095.c_str(), long4095.c_str(), long4095.c_str(),
               long4095.c_str()};
    f.widthFrom = f.widthSubject = f.widthTo = f.widthFullFrom = f.widthFullSubject = 5000;
    FakeOs os;
    OsFile* file = os.openFile("C:\\line.log", "a+b");
    LogLineSegments line;
    composeLogLine(f, line);
    emitLogLine(os, file, line);
    os.closeFile(file);
    EXPECT_EQ(os.files["C:\\line.log"], printfLine(f));
    EXPECT_LE(os.maxWrite, 4095u);
}

// ---- writeLogLine over the in-memory OS ----

struct WriteFixture {
    TestMessage message;
    TestConfig config;
    FakeOs os;
    Example example;
    WriteFixture() {
        os.addDirectory("C:\\Records");
        message.info.isSpam = 1;
    }
    void write(const char* stamp = "030415-14250100") {
        OutputDir dir;
        ASSERT_TRUE(planOutputDir(message.info, config.record, "200315", dir));
        writeLogLine(os, dir, logNameFor(message.info, config.record),
                     logLineFields(message.info, config.record, stamp, " blist 192.0.2.10", example.texts));
    }
};

struct FileChoiceCase {
    const char* name;
    bool splitLogs;
    int32_t isSpam;
    int32_t isWhitelisted;
    const char* file;
};

const FileChoiceCase kFileChoiceCases[] = {
    {"one log takes spam", false, 1, 0, "spamlog.log"},
    {"one log takes non spam", false, 0, 0, "spamlog.log"},
    {"split logs spam", true, 1, 0, "spamlog.log"},
    {"split logs non spam", true, 0, 0, "maillog.log"},
    {"split logs whitelisted spam stays spam", true, 1, 1, "spamlog.log"},
    {"split logs whitelisted non spam", true, 0, 1, "maillog.log"},
};

class FileChoice : public ::testing::TestWithParam<FileChoiceCase> {};

TEST_P(FileChoice, GoesToTheRightLog) {
    const FileChoiceCase& c = GetParam();
    WriteFixture f;
    f.config.record.splitLogs = c.splitLogs;
    f.message.info.isSpam = c.isSpam;
    f.message.info.isWhitelisted = c.isWhitelisted;
    f.os.addDirectory("C:\\Records\\200315");
    f.write();
    const std::string want = std::string("C:\\Records\\200315\\") + c.file;
    ASSERT_EQ(f.os.files.size(), 1u);
    EXPECT_EQ(f.os.files.begin()->first, want);
    const std::string& bytes = f.os.files.begin()->second;
    ASSERT_GE(bytes.size(), 19u);
    EXPECT_EQ(bytes.substr(16, 2), std::string(c.isSpam ? "S" : "-") + (c.isWhitelisted ? "W" : "-"));
}

INSTANTIATE_TEST_SUITE_P(Table, FileChoice, ::testing::ValuesIn(kFileChoiceCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(WriteLogLine, TheFileHoldsTheLineWithCarriageReturnAndLineFeed) {
    WriteFixture f;
    f.os.addDirectory("C:\\Records\\200315");
    f.os.addFile("C:\\Records\\200315\\spamlog.log", "earlier line\r\n");
    f.write();
    EXPECT_EQ(f.os.files["C:\\Records\\200315\\spamlog.log"], "earlier line\r\n" + kExampleLine + "\r\n");
    EXPECT_EQ(f.os.openStreams, 0);
}

TEST(WriteLogLine, AuxFlagGivesTheThirdMarker) {
    for (int32_t flag : {0, 1, -1}) {
        WriteFixture f;
        f.os.addDirectory("C:\\Records\\200315");
        f.message.aux.auxFlag = flag;
        f.write();
        EXPECT_EQ(f.os.files["C:\\Records\\200315\\spamlog.log"][18], flag == 0 ? 'i' : '-')
            << "auxFlag " << flag;
    }
}

TEST(WriteLogLine, ANewWeekMakesItsDirectoriesThenWrites) {
    WriteFixture f;
    f.config.record.serverLogging = 1;
    f.config.record.userLogging = 1;
    f.write();
    const std::vector<std::string> want = {
        "open a+ C:\\Records\\200315\\pop3server\\alice\\spamlog.log",
        "mkdir C:\\Records\\200315",
        "mkdir C:\\Records\\200315\\pop3server",
        "mkdir C:\\Records\\200315\\pop3server\\alice",
        "open a+ C:\\Records\\200315\\pop3server\\alice\\spamlog.log",
        "write 230",
        "close",
    };
    EXPECT_EQ(f.os.calls, want);
    EXPECT_EQ(f.os.files["C:\\Records\\200315\\pop3server\\alice\\spamlog.log"], kExampleLine + "\r\n");
}

TEST(WriteLogLine, AMissingConfigurationDirectoryWritesAndMakesNothing) {
    WriteFixture f;
    f.config.directory = "C:\\Missing\\";
    f.config.relink();
    f.write();
    EXPECT_TRUE(f.os.files.empty());
    EXPECT_TRUE(f.os.directories.count("C:\\Missing\\200315") == 0);
    EXPECT_EQ(f.os.calls.back(), "open a+ C:\\Missing\\200315\\spamlog.log") << "one retry, then give up";
    EXPECT_EQ(f.os.openStreams, 0);
}

TEST(WriteLogLine, RefusesALogPathBeyond259) {
    // Directory + "200315" + "\spamlog.log" (12): 241 characters of directory fit exactly.
    for (size_t directoryLength : {241u, 242u}) {
        WriteFixture f;
        f.config.directory = "C:\\" + std::string(directoryLength - 4, 'd') + "\\";
        f.config.relink();
        f.os.addDirectory(f.config.directory.substr(0, directoryLength - 1));
        f.write();
        const bool fits = directoryLength + 6 + 12 <= 259;
        EXPECT_EQ(f.os.files.size(), fits ? 1u : 0u) << "directory of " << directoryLength;
        if (!fits) {
            EXPECT_TRUE(f.os.calls.empty()) << "a refused path opens nothing";
        }
    }
}

}  // namespace
}  // namespace brindlow
