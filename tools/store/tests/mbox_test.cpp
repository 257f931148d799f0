// mboxrd quoting of a copy: which lines get one more '>', the same bytes whatever the
// chunks, the copy back byte for byte once the quoting is undone, and the "From " line.
#include "store/mbox.h"

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::show;

const StoreStamp kStamp = {3, 4, 15, 14, 25, 1, 2};
const WeekName kWeek = {2003, 15};
const std::string kFromLine = "From MAILER-DAEMON Tue Apr 15 14:25:01 2003\n";

// Collects what the writer writes, and how big each write was.
class StringFile : public tools::WritableFile {
public:
    tools::Status write(std::string_view bytes) override {
        text.append(bytes);
        largestWrite = std::max(largestWrite, bytes.size());
        return tools::Status();
    }
    tools::Status close() override { return tools::Status(); }
    std::string text;
    size_t largestWrite = 0;
};

std::string mbox(const std::string& copy, size_t chunk, size_t bufferSize = 7) {
    StringFile file;
    BufferedWriter out(file, bufferSize);
    MboxMessage m(kStamp, kWeek, out);
    for (size_t at = 0; at < copy.size(); at += chunk) m.feed(std::string_view(copy).substr(at, chunk));
    m.finish();
    EXPECT_TRUE(out.flush().ok());
    return file.text;
}

// What a reader of mboxrd does: drop the "From " line and the blank line after the
// message, and take one '>' off every line that is '>'s and then "From ".
std::string unquote(const std::string& message) {
    std::string out;
    size_t at = 0;
    while (at < message.size()) {
        size_t end = message.find('\n', at);
        end = end == std::string::npos ? message.size() : end + 1;
        std::string line = message.substr(at, end - at);
        size_t q = line.find_first_not_of('>');
        if (q != std::string::npos && q > 0 && line.compare(q, 5, "From ") == 0) line.erase(0, 1);
        out += line;
        at = end;
    }
    return out;
}

struct QuoteCase {
    const char* name;
    std::string copy;
    std::string body;  // what stands between the "From " line and the closing blank line
};

const QuoteCase kQuoteCases[] = {
    {"From line in the body", "Subject: x\r\n\r\nFrom here\r\n", "Subject: x\r\n\r\n>From here\r\n"},
    {"quoted From line gets one more", "a\r\n>From x\r\n>>From y\r\n", "a\r\n>>From x\r\n>>>From y\r\n"},
    {"first line of the copy", "From x\r\n", ">From x\r\n"},
    {"From not at a line start", "say From x\r\n", "say From x\r\n"},
    {"From without its blank", "Fromage\r\n>From:\r\n", "Fromage\r\n>From:\r\n"},
    {"quotes and part of From at the end", "a\r\n>>Fro", "a\r\n>>Fro\n"},
    {"no line end at the end", "a\r\nb", "a\r\nb\n"},
    {"empty copy", "", ""},
    {"bare line feeds", "From a\nFrom b\n", ">From a\n>From b\n"},
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, QuotesExactlyTheFromLines) {
    const QuoteCase& c = GetParam();
    const std::string want = kFromLine + c.body + "\n";
    for (size_t chunk : {1u, 2u, 3u, 7u, 4096u}) {
        std::string got = mbox(c.copy, chunk);
        ASSERT_EQ(got, want) << "chunks of " << chunk << ": got " << show(got) << ", want " << show(want);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Quoting, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(Quoting, UnquotingGivesTheCopyBack) {
    std::mt19937 rng(7);
    const char* pieces[] = {"From ", ">", "From", "\r\n", "\n", "x", " ", ">From "};
    for (int round = 0; round < 2000; ++round) {
        std::string copy;
        int n = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int i = 0; i < n; ++i) copy += pieces[std::uniform_int_distribution<int>(0, 7)(rng)];
        if (!copy.empty() && copy.back() != '\n') copy += "\r\n";  // what mbox cannot keep: a last line without end
        std::string got = mbox(copy, 1 + round % 5);
        ASSERT_EQ(got.compare(0, kFromLine.size(), kFromLine), 0);
        ASSERT_EQ(got.back(), '\n');
        std::string body = got.substr(kFromLine.size(), got.size() - kFromLine.size() - 1);
        ASSERT_EQ(unquote(body), copy) << show(copy);
        // No line of the body may start a new message for a reader.
        for (size_t at = 0; at < body.size(); at = body.find('\n', at) + 1) {
            ASSERT_NE(body.compare(at, 5, "From "), 0) << show(body);
            if (body.find('\n', at) == std::string::npos) break;
        }
    }
}

TEST(FromLine, DateHasAsctimeFormInUtc) {
    EXPECT_EQ(mboxDate(StoreStamp{4, 2, 29, 0, 0, 0, 0}, WeekName{2004, 9}), "Sun Feb 29 00:00:00 2004");
    EXPECT_EQ(mboxDate(StoreStamp{0, 1, 1, 23, 59, 59, 0}, WeekName{2000, 0}), "Sat Jan  1 23:59:59 2000");
}

// A line of a million '>' and then "From " is held as a count: the writer never gets
// more than its buffer at once, and the line comes out with one '>' more.
TEST(Quoting, LongRunsOfQuotesAreNeverHeldAsBytes) {
    const std::string copy = std::string(1000000, '>') + "From x\r\n";
    StringFile file;
    BufferedWriter out(file, 4096);
    MboxMessage m(kStamp, kWeek, out);
    for (size_t at = 0; at < copy.size(); at += 65536) m.feed(std::string_view(copy).substr(at, 65536));
    m.finish();
    ASSERT_TRUE(out.flush().ok());
    EXPECT_LE(file.largestWrite, 4096u);
    EXPECT_EQ(file.text, kFromLine + ">" + copy + "\n");
}

// A write that fails is kept: later pieces are dropped and the status tells.
TEST(Writer, KeepsTheFirstFailure) {
    class FailingFile : public tools::WritableFile {
    public:
        tools::Status write(std::string_view) override {
            ++writes;
            return tools::Status::error("cannot write", "C:\\out.mbox", 112, "There is not enough space on the disk.");
        }
        tools::Status close() override { return tools::Status(); }
        int writes = 0;
    } file;
    BufferedWriter out(file, 4);
    out.append("abcdefgh");
    out.append(100, '>');
    EXPECT_FALSE(out.status().ok());
    EXPECT_EQ(out.status().osCode(), 112u);
    EXPECT_EQ(file.writes, 1) << "nothing is written after the failure";
    EXPECT_EQ(out.bytesAppended(), 108u);
}

}  // namespace
}  // namespace store
}  // namespace brindlow
