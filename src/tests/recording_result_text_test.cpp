// describeResult: the pieces for every list type and match kind, the time-out's own
// form, the address's digits, and what happens when Korvane's texts are too long.
#include "recording/result_text.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::caseName;
using testing_support::show;

// A MatchInfo with room behind it, as in Korvane's memory: the inline texts at matchText
// and at listRef run on past their fields.
struct MatchBytes {
    MatchInfo match;
    char tail[1024];
};

void putInline(MatchBytes& bytes, size_t offset, const std::string& text) {
    ASSERT_LE(offset + text.size() + 1, sizeof bytes);
    std::memcpy(reinterpret_cast<char*>(&bytes) + offset, text.c_str(), text.size() + 1);
}

struct ResultCase {
    const char* name;
    int32_t matchKind;
    int32_t listType;
    uint8_t address[4];
    std::string matchText;   // written at matchText when kind is 4
    std::string inlineText;  // written at listRef for kind 3 and list type 8
    std::string listName;    // the ListInfo's name for list type 7
    std::string want;
};

const std::string k300(300, 'n');

const ResultCase kResultCases[] = {
    // The worked examples.
    {"nothing recognised", 0, 0, {}, "", "", "", ""},
    {"wlist from", 0, 3, {}, "", "", "", " wlist from"},
    {"blist address", 0, 2, {10, 0, 0, 5}, "", "", "", " blist 10.0.0.5"},
    {"body alone", 2, 0, {}, "", "", "", " body"},
    {"blist from body", 2, 1, {}, "", "", "", " blist from body"},
    {"a-wlist address and text", 4, 6, {192, 168, 1, 20}, "xyz", "", "",
     " a-wlist 192.168.1.20 xyz"},
    {"named list and address", 0, 7, {127, 0, 0, 2}, "", "", "zoneA", " zoneA 127.0.0.2"},
    {"inline list and text", 4, 8, {}, "hit", "listB", "", " listB hit"},
    {"time-out", 3, 0, {}, "", "zoneA", "", " time-out zoneA"},
    // Each list type's pieces.
    {"wlist address", 0, 4, {1, 2, 3, 4}, "", "", "", " wlist 1.2.3.4"},
    {"a-wlist from", 0, 5, {}, "", "", "", " a-wlist from"},
    {"list type 8 adds no address", 0, 8, {9, 9, 9, 9}, "", "listB", "", " listB"},
    {"list type 0 adds nothing", 0, 0, {9, 9, 9, 9}, "", "", "", ""},
    {"list type 9 adds nothing", 0, 9, {9, 9, 9, 9}, "", "", "", ""},
    {"list type -1 adds nothing", 0, -1, {9, 9, 9, 9}, "", "", "", ""},
    {"unknown kind adds nothing", 5, 1, {}, "ignored", "", "", " blist from"},
    // The time-out ignores everything else.
    {"time-out ignores list type 1", 3, 1, {}, "", "zoneB", "", " time-out zoneB"},
    {"time-out ignores list type 6", 3, 6, {1, 1, 1, 1}, "", "z", "", " time-out z"},
    {"time-out with empty text keeps its blank", 3, 2, {}, "", "", "", " time-out "},
    // Addresses and texts.
    {"zero address", 0, 2, {0, 0, 0, 0}, "", "", "", " blist 0.0.0.0"},
    {"byte 255 is never negative", 0, 4, {255, 255, 128, 0}, "", "", "", " wlist 255.255.128.0"},
    {"empty match text leaves a blank", 4, 0, {}, "", "", "", " "},
    {"empty list name gives two blanks", 0, 7, {1, 2, 3, 4}, "", "", "", "  1.2.3.4"},
    {"body comes after the address", 2, 2, {1, 2, 3, 4}, "", "", "", " blist 1.2.3.4 body"},
    {"text comes after from", 4, 3, {}, "m", "", "", " wlist from m"},
    {"long match text runs on", 4, 1, {}, "a match text longer than its field", "", "",
     " blist from a match text longer than its field"},
    // Too long for 259 characters: cut, never overrun.
    // matchText runs on over listRef and address, so a long one goes with list types
    // that use neither.
    {"long match text is cut at 259", 4, 5, {}, k300, "", "", (" a-wlist from " + k300).substr(0, 259)},
    {"long list name is cut and the address dropped", 0, 7, {1, 2, 3, 4}, "", "", k300,
     (" " + k300).substr(0, 259)},
    {"long time-out text is cut", 3, 0, {}, "", k300, "", (" time-out " + k300).substr(0, 259)},
    {"exactly 259 fits", 4, 1, {}, std::string(247, 'm'), "", "", " blist from " + std::string(247, 'm')},
    {"260 loses the last", 4, 1, {}, std::string(248, 'm'), "", "", " blist from " + std::string(247, 'm')},
    {"list name filling the text drops the address", 0, 7, {1, 2, 3, 4}, "", "",
     std::string(258, 'n'), " " + std::string(258, 'n')},
};

class Describe : public ::testing::TestWithParam<ResultCase> {};

TEST_P(Describe, BuildsThePieces) {
    const ResultCase& c = GetParam();
    auto bytes = std::make_unique<MatchBytes>();
    std::memset(bytes.get(), 0, sizeof *bytes);
    ListInfo list{};
    MatchInfo& match = bytes->match;
    match.matchKind = c.matchKind;
    match.listType = c.listType;
    std::memcpy(match.address, c.address, sizeof match.address);
    if (c.listType == MatchInfo::kListNamed && c.matchKind != MatchInfo::kKindTimeout) {
        list.listName = c.listName.c_str();
        match.listRef.list = &list;
    } else {
        putInline(*bytes, offsetof(MatchInfo, listRef), c.inlineText);
    }
    // A long matchText runs on over listRef, as Korvane's may; the rows that use one do
    // not use listRef.
    if (c.matchKind == MatchInfo::kKindText) {
        putInline(*bytes, offsetof(MatchInfo, matchText), c.matchText);
    }

    char result[kResultTextCapacity];
    std::memset(result, '#', sizeof result);
    describeResult(match, result, sizeof result);
    EXPECT_EQ(std::string(result), c.want)
        << "got " << show(result) << ", want " << show(c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Describe, ::testing::ValuesIn(kResultCases),
                         [](const auto& info) { return caseName(info.param.name); });

// Korvane's text is read only as far as room remains: a list name of 259 bytes with no
// NUL after it sits at the very end of a heap block, so one byte more would be caught.
TEST(DescribeLimits, ReadsKorvaneTextOnlyAsFarAsRoomRemains) {
    const size_t size = kResultTextCapacity - 1;
    std::unique_ptr<char[]> name(new char[size]);
    std::memset(name.get(), 'k', size);
    ListInfo list{};
    list.listName = name.get();
    MatchInfo match{};
    match.listType = MatchInfo::kListNamed;
    match.listRef.list = &list;
    char result[kResultTextCapacity];
    describeResult(match, result, sizeof result);
    EXPECT_EQ(std::string(result), " " + std::string(258, 'k'));
}

TEST(DescribeLimits, HonoursASmallerCapacity) {
    MatchInfo match{};
    match.matchKind = MatchInfo::kKindBody;
    match.listType = 2;
    const uint8_t address[4] = {10, 20, 30, 40};
    std::memcpy(match.address, address, sizeof address);
    char result[12];
    std::memset(result, '#', sizeof result);
    describeResult(match, result, 8);
    EXPECT_STREQ(result, " blist ");
    EXPECT_EQ(result[8], '#') << "wrote past the capacity it was given";
}

}  // namespace
}  // namespace brindlow
