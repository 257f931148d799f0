// Line splitting over chunks: the same lines whatever the chunk boundaries (a CR LF split
// between reads included), overlong lines cut and flagged, a last line without its line
// end flagged.
#include "store_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::show;

struct Seen {
    std::string bytes;
    uint64_t fullLength;
    bool lf, crlf, cut;
};

std::vector<Seen> split(const std::string& data, size_t capacity, size_t chunk) {
    std::vector<Seen> seen;
    std::vector<char> buffer(capacity);
    LineSplitter splitter(buffer.data(), capacity,
                          [](void* context, const RawLine& line) {
                              static_cast<std::vector<Seen>*>(context)->push_back(
                                  {std::string(line.bytes, line.length), line.fullLength, line.endsWithLf,
                                   line.endsWithCrLf, line.cut});
                          },
                          &seen);
    for (size_t at = 0; at < data.size(); at += chunk)
        splitter.feed(data.data() + at, std::min(chunk, data.size() - at));
    splitter.finish();
    return seen;
}

std::string describe(const std::vector<Seen>& lines) {
    std::string out;
    for (const Seen& s : lines)
        out += show(s.bytes) + "/" + std::to_string(s.fullLength) + (s.lf ? "L" : "") + (s.crlf ? "C" : "") +
               (s.cut ? "X" : "") + " ";
    return out;
}

TEST(LineSplitter, ChunkBoundariesDoNotChangeTheLines) {
    const std::string data = "one\r\ntwo\n\r\n\nlonger line here\r\nlast";
    const std::string want = describe(split(data, 64, data.size()));
    EXPECT_EQ(want, "\"one\"/3LC \"two\"/3L \"\"/0LC \"\"/0L \"longer line here\"/16LC \"last\"/4 ");
    for (size_t chunk = 1; chunk < data.size(); ++chunk)
        EXPECT_EQ(describe(split(data, 64, chunk)), want) << "chunks of " << chunk;
}

TEST(LineSplitter, OverlongLinesAreCutAndCounted) {
    // Capacity 4: "abcd" fits; "abcde" is cut; a CR that falls just past the capacity
    // still counts as the line end's, so "wxyz\r\n" is whole.
    const std::string data = "abcd\r\nabcdefg\r\nwxyz\r\n";
    for (size_t chunk : {1u, 3u, 64u}) {
        std::vector<Seen> got = split(data, 4, chunk);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(describe(got), "\"abcd\"/4LC \"abcd\"/7LCX \"wxyz\"/4LC ") << "chunks of " << chunk;
    }
}

TEST(LineSplitter, EmptyInputHasNoLines) { EXPECT_TRUE(split("", 8, 1).empty()); }

}  // namespace
}  // namespace store
}  // namespace brindlow
