// Settings rules and the settings-file pipeline: how one line is judged, how widths are
// read, and how the file is found, read piece by piece and applied over the in-memory OS.
// Bad input here is the point: unknown lines, overlong paths, long lines, read errors.
#include "config/settings.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"
#include "support/test_text.h"

namespace brindlow {
namespace {

using testing_support::caseName;
using testing_support::show;

// Turns the verdict into a word so that a failed comparison shows "ignored" or "unknown" and not a
// bare number.
const char* kindName(SettingsLineVerdict::Kind kind) {
    switch (kind) {
        case SettingsLineVerdict::applied: return "applied";
        case SettingsLineVerdict::ignored: return "ignored";
        case SettingsLineVerdict::unknown: return "unknown";
    }
    // Reached only for a value outside the three kinds. The switch has no default, so a compiler
    // can warn when a new kind is added and not handled.
    return "?";
}

// ---- judgeSettingsLine ----

struct LineCase {
    const char* name;
    const char* line;
    SettingsLineVerdict::Kind kind;
    const char* key;  // for applied lines
    int32_t value;    // for applied lines
};

constexpr auto kApplied = SettingsLineVerdict::applied;
constexpr auto kIgnored = SettingsLineVerdict::ignored;
constexpr auto kUnknown = SettingsLineVerdict::unknown;

// Keys match without regard to case, as a prefix and only at the start of the line; a width is
// read from what follows. "WIDTH_TO=60" leaves "=60", which starts with no digit, so it gives 0.
// Clearing bit 0x20 to fold case would turn DEL, 0x7f, into underscore, 0x5f, hence that row.
const LineCase kLineCases[] = {
    {"small letters", "log_spam\n", kApplied, "LOG_SPAM", 1},
    {"mixed letters", "Log_Non_Spam\n", kApplied, "LOG_NON_SPAM", 1},
    {"flag followed by zero still turns on", "LOG_SPAM 0\n", kApplied, "LOG_SPAM", 1},
    {"flag followed by letters", "LOG_SPAMxyz\n", kApplied, "LOG_SPAM", 1},
    {"flag followed by equals and a word", "LOG_SPAM=off\n", kApplied, "LOG_SPAM", 1},
    {"flag without line end", "SPLIT_LOGS", kApplied, "SPLIT_LOGS", 1},
    {"longer flag key is its own", "QUARANTINE_NON_SPAM\n", kApplied, "QUARANTINE_NON_SPAM", 1},
    {"received line key is known", "LOG_RECEIVED_LINE\n", kApplied, "LOG_RECEIVED_LINE", 1},
    {"last flag key", "dont_quarantine_wlist_from\n", kApplied, "DONT_QUARANTINE_WLIST_FROM", 1},
    {"blank before key", " LOG_SPAM\n", kIgnored, nullptr, 0},
    {"tab before key", "\tLOG_SPAM\n", kIgnored, nullptr, 0},
    {"width after a blank", "WIDTH_TO 60\n", kApplied, "WIDTH_TO", 60},
    {"width right after the key", "WIDTH_TO60\n", kApplied, "WIDTH_TO", 60},
    {"width after equals is zero", "WIDTH_TO=60\n", kApplied, "WIDTH_TO", 0},
    {"width key alone is zero", "WIDTH_TO\n", kApplied, "WIDTH_TO", 0},
    {"width key alone without line end", "WIDTH_TO", kApplied, "WIDTH_TO", 0},
    {"negative width", "WIDTH_TO -3\n", kApplied, "WIDTH_TO", -3},
    {"width with plus sign", "WIDTH_SUBJECT +70\n", kApplied, "WIDTH_SUBJECT", 70},
    {"width digits end at a letter", "WIDTH_FROM 12px\n", kApplied, "WIDTH_FROM", 12},
    {"every white space before width", "WIDTH_FROM \t\v\f\r 9\n", kApplied, "WIDTH_FROM", 9},
    {"full from is not from", "WIDTH_FULL_FROM 300\n", kApplied, "WIDTH_FULL_FROM", 300},
    {"small letter width key", "width_full_subject 80\n", kApplied, "WIDTH_FULL_SUBJECT", 80},
    {"width saturates upwards", "WIDTH_FROM 99999999999\n", kApplied, "WIDTH_FROM", INT32_MAX},
    {"width saturates downwards", "WIDTH_FROM -99999999999\n", kApplied, "WIDTH_FROM", INT32_MIN},
    {"comment", "# LOG_SPAM\n", kIgnored, nullptr, 0},
    {"hash alone without line end", "#", kIgnored, nullptr, 0},
    {"empty line", "\n", kIgnored, nullptr, 0},
    {"line of blanks", "   \n", kIgnored, nullptr, 0},
    {"carriage return first", "\r\n", kIgnored, nullptr, 0},
    {"vertical tab first", "\vx\n", kIgnored, nullptr, 0},
    {"form feed first", "\fx\n", kIgnored, nullptr, 0},
    {"unknown word", "hello\n", kUnknown, nullptr, 0},
    {"misspelt key", "LOG_SPAN\n", kUnknown, nullptr, 0},
    {"key cut short", "WIDTH_\n", kUnknown, nullptr, 0},
    {"hyphen for underscore", "LOG-SPAM\n", kUnknown, nullptr, 0},
    {"DEL does not fold to underscore", "LOG\x7fSPAM\n", kUnknown, nullptr, 0},
    {"key later in the line", "x LOG_SPAM\n", kUnknown, nullptr, 0},
    {"non breaking space is not white space", "\xa0LOG_SPAM\n", kUnknown, nullptr, 0},
    {"next line byte is not white space", "\x85x\n", kUnknown, nullptr, 0},
    {"high byte first", "\xe9t\xe9\n", kUnknown, nullptr, 0},
};

void PrintTo(const LineCase& row, std::ostream* out) { *out << row.name; }

class SettingsLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SettingsLine, IsJudged) {
    const LineCase& c = GetParam();
    SettingsLineVerdict got = judgeSettingsLine(c.line);
    // The verdict's key is null unless the line was applied. "none" stands in for null on both
    // sides, so the strings can be compared without following a null pointer.
    std::string gotKey = got.key != nullptr ? got.key->key : "none";
    std::string wantKey = c.key != nullptr ? c.key : "none";
    EXPECT_STREQ(kindName(got.kind), kindName(c.kind)) << "line " << show(c.line);
    EXPECT_EQ(gotKey, wantKey) << "line " << show(c.line);
    // The value has a meaning for applied lines only, so for other kinds it is left unchecked.
    if (c.kind == kApplied) {
        EXPECT_EQ(got.value, c.value) << "line " << show(c.line);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- parseWidth ----

struct WidthCase {
    const char* name;
    const char* text;
    int32_t value;
};

// White space is the six ASCII characters, followed by at most one sign and then digits straight
// after it. Overflow goes by value and not by digit count, so many zeros before 42 still give 42.
// The literal "\xa0" "12" is split because a hex escape would otherwise take in the digits.
const WidthCase kWidthCases[] = {
    {"largest", "2147483647", INT32_MAX},
    {"one past largest", "2147483648", INT32_MAX},
    {"smallest", "-2147483648", INT32_MIN},
    {"one past smallest", "-2147483649", INT32_MIN},
    {"far past largest", "99999999999999999999999999999999", INT32_MAX},
    {"leading zeros do not overflow", "000000000000000000000000042", 42},
    {"minus zero", "-0", 0},
    {"empty", "", 0},
    {"no digits", "abc", 0},
    {"sign only", "-", 0},
    {"two signs", "+-5", 0},
    {"blank between sign and digits", "- 5", 0},
    {"each white space skipped", " \t\n\v\f\r12", 12},
    {"high byte is not white space", "\xa0" "12", 0},
};

void PrintTo(const WidthCase& row, std::ostream* out) { *out << row.name; }

class SettingsWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(SettingsWidth, IsRead) {
    const WidthCase& c = GetParam();
    EXPECT_EQ(parseWidth(c.text), c.value) << "text " << show(c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsWidth, ::testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- the pipeline ----

const std::string kDirectory = "C:\\cfg\\";
// The directory and the file name are joined as they stand, so a directory has to end with its own
// backslash.
const std::string kConfigPath = "C:\\cfg\\config.dat";
const std::string kDefaultPath = "C:\\plugins\\default_config.dat";  // beside FakeOs's module
const std::string kCaption = "Unknown plugin setting";

// The braces zero the id and directory, which setDefaults leaves alone; without them those fields
// would be indeterminate.
ConfigRecord defaultRecord() {
    ConfigRecord record{};
    setDefaults(record);
    return record;
}

// Field by field, by name, so that a wrong field in the key table shows up here.
void expectSettings(const ConfigRecord& got, const ConfigRecord& want) {
    EXPECT_EQ(got.logSpam, want.logSpam) << "logSpam";
    EXPECT_EQ(got.logNonSpam, want.logNonSpam) << "logNonSpam";
    EXPECT_EQ(got.splitLogs, want.splitLogs) << "splitLogs";
    EXPECT_EQ(got.quarantineSpam, want.quarantineSpam) << "quarantineSpam";
    EXPECT_EQ(got.quarantineNonSpam, want.quarantineNonSpam) << "quarantineNonSpam";
    EXPECT_EQ(got.userLogging, want.userLogging) << "userLogging";
    EXPECT_EQ(got.serverLogging, want.serverLogging) << "serverLogging";
    EXPECT_EQ(got.dontLogWlistFrom, want.dontLogWlistFrom) << "dontLogWlistFrom";
    EXPECT_EQ(got.dontQuarantineWlistFrom, want.dontQuarantineWlistFrom)
        << "dontQuarantineWlistFrom";
    EXPECT_EQ(got.logReceivedLine, want.logReceivedLine) << "logReceivedLine";
    EXPECT_EQ(got.widthFrom, want.widthFrom) << "widthFrom";
    EXPECT_EQ(got.widthTo, want.widthTo) << "widthTo";
    EXPECT_EQ(got.widthSubject, want.widthSubject) << "widthSubject";
    EXPECT_EQ(got.widthFullFrom, want.widthFullFrom) << "widthFullFrom";
    EXPECT_EQ(got.widthFullSubject, want.widthFullSubject) << "widthFullSubject";
}

// Checks the caption of each box on the way, so a test that compares the texts covers the captions
// as well.
std::vector<std::string> boxTexts(const FakeOs& os) {
    std::vector<std::string> texts;
    for (const FakeOs::Box& box : os.boxes) {
        EXPECT_EQ(box.caption, kCaption) << "box " << show(box.text);
        texts.push_back(box.text);
    }
    return texts;
}

// Lists attempts, including opens that failed, in the order they were made. The prefix "open r "
// has 7 characters, so substr(7) leaves the path.
std::vector<std::string> openedPaths(const FakeOs& os) {
    std::vector<std::string> paths;
    for (const std::string& call : os.calls)
        if (call.rfind("open r ", 0) == 0) paths.push_back(call.substr(7));
    return paths;
}

class SettingsFile : public ::testing::Test {
protected:
    // Runs after each test of this fixture, so files that are empty, missing or cut by a NUL are
    // covered by the same check for a stream left open.
    void TearDown() override { EXPECT_EQ(os.openStreams, 0) << "a settings file was left open"; }
    void read(const std::string& directory = kDirectory) {
        readSettingsFile(os, record, directory.c_str());
    }

    FakeOs os;
    // Reading overwrites just the fields whose keys turn up, so the record has to hold the
    // defaults beforehand.
    ConfigRecord record = defaultRecord();
};

TEST(SettingsDefaults, FlagsOffWidthsDefaultIdAndDirectoryUntouched) {
    ConfigRecord record;
    // Filling the record with a non-zero pattern exposes a field that setDefaults skips: it would
    // keep 0x5a bytes, where a zeroed record would hide a flag that was not set.
    std::memset(&record, 0x5a, sizeof record);
    char directory[] = "C:\\x\\";
    record.id = 17;
    record.directory = directory;
    setDefaults(record);
    ConfigRecord want{};
    want.widthFrom = 35;
    want.widthTo = 50;
    want.widthSubject = 50;
    want.widthFullFrom = 256;
    want.widthFullSubject = 256;
    expectSettings(record, want);
    EXPECT_EQ(record.id, 17);
    // EXPECT_EQ on character pointers compares the addresses, so this checks that the pointer was
    // left alone and not merely that the text is equal.
    EXPECT_EQ(record.directory, directory);
}

TEST_F(SettingsFile, ConfigDatWinsEvenWhenEmpty) {
    os.addFile(kConfigPath, "");
    // If this file were read after all, LOG_SPAM would change the record and the second line would
    // raise a box. Either would fail the test.
    os.addFile(kDefaultPath, "LOG_SPAM\nbogus\n");
    read();
    expectSettings(record, defaultRecord());
    EXPECT_EQ(openedPaths(os), std::vector<std::string>{kConfigPath});
    EXPECT_TRUE(os.boxes.empty());
}

TEST_F(SettingsFile, DefaultFileBesideModuleWhenNoConfigDat) {
    // The module lies in another folder than the settings directory, which shows that the fallback
    // folder comes from the module path and not from the directory passed in.
    os.moduleFile = "D:\\mail\\plugins\\filter.dll";
    os.addFile("D:\\mail\\plugins\\default_config.dat", "WIDTH_TO 7\n");
    read("D:\\mail\\cfg\\");
    ConfigRecord want = defaultRecord();
    want.widthTo = 7;
    expectSettings(record, want);
    EXPECT_EQ(openedPaths(os), (std::vector<std::string>{"D:\\mail\\cfg\\config.dat",
                                                         "D:\\mail\\plugins\\default_config.dat"}));
}

TEST_F(SettingsFile, NeitherFileKeepsDefaultsSilently) {
    read();
    expectSettings(record, defaultRecord());
    EXPECT_TRUE(os.boxes.empty());
    EXPECT_EQ(openedPaths(os), (std::vector<std::string>{kConfigPath, kDefaultPath}));
}

TEST_F(SettingsFile, EveryKeySetsItsOwnField) {
    // The widths 11 to 15 all differ, so two width keys that write to each other's field are
    // caught.
    os.addFile(kConfigPath,
               "LOG_SPAM\nLOG_NON_SPAM\nSPLIT_LOGS\nQUARANTINE_SPAM\nQUARANTINE_NON_SPAM\n"
               "SERVER_LOGGING\nUSER_LOGGING\nDONT_LOG_WLIST_FROM\nDONT_QUARANTINE_WLIST_FROM\n"
               "LOG_RECEIVED_LINE\nWIDTH_FROM 11\nWIDTH_TO 12\nWIDTH_SUBJECT 13\n"
               "WIDTH_FULL_FROM 14\nWIDTH_FULL_SUBJECT 15\n");
    read();
    ConfigRecord want{};
    want.logSpam = want.logNonSpam = want.splitLogs = want.quarantineSpam = 1;
    want.quarantineNonSpam = want.serverLogging = want.userLogging = 1;
    want.dontLogWlistFrom = want.dontQuarantineWlistFrom = want.logReceivedLine = 1;
    want.widthFrom = 11;
    want.widthTo = 12;
    want.widthSubject = 13;
    want.widthFullFrom = 14;
    want.widthFullSubject = 15;
    expectSettings(record, want);
    EXPECT_TRUE(os.boxes.empty());
}

TEST_F(SettingsFile, UnknownLinesWarnOneByOneAndLaterLinesStillApply) {
    os.addFile(kConfigPath, "hello\nLOG_SPAM\n  \nbad line\nWIDTH_FROM 5");
    read();
    // The line of blanks raises no box, and a box shows the line with its line feed.
    EXPECT_EQ(boxTexts(os), (std::vector<std::string>{"hello\n", "bad line\n"}));
    ConfigRecord want = defaultRecord();
    want.logSpam = 1;
    want.widthFrom = 5;
    expectSettings(record, want);
    // Each box is answered before the next line is read.
    std::vector<std::string> afterOpen(os.calls.begin() + 1, os.calls.end());
    // Five lines take six reads, because the sixth finds the end of the file. Each warning stands
    // directly after the read of its own line, the first and the fourth.
    EXPECT_EQ(afterOpen, (std::vector<std::string>{
                             "readline", "warn Unknown plugin setting", "readline", "readline",
                             "readline", "warn Unknown plugin setting", "readline", "readline",
                             "close"}));
}

TEST_F(SettingsFile, LaterWidthWinsAndLastLineNeedsNoLineEnd) {
    // The same key twice simply overwrites: the width is 10 after the first line and 20 after the
    // second.
    os.addFile(kConfigPath, "WIDTH_SUBJECT 10\nWIDTH_SUBJECT 20\nLOG_SPAM\nWIDTH_TO 42");
    read();
    ConfigRecord want = defaultRecord();
    want.widthSubject = 20;
    want.logSpam = 1;
    want.widthTo = 42;
    expectSettings(record, want);
}

TEST_F(SettingsFile, UnknownLastLineWithoutLineEndIsShownAsItIs) {
    os.addFile(kConfigPath, "LOG_SPAM\nwhat");
    read();
    EXPECT_EQ(boxTexts(os), std::vector<std::string>{"what"});
}

TEST_F(SettingsFile, CrLfFileReadsLikeLf) {
    // Text mode turns CR LF into LF before a line is judged. The box therefore shows "oops\n", and
    // the last, empty line is ignored.
    os.addFile(kConfigPath, "LOG_SPAM\r\nWIDTH_TO 60\r\noops\r\n\r\n");
    read();
    ConfigRecord want = defaultRecord();
    want.logSpam = 1;
    want.widthTo = 60;
    expectSettings(record, want);
    EXPECT_EQ(boxTexts(os), std::vector<std::string>{"oops\n"});
}

TEST_F(SettingsFile, CtrlZEndsTheFile) {
    // Byte 0x1a ends a file read in text mode, so neither the key nor the unknown line after it is
    // seen.
    os.addFile(kConfigPath, "LOG_SPAM\n\x1aLOG_NON_SPAM\nnonsense\n");
    read();
    ConfigRecord want = defaultRecord();
    want.logSpam = 1;
    expectSettings(record, want);
    EXPECT_TRUE(os.boxes.empty());
}

// boxes lists the expected warning texts in order. logSpam tells whether a LOG_SPAM key was
// applied, be it on a line of its own or at the start of a later piece.
struct LongLineCase {
    const char* name;
    std::string file;
    std::vector<std::string> boxes;
    int32_t logSpam;
};

std::string repeat(size_t n, char c) { return std::string(n, c); }

void PrintTo(const LongLineCase& row, std::ostream* out) { *out << row.name; }

class SettingsLongLine : public ::testing::TestWithParam<LongLineCase> {};

TEST_P(SettingsLongLine, PiecesAreJudgedOnTheirOwn) {
    const LongLineCase& c = GetParam();
    FakeOs os;
    os.addFile(kConfigPath, c.file);
    ConfigRecord record = defaultRecord();
    readSettingsFile(os, record, kDirectory.c_str());
    std::vector<std::string> got = boxTexts(os);
    // This has to stop the test on a mismatch, because the loop below indexes both lists by the
    // same number.
    ASSERT_EQ(got.size(), c.boxes.size()) << "boxes";
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], c.boxes[i]) << "box " << i << ": got " << show(got[i]) << ", want "
                                      << show(c.boxes[i]);
    EXPECT_EQ(record.logSpam, c.logSpam) << "logSpam";
    EXPECT_EQ(os.openStreams, 0);
}

// A piece holds at most 1023 bytes, and each piece is judged as if it were a line. In the first
// row "#" and 1022 letters fill piece one and are ignored as a comment; the other 1029 - 1022 = 7
// letters and the line feed form piece two, which is unknown and raises a box.
const LongLineCase kLongLineCases[] = {
    {"comment over 1023 warns its second piece",
     "#" + repeat(1029, 'a') + "\nLOG_SPAM\n", {repeat(7, 'a') + "\n"}, 1},
    {"second piece starting with a blank is ignored", "#" + repeat(1022, 'a') + "  tail\n", {}, 0},
    {"second piece starting with hash is ignored", "#" + repeat(1022, 'a') + "#tail\n", {}, 0},
    {"second piece starting with a key applies it", "#" + repeat(1022, 'x') + "log_spam\n", {}, 1},
    {"third piece judged too",
     "#" + repeat(1022, 'a') + "#" + repeat(1022, 'b') + "bad\n", {"bad\n"}, 0},
    {"line of 1023 then line feed: the line feed alone is blank",
     repeat(1023, 'z') + "\nLOG_SPAM\n", {repeat(1023, 'z')}, 1},
    {"comment of 1023 then line feed draws nothing", "#" + repeat(1022, 'c') + "\n", {}, 0},
    {"line of 1022 and its line feed is one piece",
     repeat(1022, 'z') + "\nLOG_SPAM\n", {repeat(1022, 'z') + "\n"}, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsLongLine, ::testing::ValuesIn(kLongLineCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Holds its own copy of the text, since the pieces are compared after reading has ended.
struct SeenPiece {
    int lineNumber;
    bool continuesLine;
    std::string text;
    SettingsLineVerdict::Kind kind;
    // With this operator and the printer below, whole lists of pieces can be compared in one check
    // and shown readably when they differ.
    bool operator==(const SeenPiece& o) const {
        return lineNumber == o.lineNumber && continuesLine == o.continuesLine && text == o.text &&
               kind == o.kind;
    }
};

std::ostream& operator<<(std::ostream& out, const SeenPiece& p) {
    return out << "{line " << p.lineNumber << (p.continuesLine ? " continued " : " ")
               << show(p.text) << " " << kindName(p.kind) << "}";
}

// The context is the last argument given to readSettingsLines, handed back untyped. It must point
// to a vector of SeenPiece, because the cast cannot check that. The text is copied up to its first
// NUL.
void collectPiece(void* context, const SettingsPiece& piece) {
    static_cast<std::vector<SeenPiece>*>(context)->push_back(
        {piece.lineNumber, piece.continuesLine, piece.text, piece.verdict.kind});
}

TEST_F(SettingsFile, PiecesOfOneLineShareItsNumber) {
    std::string longLine = repeat(1023, 'x');
    std::string longComment = "#" + repeat(1022, 'c');
    os.addFile(kConfigPath, "one\n" + longLine + "\n" + longComment + "rest\nWIDTH_TO 3");
    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, kDirectory.c_str(), path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(path), kConfigPath);
    std::vector<SeenPiece> seen;
    // The file is handed over here: the test does not close it, and the fixture's check for open
    // streams holds because readSettingsLines does.
    readSettingsLines(os, file, record, collectPiece, &seen);
    EXPECT_EQ(seen, (std::vector<SeenPiece>{
                        {1, false, "one\n", kUnknown},
                        {2, false, longLine, kUnknown},
                        {2, true, "\n", kIgnored},
                        {3, false, longComment, kIgnored},
                        {3, true, "rest\n", kUnknown},
                        {4, false, "WIDTH_TO 3", kApplied},
                    }));
    EXPECT_EQ(record.widthTo, 3) << "pieces are applied as they are visited";
    EXPECT_TRUE(os.boxes.empty()) << "only readSettingsFile shows boxes";
}

// A NUL byte hides the rest of its line from the verdict and the box, but the line
// still ends at its line feed: the next line keeps its own number.
TEST_F(SettingsFile, ANulByteEndsNeitherItsLineNorTheNumbering) {
    // The length is given because the literal contains NUL bytes and would otherwise end at the
    // first. It adds up to 14 for the first line, 9 for the second, 2 for the third and 2 for the
    // start of the fourth: 27.
    const std::string bytes = std::string("LOG_SPAM\0junk\nLOG_SAPM\n\0\nx\0", 27) + repeat(1100, 'y') +
                              "\nWIDTH_TO 3\n";
    os.addFile(kConfigPath, bytes);
    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, kDirectory.c_str(), path);
    ASSERT_NE(file, nullptr);
    // Keeps two views of each piece: the text as far as its first NUL, which the verdict goes by,
    // and the full bytes as counted by length.
    struct Delivered {
        std::vector<SeenPiece> pieces;
        std::vector<std::string> bytes;  // each read whole, NULs included
    } got;
    readSettingsLines(
        os, file, record,
        [](void* context, const SettingsPiece& piece) {
            // The lambda captures nothing so that it can be passed as a plain function pointer;
            // its state comes in through the context instead.
            auto* d = static_cast<Delivered*>(context);
            collectPiece(&d->pieces, piece);
            d->bytes.emplace_back(piece.text, piece.length);
        },
        &got);
    EXPECT_EQ(got.pieces, (std::vector<SeenPiece>{
                              {1, false, "LOG_SPAM", kApplied},
                              {2, false, "LOG_SAPM\n", kUnknown},
                              {3, false, "", kUnknown},
                              {4, false, "x", kUnknown},
                              {4, true, repeat(79, 'y') + "\n", kUnknown},
                              {5, false, "WIDTH_TO 3\n", kApplied},
                          }));
    const std::string longPiece = std::string("x\0", 2) + repeat(1021, 'y');
    EXPECT_EQ(got.bytes, (std::vector<std::string>{std::string("LOG_SPAM\0junk\n", 14), "LOG_SAPM\n",
                                                   std::string("\0\n", 2), longPiece,
                                                   repeat(79, 'y') + "\n", "WIDTH_TO 3\n"}));
    EXPECT_EQ(record.logSpam, 1);
    EXPECT_EQ(record.widthTo, 3);
}

TEST_F(SettingsFile, LinesApplyWithoutAVisitor) {
    os.addFile(kConfigPath, "LOG_SPAM\nnoise\n");
    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, kDirectory.c_str(), path);
    ASSERT_NE(file, nullptr);
    // A null visitor is allowed: keys are still applied to the record, while unknown lines pass
    // without notice.
    readSettingsLines(os, file, record, nullptr, nullptr);
    EXPECT_EQ(record.logSpam, 1);
}

// ---- finding the file: path limits and an unhelpful module path ----

struct CandidateCase {
    const char* name;
    std::string directory;
    bool configExists;
    std::string moduleFile;
    bool moduleAvailable;
    int failCall;  // FakeOs failable call to fail (open = 1, module file name = 2), 0 none
    std::string want;  // the path opened, empty for none
};

// 3 + 245 + 1 = 249 characters. With the 10 of "config.dat" that makes 259, or 260 with the NUL,
// the longest path that fits; one character more in the directory is refused.
const std::string kDir249 = "C:\\" + std::string(245, 'd') + "\\";
const std::string kDir250 = "C:\\" + std::string(246, 'd') + "\\";
// 3 + 237 + 1 = 241 characters. "default_config.dat" has 18, so this again comes to 259, and a
// folder of 242 is one too long.
const std::string kModuleDir241 = "C:\\" + std::string(237, 'm') + "\\";
const std::string kModuleDir242 = "C:\\" + std::string(238, 'm') + "\\";
const std::string kModule = "C:\\plugins\\brindlow.dll";

// A path that is too long is refused and not cut, and the search then moves on to the default
// file. A config.dat that exists but fails to open leads to the same fallback, so it does not end
// the search.
const CandidateCase kCandidateCases[] = {
    {"directory of 249 fits", kDir249, true, kModule, true, 0, kDir249 + "config.dat"},
    {"directory of 250 is refused and the default is used", kDir250, true, kModule, true, 0,
     kDefaultPath},
    {"module folder of 241 fits", kDir250, true, kModuleDir241 + "brindlow.dll", true, 0,
     kModuleDir241 + "default_config.dat"},
    {"module folder of 242 is refused", kDir250, true, kModuleDir242 + "brindlow.dll", true, 0,
     ""},
    {"module path without backslash", kDirectory, false, "brindlow.dll", true, 0, ""},
    {"module path cannot be had", kDirectory, false, kModule, false, 0, ""},
    {"module file name call fails", kDirectory, false, kModule, true, 2, ""},
    {"config.dat that cannot be opened falls back", kDirectory, true, kModule, true, 1,
     kDefaultPath},
};

void PrintTo(const CandidateCase& row, std::ostream* out) { *out << row.name; }

class SettingsCandidate : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(SettingsCandidate, OpensTheFirstThatFitsAndOpens) {
    const CandidateCase& c = GetParam();
    FakeOs os;
    os.moduleFile = c.moduleFile;
    os.moduleFileAvailable = c.moduleAvailable;
    os.failCall = c.failCall;
    std::string first = c.directory + "config.dat";
    // Without a backslash the folder is empty and the second path is the bare
    // "default_config.dat". That file is added below, so opening it relative to the current folder
    // would be noticed.
    size_t slash = c.moduleFile.rfind('\\');
    std::string moduleDir = slash == std::string::npos ? "" : c.moduleFile.substr(0, slash + 1);
    std::string second = moduleDir + "default_config.dat";
    if (c.configExists) os.addFile(first, "x");
    os.addFile(second, "x");
    // What a builder that cuts instead of refusing would open.
    for (const std::string& full : {first, second})
        if (full.size() >= kSettingsPathCapacity) os.addFile(full.substr(0, kSettingsPathCapacity - 1), "x");

    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, c.directory.c_str(), path);
    EXPECT_EQ(file != nullptr, !c.want.empty());
    // When nothing could be opened the wanted path is empty, so openSettingsFile must leave an
    // empty string in the buffer and not the last path it tried.
    EXPECT_EQ(std::string(path), c.want) << "opened path";
    // Looks at the attempts and not just at the final result, so a cut path that was tried and
    // failed is caught too.
    for (const std::string& opened : openedPaths(os)) {
        EXPECT_LT(opened.size(), kSettingsPathCapacity) << "tried an overlong path";
        EXPECT_TRUE(opened == first || opened == second) << "tried " << show(opened);
    }
    // openSettingsFile leaves the open file to its caller, which has to close it when no reading
    // follows.
    if (file != nullptr) os.closeFile(file);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsCandidate, ::testing::ValuesIn(kCandidateCases),
                         [](const auto& info) { return caseName(info.param.name); });

// ---- read errors, moved through every call of one reading ----

struct ReadFailureCase {
    const char* name;
    // The file has four lines, so calls 2 to 5 read them and call 6 finds the end of the file. A
    // number n from 2 to 5 fails the read of line n - 1.
    int failCall;  // open = 1, then one readline per line
    int32_t logSpam;
    int32_t widthTo;
    size_t boxes;
    int32_t logNonSpam;
};

// With failCall 4 the read of "bad" fails: LOG_SPAM and WIDTH_TO 7 are already applied, no box
// appears and LOG_NON_SPAM stays 0. A widthTo of 50 is the default, meaning that its line was not
// reached.
const ReadFailureCase kReadFailureCases[] = {
    {"open fails: nothing read", 1, 0, 50, 0, 0},
    {"first read fails: nothing applied", 2, 0, 50, 0, 0},
    {"second read fails: first line kept", 3, 1, 50, 0, 0},
    {"third read fails: two lines kept", 4, 1, 7, 0, 0},
    {"fourth read fails: the box was shown", 5, 1, 7, 1, 0},
    {"read at end of file fails: everything applied", 6, 1, 7, 1, 1},
    {"no failure", 0, 1, 7, 1, 1},
};

void PrintTo(const ReadFailureCase& row, std::ostream* out) { *out << row.name; }

class SettingsReadFailure : public ::testing::TestWithParam<ReadFailureCase> {};

// A read error raises no box of its own and undoes nothing: what was applied before it stays, the
// lines after it are lost and the file is still closed.
TEST_P(SettingsReadFailure, EndsReadingLikeEndOfFile) {
    const ReadFailureCase& c = GetParam();
    FakeOs os;
    os.addFile(kConfigPath, "LOG_SPAM\nWIDTH_TO 7\nbad\nLOG_NON_SPAM\n");
    os.failCall = c.failCall;
    ConfigRecord record = defaultRecord();
    readSettingsFile(os, record, kDirectory.c_str());
    EXPECT_EQ(record.logSpam, c.logSpam) << "logSpam";
    EXPECT_EQ(record.widthTo, c.widthTo) << "widthTo";
    EXPECT_EQ(os.boxes.size(), c.boxes) << "boxes";
    EXPECT_EQ(record.logNonSpam, c.logNonSpam) << "logNonSpam";
    EXPECT_EQ(os.openStreams, 0) << "the file was left open";
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsReadFailure, ::testing::ValuesIn(kReadFailureCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace brindlow
