// The line splitter over every kind of line end, with each line end falling at every
// place of a chunk, lines past the bound (a 10 MB one in 1 KB), and a read that fails
// half way.
#include "common/line_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/memory_file_system.h"

namespace brindlow {
namespace tools {
namespace {

// Holds its own copy of the text, so the lines can still be compared after readAll has returned
// and its reader and chunk are gone. The bound test also fills this type by hand with wanted
// values, so the order of the fields matters to its tables.
struct GotLine {
    std::string text;
    uint64_t number, length, offset;
    LineEnd end;
    bool cut;
};

// A file over a string that hands out at most `most` bytes a read (less than asked, as
// pipes and some file systems do).
class StringFile final : public ReadableFile {
public:
    // The default for `most` is the largest size_t, which drops out of the min in read() and
    // leaves the caller's capacity and the remaining bytes as the limits.
    explicit StringFile(std::string bytes, size_t most = static_cast<size_t>(-1))
        : bytes_(std::move(bytes)), most_(most) {}
    // The end of the file is told by an ok status with *got at 0: once position_ reaches the size,
    // the remainder in the min is 0. A short read before that is normal, so a reader must not take
    // one for the end.
    Status read(char* buffer, size_t capacity, size_t* got) override {
        *got = std::min({capacity, most_, bytes_.size() - position_});
        std::memcpy(buffer, bytes_.data() + position_, *got);
        position_ += *got;
        return Status();
    }

private:
    std::string bytes_;
    size_t most_;
    size_t position_ = 0;
};

// Drains the reader and checks how it stopped, so the tests that use it need to compare lines
// alone. If mostCapacity is given it must be set before the call, because the maximum is taken
// against the value already there.
std::vector<GotLine> readAll(ReadableFile& file, size_t chunkSize, size_t bound, bool splitCr,
                             size_t* mostCapacity = nullptr) {
    std::vector<char> chunk(chunkSize);  // exactly its size, so a stray write shows under ASan
    LineReader reader(file, chunk.data(), chunk.size(), bound, splitCr);
    std::vector<GotLine> lines;
    Line line;
    while (reader.next(&line)) {
        lines.push_back({std::string(line.text), line.number, line.length, line.offset, line.end, line.cut()});
        // Sampled after each line and not once at the end, so the largest buffer seen after a long
        // line counts even if a short line follows it.
        if (mostCapacity != nullptr) *mostCapacity = std::max(*mostCapacity, reader.lineBufferCapacity());
    }
    // next() returns false both at the end of the file and on a failed read, so the status is what
    // tells the two apart.
    EXPECT_TRUE(reader.status().ok()) << describe(reader.status());
    EXPECT_FALSE(reader.next(&line)) << "a reader at its end stays there";
    return lines;
}

// Has no number or length: the test takes the number from the position in the list and the length
// from the text, which holds because no line here comes near the bound.
struct Want {
    std::string text;
    uint64_t offset;
    LineEnd end;
};

struct SplitCase {
    const char* what;
    std::string bytes;
    bool splitCr;
    std::vector<Want> lines;
};

// Comparing names instead of the enum values makes a failed check print "crlf" against "lf". The
// switch has no default, so a compiler that warns about unhandled enumerators will point here when
// one is added.
const char* endName(LineEnd e) {
    switch (e) {
    case LineEnd::crlf: return "crlf";
    case LineEnd::lf: return "lf";
    case LineEnd::cr: return "cr";
    case LineEnd::none: return "none";
    }
    return "?";
}

TEST(LineReader, EveryLineEndAtEveryPlaceOfAChunk) {
    // A string made by count, because a literal with a NUL in it would be cut at that NUL when
    // turned into a std::string.
    const std::string nul(1, '\0');
    // Offsets count from the start of the file and include the line ends. In "a\r\nbc\ndef", "a"
    // is at 0, its CR LF takes 1 and 2, "bc" starts at 3, its LF is at 5 and "def" starts at 6. In
    // "\r\r\n" without splitCr only the CR next to the LF belongs to the end, so the first one
    // stays as text.
    const SplitCase cases[] = {
        {"empty file", "", false, {}},
        {"only a line feed", "\n", false, {{"", 0, LineEnd::lf}}},
        {"empty lines", "\n\n\n", false, {{"", 0, LineEnd::lf}, {"", 1, LineEnd::lf}, {"", 2, LineEnd::lf}}},
        {"CR LF, LF, no end", "a\r\nbc\ndef", false,
         {{"a", 0, LineEnd::crlf}, {"bc", 3, LineEnd::lf}, {"def", 6, LineEnd::none}}},
        {"empty CR LF lines", "\r\n\r\n", false, {{"", 0, LineEnd::crlf}, {"", 2, LineEnd::crlf}}},
        {"a lone CR is text", "a\rb\n", false, {{"a\rb", 0, LineEnd::lf}}},
        {"a lone CR ends a line with splitCr", "a\rb\n", true, {{"a", 0, LineEnd::cr}, {"b", 2, LineEnd::lf}}},
        {"CR-only lines", "one\rtwo\rthree", true,
         {{"one", 0, LineEnd::cr}, {"two", 4, LineEnd::cr}, {"three", 8, LineEnd::none}}},
        {"CR LF is one end with splitCr", "a\r\nb\r\n", true, {{"a", 0, LineEnd::crlf}, {"b", 3, LineEnd::crlf}}},
        {"a CR ending the file, kept", "ab\r", false, {{"ab\r", 0, LineEnd::none}}},
        {"a CR ending the file, an end", "ab\r", true, {{"ab", 0, LineEnd::cr}}},
        {"only a CR", "\r", false, {{"\r", 0, LineEnd::none}}},
        {"only a CR, split", "\r", true, {{"", 0, LineEnd::cr}}},
        {"CR CR LF", "\r\r\n", false, {{"\r", 0, LineEnd::crlf}}},
        {"CR CR LF, split", "\r\r\n", true, {{"", 0, LineEnd::cr}, {"", 1, LineEnd::crlf}}},
        {"CR CR, split", "x\r\ry", true, {{"x", 0, LineEnd::cr}, {"", 2, LineEnd::cr}, {"y", 3, LineEnd::none}}},
        {"LF CR, split", "\n\r", true, {{"", 0, LineEnd::lf}, {"", 1, LineEnd::cr}}},
        {"NUL bytes inside lines", "a" + nul + "b\n" + nul + nul + "\n" + nul, false,
         {{"a" + nul + "b", 0, LineEnd::lf}, {nul + nul, 4, LineEnd::lf}, {nul, 7, LineEnd::none}}},
        {"Ctrl-Z is text", "a\x1A\nb", false, {{"a\x1A", 0, LineEnd::lf}, {"b", 3, LineEnd::none}}},
        {"many CRs before an LF", "ab\r\r\r\ncd", false, {{"ab\r\r", 0, LineEnd::crlf}, {"cd", 6, LineEnd::none}}},
    };
    for (const SplitCase& c : cases) {
        // Sizes 1 to 7 move the chunk borders through these short inputs, so a CR and its LF land
        // on both sides of a border as well as together. 4096 holds each input whole.
        for (size_t chunkSize : {1, 2, 3, 4, 5, 6, 7, 4096}) {
            // With one byte a read, a large chunk is handed over nearly empty, which checks that
            // the reader goes by the count it got and not by the size of the chunk.
            for (size_t most : {static_cast<size_t>(-1), static_cast<size_t>(1)}) {
                // Made anew for each run, since its position only moves forward and a used file
                // would read as empty.
                StringFile file(c.bytes, most);
                const std::vector<GotLine> got = readAll(file, chunkSize, kDefaultLineBound, c.splitCr);
                const std::string where = std::string(c.what) + ", chunk " + std::to_string(chunkSize) +
                                          (most == 1 ? ", one byte a read" : "");
                // An assert and not an expect, because the loop below indexes c.lines by the
                // position in got.
                ASSERT_EQ(got.size(), c.lines.size()) << where;
                for (size_t i = 0; i < got.size(); ++i) {
                    const std::string at = where + ", line " + std::to_string(i + 1);
                    EXPECT_EQ(got[i].text, c.lines[i].text) << at;
                    EXPECT_EQ(got[i].length, c.lines[i].text.size()) << at;
                    EXPECT_EQ(got[i].number, i + 1) << at;
                    EXPECT_EQ(got[i].offset, c.lines[i].offset) << at;
                    EXPECT_EQ(endName(got[i].end), endName(c.lines[i].end)) << at;
                    EXPECT_FALSE(got[i].cut) << at;
                }
            }
        }
    }
}

TEST(LineReader, CrAtTheVeryEndOfAChunkThenLfInTheNext) {
    // Chunk of 4: "abc\r" | "\ndef" | "\r" | "\r\ngh"
    for (bool splitCr : {false, true}) {
        // The fourth byte is the CR, so the first chunk is used up before the reader can know
        // whether an LF follows. It has to carry that question over into the next read.
        StringFile file("abc\r\ndef\r\r\ngh");
        const std::vector<GotLine> got = readAll(file, 4, kDefaultLineBound, splitCr);
        if (!splitCr) {
            ASSERT_EQ(got.size(), 3u);
            EXPECT_EQ(got[1].text, "def\r");
            EXPECT_EQ(got[1].end, LineEnd::crlf);
        } else {
            // With splitCr the CR at 8 ends "def". The CR at 9 and the LF at 10 then end an empty
            // line, so there is one line more than without it, while "gh" starts at 11 either way.
            ASSERT_EQ(got.size(), 4u);
            EXPECT_EQ(got[1].text, "def");
            EXPECT_EQ(got[1].end, LineEnd::cr);
            EXPECT_EQ(got[2].text, "");
            EXPECT_EQ(got[2].offset, 9u);
            EXPECT_EQ(got[2].end, LineEnd::crlf);
        }
        EXPECT_EQ(got[0].text, "abc");
        EXPECT_EQ(got[0].end, LineEnd::crlf);
        EXPECT_EQ(got.back().text, "gh");
        EXPECT_EQ(got.back().offset, 11u);
        EXPECT_EQ(got.back().end, LineEnd::none);
    }
}

// Past the bound the text stops growing but the counting goes on: length is the full length
// without the line end, and cut is wanted exactly where that length is larger than the bound.
TEST(LineReader, LinesPastTheBoundAreMeasuredAndCut) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t bound;
        bool splitCr;
        std::vector<GotLine> lines;  // number, length, offset, end, cut as wanted
    };
    // "abcdef\rgh\n" with bound 4 shows both rules for a CR that falls in the dropped part. As
    // text it counts, giving 6 + 1 + 2 = 9; as an end it does not, giving 6, and "gh" starts at 7.
    // With bound 0 the empty line is not cut, since nothing of it was lost.
    const Case cases[] = {
        {"cut to the bound", "abcdefgh\nxy\n", 4, false,
         {{"abcd", 1, 8, 0, LineEnd::lf, true}, {"xy", 2, 2, 9, LineEnd::lf, false}}},
        {"exactly the bound is whole", "abcd\r\nabcde", 4, false,
         {{"abcd", 1, 4, 0, LineEnd::crlf, false}, {"abcd", 2, 5, 6, LineEnd::none, true}}},
        {"the CR of CR LF past the bound", "abcdefg\r\nz", 4, false,
         {{"abcd", 1, 7, 0, LineEnd::crlf, true}, {"z", 2, 1, 9, LineEnd::none, false}}},
        {"a lone CR past the bound is text", "abcdef\rgh\n", 4, false, {{"abcd", 1, 9, 0, LineEnd::lf, true}}},
        {"a lone CR past the bound ends the line", "abcdef\rgh\n", 4, true,
         {{"abcd", 1, 6, 0, LineEnd::cr, true}, {"gh", 2, 2, 7, LineEnd::lf, false}}},
        {"a last line past the bound with a CR", "abcdef\r", 4, false, {{"abcd", 1, 7, 0, LineEnd::none, true}}},
        {"bound 0 measures only", "abc\n\nde", 0, false,
         {{"", 1, 3, 0, LineEnd::lf, true}, {"", 2, 0, 4, LineEnd::lf, false}, {"", 3, 2, 5, LineEnd::none, true}}},
    };
    for (const Case& c : cases) {
        // Small chunks make a line cross the bound in a later chunk than the one it began in,
        // while 4096 shows the whole line at once. Both must give the same cut.
        for (size_t chunkSize : {1, 2, 3, 5, 7, 4096}) {
            StringFile file(c.bytes);
            const std::vector<GotLine> got = readAll(file, chunkSize, c.bound, c.splitCr);
            const std::string where = std::string(c.what) + ", chunk " + std::to_string(chunkSize);
            ASSERT_EQ(got.size(), c.lines.size()) << where;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].text, c.lines[i].text) << where << ", line " << i + 1;
                EXPECT_EQ(got[i].number, c.lines[i].number) << where << ", line " << i + 1;
                EXPECT_EQ(got[i].length, c.lines[i].length) << where << ", line " << i + 1;
                EXPECT_EQ(got[i].offset, c.lines[i].offset) << where << ", line " << i + 1;
                EXPECT_EQ(endName(got[i].end), endName(c.lines[i].end)) << where << ", line " << i + 1;
                EXPECT_EQ(got[i].cut, c.lines[i].cut) << where << ", line " << i + 1;
            }
        }
    }
}

// Bytes made as they are read: a line of `length` x's, its end, then "tail\n".
class LongLineFile final : public ReadableFile {
public:
    // The "tail" line shows that the reader finds its place again after a line it had to drop most
    // of.
    LongLineFile(uint64_t length, std::string end) : length_(length), end_(std::move(end) + "tail\n") {}
    Status read(char* buffer, size_t capacity, size_t* got) override {
        size_t n = 0;
        while (n < capacity && position_ < length_ + end_.size()) {
            // Past the x's the index counts from the start of end_, so the byte at position
            // length_ is end_[0]. Nothing but the short end is stored, which keeps the file itself
            // from needing the memory of the line.
            buffer[n++] = position_ < length_ ? 'x' : end_[position_ - length_];
            ++position_;
        }
        *got = n;
        return Status();
    }

private:
    uint64_t length_;
    std::string end_;
    uint64_t position_ = 0;
};

// The line is 10485760 bytes, and the chunk of 4096 is larger than the bound, so a single chunk
// already holds more than may be kept.
TEST(LineReader, TenMegabyteLineInOneKilobyte) {
    constexpr uint64_t kLength = 10u << 20;
    constexpr size_t kBound = 1024;
    for (const char* end : {"\n", "\r\n"}) {
        LongLineFile file(kLength, end);
        size_t mostCapacity = 0;
        const std::vector<GotLine> got = readAll(file, 4096, kBound, false, &mostCapacity);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].text, std::string(kBound, 'x'));
        EXPECT_EQ(got[0].length, kLength);
        EXPECT_TRUE(got[0].cut);
        EXPECT_EQ(got[1].text, "tail");
        EXPECT_EQ(got[1].number, 2u);
        // The tail starts at 10485761 after an LF and at 10485762 after a CR LF, so a miscounted
        // dropped byte would show here.
        EXPECT_EQ(got[1].offset, kLength + std::strlen(end));
        // The reader's own memory: the bound and no more, however long the line.
        EXPECT_LE(mostCapacity, kBound + 32);
    }
}

TEST(LineReader, LineBufferGrowsOnlyAsFarAsTheBound) {
    // Lines that span chunks are gathered; the gathering stops at the bound exactly
    // (a string's own growth would double past it).
    for (size_t bound : {size_t(100), size_t(1000), size_t(5000)}) {
        // With bound 100 the line is 307 bytes and arrives in chunks of 7, so it cannot be served
        // from one chunk and the buffer has to be filled in many small steps, up to the bound and
        // past it.
        LongLineFile file(3 * bound + 7, "\n");
        size_t mostCapacity = 0;
        const std::vector<GotLine> got = readAll(file, 7, bound, false, &mostCapacity);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].text.size(), bound);
        EXPECT_EQ(got[0].length, 3 * bound + 7);
        EXPECT_LE(mostCapacity, bound + 32) << bound;
    }
}

TEST(LineReader, ReadErrorHalfWayIsReported) {
    MemoryFileSystem fs;
    fs.addFile("C:\\logs\\spamlog.log", "one\ntwo\nthree\n");
    std::unique_ptr<ReadableFile> file;
    ASSERT_TRUE(fs.openRead("C:\\logs\\spamlog.log", &file).ok());
    // Four bytes hold "one\n" exactly. The first line therefore uses up the chunk and the second
    // next() has to read again; a larger chunk could already hold "two" and hide the failure.
    char chunk[4];
    LineReader reader(*file, chunk, sizeof chunk);
    Line line;
    ASSERT_TRUE(reader.next(&line));
    EXPECT_EQ(line.text, "one");
    // Set after the file was opened and read from once, so it acts on a file that is already open.
    fs.failOn("read", "C:\\logs\\spamlog.log", 23);  // ERROR_CRC
    EXPECT_FALSE(reader.next(&line));
    EXPECT_FALSE(reader.status().ok());
    EXPECT_EQ(reader.status().osCode(), 23u);
    EXPECT_EQ(reader.status().path(), "C:\\logs\\spamlog.log");
    EXPECT_FALSE(reader.next(&line)) << "a failed reader stays failed";
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
