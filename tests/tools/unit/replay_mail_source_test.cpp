// Stored messages split as Korvane hands them over: header lines one per physical line
// with their own line ends, the rest from the blank line on; mboxes cut into their
// messages and unquoted back to the bytes each message had before it was stored.
#include "mail_source.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_text.h"

namespace brindlow {
namespace replay {
namespace {

using testing_support::show;

// A real stream over the bytes, as the tool reads its files.
struct TempFile {
    // tmpfile opens a binary stream, so a "\r\n" in the bytes reaches the reader unchanged. The
    // rewind is needed because the position stands behind the bytes just written.
    explicit TempFile(const std::string& bytes) : file(std::tmpfile()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
    }
    // Closing a tmpfile stream also deletes the file, so the struct must outlive the reads made
    // through it.
    ~TempFile() { std::fclose(file); }
    std::FILE* file;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

// bodyOffset counts from the first byte and points at the blank line itself, not behind it: "To:
// b\n\nbody\n" has a header of 6 bytes and an offset of 6.
struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> headers;
    size_t bodyOffset;
};

TEST(MailSource, SingleMessagesSplitAtTheBlankLine) {
    const std::string longLine = "X-Long: " + std::string(100000, 'a') + "\r\n";
    // The offsets are the summed lengths of the expected header lines. In the first case these are
    // 14 + 6 + 21 = 41 bytes; in the spaces case 6 + 3 + 5 = 14, because the line of two spaces
    // still belongs to the header.
    const SplitCase cases[] = {
        {"crlf with a folded field", "Subject: one\r\n two\r\nFrom: a@example.org\r\n\r\nbody\r\n",
         {"Subject: one\r\n", " two\r\n", "From: a@example.org\r\n"}, 41},
        {"lf only", "To: b\n\nbody\n", {"To: b\n"}, 6},
        {"no blank line: all header, empty rest", "To: b\r\nSubject: x", {"To: b\r\n", "Subject: x"}, 17},
        {"blank first line: no header", "\r\nbody", {}, 0},
        {"a header line longer than the read buffer", longLine + "\r\n", {longLine}, longLine.size()},
        {"a line of spaces is not blank", "To: b\n  \nbody\n\nmore", {"To: b\n", "  \n", "body\n"}, 14},
        {"empty file", "", {}, 0},
    };
    for (const SplitCase& c : cases) {
        TempFile f(c.bytes);
        SplitMessage split;
        std::string error;
        // A default span with the flag false takes the stream as one plain message. The null sink
        // asks for no body, so bodyOffset alone tells where the rest lies.
        ASSERT_TRUE(readMessage(f.file, MessageSpan{}, false, &split, nullptr, &error)) << c.name << error;
        EXPECT_EQ(split.headerLines, c.headers) << c.name;
        EXPECT_EQ(split.bodyOffset, static_cast<int64_t>(c.bodyOffset)) << c.name;
        // What the plug-in copies: the header lines, then the file from bodyOffset on.
        EXPECT_EQ(joined(split.headerLines) + c.bytes.substr(c.bodyOffset), c.bytes) << c.name;
    }
}

TEST(MailSource, AHeaderThatNeverEndsIsRefused) {
    // Lines of 1011 bytes are added until the total has just passed kMaxHeaderBytes, and no blank
    // line is among them.
    std::string bytes;
    while (bytes.size() <= kMaxHeaderBytes) bytes += "X-Filler: " + std::string(1000, 'f') + "\n";
    TempFile f(bytes);
    SplitMessage split;
    std::string error;
    EXPECT_FALSE(readMessage(f.file, MessageSpan{}, false, &split, nullptr, &error));
    EXPECT_NE(error.find("no blank line ends the header"), std::string::npos) << error;
}

TEST(MailSource, MboxIsToldByItsFirstLine) {
    // The space after "From" decides: "From:" is an ordinary header field, "Fro" is too short to
    // hold the mark, and a leading blank moves it off the start of the line.
    const struct {
        const char* bytes;
        bool mbox;
    } cases[] = {{"From sender@example.org Mon Jan  1 00:00:00 2024\n", true},
                 {"From: sender@example.org\n", false},
                 {"Fro", false},
                 {" From x\n", false}};
    for (const auto& c : cases) {
        TempFile f(c.bytes);
        EXPECT_EQ(looksLikeMbox(f.file), c.mbox) << show(c.bytes);
        // replayAll hands the same stream to scanMbox straight after this test, so looking must
        // not move the position.
        EXPECT_EQ(std::ftell(f.file), 0) << "left at the start";
    }
}

// Stores messages as an mboxrd writer does: a separator line before each, every line
// that begins with '>'s and "From " gets one more '>', and an empty line after each.
std::string mboxOf(const std::vector<std::string>& messages, const char* lineEnd) {
    std::string out;
    for (const std::string& m : messages) {
        out += std::string("From sender@example.invalid Thu Jan  1 00:00:00 2026") + lineEnd;
        size_t at = 0;
        while (at < m.size()) {
            size_t end = m.find('\n', at);
            // A last line without '\n' runs to the end of the message; the others keep their own
            // line end.
            end = end == std::string::npos ? m.size() : end + 1;
            std::string line = m.substr(at, end - at);
            size_t quotes = line.find_first_not_of('>');
            // Comparing five characters takes in the space, so "From\n" and "Fromage" stay as they
            // are while ">From twice" is stored as ">>From twice". npos means a last line made of
            // nothing but '>'.
            if (quotes != std::string::npos && line.compare(quotes, 5, "From ") == 0) out += '>';
            out += line;
            at = end;
        }
        out += lineEnd;
    }
    return out;
}

// Takes an mbox through the whole path: recognised, scanned into spans, then each span read from
// the same stream. Failures are reported with EXPECT, so the messages gathered so far still reach
// the caller.
std::vector<std::string> replayAll(const std::string& mbox) {
    TempFile f(mbox);
    std::vector<std::string> out;
    std::vector<MessageSpan> spans;
    std::string error;
    EXPECT_TRUE(looksLikeMbox(f.file));
    EXPECT_TRUE(scanMbox(f.file, &spans, &error)) << error;
    for (const MessageSpan& span : spans) {
        std::string body;
        // The sink appends because a body may arrive in several pieces; returning true asks for
        // the next one.
        BodySink sink = [&body](const char* data, size_t size) {
            body.append(data, size);
            return true;
        };
        SplitMessage split;
        EXPECT_TRUE(readMessage(f.file, span, true, &split, &sink, &error)) << error;
        // The body starts with the blank line, so header lines and body put together are the
        // message's own bytes.
        out.push_back(joined(split.headerLines) + body);
    }
    return out;
}

TEST(MailSource, MboxMessagesComeBackAsTheyWereBeforeStoring) {
    // The NUL is added by itself because a string built from a literal would end at it.
    std::string nul = "Subject: nul\n\nbefore";
    nul += '\0';
    nul += "after\n";
    const std::vector<std::string> messages = {
        "Subject: plain\nFrom: a@example.org\n\nHello.\n",
        "Subject: quoting\n\nFrom here on, quoted.\n>From twice\n>>From deeper\nFrom\nFromage\n",
        "Subject: no body\n",
        "Subject: blank lines kept\n\n\n\nlast\n\n",
        "Subject: long line\n\n" + std::string(200000, 'z') + "\nFrom after a long line\n",
        nul,
    };
    // The line end applies to the separators and the closing empty lines. The messages keep their
    // '\n', so the second round reads an mbox with mixed line ends.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        std::vector<std::string> got = replayAll(mboxOf(messages, lineEnd));
        // An ASSERT, because the loop below indexes got by the positions of messages.
        ASSERT_EQ(got.size(), messages.size()) << "line end " << show(lineEnd);
        for (size_t i = 0; i < messages.size(); ++i)
            EXPECT_EQ(got[i], messages[i]) << "message " << i << ": got " << show(got[i])
                                           << ", want " << show(messages[i]);
    }
}

TEST(MailSource, MboxHeaderLinesAreUnquotedAndSplitLikeAnyOther) {
    // The first message ends with the empty line that the mbox adds before "From y". The second
    // has no such line and ends with the file.
    TempFile f("From x\nSubject: a\n folded\n>From quoted header\n\nFrom y\nTo: b\n");
    std::vector<MessageSpan> spans;
    std::string error;
    ASSERT_TRUE(scanMbox(f.file, &spans, &error));
    ASSERT_EQ(spans.size(), 2u);
    SplitMessage split;
    // The sink assigns instead of appending, so even a call with no bytes would replace "unset"
    // and be noticed.
    std::string body = "unset";
    BodySink sink = [&body](const char* d, size_t n) {
        body.assign(d, n);
        return true;
    };
    ASSERT_TRUE(readMessage(f.file, spans[0], true, &split, &sink, &error));
    EXPECT_EQ(split.headerLines,
              std::vector<std::string>({"Subject: a\n", " folded\n", "From quoted header\n"}));
    EXPECT_EQ(body, "unset") << "the mbox's closing empty line is not the message's";
    // The same split is used again: the lines of the first message must be gone from it after this
    // call.
    ASSERT_TRUE(readMessage(f.file, spans[1], true, &split, nullptr, &error));
    EXPECT_EQ(split.headerLines, std::vector<std::string>({"To: b\n"}));
}

TEST(MailSource, ASinkThatFailsStopsTheMessage) {
    TempFile f("From x\nTo: b\n\nbody\n");
    std::vector<MessageSpan> spans;
    std::string error;
    ASSERT_TRUE(scanMbox(f.file, &spans, &error));
    // The message has a body, so the sink is called and its false must come back as a failed read
    // with an error text.
    BodySink refuse = [](const char*, size_t) { return false; };
    SplitMessage split;
    EXPECT_FALSE(readMessage(f.file, spans[0], true, &split, &refuse, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
