// The tree walk that search, export and report share, over folders the plug-in may be
// writing: one consistent view of each folder (its logs read before its copies are
// listed), lines whose stamp other lines share, copies that no line names, and lines
// and copies of the last few seconds that are still in the plug-in's hands.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "test_support.h"

namespace brindlow {
namespace store {
namespace {

using test::Message;
using test::copyBytes;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The clock stands at 030415-142501 (test_support.h).
const char kOld[] = "030415-14200000";     // five minutes before
const char kOlder[] = "030415-14190000";
const char kRecent[] = "030415-14250000";  // a second before

// The fields of the CSV row of a stamp (every field quoted, no quotes inside in these
// cases), or nothing when search printed none.
std::vector<std::string> csvRow(const std::string& csv, const std::string& stamp) {
    for (size_t at = 0; at < csv.size();) {
        size_t end = csv.find('\n', at);
        if (end == std::string::npos) end = csv.size();
        const std::string line = csv.substr(at, end - at);
        at = end + 1;
        if (!has(line, "\"" + stamp + "\"")) continue;
        std::vector<std::string> fields;
        for (size_t f = 1; f < line.size();) {
            const size_t close = line.find('"', f);
            fields.push_back(line.substr(f, close - f));
            f = close + 3;
        }
        return fields;
    }
    return {};
}
enum Column { kLine = 3, kSpam = 5, kFrom = 9, kFullFrom = 10, kSubject = 12, kCopy = 15, kReading = 16 };

class Walk : public test::StoreFixture {
public:
    // For the cases' builders.
    using StoreFixture::addMessage;
    using StoreFixture::fs;

    const Message spam{" Offer", " Ann <ann@example.org>", " bob", " blist from"};
    std::string dir() const { return root + "\\200315"; }
    std::string copyPath(const std::string& stamp) const { return dir() + "\\" + stamp + ".txt"; }

    int searchCsv(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"search", root, "--csv"};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }
};

// One folder's state, what search makes of the row of kOld (or of the stamp named),
// and the notice it gives.
struct Case {
    const char* name;
    void (*build)(Walk& w);
    const char* stamp;
    const char* copy;     // the CSV copy field; null: no row
    const char* reading;  // the CSV reading field
    const char* notice;   // a part of standard error; null: none expected
};

const Case kCases[] = {
    {"line and copy", [](Walk& w) { w.addMessage("200315", kOld, w.spam, copyBytes("Offer", 900)); }, kOld, "yes",
     "ok", nullptr},
    {"line without its copy, long ago", [](Walk& w) { w.addMessage("200315", kOld, w.spam); }, kOld, "no", "ok",
     nullptr},
    {"line without its copy, a second ago", [](Walk& w) { w.addMessage("200315", kRecent, w.spam); }, kRecent,
     "not yet written", "ok", "has no copy yet (COPY busy): the plug-in writes it after the log line"},
    {"not-spam line without a copy that is not due, a second ago",
     [](Walk& w) {
         Message good = w.spam;
         good.spam = false;
         w.addMessage("200315", kRecent, good);
     },
     kRecent, "no", "ok", nullptr},
    {"two lines share a stamp",
     [](Walk& w) {
         w.addMessage("200315", kOld, w.spam, copyBytes("Offer", 900) + copyBytes("Second", 900));
         w.addMessage("200315", kOld, w.spam);
     },
     kOld, "shared", "ok", "2 messages share a stamp with other messages of its folder (COPY shared)"},
    {"copy without a line, long ago",
     [](Walk& w) {
         w.addMessage("200315", kOlder, w.spam, copyBytes("Offer", 900));
         w.fs.addFile(w.copyPath(kOld), copyBytes("Lost", 900));
     },
     kOld, "yes", "no-log-line", "1 copy has no log line (FLAGS ?)"},
    {"copy without a line, a second ago",
     [](Walk& w) {
         w.addMessage("200315", kOlder, w.spam, copyBytes("Offer", 900));
         w.fs.addFile(w.copyPath(kRecent), copyBytes("Lost", 900));
     },
     kRecent, nullptr, nullptr, "1 copy of the last few seconds whose log line was not yet read was passed over"},
    {"a line and its copy written while the log is read",
     [](Walk& w) {
         w.addMessage("200315", kOlder, w.spam, copyBytes("Offer", 900));
         const std::string log = w.dir() + "\\spamlog.log";
         w.fs.onRead(log, [&w, log](int reads) {
             if (reads != 1) return;
             w.addMessage("200315", kOld, w.spam, copyBytes("Late", 900));
         });
     },
     kOld, "yes", "ok", nullptr},
};

TEST_F(Walk, SearchTellsEachRowAsItIs) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fs = tools::MemoryFileSystem();
        useSettings("LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\n");
        c.build(*this);
        const int code = searchCsv();
        EXPECT_EQ(code, tools::kExitOk) << shown();
        const std::vector<std::string> row = csvRow(console.outText, c.stamp);
        if (c.copy == nullptr) {
            EXPECT_TRUE(row.empty()) << shown();
        } else {
            ASSERT_GT(row.size(), static_cast<size_t>(kReading)) << shown();
            EXPECT_EQ(row[kCopy], c.copy) << shown();
            EXPECT_EQ(row[kReading], c.reading) << shown();
        }
        if (c.notice != nullptr) {
            EXPECT_TRUE(has(console.errText, c.notice)) << shown();
        } else {
            EXPECT_FALSE(has(console.errText, "notice")) << shown();
        }
        // A copy that exists is never said to be missing.
        for (const std::string& path : fs.paths()) {
            if (path.size() < 4 || path.compare(path.size() - 4, 4, ".txt") != 0 || !has(path, "\\200315\\")) continue;
            const std::string stamp = path.substr(path.rfind('\\') + 1, 15);
            const std::vector<std::string> found = csvRow(console.outText, stamp);
            if (!found.empty()) EXPECT_NE(found[kCopy], "no") << stamp << "\n" << shown();
        }
    }
}

TEST_F(Walk, ACopyWithoutALineIsFoundByWhatItsHeaderLinesTell) {
    useSettings("LOG_SPAM\nQUARANTINE_SPAM\n");
    addMessage("200315", kOlder, spam, copyBytes("Offer", 900));
    fs.addFile(copyPath(kOld), "Received: from mx\r\nFrom: =?utf-8?q?Z=C3=B6e?= <zoe@example.org>\r\n"
                               "To: carol@example.org\r\nSubject: =?utf-8?q?Caf=C3=A9?= menu\r\n\r\nSubject: body\r\n");

    ASSERT_EQ(searchCsv({"--subject", "caf\xC3\xA9"}), tools::kExitOk) << shown();
    std::vector<std::string> row = csvRow(console.outText, kOld);
    ASSERT_GT(row.size(), static_cast<size_t>(kReading)) << shown();
    EXPECT_EQ(row[kSubject], "Caf\xC3\xA9 menu");
    EXPECT_EQ(row[kFrom], "<zoe@example.org>");
    EXPECT_EQ(row[kFullFrom], "Z\xC3\xB6" "e <zoe@example.org>");
    EXPECT_EQ(row[kLine], "");
    EXPECT_EQ(row[kSpam], "");
    EXPECT_TRUE(csvRow(console.outText, kOlder).empty()) << shown();

    // --stamp picks it; a filter on markers it does not have leaves it out.
    ASSERT_EQ(searchCsv({"--stamp", kOld}), tools::kExitOk) << shown();
    EXPECT_FALSE(csvRow(console.outText, kOld).empty()) << shown();
    ASSERT_EQ(searchCsv({"--spam"}), tools::kExitOk) << shown();
    EXPECT_TRUE(csvRow(console.outText, kOld).empty()) << shown();
    EXPECT_FALSE(csvRow(console.outText, kOlder).empty()) << shown();

    // The table shows it with FLAGS ?, and export writes it.
    ASSERT_EQ(run({"search", root, "--stamp", kOld}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, std::string(kOld) + "  ?      yes")) << shown();
    ASSERT_EQ(run({"export", root, "--stamp", kOld, "--eml", "C:\\out"}), tools::kExitOk) << shown();
    EXPECT_EQ(fs.contents("C:\\out\\" + std::string(kOld) + ".eml"), fs.contents(copyPath(kOld))) << shown();
}

}  // namespace
}  // namespace store
}  // namespace brindlow
