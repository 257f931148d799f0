// Found messages: the readable fields taken from a log line the plug-in wrote, the
// filter per field, and the CSV and table rows.
#include "store_search.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "store_test_support.h"
#include "test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::show;

// The fixture composes a log line with the plug-in's code, parses it at the same widths and fills
// one MessageRow, which the tests then compare, filter or print. Where the line lies (week,
// directory, log and line number) is set by hand, since the line does not carry it. These widths,
// in the order From, Subject, To, full From and full Subject, cut the short columns of the sample
// message while its full columns stay whole.
constexpr LogWidths kNarrow = {12, 20, 10, 40, 256};

struct RowFixture : ::testing::Test {
    // MessageRow is large; one per test, off the stack.
    std::unique_ptr<MessageRow> row{new MessageRow()};
    test::TableCharsets charsets;
    unsigned char scratch[1024];
    // Kept as a member so that a failing status check can print the line that was parsed.
    std::string line;

    // The widths given to compose and parseLogLine must be the same, and parsing must come before
    // fillRowTexts, which takes both the line and the parse result.
    void read(const test::Message& m, const LogWidths& w) {
        line = test::compose(m, w, "030415-14250107").line;
        ParsedLogLine parsed;
        parseLogLine(line.data(), line.size(), w, parsed);
        row->week = WeekName{2003, 15};
        row->directory = "200315\\pop\\alice";
        row->logName = "spamlog.log";
        row->line = 4;
        row->hasCopy = true;
        fillRowTexts(line.data(), parsed, charsets, scratch, sizeof scratch, *row);
    }
};

// Each header text starts with the blank that follows the colon, because compose puts the bare
// header name in front. The classification keeps its defaults: spam, not whitelisted.
const test::Message kCafe{" =?utf-8?Q?Caf=C3=A9_au_lait?=", " Prize Desk <prizedesk@example.org>",
                          " member17@example.org", " blist 192.0.2.10"};

TEST_F(RowFixture, FieldsAreReadableAndWhole) {
    read(kCafe, kNarrow);
    ASSERT_EQ(row->status, LineStatus::ok) << show(line);
    EXPECT_STREQ(row->from, "<prizedesk@example.org>") << "the From column alone is cut at 12";
    EXPECT_STREQ(row->fullFrom, "Prize Desk <prizedesk@example.org>");
    EXPECT_STREQ(row->to, "member17@e") << "the To column has no full form";
    EXPECT_STREQ(row->subject, "Caf\xC3\xA9 au lait") << "decoded from the full Subject";
    EXPECT_STREQ(row->rawSubject, "=?utf-8?Q?Caf=C3=A9_au_lait?=");
    EXPECT_STREQ(row->result, "blist 192.0.2.10");
}

TEST_F(RowFixture, SubjectCutInsideAnEncodedWordIsShownAsStored) {
    // The encoded word is 29 characters long, so at widths 15 and 20 neither column holds its
    // closing ?= and there is nothing complete to decode.
    read(kCafe, LogWidths{35, 15, 50, 256, 20});  // both Subject columns cut inside the word
    ASSERT_EQ(row->status, LineStatus::ok) << show(line);
    EXPECT_STREQ(row->subject, "=?utf-8?Q?Caf=C3=A9") << "nothing dropped";
}

TEST_F(RowFixture, FilterTakesOnlyWhatItAsksFor) {
    read(kCafe, kNarrow);
    struct Case {
        const char* name;
        SearchFilter filter;
        bool want;
    };
    // Starts from a default filter and lets the setter change it, so a case differs from "no
    // filter" only in what it names. The lambdas capture nothing, which lets them convert to the
    // function pointer.
    auto with = [](void (*set)(SearchFilter&)) {
        SearchFilter f;
        set(f);
        return f;
    };
    // The row's week counts as 200315 and both ends of a range are included, so 200310 to 200315
    // takes it and 200301 to 200314 does not. The subject filter sees the decoded text alone,
    // which is why the stored form finds nothing.
    const Case cases[] = {
        {"no filter", SearchFilter{}, true},
        {"decoded subject, any case", with([](SearchFilter& f) { f.subject = "CAF\xC3\xA9 AU"; }), true},
        {"stored form of the subject", with([](SearchFilter& f) { f.subject = "=?utf-8?"; }), false},
        {"sender by display name", with([](SearchFilter& f) { f.from = "prize desk"; }), true},
        {"sender by address beyond the From column", with([](SearchFilter& f) { f.from = "example.org>"; }), true},
        {"recipient", with([](SearchFilter& f) { f.to = "member17"; }), true},
        {"other recipient", with([](SearchFilter& f) { f.to = "carol"; }), false},
        {"spam", with([](SearchFilter& f) { f.spam = Tristate::yes; }), true},
        {"not spam", with([](SearchFilter& f) { f.spam = Tristate::no; }), false},
        {"whitelisted", with([](SearchFilter& f) { f.whitelisted = Tristate::yes; }), false},
        {"week range holding it",
         with([](SearchFilter& f) { f.haveWeeks = true, f.firstWeek = 200310, f.lastWeek = 200315; }), true},
        {"week range before it",
         with([](SearchFilter& f) { f.haveWeeks = true, f.firstWeek = 200301, f.lastWeek = 200314; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(filterTakesRow(c.filter, *row), c.want) << c.name;
}

TEST_F(RowFixture, LineWithoutTextsIsFoundOnlyWithoutTextFilters) {
    line = "030415-14250107 S-i garbage";
    ParsedLogLine parsed;
    parseLogLine(line.data(), line.size(), kNarrow, parsed);
    row->week = WeekName{2003, 15};
    fillRowTexts(line.data(), parsed, charsets, scratch, sizeof scratch, *row);
    EXPECT_FALSE(row->haveTexts);
    SearchFilter spam;
    spam.spam = Tristate::yes;
    EXPECT_TRUE(filterTakesRow(spam, *row)) << "stamp and markers are still read";
    SearchFilter subject;
    // An empty text is still a filter, unlike a null one. It would match any subject, so the
    // refusal below can only come from the missing texts.
    subject.subject = "";
    EXPECT_TRUE(filterNeedsTexts(subject));
    EXPECT_FALSE(filterTakesRow(subject, *row));
}

TEST_F(RowFixture, CsvRowQuotesWhatNeedsIt) {
    test::Message m{" Lunch, \"today\"", " Bob <bob@example.com>", " ann", " wlist from", false, true};
    read(m, kNarrow);
    test::StringSink sink;
    putCsvRow(sink, *row);
    EXPECT_EQ(sink.text,
              "200315,200315\\pop\\alice,spamlog.log,4,030415-14250107,no,yes,no,wlist from,<bob@example.com>,"
              "Bob <bob@example.com>,ann,\"Lunch, \"\"today\"\"\",\"Lunch, \"\"today\"\"\",yes,ok\r\n");
    test::StringSink header;
    putCsvHeader(header);
    size_t columns = 1;
    for (char c : header.text) columns += c == ',';
    size_t fields = 1;
    // A doubled quote flips the flag twice and leaves it as it was, so the comma inside each of
    // the two quoted subjects is not counted. The 15 commas left separate 16 fields.
    bool quoted = false;
    for (char c : sink.text) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) ++fields;
    }
    EXPECT_EQ(fields, columns) << "every row has the header's columns";
}

TEST_F(RowFixture, TableRowPadsByCharactersNotBytes) {
    // The cut text has 9 characters in 10 bytes; padding it by bytes would give 10 blanks, not the
    // 11 expected below, and shift the subject.
    test::Message m = kCafe;
    m.to = " zo\xC3\xAB@example.org";  // the To column keeps 10 bytes: 9 characters
    read(m, kNarrow);
    test::StringSink sink;
    putTableRow(sink, *row);
    EXPECT_EQ(sink.text, "200315  030415-14250107  S-i    yes   <prizedesk@example.org>         zo\xC3\xAB@examp" +
                             std::string(11, ' ') + "  Caf\xC3\xA9 au lait\r\n")
        << show(sink.text);
}

}  // namespace
}  // namespace store
}  // namespace brindlow
