// Found messages: the readable fields taken from a log line the plug-in wrote (the From's
// display name decoded), the filter per field, and the CSV and table rows, every text
// from the tree escaped.
#include "store/search.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using testing_support::show;

// Takes a message through the steps a search result goes through: compose a log line at given
// column widths, parse it, fill a MessageRow, then check the row's fields, filter it or write it
// out as text. The widths matter as much as the message, since they decide which texts reach the
// row cut and which whole. One test skips composing and parses a broken line instead. The row
// belongs to the fixture, and googletest builds a new fixture for each test, so nothing carries
// over between tests.
constexpr LogWidths kNarrow = {12, 20, 10, 40, 256};

struct RowFixture : ::testing::Test {
    std::unique_ptr<MessageRow> row{new MessageRow()};
    tools::FakeCharsets charsets;
    std::string line;

    // Parsing comes first, and fillRowTexts must get the same line that parsed was made from.
    // Week, directory, log name, line number and copy flag are set by hand because the composed
    // line is not found in a log on disk. Nothing is asserted here, so a test that needs a
    // well-formed line checks row->status itself.
    void read(const test::Message& m, const LogWidths& w) {
        line = test::compose(m, w, "030415-14250107").line;
        ParsedLogLine parsed;
        parseLogLine(line, w, parsed);
        row->week = WeekName{2003, 15};
        row->directory = "200315\\pop\\alice";
        row->logName = "spamlog.log";
        row->line = 4;
        row->hasCopy = true;
        fillRowTexts(line, parsed, charsets, *row);
    }
};

// The values begin with a space, as after a header's colon; the row's texts are expected without
// it.
const test::Message kCafe{" =?utf-8?Q?Caf=C3=A9_au_lait?=", " Prize Desk <prizedesk@example.org>",
                          " member17@example.org", " blist 192.0.2.10"};

TEST_F(RowFixture, FieldsAreReadableAndWhole) {
    read(kCafe, kNarrow);
    ASSERT_EQ(row->status, LineStatus::ok) << show(line);
    EXPECT_EQ(row->from, "<prizedesk@example.org>") << "the From column alone is cut at 12";
    EXPECT_EQ(row->fullFrom, "Prize Desk <prizedesk@example.org>");
    EXPECT_EQ(row->to, "member17@e") << "the To column has no full form";
    EXPECT_EQ(row->subject, "Caf\xC3\xA9 au lait") << "decoded from the full Subject";
    EXPECT_EQ(row->storedSubject, "=?utf-8?Q?Caf=C3=A9_au_lait?=");
    EXPECT_EQ(row->result, "blist 192.0.2.10");
}

TEST_F(RowFixture, FromDisplayNameIsDecodedAsTheSubjectIs) {
    test::Message m = kCafe;
    m.from = " =?utf-8?Q?Caf=C3=A9_Desk?= <prizedesk@example.org>";
    // The encoded name and the address take 50 bytes together, so the 40 that kNarrow gives the
    // full From would cut them.
    read(m, LogWidths{12, 20, 10, 256, 256});
    ASSERT_EQ(row->status, LineStatus::ok) << show(line);
    EXPECT_EQ(row->fullFrom, "Caf\xC3\xA9 Desk <prizedesk@example.org>");
    EXPECT_EQ(row->storedFullFrom, "=?utf-8?Q?Caf=C3=A9_Desk?= <prizedesk@example.org>");
    SearchFilter f;
    f.from = "caf\xC3\xA9 desk";
    EXPECT_TRUE(filterTakesRow(f, *row)) << "found by its decoded display name";
    std::string table;
    appendTableRow(table, *row, "yes");
    // The search text ends at the @ because the table shows only the first 30 characters of the
    // sender, and this one has 33 when decoded.
    EXPECT_NE(table.find("Caf\xC3\xA9 Desk <prizedesk@"), std::string::npos) << show(table);
    std::string csv;
    appendCsvRow(csv, *row);
    // The quotes and commas around the text pin the whole field, so a cut or extended sender would
    // not match.
    EXPECT_NE(csv.find(",\"Caf\xC3\xA9 Desk <prizedesk@example.org>\","), std::string::npos) << show(csv);
}

TEST_F(RowFixture, SubjectCutInsideAnEncodedWordIsShownAsStored) {
    read(kCafe, LogWidths{35, 15, 50, 256, 20});  // both Subject columns cut inside the word
    ASSERT_EQ(row->status, LineStatus::ok) << show(line);
    // The cut loses the closing "?=", so there is no complete encoded word left to decode.
    EXPECT_EQ(row->subject, "=?utf-8?Q?Caf=C3=A9") << "nothing dropped";
}

TEST_F(RowFixture, FilterTakesOnlyWhatItAsksFor) {
    read(kCafe, kNarrow);
    struct Case {
        const char* name;
        SearchFilter filter;
        bool want;
    };
    // Each case starts from a default filter and sets one criterion, so a wrong answer points at
    // that criterion alone. The lambdas capture nothing, which lets them convert to the plain
    // function pointer.
    auto with = [](void (*set)(SearchFilter&)) {
        SearchFilter f;
        set(f);
        return f;
    };
    // The row's stamp 030415-14250107 splits into 3, 4, 15, 14, 25, 1 and 7; the last number tells
    // apart stamps of the same second. Week bounds are inclusive: 200315 as lastWeek still takes
    // the row, 200314 does not.
    const Case cases[] = {
        {"no filter", SearchFilter{}, true},
        {"decoded subject, any case", with([](SearchFilter& f) { f.subject = "CAF\xC3\xA9 AU"; }), true},
        {"its stamp", with([](SearchFilter& f) { f.stamps = {StoreStamp{3, 4, 15, 14, 25, 1, 7}}; }), true},
        {"one of several stamps",
         with([](SearchFilter& f) { f.stamps = {StoreStamp{3, 4, 15, 14, 25, 1, 6}, StoreStamp{3, 4, 15, 14, 25, 1, 7}}; }),
         true},
        {"another stamp of the same second", with([](SearchFilter& f) { f.stamps = {StoreStamp{3, 4, 15, 14, 25, 1, 8}}; }),
         false},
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
    // The stamp and markers are well formed but the rest is not, so parsing yields a row without
    // texts.
    line = "030415-14250107 S-i garbage";
    ParsedLogLine parsed;
    parseLogLine(line, kNarrow, parsed);
    row->week = WeekName{2003, 15};
    fillRowTexts(line, parsed, charsets, *row);
    EXPECT_FALSE(row->haveTexts);
    SearchFilter spam;
    spam.spam = Tristate::yes;
    EXPECT_TRUE(filterTakesRow(spam, *row)) << "stamp and markers are still read";
    // A filter with a subject set needs texts, so it refuses this row, while the spam filter above
    // needs only the markers.
    SearchFilter subject;
    subject.subject = "";
    EXPECT_TRUE(filterNeedsTexts(subject));
    EXPECT_FALSE(filterTakesRow(subject, *row));
}

TEST_F(RowFixture, CsvRowQuotesEveryField) {
    test::Message m{" Lunch, \"today\"", " Bob <bob@example.com>", " ann", " wlist from", false, true};
    read(m, kNarrow);
    std::string csv;
    appendCsvRow(csv, *row);
    // Inner quotes are doubled, and the comma in the subject stays inside its quoted field. Full
    // sender and subject each appear twice, decoded and as stored, and are equal here because
    // nothing was encoded.
    EXPECT_EQ(csv,
              "\"200315\",\"200315\\pop\\alice\",\"spamlog.log\",\"4\",\"030415-14250107\",\"no\",\"yes\",\"no\","
              "\"wlist from\",\"<bob@example.com>\",\"Bob <bob@example.com>\",\"ann\",\"Lunch, \"\"today\"\"\","
              "\"Bob <bob@example.com>\",\"Lunch, \"\"today\"\"\",\"yes\",\"ok\"\n");
    const std::string header = csvHeader();
    // Counts the commas outside quotes, plus one. A doubled quote flips the state twice and so
    // leaves it unchanged, which keeps the comma in "Lunch, ""today""" from counting.
    const auto fields = [](const std::string& text) {
        size_t n = 1;
        bool quoted = false;
        for (char c : text) {
            if (c == '"') quoted = !quoted;
            else if (c == ',' && !quoted) ++n;
        }
        return n;
    };
    EXPECT_EQ(fields(csv), fields(header)) << "every row has the header's columns";
}

// Texts from the tree reach the CSV and the table escaped: control bytes, a bidi
// override; a subject that would be a formula is kept from being one in the CSV.
TEST_F(RowFixture, HostileSubjectsAreShownEscaped) {
    test::Message m = kCafe;
    // Holds an escape sequence, a bell and U+202E, the right-to-left override. A hex escape in a
    // literal runs on through any hex digits, so the character after each one must not be a hex
    // digit; '[' and 't' end theirs.
    m.subject = " =1+2 \x1B[2J\x07\xE2\x80\xAEtxt.exe";
    read(m, LogWidths{35, 50, 50, 256, 256});
    ASSERT_EQ(row->status, LineStatus::ok) << show(line);
    std::string csv, table;
    appendCsvRow(csv, *row);
    appendTableRow(table, *row, "yes");
    for (const std::string& out : {csv, table}) {
        EXPECT_EQ(out.find('\x1B'), std::string::npos) << show(out);
        EXPECT_EQ(out.find('\x07'), std::string::npos) << show(out);
        EXPECT_EQ(out.find("\xE2\x80\xAE"), std::string::npos) << show(out);
        // The checks above would also pass if the bytes were dropped; this one requires their
        // visible escaped form.
        EXPECT_NE(out.find("\\x1B[2J\\x07\\u202Etxt.exe"), std::string::npos) << show(out);
    }
    // The match starts at the field's opening quote, so the apostrophe has to be the first
    // character of the cell, ahead of the equals sign.
    EXPECT_NE(csv.find(",\"'=1+2 \\x1B"), std::string::npos) << "the decoded Subject gets its quote mark: " << show(csv);
    EXPECT_EQ(table.find("'=1+2"), std::string::npos) << "the table is not a spreadsheet: " << show(table);
}

TEST_F(RowFixture, TableRowPadsByCharactersNotBytes) {
    test::Message m = kCafe;
    m.to = " zo\xC3\xAB@example.org";  // the To column keeps 10 bytes: 9 characters
    read(m, kNarrow);
    std::string table;
    appendTableRow(table, *row, "yes");
    // The To column is 20 characters wide: 9 characters take 11 spaces of padding, where counting
    // the 10 bytes would give only 10 and shift the subject.
    EXPECT_EQ(table, "200315  030415-14250107  S-i    yes     Prize Desk <prizedesk@example.  zo\xC3\xAB@examp" +
                         std::string(11, ' ') + "  Caf\xC3\xA9 au lait\n")
        << show(table);
}

}  // namespace
}  // namespace store
}  // namespace brindlow
