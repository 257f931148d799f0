// Header capture (which lines count, what of them is kept, how far a line is read) and
// the five log texts derived from the captured values.
#include "recording/header_capture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::caseName;
using testing_support::show;

struct CaptureCase {
    const char* name;
    std::vector<const char*> lines;
    int32_t count;  // -1: all of lines
    const char* subject;
    const char* from;
    const char* to;
};

const std::string kLong5000 = std::string(5000, 'x');
const std::string kLongWithBreaks = std::string(4000, 'a') + "\r\n" + std::string(1000, 'b');

const CaptureCase kCaptureCases[] = {
    {"three fields with line ends",
     {"Subject: You have won a prize\r\n", "From: Prize Desk <prizedesk>\r\n", "To: member17\r\n"},
     -1, " You have won a prize", " Prize Desk <prizedesk>", " member17"},
    {"no line ends", {"Subject:x", "From:y", "To:z"}, -1, "x", "y", "z"},
    {"capital letters without blank", {"SUBJECT:Offer\r\n"}, -1, "Offer", "", ""},
    {"mixed case names", {"sUbJeCt: a", "fROM: b", "tO: c"}, -1, " a", " b", " c"},
    {"last occurrence wins", {"Subject: first\r\n", "Subject: second\r\n"}, -1, " second", "", ""},
    {"empty last occurrence empties", {"Subject: first\r\n", "Subject:\r\n"}, -1, "", "", ""},
    {"blank before the name", {" Subject: x"}, -1, "", "", ""},
    {"blank before the colon", {"Subject : x", "From :y", "To :z"}, -1, "", "", ""},
    {"name must be whole", {"Subjec: x", "Fro: y", "T: z"}, -1, "", "", ""},
    {"reply to is not to", {"Reply-To: other"}, -1, "", "", ""},
    {"to prefix names are not to", {"Toolbar: x", "Tox: y"}, -1, "", "", ""},
    {"folded continuation is not captured",
     {"Subject: first part\r\n", "\tTo: second part\r\n"}, -1, " first part", "", ""},
    {"carriage returns and line feeds dropped inside", {"To: a\rb\nc\r\n"}, -1, "", "", " abc"},
    {"other control and high bytes kept", {"From: \t\x01\xe9\xff x"}, -1, "", " \t\x01\xe9\xff x", ""},
    {"only the first count lines", {"Subject: a", "From: b"}, 1, " a", "", ""},
    {"count zero reads nothing", {"Subject: a"}, 0, "", "", ""},
    {"negative count reads nothing", {"Subject: a"}, -5, "", "", ""},
    {"subject test comes first", {"Subject:From: x"}, -1, "From: x", "", ""},
    {"line shorter than a name", {"S", "", "Fr"}, -1, "", "", ""},
};

class Capture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Capture, KeepsTheRightRemainder) {
    const CaptureCase& c = GetParam();
    const int32_t count = c.count == -1 ? static_cast<int32_t>(c.lines.size()) : c.count;
    auto headers = std::make_unique<CapturedHeaders>();
    std::memset(headers.get(), '#', sizeof *headers);  // must be overwritten, not assumed empty
    captureHeaders(c.lines.data(), count, *headers);
    EXPECT_EQ(std::string(headers->subjectValue), c.subject)
        << "subject: got " << show(headers->subjectValue) << ", want " << show(c.subject);
    EXPECT_EQ(std::string(headers->fromValue), c.from)
        << "from: got " << show(headers->fromValue) << ", want " << show(c.from);
    EXPECT_EQ(std::string(headers->toValue), c.to)
        << "to: got " << show(headers->toValue) << ", want " << show(c.to);
}

INSTANTIATE_TEST_SUITE_P(Table, Capture, ::testing::ValuesIn(kCaptureCases),
                         [](const auto& info) { return caseName(info.param.name); });

// The remainder is cut at 4095 bytes, line ends counted before they are dropped.
TEST(CaptureLimits, ValueHoldsAtMost4095BytesOfTheRemainder) {
    struct LimitCase {
        const char* name;
        std::string remainder;
        std::string want;
    };
    const LimitCase cases[] = {
        {"5000 bytes keep 4095", kLong5000, std::string(4095, 'x')},
        {"4095 bytes kept whole", std::string(4095, 'y'), std::string(4095, 'y')},
        {"4096 bytes lose the last", std::string(4096, 'z'), std::string(4095, 'z')},
        {"line ends inside count toward the cut", kLongWithBreaks,
         std::string(4000, 'a') + std::string(93, 'b')},
    };
    for (const LimitCase& c : cases) {
        const std::string line = "Subject:" + c.remainder;
        const char* lines[] = {line.c_str()};
        auto headers = std::make_unique<CapturedHeaders>();
        captureHeaders(lines, 1, *headers);
        const std::string got = headers->subjectValue;
        EXPECT_EQ(got.size(), c.want.size()) << c.name << ": got length " << got.size();
        EXPECT_TRUE(got == c.want) << c.name;
    }
}

// The line has no NUL after its 4095 bytes: a read past them is a heap overflow that
// the sanitized build reports.
TEST(CaptureLimits, ReadsNoFurtherThanTheCapacity) {
    const size_t size = 5 + 4095;
    std::unique_ptr<char[]> line(new char[size]);
    std::memcpy(line.get(), "From:", 5);
    std::memset(line.get() + 5, 'q', 4095);
    const char* lines[] = {line.get()};
    auto headers = std::make_unique<CapturedHeaders>();
    captureHeaders(lines, 1, *headers);
    EXPECT_EQ(std::strlen(headers->fromValue), 4095u);
}

TEST(CaptureLimits, NullLinesArePassedOver) {
    const char* lines[] = {nullptr, "To: x", nullptr};
    CapturedHeaders headers;
    captureHeaders(lines, 3, headers);
    EXPECT_STREQ(headers.toValue, " x");
    captureHeaders(nullptr, 4, headers);
    EXPECT_STREQ(headers.toValue, "");
}

struct DerivedCase {
    const char* name;
    const char* subjectValue;
    const char* fromValue;
    const char* toValue;
    const char* subjectText;
    const char* fromText;
    const char* toText;
    const char* fullSubjectText;
    const char* fullFromText;
};

const DerivedCase kDerivedCases[] = {
    {"all empty are unknown", "", "", "", "unknown", "unknown", "unknown", "unknown", "unknown"},
    {"worked example", " You have won a prize", " Prize Desk <prizedesk>", " member17",
     "You have won a prize", "<prizedesk>", "member17", " You have won a prize",
     " Prize Desk <prizedesk>"},
    {"three blanks", "   ", "   ", "   ", "unknown", "unknown", "unknown", "   ", "   "},
    {"from runs on past the bracket", "", " Prize Desk <prizedesk> (work)", "", "unknown",
     "<prizedesk> (work)", "unknown", "unknown", " Prize Desk <prizedesk> (work)"},
    {"from without less than skips blanks", "", "  desk", "", "unknown", "desk", "unknown",
     "unknown", "  desk"},
    {"from takes the first less than", "", "a <b> <c>", "", "unknown", "<b> <c>", "unknown",
     "unknown", "a <b> <c>"},
    {"less than alone is shown", "", "  <", "", "unknown", "<", "unknown", "unknown", "  <"},
    {"every white space byte is skipped", "\t\n\v\f\r x", "\t\v y", "\f\r z", "x", "y", "z",
     "\t\n\v\f\r x", "\t\v y"},
    {"high and control bytes are not white space", "\xa0x", "\x01y", "\x1cz", "\xa0x",
     "\x01y", "\x1cz", "\xa0x", "\x01y"},
    {"trailing blanks stay", " a  ", " b  ", " c  ", "a  ", "b  ", "c  ", " a  ", " b  "},
};

class Derive : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(Derive, MakesTheFiveTexts) {
    const DerivedCase& c = GetParam();
    CapturedHeaders headers;
    std::strcpy(headers.subjectValue, c.subjectValue);
    std::strcpy(headers.fromValue, c.fromValue);
    std::strcpy(headers.toValue, c.toValue);
    const LogTexts t = deriveLogTexts(headers);
    const struct {
        const char* field;
        const char* got;
        const char* want;
    } checks[] = {
        {"subjectText", t.subjectText, c.subjectText},
        {"fromText", t.fromText, c.fromText},
        {"toText", t.toText, c.toText},
        {"fullSubjectText", t.fullSubjectText, c.fullSubjectText},
        {"fullFromText", t.fullFromText, c.fullFromText},
    };
    for (const auto& check : checks) {
        EXPECT_STREQ(check.got, check.want)
            << check.field << ": got " << show(check.got) << ", want " << show(check.want);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Derive, ::testing::ValuesIn(kDerivedCases),
                         [](const auto& info) { return caseName(info.param.name); });

}  // namespace
}  // namespace brindlow
