// Stored messages split as Korvane hands them over: header lines one per physical line
// with their own line ends, the rest from the blank line on; mboxes cut into their
// messages and unquoted back to the bytes each message had before it was stored; and
// the files Korvane could not have handed over refused at the line of the fault.
#include "replay/mail_source.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace replay {
namespace {

using testing::BytesFile;
using testing_support::show;
using namespace std::string_literals;

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> headers;
    size_t bodyOffset;
};

TEST(MailSource, SingleMessagesSplitAtTheBlankLine) {
    const std::string longLine = "X-Long: " + std::string(100000, 'a') + "\r\n";
    const SplitCase cases[] = {
        {"crlf with a folded field", "Subject: one\r\n two\r\nFrom: a@example.org\r\n\r\nbody\r\n",
         {"Subject: one\r\n", " two\r\n", "From: a@example.org\r\n"}, 41},
        {"lf only", "To: b\n\nbody\n", {"To: b\n"}, 6},
        {"no blank line: all header, empty rest", "To: b\r\nSubject: x", {"To: b\r\n", "Subject: x"}, 17},
        {"blank first line: no header", "\r\nbody", {}, 0},
        {"a header line longer than the read buffer", longLine + "\r\n", {longLine}, longLine.size()},
        {"a line of spaces is not blank", "To: b\n  \nbody\n\nmore", {"To: b\n", "  \n", "body\n"}, 14},
        {"NUL bytes and lone CRs in the rest are the rest's", "To: b\n\nx\ry\0z\r"s, {"To: b\n"}, 6},
    };
    // Reads in one piece and in pieces of 1 and 7 bytes give the same split.
    for (size_t maxRead : {size_t(1) << 20, size_t(1), size_t(7)}) {
        for (const SplitCase& c : cases) {
            BytesFile file(c.bytes, 0, maxRead);
            SplitMessage split;
            tools::Status s = readMessage(file, "m.eml", MessageSpan{}, false, &split, nullptr);
            ASSERT_TRUE(s.ok()) << c.name << ": " << tools::describe(s);
            EXPECT_EQ(split.headerLines, c.headers) << c.name << ", reads of " << maxRead;
            EXPECT_EQ(split.bodyOffset, c.bodyOffset) << c.name;
            // What the plug-in copies: the header lines, then the file from bodyOffset on.
            EXPECT_EQ(joined(split.headerLines) + c.bytes.substr(c.bodyOffset), c.bytes) << c.name;

            BytesFile again(c.bytes, 0, maxRead);
            MailFile mail;
            ASSERT_TRUE(scanMailFile(again, "m.eml", &mail).ok()) << c.name;
            EXPECT_FALSE(mail.mbox) << c.name;
            ASSERT_EQ(mail.spans.size(), 1u) << c.name;
            EXPECT_EQ(mail.spans[0].start, 0u);
            EXPECT_EQ(mail.spans[0].end, kToEnd);
        }
    }
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    const char* want;  // the refusal's message must contain this
};

TEST(MailSource, FilesKorvaneCouldNotHandOverAreRefusedAtTheirLine) {
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("Subject: hi\r\n\r\nbody\r\n")) utf16 += std::string(1, c) + '\0';
    std::string utf16NoMark;
    for (char c : std::string("Subject: hi\r\n")) utf16NoMark += std::string(1, c) + '\0';
    const RefusedCase cases[] = {
        {"an empty file", "", "the file is empty (0 bytes)"},
        {"UTF-16, little-endian mark", utf16, "line 1: UTF-16 text (the file begins with the byte-order mark FF FE)"},
        {"UTF-16, big-endian mark", "\xFE\xFF\0S"s, "line 1: UTF-16 text (the file begins with the byte-order mark FE FF)"},
        {"UTF-16 without a mark", utf16NoMark, "line 1: a NUL byte in a header line"},
        {"a NUL in the third header line", "To: a\r\nFrom: b\r\nSubject: x\0y\r\n\r\nbody"s,
         "line 3: a NUL byte in a header line"},
        {"CR-only line ends", "To: a\rSubject: b\r\rbody\r", "line 1: a CR without a line feed"},
        {"a lone CR inside a header line", "To: a\nSubject: b\rc\n\nbody", "line 2: a CR without a line feed"},
        {"a CR last of all", "To: a\nSubject: b\r", "line 2: a CR without a line feed"},
        {"CR-only mbox", "From a@example.org Thu Jan  1 00:00:00 2026\rSubject: x\r\rbody\r",
         "line 1: a CR without a line feed"},
        {"a NUL in a header of the mbox's second message",
         "From a\nSubject: one\n\nbody\n\nFrom b\nTo: x\nSubject: t\0o\n\nbody\n\n"s,
         "line 8: a NUL byte in a header line"},
        {"an empty message in an mbox", "From a\nSubject: one\n\nbody\n\nFrom b\n\nFrom c\nTo: x\n\n",
         "line 6: message 2 of the mbox is empty"},
        {"an mbox of a separator alone", "From a@example.org Thu Jan  1 00:00:00 2026\n",
         "line 1: message 1 of the mbox is empty"},
    };
    for (const RefusedCase& c : cases) {
        for (size_t maxRead : {size_t(1) << 20, size_t(3)}) {
            BytesFile file(c.bytes, 0, maxRead);
            MailFile mail;
            tools::Status s = scanMailFile(file, "C:\\mail\\m.eml", &mail);
            ASSERT_FALSE(s.ok()) << c.name;
            EXPECT_EQ(s.path(), "C:\\mail\\m.eml") << c.name;
            EXPECT_NE(s.message().find(c.want), std::string::npos)
                << c.name << ": got \"" << s.message() << "\", want \"" << c.want << "\"";
        }
    }
}

TEST(MailSource, AHeaderThatNeverEndsIsRefused) {
    std::string bytes;
    while (bytes.size() <= kMaxHeaderBytes) bytes += "X-Filler: " + std::string(1000, 'f') + "\n";
    BytesFile file(bytes);
    SplitMessage split;
    tools::Status s = readMessage(file, "m.eml", MessageSpan{}, false, &split, nullptr);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("no blank line ends the header"), std::string::npos) << s.message();
}

TEST(MailSource, AReadErrorNamesTheFileAndTheOsError) {
    BytesFile file("Subject: x\r\n" + std::string(200000, 'a'), 0, 4096, 70000);
    MailFile mail;
    tools::Status s = scanMailFile(file, "C:\\mail\\m.eml", &mail);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.path(), "C:\\mail\\m.eml");
    EXPECT_EQ(s.osCode(), 23u);
}

TEST(MailSource, MboxIsToldByItsFirstLine) {
    const struct {
        const char* bytes;
        bool mbox;
    } cases[] = {{"From sender@example.org Mon Jan  1 00:00:00 2024\n", true},
                 {"From: sender@example.org\n", false},
                 {"Fro", false},
                 {" From x\n", false}};
    for (const auto& c : cases) EXPECT_EQ(looksLikeMbox(c.bytes), c.mbox) << show(c.bytes);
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
            end = end == std::string::npos ? m.size() : end + 1;
            std::string line = m.substr(at, end - at);
            size_t quotes = line.find_first_not_of('>');
            if (quotes != std::string::npos && line.compare(quotes, 5, "From ") == 0) out += '>';
            out += line;
            at = end;
        }
        out += lineEnd;
    }
    return out;
}

std::vector<std::string> replayAll(const std::string& mbox, size_t maxRead) {
    std::vector<std::string> out;
    BytesFile scanned(mbox, 0, maxRead);
    MailFile mail;
    tools::Status s = scanMailFile(scanned, "a.mbox", &mail);
    EXPECT_TRUE(s.ok()) << tools::describe(s);
    EXPECT_TRUE(mail.mbox);
    for (const MessageSpan& span : mail.spans) {
        std::string body;
        BodySink sink = [&body](std::string_view bytes) {
            body.append(bytes);
            return tools::Status();
        };
        SplitMessage split;
        BytesFile file(mbox, span.start, maxRead);
        s = readMessage(file, "a.mbox", span, true, &split, &sink);
        EXPECT_TRUE(s.ok()) << tools::describe(s);
        out.push_back(joined(split.headerLines) + body);
    }
    return out;
}

TEST(MailSource, MboxMessagesComeBackAsTheyWereBeforeStoring) {
    const std::vector<std::string> messages = {
        "Subject: plain\nFrom: a@example.org\n\nHello.\n",
        "Subject: quoting\n\nFrom here on, quoted.\n>From twice\n>>From deeper\nFrom\nFromage\n",
        "Subject: no body\n",
        "Subject: blank lines kept\n\n\n\nlast\n\n",
        "Subject: long line\n\n" + std::string(200000, 'z') + "\nFrom after a long line\n",
        "Subject: nul\n\nbefore\0after\rlone CR in the body\n"s,
        "Subject: a deep quote\n\n" + std::string(1000, '>') + "From a run longer than a line's first view\n",
    };
    for (const char* lineEnd : {"\n", "\r\n"}) {
        for (size_t maxRead : {size_t(1) << 20, size_t(5)}) {
            std::vector<std::string> got = replayAll(mboxOf(messages, lineEnd), maxRead);
            ASSERT_EQ(got.size(), messages.size()) << "line end " << show(lineEnd);
            for (size_t i = 0; i < messages.size(); ++i)
                EXPECT_EQ(got[i], messages[i]) << "message " << i << ": got " << show(got[i])
                                               << ", want " << show(messages[i]);
        }
    }
}

TEST(MailSource, MboxSpansKnowTheirFirstLine) {
    const std::string mbox = "From a\nSubject: one\n\nbody\n\nFrom b\nTo: x\nSubject: two\n\n";
    BytesFile file(mbox);
    MailFile mail;
    ASSERT_TRUE(scanMailFile(file, "a.mbox", &mail).ok());
    ASSERT_EQ(mail.spans.size(), 2u);
    EXPECT_EQ(mail.spans[0].firstLine, 2u);
    EXPECT_EQ(mail.spans[1].firstLine, 7u);
    // A fault found when the message is read again is named at the file's line.
    const std::string changed = "From a\nSubject: one\n\nbody\n\nFrom b\nTo: x\nSubject: t\0o\n\n"s;
    BytesFile again(changed, mail.spans[1].start);
    SplitMessage split;
    tools::Status s = readMessage(again, "a.mbox", mail.spans[1], true, &split, nullptr);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("line 8: a NUL byte"), std::string::npos) << s.message();
}

TEST(MailSource, MboxHeaderLinesAreUnquotedAndSplitLikeAnyOther) {
    const std::string mbox = "From x\nSubject: a\n folded\n>From quoted header\n\nFrom y\nTo: b\n";
    BytesFile file(mbox);
    MailFile mail;
    ASSERT_TRUE(scanMailFile(file, "a.mbox", &mail).ok());
    ASSERT_EQ(mail.spans.size(), 2u);
    SplitMessage split;
    std::string body = "unset";
    BodySink sink = [&body](std::string_view bytes) {
        body.assign(bytes);
        return tools::Status();
    };
    BytesFile first(mbox, mail.spans[0].start);
    ASSERT_TRUE(readMessage(first, "a.mbox", mail.spans[0], true, &split, &sink).ok());
    EXPECT_EQ(split.headerLines,
              std::vector<std::string>({"Subject: a\n", " folded\n", "From quoted header\n"}));
    EXPECT_EQ(body, "unset") << "the mbox's closing empty line is not the message's";
    BytesFile second(mbox, mail.spans[1].start);
    ASSERT_TRUE(readMessage(second, "a.mbox", mail.spans[1], true, &split, nullptr).ok());
    EXPECT_EQ(split.headerLines, std::vector<std::string>({"To: b\n"}));
}

TEST(MailSource, ASinkThatFailsStopsTheMessageWithItsReason) {
    const std::string mbox = "From x\nTo: b\n\nbody\n";
    BytesFile file(mbox);
    MailFile mail;
    ASSERT_TRUE(scanMailFile(file, "a.mbox", &mail).ok());
    BodySink refuse = [](std::string_view) { return tools::Status::error("disk full", "T:\\tmp"); };
    SplitMessage split;
    BytesFile again(mbox, mail.spans[0].start);
    tools::Status s = readMessage(again, "a.mbox", mail.spans[0], true, &split, &refuse);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "disk full");
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
