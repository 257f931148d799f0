// brindlow-store report over trees built on the in-memory file system: the page's data
// read back with nlohmann-json and held to DATA.md (fields, counts, the two "check these
// first" lists, the size rule with copies newest first and the list of what was left
// out), copies that cannot be read or are being written left out of a page written all
// the same, texts from mail escaped twice over (safeText, then the JSON escaping that
// keeps "</script>" and "<!--" out of the element), the pieces of result texts and From
// values, and where --out may and may not write.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "report_page.h"
#include "common/safe_text.h"
#include "store/report.h"
#include "page_data.h"
#include "test_support.h"

namespace brindlow {
namespace store {
namespace {

using nlohmann::json;
using test::copyBytes;
using test::Message;

const char kSplit[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";
const char kDataOpen[] = "<script type=\"application/json\" id=\"brindlow-data\">";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The data element's text of a finished page, or "" when there is none.
std::string dataBlock(const std::string& page) {
    const size_t start = page.find(kDataOpen);
    if (start == std::string::npos) return std::string();
    const size_t from = start + sizeof kDataOpen - 1;
    const size_t end = page.find("</script>", from);
    return end == std::string::npos ? std::string() : page.substr(from, end - from);
}

// ---------------------------------------------------------------------------------------
// Result texts into their pieces: one row per way describeResult writes them.

struct ReasonCase {
    const char* name;
    const char* text;
    const char* list;
    ReportReason::By by;
    const char* reasonName;
    const char* address;
    bool body;
    const char* match;  // null: none
};

const ReasonCase kReasons[] = {
    {"empty", "", "none", ReportReason::By::none, "", "", false, nullptr},
    {"blacklist_by_from", " blist from", "blist", ReportReason::By::from, "", "", false, nullptr},
    {"blacklist_by_address_and_body", " blist 203.0.113.7 body", "blist", ReportReason::By::address, "", "203.0.113.7",
     true, nullptr},
    {"whitelist_by_from_with_a_match", " wlist from casino night", "wlist", ReportReason::By::from, "", "", false,
     "casino night"},
    {"a_wlist_by_address", " a-wlist 198.51.100.77", "a-wlist", ReportReason::By::address, "", "198.51.100.77", false,
     nullptr},
    {"named_list", " dnsbl.example.net 192.0.2.99", "named", ReportReason::By::none, "dnsbl.example.net", "192.0.2.99",
     false, nullptr},
    {"named_list_with_blanks_and_body", " my zone list 192.0.2.1 body", "named", ReportReason::By::none,
     "my zone list", "192.0.2.1", true, nullptr},
    {"named_list_with_an_empty_name", "  192.0.2.1", "named", ReportReason::By::none, "", "192.0.2.1", false, nullptr},
    // Words of Korvane's own, no list and no address: a list text, a match text or both;
    // the reading never picks one.
    {"one_word_is_a_list_text_or_a_match_text", " invoice", "words", ReportReason::By::none, "invoice", "", false,
     nullptr},
    {"words_and_body", " rbl.example.org body", "words", ReportReason::By::none, "rbl.example.org body", "", false,
     nullptr},
    {"body_alone", " body", "none", ReportReason::By::none, "", "", true, nullptr},
    {"time_out_keeps_its_whole_text", " time-out dnsbl.example.net 192.0.2.1 body", "time-out",
     ReportReason::By::none, "dnsbl.example.net 192.0.2.1 body", "", false, nullptr},
    {"a_list_text_and_a_match_text_cannot_be_told_apart", " rbl.example.org viagra", "words", ReportReason::By::none,
     "rbl.example.org viagra", "", false, nullptr},
    {"a_word_that_is_no_address_is_no_named_list", " zone 192.0.2.300", "words", ReportReason::By::none,
     "zone 192.0.2.300", "", false, nullptr},
    {"blist_with_neither_piece_is_words", " blist", "words", ReportReason::By::none, "blist", "", false, nullptr},
    {"a_text_without_its_leading_blank_is_no_result", "blist from", "unclear", ReportReason::By::none, "", "", false,
     nullptr},
};

class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, AreReadBackIntoTheirPieces) {
    const ReasonCase& c = GetParam();
    const ReportReason r = parseReason(c.text);
    EXPECT_STREQ(listName(r.list), c.list);
    EXPECT_EQ(r.by, c.by);
    EXPECT_EQ(r.name, c.reasonName);
    EXPECT_EQ(r.address, c.address);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.hasMatch, c.match != nullptr);
    if (c.match != nullptr) {
        EXPECT_EQ(r.match, c.match);
    }
    EXPECT_EQ(r.text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, Reasons, ::testing::ValuesIn(kReasons),
                         [](const ::testing::TestParamInfo<ReasonCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------
// From values into name and address.

TEST(ReportFrom, NameAndAddressAsAPersonReadsThem) {
    struct Case {
        const char* value;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"Ann <ann@example.org>", "Ann", "ann@example.org"},
        {"  \"Ann, Example\" <ann@example.org> ", "Ann, Example", "ann@example.org"},
        {"\"<img src=x onerror=alert(1)>\" <evil@example.com>", "<img src=x onerror=alert(1)>", "evil@example.com"},
        {"\"say \\\"hi\\\"\" <q@example.com>", "say \"hi\"", "q@example.com"},
        {"=?utf-8?B?PGI+eDwvYj4=?= <b@example.com>", "<b>x</b>", "b@example.com"},
        {"bare@example.net", "", "bare@example.net"},
        {"Nobody at all", "Nobody at all", ""},
        {"<only@example.net>", "", "only@example.net"},
        {"Cut <cut@exam", "Cut", "cut@exam"},
    };
    tools::FakeCharsets charsets;
    for (const Case& c : cases) {
        std::string name, address;
        splitFrom(c.value, charsets, &name, &address);
        EXPECT_EQ(name, c.name) << c.value;
        EXPECT_EQ(address, c.address) << c.value;
    }
}

// ---------------------------------------------------------------------------------------
// The JSON escaping: nothing that can end the element, only valid UTF-8.

TEST(ReportJson, TextsCannotEndTheirElementAndStayValidUtf8) {
    struct Case {
        const char* name;
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"end of script", "</script>", "\"\\u003c/script\\u003e\""},
        {"comment opener", "<!--", "\"\\u003c!--\""},
        {"ampersand", "&amp;", "\"\\u0026amp;\""},
        {"quote and backslash", "\"\\", "\"\\\"\\\\\""},
        {"line separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
        {"control bytes", std::string("\x01\x1F\n\t", 4), "\"\\u0001\\u001f\\n\\t\""},
        {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
        {"invalid bytes", "\xFF\xC0\x80\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"cut sequence", "ok\xE2\x82", "\"ok\\ufffd\\ufffd\""},
        {"valid text kept", "caf\xC3\xA9 \xE2\x80\xAE \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x80\xAE \xF0\x9F\x98\x80\""},
    };
    for (const Case& c : cases) {
        std::string out;
        appendJsonString(out, c.text);
        EXPECT_EQ(out, c.json) << c.name;
        EXPECT_TRUE(tools::isUtf8(out)) << c.name;
        EXPECT_EQ(out.find('<'), std::string::npos) << c.name;
        EXPECT_EQ(json::parse(out).get<std::string>().size() > 0 || c.text.empty(), true) << c.name;
    }
}

TEST(ReportCmd, ArgumentsQuotedForTheCommandPrompt) {
    EXPECT_EQ(cmdArgument("C:\\Mail\\config"), "C:\\Mail\\config");
    EXPECT_EQ(cmdArgument("C:\\My Mail\\config"), "\"C:\\My Mail\\config\"");
    EXPECT_EQ(cmdArgument("C:\\a&b"), "\"C:\\a&b\"");
    EXPECT_EQ(cmdArgument(""), "\"\"");
    // Backslashes before the closing quote are doubled, or the program would read \" as
    // a quote of the argument: D:\ quoted is "D:\\".
    EXPECT_EQ(cmdArgument("D:\\My Mail\\"), "\"D:\\My Mail\\\\\"");
    EXPECT_EQ(cmdArgument("D:\\"), "D:\\");
}

// ---------------------------------------------------------------------------------------
// A copy's detail: header lines as stored, cut at the bound.

TEST(ReportDetail, HeaderLinesAsStoredWithinTheirBound) {
    const std::string copy =
        "Received: from mx\r\n\tby pop\r\nSubject: =?utf-8?q?caf=C3=A9?=\r\nX-Bad: a\x1B[2Jb\xFF\r\n\r\nHello there\r\n";
    struct Case {
        uint64_t bound;
        std::vector<std::string> headers;
        bool cut;
    };
    const Case cases[] = {
        {1000, {"Received: from mx", "\tby pop", "Subject: =?utf-8?q?caf=C3=A9?=", "X-Bad: a\\x1B[2Jb\\xFF"}, false},
        // The bound falls inside the escape of ESC: the escape is left out whole.
        {17 + 7 + 30 + 8, {"Received: from mx", "\tby pop", "Subject: =?utf-8?q?caf=C3=A9?=", "X-Bad: a"}, true},
        {17 + 7, {"Received: from mx", "\tby pop"}, true},
        {5, {"Recei"}, true},
    };
    for (const Case& c : cases) {
        for (size_t chunk : {1u, 7u, 4096u}) {
            tools::MemoryFileSystem fs;
            fs.addFile("C:\\c.txt", copy);
            std::unique_ptr<tools::ReadableFile> file;
            ASSERT_TRUE(fs.openRead("C:\\c.txt", &file).ok());
            std::vector<char> buffer(chunk);
            MessageDetail d;
            ASSERT_TRUE(readDetail(*file, buffer.data(), buffer.size(), c.bound, nullptr, &d).ok());
            EXPECT_EQ(d.headers, c.headers) << "bound " << c.bound << ", chunk " << chunk;
            EXPECT_EQ(d.headersCut, c.cut) << "bound " << c.bound << ", chunk " << chunk;
            EXPECT_EQ(d.preview, "Hello there");
        }
    }
}

// ---------------------------------------------------------------------------------------
// The command over a tree.

class Report : public ::testing::Test {
protected:
    tools::MemoryFileSystem fs;
    tools::StringConsole console;
    tools::StopFlag stop;
    tools::MemoryMachine machine{fs};
    tools::FakeCharsets charsets;
    StoreEnv env{{fs, console, stop, machine}, charsets};
    std::string root = "C:\\cfg";
    ConfigRecord config{};
    const std::string out = "C:\\out\\report.html";

    void SetUp() override {
        machine.program = "C:\\plugin\\brindlow-store.exe";
        machine.clock = 1050416701;  // 2003-04-15 14:25:01 UTC, a day of week 200315
        fs.addDirectory("C:\\out");
        fs.addFile(root + "\\config.dat", kSplit);
        config = test::settingsRecord(kSplit);
    }

    std::string addMessage(const std::string& folder, const std::string& stamp, const Message& m,
                           const std::optional<std::string>& copy = std::nullopt) {
        const std::string dir = root + "\\" + folder;
        fs.addDirectory(dir);
        const std::string line = test::compose(m, test::widthsOf(config), stamp.c_str()).line;
        const std::string log = dir + (!m.spam ? "\\maillog.log" : "\\spamlog.log");
        fs.addFile(log, fs.contents(log) + line + "\r\n");
        if (copy) fs.addFile(dir + "\\" + stamp + ".txt", *copy);
        return line;
    }

    int run(std::vector<std::string> args) {
        console.outText.clear();
        console.errText.clear();
        return runStore(args, env);
    }

    std::string shown() const { return "output:\n" + console.outText + "\nerrors:\n" + console.errText; }

    // The page at out, its data parsed; fails the test when the block is not as DATA.md says.
    json data() {
        const std::string page = fs.contents(out);
        EXPECT_EQ(page.compare(0, report::kReportPageHeadSize,
                               std::string(reinterpret_cast<const char*>(report::kReportPageHead),
                                           report::kReportPageHeadSize)),
                  0);
        EXPECT_TRUE(has(page, kReportGeneratorMeta));
        EXPECT_LT(page.find(kReportGeneratorMeta), kReportSignatureBytes);
        const std::string block = dataBlock(page);
        EXPECT_FALSE(block.empty());
        EXPECT_EQ(block.find('<'), std::string::npos);
        EXPECT_EQ(block.find("\xE2\x80\xA8"), std::string::npos);
        EXPECT_EQ(block.find("\xE2\x80\xA9"), std::string::npos);
        EXPECT_TRUE(tools::isUtf8(block));
        return withDefaults(json::parse(block));
    }

    static int indexOf(const json& d, const std::string& stamp) {
        for (size_t i = 0; i < d["messages"].size(); ++i)
            if (d["messages"][i]["stamp"] == stamp) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(Report, APageOfEveryMessageWithItsFields) {
    const std::string shopCopy = copyBytes("Offer", 400);
    addMessage("200315", "030415-14250100", Message{" Offer", " Shop <shop@example.net>", " member17", " blist from"},
               shopCopy);
    Message ham{" Minutes", " \"Carol C.\" <carol@example.com>", " member17", ""};
    ham.spam = false;
    addMessage("200315", "030415-14250200", ham);
    Message white{" Hello", " Ann <ann@example.org>", " bob", " wlist 10.0.0.5"};
    white.spam = false;
    white.whitelisted = true;
    addMessage("200315", "030416-09000000", white);
    // A copy whose text part is in a charset only the platform converts (KOI8-R).
    const std::string koi8rCopy = "From: x@example.com\r\nContent-Type: text/plain; charset=koi8-r\r\n\r\n"
                                  "\xD4\xC9\xC8\xC9\xC5 \xD3\xCC\xCF\xD7\xC1\r\n";
    addMessage("200315\\pop\\alice", "030415-14250101", Message{" Loud", " <x@example.com>", " alice", " body"},
               koi8rCopy);

    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "wrote C:\\out\\report.html: 4 messages, 2 of 2 quarantine copies")) << shown();
    EXPECT_TRUE(has(console.outText, "do not put it on a public server")) << shown();
    EXPECT_FALSE(fs.exists(out + ".partial"));
    const json d = data();
    EXPECT_EQ(d["format"], "brindlow-report");
    EXPECT_EQ(d["version"], 1);
    EXPECT_EQ(d["generated"], machine.clock);
    EXPECT_EQ(d["tree"], "C:\\cfg");
    EXPECT_EQ(d["filters"], json::array());
    EXPECT_EQ(d["weeks"], json::parse(R"([{"name":"200315","first":"2003-04-10","last":"2003-04-16"}])"));
    EXPECT_EQ(d["counts"], json::parse(R"({"messages":4,"spam":2,"whitelisted":1,"other":1,"copies":2,
        "embedded":2,"leftOut":0,"unreadable":0})"));
    // One week: a bar per day, the messages on their UTC days.
    ASSERT_EQ(d["chart"]["unit"], "day");
    ASSERT_EQ(d["chart"]["bars"].size(), 7u);
    EXPECT_EQ(d["chart"]["bars"][5], json::parse(R"({"label":"2003-04-15","spam":2,"whitelisted":0,"other":1})"));
    EXPECT_EQ(d["chart"]["bars"][6], json::parse(R"({"label":"2003-04-16","spam":0,"whitelisted":1,"other":0})"));
    // The messages oldest first: by second, then by sequence.
    std::vector<std::string> stamps;
    for (const json& m : d["messages"]) stamps.push_back(m["stamp"]);
    EXPECT_EQ(stamps, (std::vector<std::string>{"030415-14250100", "030415-14250101", "030415-14250200",
                                                "030416-09000000"}));
    const json& shop = d["messages"][0];
    EXPECT_EQ(shop["time"], 1050416701);
    EXPECT_EQ(shop["week"], "200315");
    EXPECT_EQ(shop["kind"], "spam");
    EXPECT_EQ(shop["markers"], "S-i");
    EXPECT_EQ(shop["status"], "ok");
    EXPECT_EQ(shop["reason"], json::parse(R"({"list":"blist","by":"from","name":"","address":"","body":false,
        "match":null,"text":" blist from"})"));
    EXPECT_EQ(shop["fromName"], "Shop");
    EXPECT_EQ(shop["fromAddress"], "shop@example.net");
    EXPECT_EQ(shop["subject"], "Offer");
    EXPECT_EQ(shop["to"], "member17");
    EXPECT_EQ(shop["hasCopy"], true);
    EXPECT_EQ(shop["where"], "200315\\spamlog.log");
    EXPECT_EQ(shop["line"], 1);
    EXPECT_EQ(shop["detail"]["headers"], json::parse(R"(["Received: from mx.example.org",
        "From: Ann <ann@example.org>","Subject: Offer"])"));
    EXPECT_EQ(shop["detail"]["headersCut"], false);
    const json& copy = d["copies"][shop["copy"].get<int>()];
    EXPECT_EQ(copy["stamp"], "030415-14250100");
    EXPECT_EQ(copy["size"], shopCopy.size());
    std::string b64;
    appendBase64(b64, shopCopy);
    EXPECT_EQ(copy["base64"], b64);
    const json& loud = d["messages"][1];
    EXPECT_EQ(loud["where"], "200315\\pop\\alice\\spamlog.log");
    EXPECT_EQ(loud["fromName"], "");
    EXPECT_EQ(loud["fromAddress"], "x@example.com");
    EXPECT_EQ(loud["reason"]["list"], "none");
    EXPECT_EQ(loud["reason"]["body"], true);
    EXPECT_EQ(loud["detail"]["preview"], "\xD1\x82\xD0\xB8\xD1\x85\xD0\xB8\xD0\xB5 \xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0");
    EXPECT_EQ(loud["detail"]["previewNote"], "text/plain, koi8-r");
    const json& carol = d["messages"][2];
    EXPECT_EQ(carol["fromName"], "Carol C.");
    EXPECT_EQ(carol["kind"], "other");
    EXPECT_EQ(carol["hasCopy"], false);
    EXPECT_EQ(carol["copy"], nullptr);
    EXPECT_EQ(carol["detail"], nullptr);
    EXPECT_EQ(carol["where"], "200315\\maillog.log");
    EXPECT_EQ(d["messages"][3]["kind"], "whitelisted");
    EXPECT_EQ(d["messages"][3]["reason"]["address"], "10.0.0.5");
    // Why messages were caught: the spam's reasons by count, a message once for each
    // piece (the good mail's "none" and "wlist" are not among them).
    EXPECT_EQ(d["reasons"], json::parse(R"([{"key":"blist-from","name":"","count":1},{"key":"body","name":"","count":1}])"));
    EXPECT_EQ(d["spamDomains"], json::parse(R"([{"domain":"example.com","count":1},{"domain":"example.net","count":1}])"));
    EXPECT_EQ(d["exportCommand"], json::parse(R"({"before":"C:\\plugin\\brindlow-store.exe export C:\\cfg"})"));
    EXPECT_EQ(d["budget"], json::parse("{\"page\":" + std::to_string(kReportPageBudget) + ",\"headers\":16384," +
                                       "\"preview\":8000,\"copy\":" + std::to_string(kReportCopyMax) + ",\"used\":" +
                                       std::to_string(shopCopy.size() + koi8rCopy.size()) +
                                       ",\"rowsLeftOut\":0,\"rowsFilter\":\"\"}"));
    EXPECT_EQ(d["leftOut"], json::array());
}

// The export command names the program by its full path, so that it runs from a fresh
// command prompt: quoted for cmd where its path needs it, the tool's bare name when its
// path cannot be had; the tree and --dll follow, quoted the same way.
TEST_F(Report, ExportCommandNamesTheProgramByItsPath) {
    addMessage("200315", "030415-14250100", Message{" Offer", " Shop <shop@example.net>", " member17", " blist from"},
               copyBytes("Offer", 40));
    fs.addFile("C:\\My Tools\\brindlow.dll", "");
    struct Case {
        const char* program;
        std::vector<std::string> dll;
        const char* want;
    } cases[] = {
        {"C:\\Program Files\\Brindlow\\brindlow-store.exe", {},
         R"("C:\Program Files\Brindlow\brindlow-store.exe" export C:\cfg)"},
        {"C:\\A&B\\brindlow-store.exe", {"--dll", "C:\\My Tools\\brindlow.dll"},
         R"("C:\A&B\brindlow-store.exe" export C:\cfg --dll "C:\My Tools\brindlow.dll")"},
        {"", {}, "brindlow-store export C:\\cfg"},
    };
    for (const Case& c : cases) {
        machine.program = c.program;
        std::vector<std::string> args = {"report", root, "--out", out, "--force"};
        args.insert(args.end(), c.dll.begin(), c.dll.end());
        ASSERT_EQ(run(args), tools::kExitOk) << shown();
        EXPECT_EQ(data()["exportCommand"], json({{"before", c.want}})) << c.program;
    }
}

// Hostile texts arrive as text: safeText's escapes, then JSON that parses back to them.
TEST_F(Report, TextsFromMailAreEscapedForThePage) {
    const std::string subject = " </script><!--<img src=x onerror=alert(1)> a\xE2\x80\xA8" "b \xE2\x80\xAE" "cba \x1B[2J &amp;";
    const std::string from = " =?utf-8?q?=3Cscript=3Ealert(1)=3C/script=3E?= <evil@example.com>";
    addMessage("200315", "030415-14250100", Message{subject, from, " </script>", " blist from"},
               copyBytes("</script><!--", 200));
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    const json d = data();
    const json& m = d["messages"][0];
    EXPECT_EQ(m["subject"], tools::safeText(subject.substr(1)));
    EXPECT_EQ(m["subject"], "</script><!--<img src=x onerror=alert(1)> a\\u2028b \\u202Ecba \\x1B[2J &amp;");
    EXPECT_EQ(m["fromName"], "<script>alert(1)</script>");
    EXPECT_EQ(m["fromAddress"], "evil@example.com");
    EXPECT_EQ(m["to"], "</script>");
    EXPECT_EQ(m["detail"]["headers"][2], "Subject: </script><!--");
    // The raw page holds none of it as markup.
    const std::string page = fs.contents(out);
    const std::string block = dataBlock(page);
    EXPECT_FALSE(has(block, "script>"));
    EXPECT_TRUE(has(block, "\\u003c/script\\u003e"));
}

// A line the plug-in's columns no longer fit (a NUL, a stray CR, no stamp at all) is
// still listed: unreadable, with its stamp and copy when they can be read.
// A row leaves out each field at its usual value (false, "ok", null, "" in a reason),
// so that the rows of a large tree leave room for copies; what differs is written.
TEST_F(Report, ARowLeavesOutTheFieldsAtTheirUsualValue) {
    Message ham{" Minutes", " Carol <carol@example.com>", " member17", ""};
    ham.spam = false;
    addMessage("200315", "030415-14250200", ham);
    addMessage("200315", "030415-14250300", Message{" Offer", " Shop <shop@example.net>", " member17", " blist from"},
               copyBytes("Offer", 400));
    env.reportBudget.copy = 0;  // the spam's copy stays out
    env.reportBudget.page = 99999;
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    const json raw = json::parse(dataBlock(fs.contents(out)));
    const json& good = raw["messages"][0];
    const json& spam = raw["messages"][1];
    for (const char* field : {"whitelisted", "status", "hasCopy", "copy", "detail", "detailLeftOut"})
        EXPECT_FALSE(good.contains(field)) << field;
    EXPECT_EQ(good["reason"], json::parse(R"({"list":"none"})"));
    EXPECT_EQ(spam["reason"], json::parse(R"({"list":"blist","by":"from","text":" blist from"})"));
    EXPECT_EQ(spam["hasCopy"], true);
    EXPECT_TRUE(spam.contains("detail")) << "its view is in the page, its copy is not";
    EXPECT_FALSE(spam.contains("copy"));
    EXPECT_FALSE(spam.contains("detailLeftOut"));
}

TEST_F(Report, DamagedLinesAreListedAsUnreadable) {
    const std::string line =
        addMessage("200315", "030415-14250100", Message{" Offer", " Shop <shop@example.net>", " m", " blist from"},
                   copyBytes("Offer", 100));
    std::string damaged = line;
    damaged[30] = '\0';
    std::string stray = line;
    stray.replace(0, 15, "030415-14250101");
    stray[31] = '\r';
    fs.addFile(root + "\\200315\\spamlog.log", fs.contents(root + "\\200315\\spamlog.log") + damaged + "\r\n" + stray +
                                                   "\r\nnot a log line\r\n\r\n030415-142501");
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.errText, "5 log lines could not be read into columns")) << shown();
    const json d = data();
    ASSERT_EQ(d["messages"].size(), 6u);
    EXPECT_EQ(d["counts"]["unreadable"], 5);
    // No stamp: oldest first, in the order they stand.
    EXPECT_EQ(d["messages"][0]["stamp"], "");
    EXPECT_EQ(d["messages"][0]["time"], nullptr);
    EXPECT_EQ(d["messages"][0]["line"], 4);
    EXPECT_EQ(d["messages"][1]["line"], 5);
    EXPECT_EQ(d["messages"][2]["line"], 6);  // cut short at the end of the log
    const json& nul = d["messages"][3];
    EXPECT_EQ(nul["line"], 1);  // the sound line and the NUL line share a stamp; the sound one first
    EXPECT_EQ(nul["status"], "ok");
    const json& bad = d["messages"][4];
    EXPECT_EQ(bad["stamp"], "030415-14250100");
    EXPECT_EQ(bad["status"], "unreadable");
    EXPECT_EQ(bad["markers"], "S-i");
    EXPECT_EQ(bad["kind"], "spam");
    EXPECT_EQ(bad["hasCopy"], true);
    EXPECT_EQ(bad["subject"], "");
    EXPECT_EQ(bad["reason"]["list"], "unclear");
    EXPECT_EQ(bad["reason"]["text"], "");
    EXPECT_EQ(d["messages"][5]["stamp"], "030415-14250101");
    EXPECT_EQ(d["messages"][5]["hasCopy"], false);
}

// Copies newest first while the page stays within the budget; a copy over the largest
// size never; the rest listed, newest first, with their export command.
TEST_F(Report, CopiesEmbeddedNewestFirstWithinTheBudget) {
    const size_t sizes[] = {3000, 3000, 3000, 3000, 200000};  // oldest to newest
    for (int i = 0; i < 5; ++i)
        addMessage("200315", "030415-1425010" + std::to_string(i),
                   Message{" Offer " + std::to_string(i), " Shop <shop@example.net>", " m", " blist from"},
                   copyBytes("Offer", sizes[i], static_cast<char>('a' + i)));
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    const uint64_t pageWithAll = fs.contents(out).size();
    const uint64_t pageBase = pageWithAll - (4 * base64Length(3000) + base64Length(200000));
    // Room for two of the small copies and some: the newest small two go in.
    env.reportBudget.page = pageBase + 2 * base64Length(3000) + 200;
    env.reportBudget.copy = 100000;
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "2 of 5 quarantine copies in the page")) << shown();
    const json d = data();
    EXPECT_LE(fs.contents(out).size(), env.reportBudget.page);
    std::vector<std::string> embedded;
    for (const json& c : d["copies"]) embedded.push_back(c["stamp"]);
    EXPECT_EQ(embedded, (std::vector<std::string>{"030415-14250103", "030415-14250102"}));
    EXPECT_EQ(d["leftOut"], json::parse(R"(["030415-14250104","030415-14250101","030415-14250100"])"));
    EXPECT_EQ(d["counts"]["embedded"], 2);
    EXPECT_EQ(d["counts"]["leftOut"], 3);
    EXPECT_EQ(d["budget"]["used"], 6000);
    EXPECT_EQ(d["budget"]["copy"], 100000);
    for (int i = 0; i < 5; ++i) {
        const json& m = d["messages"][i];
        EXPECT_EQ(m["hasCopy"], true);
        EXPECT_EQ(m["copy"].is_null(), i != 2 && i != 3) << i;
        EXPECT_TRUE(m["detail"].is_object()) << "a message left out still has its view";
    }
    // With a budget of nothing but the page itself, every copy is left out.
    env.reportBudget.page = 1;
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_EQ(data()["copies"], json::array());
}

// The list rows always; then the view and copy of each spam together, newest first,
// each pair that fits; a copy that cannot be read leaves its view to go in alone; then
// the views of the rest, newest first, in what is left.
TEST_F(Report, ViewsAndCopiesTogetherThenTheViewsOfTheRest) {
    // Five copies alike in size, each detail much larger in the page than its copy
    // (every '<' of a header line is six bytes escaped), yet all five details within a
    // page of six digits; the newest message has no copy.
    const std::string angles = "X-Angles: " + std::string(400, '<');
    const std::string cdir = root + "\\200315";
    for (int i = 0; i < 5; ++i)
        addMessage("200315", "030415-1425010" + std::to_string(i),
                   Message{" Offer " + std::to_string(i), " Shop <shop@example.net>", " m", " blist from"},
                   angles + "\r\nSubject: Offer " + std::to_string(i) + "\r\n\r\nbody\r\n");
    addMessage("200315", "030415-14250200", Message{" Kept", " Shop <shop@example.net>", " m", " blist from"});
    const uint64_t copySize = fs.contents(cdir + "\\030415-14250100.txt").size();
    env.reportBudget.copy = 0;  // no copies: the page with every detail
    env.reportBudget.page = 999999;  // room for every detail, of as many digits as the page
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    const uint64_t withDetails = fs.contents(out).size();
    ASSERT_GT(withDetails, 99999u) << "the budgets below are of six digits, as this one";
    ASSERT_GT(withDetails, 10000u);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(data()["messages"][i]["detail"].is_object()) << i;
    env.reportBudget.page = withDetails - 1;  // the oldest view stays out, and no other fits in its room
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_TRUE(data()["messages"][0]["detail"].is_null());
    const uint64_t detail = withDetails - fs.contents(out).size();
    const uint64_t rows = withDetails - 5 * detail;
    const uint64_t copyObject = base64Length(copySize) + 60;
    // The room left beside a pair and a view is too small for another copy, and takes the
    // short view of the copy that cannot be read.
    const uint64_t spare = 300;
    ASSERT_GT(base64Length(copySize), spare);
    ASSERT_GT(detail, copyObject + spare);

    // Room for two details and one copy; the oldest copy cannot be read.
    env.reportBudget.page = rows + 2 * detail + copyObject + spare;
    env.reportBudget.copy = 100000;
    fs.failOn("openRead", cdir + "\\030415-14250100.txt", 5);
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitPartial) << shown();
    EXPECT_EQ(countOf(console.errText, "030415-14250100.txt cannot be read"), 1) << shown();
    EXPECT_TRUE(has(console.outText, "1 of 5 quarantine copies in the page")) << shown();
    EXPECT_TRUE(has(console.outText, "left out to keep the page within its size: the header lines and text of 2 "
                                     "messages with a copy, 3 copies (the page lists them; brindlow-store export "
                                     "--stamp exports each)\n"))
        << shown();
    EXPECT_LE(fs.contents(out).size(), env.reportBudget.page);
    const json d = data();
    ASSERT_EQ(d["messages"].size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const json& m = d["messages"][i];
        const bool in = i == 0 || i == 3 || i == 4;
        EXPECT_EQ(m["detail"].is_object(), in) << i;
        EXPECT_EQ(m["detailLeftOut"], i == 1 || i == 2) << i;
        if (i == 3 || i == 4) EXPECT_EQ(m["detail"]["headers"][0], angles) << i;
    }
    EXPECT_NE(d["messages"][0]["detail"]["previewNote"], "") << "the view of the copy that cannot be read says so";
    EXPECT_EQ(d["copies"].size(), 1u);
    EXPECT_EQ(d["copies"][0]["stamp"], "030415-14250104");
    EXPECT_EQ(d["messages"][4]["copy"], 0);
    EXPECT_EQ(d["leftOut"], json::parse(R"(["030415-14250103","030415-14250102","030415-14250101","030415-14250100"])"));
}

// Rows that alone pass the page's budget: the newest that fit are kept, and the page
// and the tool say how many older ones are left out and which --weeks shows them; the
// counts, chart and check first are of the rows kept.
TEST_F(Report, RowsAlonePastTheBudgetKeepTheNewest) {
    // Three weeks of four messages each, oldest first; the oldest spam's sender also sent
    // good mail, in the newest week.
    const char* const days[] = {"030331", "030403", "030415"};
    const char* const weeks[] = {"200313", "200314", "200315"};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) {
            const bool ann = w == 0 && i == 0;
            addMessage(weeks[w], std::string(days[w]) + "-1425010" + std::to_string(i),
                       Message{" Offer", ann ? " Ann <ann@example.org>" : " Shop <shop@example.net>", " m",
                               " blist from"},
                       copyBytes("Offer", 500, 'a'));
        }
    Message good{" Re: Offer", " Ann <ann@example.org>", " m", ""};
    good.spam = false;
    addMessage("200315", "030415-14250200", good);
    env.reportBudget.page = 99999;  // as many digits as the budget below
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    const json whole = data();
    ASSERT_EQ(whole["checkFirst"]["seenInGood"].size(), 1u);
    env.reportBudget.copy = 0;
    env.reportBudget.page = 1;  // nothing fits: the page's size without a row
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_EQ(data()["messages"].size(), 0u);
    EXPECT_EQ(data()["budget"]["rowsLeftOut"], 13);
    // Room beside the page's fixed parts for some of the newest rows, fewer than nine.
    const uint64_t empty = fs.contents(out).size();
    const uint64_t row = 350;  // about a row and its entry among the copies left out
    env.reportBudget.page = empty + 5 * row;
    ASSERT_LT(env.reportBudget.page, 99999u);
    ASSERT_GE(env.reportBudget.page, 10000u);
    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_LE(fs.contents(out).size(), env.reportBudget.page);
    const json d = data();
    const uint64_t kept = d["messages"].size();
    ASSERT_GT(kept, 0u);
    ASSERT_LT(kept, 9u) << "some of week 200314 is left out too";
    const uint64_t out13 = 13 - kept;
    EXPECT_EQ(d["budget"]["rowsLeftOut"], out13);
    EXPECT_EQ(d["budget"]["rowsFilter"], "--weeks 200313-200314");
    EXPECT_TRUE(has(console.outText, "left out to keep the page within its size: the " + std::to_string(out13) +
                                         " oldest messages (brindlow-store report --weeks 200313-200314 shows "
                                         "them), "))
        << shown();
    EXPECT_TRUE(has(console.outText, ", " + std::to_string(kept - 1) + " copies (the page lists them; "
                                     "brindlow-store export --stamp exports each)\n"))
        << shown();
    EXPECT_TRUE(has(console.outText, ": " + std::to_string(kept) + " messages, 0 of " +
                                         std::to_string(kept - 1) + " quarantine copies")) << shown();
    // The newest rows, and what the page counts is theirs alone.
    EXPECT_EQ(d["messages"][kept - 1]["stamp"], "030415-14250200");
    EXPECT_EQ(d["messages"][0]["stamp"], whole["messages"][out13]["stamp"]);
    EXPECT_EQ(d["counts"]["messages"], kept);
    EXPECT_EQ(d["counts"]["spam"], kept - 1);
    uint64_t charted = 0;
    for (const json& b : d["chart"]["bars"]) charted += b["spam"].get<uint64_t>() + b["other"].get<uint64_t>();
    EXPECT_EQ(charted, kept);
    EXPECT_EQ(d["chart"]["bars"][0]["spam"], 0) << "week 200313 is wholly left out";
    EXPECT_EQ(d["checkFirst"]["seenInGood"], json::array()) << "Ann's spam is left out";
}

// A copy that is not whole to the tool (it cannot be opened, a read fails halfway, it
// changes while it is read, or the plug-in wrote it a moment ago and still writes it)
// is left out of the page, which is written all the same: the message's row stays,
// without a copy and in the list of copies left out, the other copy is in whole, the
// tool names the copy and why, once, and ends partly done.
TEST_F(Report, ACopyNotWholeIsLeftOutOfAPageWrittenAllTheSame) {
    const char kDone[] = "030415-14250000", kBad[] = "030415-14250100";
    // A read that no detail's reading gets to (it stops after the preview's few KB) and
    // about halfway through the copy's 18 reads of 4 KB.
    constexpr int kHalfway = 8;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        const char* said;
        bool beingWritten;
    };
    const Case cases[] = {
        {"held open by another program",
         [this](const std::string& path) { fs.failOn("openRead", path, 32); },  // ERROR_SHARING_VIOLATION
         ".txt cannot be read: ", false},
        {"a read fails halfway",
         [this](const std::string& path) {
             fs.onRead(path, [this, path](int reads) {
                 if (reads == kHalfway) fs.failOn("read", path, 23);  // ERROR_CRC
             });
         },
         ".txt could not be read to its end: ", false},
        {"changes while it is read",
         [this](const std::string& path) {
             fs.onRead(path, [this, path](int reads) {
                 if (reads != kHalfway) return;
                 fs.addFile(path, fs.contents(path) + "more of the body\r\n");
                 fs.setModified(path, machine.clock);
             });
         },
         ".txt changed while it was read: the plug-in is writing it; ", true},
        {"written a moment ago and still being written",
         [this](const std::string& path) {
             fs.setModified(path, machine.clock - 1);
             env.pause = [this, path](unsigned milliseconds) {
                 machine.clock += milliseconds / 1000;
                 fs.addFile(path, fs.contents(path) + std::string(500, 'y') + "\r\n");
                 fs.setModified(path, machine.clock);
             };
         },
         ".txt is being written by the plug-in; ", true},
    };
    const std::string done = copyBytes("Done", 4000), bad = copyBytes("Large", 70000);
    const auto base64Of = [](std::string_view bytes) {
        std::string text;
        appendBase64(text, bytes);
        return text;
    };
    const std::string badStart = base64Of(std::string_view(bad).substr(0, 75));  // its first bytes hold its subject
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs = tools::MemoryFileSystem();
        env.pause = nullptr;
        SetUp();
        env.chunkSize = 4096;
        addMessage("200315", kDone, Message{" Done", " Ann <ann@example.org>", " m", " blist from"}, done);
        addMessage("200315", kBad, Message{" Large", " Ann <ann@example.org>", " m", " blist from"}, bad);
        c.spoil(root + "\\200315\\" + kBad + ".txt");

        EXPECT_EQ(run({"report", root, "--out", out}), tools::kExitPartial) << shown();
        const std::string said = std::string("200315\\") + kBad + c.said;
        EXPECT_EQ(countOf(console.errText, said), 1) << shown();
        EXPECT_TRUE(has(console.errText, "the page lists its message without it")) << shown();
        EXPECT_FALSE(has(console.errText, "partial page")) << shown();
        EXPECT_TRUE(has(console.outText, "wrote " + out + ": 2 messages, 1 of 2 quarantine copies in the page"))
            << shown();
        EXPECT_EQ(has(console.outText, "1 copy being written by the plug-in was left out: run the report again"),
                  c.beingWritten)
            << shown();
        EXPECT_EQ(has(console.errText, "(run the report again)"), c.beingWritten) << shown();
        EXPECT_FALSE(fs.exists(out + ".partial"));
        if (!fs.exists(out)) {
            ADD_FAILURE() << "no page\n" << shown();
            continue;
        }
        EXPECT_FALSE(has(fs.contents(out), badStart)) << "none of the copy is in the page";
        const json d = data();
        EXPECT_EQ(d["copies"].size(), 1u);
        EXPECT_EQ(d["copies"][0]["stamp"], kDone);
        EXPECT_EQ(d["copies"][0]["size"], done.size());
        EXPECT_TRUE(d["copies"][0]["base64"] == base64Of(done)) << "the other copy is in whole";
        const int i = indexOf(d, kBad);
        EXPECT_GE(i, 0);
        if (i >= 0) {
            EXPECT_EQ(d["messages"][i]["hasCopy"], true);
            EXPECT_TRUE(d["messages"][i]["copy"].is_null());
        }
        EXPECT_EQ(d["messages"][indexOf(d, kDone)]["copy"], 0);
        EXPECT_EQ(d["leftOut"], json::array({kBad}));
        EXPECT_EQ(d["counts"]["embedded"], 1);
        EXPECT_EQ(d["counts"]["leftOut"], 1);
        EXPECT_EQ(d["budget"]["used"], done.size());
    }
}

// Spam whose sender also sent non-spam anywhere in the tree, whatever the filters; and
// spam caught by a named list alone (words may be a list text or a match text: not
// "one list alone").
TEST_F(Report, CopiesWithoutALineAndSharedStampsAreInThePage) {
    const std::string shared = copyBytes("First", 400) + copyBytes("Second", 400);
    addMessage("200315", "030415-14200000", Message{" First", " Shop <shop@example.net>", " m", " blist from"}, shared);
    addMessage("200315", "030415-14200000", Message{" Second", " Shop <shop@example.net>", " m", " blist from"});
    // The log of this copy could not be written: only the copy is there.
    fs.addDirectory(root + "\\200315\\pop");
    const std::string lone = "From: =?utf-8?q?Z=C3=B6e?= <zoe@example.org>\r\nTo: carol\r\nSubject: Rescue me\r\n\r\nBody\r\n";
    fs.addFile(root + "\\200315\\pop\\030415-14100000.txt", lone);

    ASSERT_EQ(run({"report", root, "--out", out}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.errText, "notice: 1 copy has no log line; the page lists it")) << shown();
    EXPECT_TRUE(has(console.errText, "notice: 2 messages share a stamp")) << shown();
    const json d = data();
    ASSERT_EQ(d["messages"].size(), 3u) << d.dump(1);
    const json& orphan = d["messages"][0];
    EXPECT_EQ(orphan["stamp"], "030415-14100000");
    EXPECT_EQ(orphan["noLogLine"], true);
    EXPECT_EQ(orphan["line"], 0);
    EXPECT_EQ(orphan["markers"], "");
    EXPECT_EQ(orphan["kind"], "other");
    EXPECT_EQ(orphan["where"], "200315\\pop");
    EXPECT_EQ(orphan["subject"], "Rescue me");
    EXPECT_EQ(orphan["fromName"], "Z\xC3\xB6" "e");
    EXPECT_EQ(orphan["fromAddress"], "zoe@example.org");
    EXPECT_FALSE(orphan.contains("sharedStamp"));
    ASSERT_TRUE(orphan["copy"].is_number()) << d.dump(1);
    for (int i : {1, 2}) {
        const json& m = d["messages"][i];
        EXPECT_EQ(m["sharedStamp"], 2) << m.dump();
        EXPECT_FALSE(m.contains("noLogLine")) << m.dump();
        ASSERT_TRUE(m["copy"].is_number()) << m.dump();
        EXPECT_EQ(d["copies"][m["copy"].get<int>()]["size"], shared.size());
    }
    EXPECT_EQ(d["counts"]["messages"], 3);
    EXPECT_EQ(d["checkFirst"]["seenInGood"].size(), 0u);
}

TEST_F(Report, CheckTheseFirst) {
    addMessage("200315", "030415-14250100", Message{" A", " Ann <ann@example.org>", " m", " dnsbl.example.net 192.0.2.9"});
    addMessage("200315", "030415-14250101", Message{" B", " Bob <bob@example.org>", " m", " rbl.example.org"});
    addMessage("200315", "030415-14250102", Message{" C", " Cy <cy@example.org>", " m", " rbl.example.org body"});
    addMessage("200315", "030415-14250103", Message{" D", " Dee <dee@example.org>", " m", " blist from"});
    Message good{" Re: A", " ANN <Ann@Example.org>", " m", ""};
    good.spam = false;
    addMessage("200316", "030417-10000000", good);  // another week: outside --weeks 200315
    addMessage("200316", "030417-10000001", good);
    Message dee{" Re: D", " <dee@example.org>", " m", " wlist from"};
    dee.spam = false;
    dee.whitelisted = true;
    addMessage("200315", "030415-14250200", dee);

    ASSERT_EQ(run({"report", root, "--weeks", "200315", "--out", out}), tools::kExitOk) << shown();
    const json d = data();
    EXPECT_EQ(d["filters"], json::parse(R"(["--weeks 200315"])"));
    EXPECT_EQ(d["weeks"].size(), 1u);
    const int ann = indexOf(d, "030415-14250100"), bob = indexOf(d, "030415-14250101"),
              deeSpam = indexOf(d, "030415-14250103");
    EXPECT_EQ(d["checkFirst"]["seenInGood"],
              json::parse("[{\"message\":" + std::to_string(deeSpam) + ",\"goodLines\":1},{\"message\":" +
                          std::to_string(ann) + ",\"goodLines\":2}]"));
    EXPECT_EQ(d["checkFirst"]["oneList"], json::parse("[" + std::to_string(ann) + "]"));
    EXPECT_EQ(d["messages"][bob]["reason"]["list"], "words");
}

TEST_F(Report, FiltersTakeWhatSearchTakes) {
    addMessage("200315", "030415-14250100", Message{" Offer", " Shop <shop@example.net>", " m", " blist from"});
    Message ham{" Minutes", " Carol <carol@example.com>", " m", ""};
    ham.spam = false;
    addMessage("200315", "030415-14250101", ham);
    addMessage("200316", "030417-10000000", Message{" Later offer", " Shop <shop@example.net>", " m", " blist from"});
    struct Case {
        std::vector<std::string> filters;
        std::vector<std::string> stamps;
    };
    const Case cases[] = {
        {{}, {"030415-14250100", "030415-14250101", "030417-10000000"}},
        {{"--spam"}, {"030415-14250100", "030417-10000000"}},
        {{"--not-spam"}, {"030415-14250101"}},
        {{"--subject", "offer"}, {"030415-14250100", "030417-10000000"}},
        {{"--from", "carol"}, {"030415-14250101"}},
        {{"--stamp", "030417-100000-00"}, {"030417-10000000"}},
        {{"--weeks", "200316"}, {"030417-10000000"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report", root, "--out", out};
        args.insert(args.end(), c.filters.begin(), c.filters.end());
        ASSERT_EQ(run(args), tools::kExitOk) << shown();
        const json d = data();
        std::vector<std::string> stamps;
        for (const json& m : d["messages"]) stamps.push_back(m["stamp"]);
        EXPECT_EQ(stamps, c.stamps) << (c.filters.empty() ? "no filter" : c.filters[0]);
    }
}

// --out: never inside the tree (by identity), never over a file an earlier report did
// not write (unless --force), never a folder; the earlier report is replaced.
TEST_F(Report, OutIsJudgedBeforeAnythingIsWritten) {
    addMessage("200315", "030415-14250100", Message{" Offer", " Shop <shop@example.net>", " m", " blist from"});
    fs.addAlias("C:\\CFG~1", root);
    fs.addLink("C:\\out\\into-tree", root + "\\200315");
    fs.addFile("C:\\out\\notes.html", "<html>my own notes</html>");
    fs.addDirectory("C:\\out\\folder.html");
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string target;
        const char* error;
    };
    const Case cases[] = {
        {"in the tree", {}, root + "\\report.html", "lies inside the configuration folder"},
        {"below a week", {}, root + "\\200315\\report.html", "lies inside the configuration folder"},
        {"through a short name", {}, "C:\\CFG~1\\report.html", "lies inside the configuration folder"},
        {"through a link", {}, "C:\\out\\into-tree\\report.html", "lies inside the configuration folder"},
        {"through ..", {}, "C:\\out\\..\\cfg\\report.html", "lies inside the configuration folder"},
        {"over a file of someone else's", {}, "C:\\out\\notes.html", "is not a page that brindlow-store report wrote"},
        {"over a folder", {"--force"}, "C:\\out\\folder.html",
         "C:\\out\\folder.html is a folder: --out names the page's file, a name ending in .html "
         "(C:\\out\\folder.html\\report.html)"},
        {"a folder, as the hint for \"C:\\out\\\" leaves it", {}, "C:\\out",
         "C:\\out is a folder: --out names the page's file, a name ending in .html (C:\\out\\report.html)"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = fs.paths();
        std::vector<std::string> args = {"report", root, "--out", c.target};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(run(args), tools::kExitProblems) << c.name << "\n" << shown();
        EXPECT_TRUE(has(console.errText, c.error)) << c.name << "\n" << shown();
        EXPECT_EQ(fs.paths(), before) << c.name;
    }
    EXPECT_EQ(fs.contents("C:\\out\\notes.html"), "<html>my own notes</html>");

    // --force replaces it; a second report replaces the first without --force.
    ASSERT_EQ(run({"report", root, "--out", "C:\\out\\notes.html", "--force"}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(fs.contents("C:\\out\\notes.html"), kReportGeneratorMeta));
    addMessage("200315", "030415-14250101", Message{" Second", " Shop <shop@example.net>", " m", " blist from"});
    ASSERT_EQ(run({"report", root, "--out", "C:\\out\\notes.html"}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(fs.contents("C:\\out\\notes.html"), "Second"));
    EXPECT_FALSE(fs.exists("C:\\out\\notes.html.partial"));

    // A page of someone else's that holds the generator element past the first 4 KB is not ours.
    fs.addFile("C:\\out\\late.html", std::string(kReportSignatureBytes, ' ') + kReportGeneratorMeta);
    EXPECT_EQ(run({"report", root, "--out", "C:\\out\\late.html"}), tools::kExitProblems) << shown();

    // A partial page left by a run that was cut short is not written over.
    fs.addFile(out + ".partial", "half");
    EXPECT_EQ(run({"report", root, "--out", out}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.errText, "left by a report that was cut short")) << shown();
    EXPECT_FALSE(fs.exists(out));
}

TEST_F(Report, WriteFailuresAndCtrlCLeaveNoPage) {
    addMessage("200315", "030415-14250100", Message{" Offer", " Shop <shop@example.net>", " m", " blist from"},
               copyBytes("Offer", 100));
    fs.failOn("write", out + ".partial", 112);  // ERROR_DISK_FULL
    EXPECT_EQ(run({"report", root, "--out", out}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.errText, "the partial page was removed")) << shown();
    EXPECT_FALSE(fs.exists(out));
    EXPECT_FALSE(fs.exists(out + ".partial"));

    stop.request();
    EXPECT_EQ(run({"report", root, "--out", "C:\\out\\other.html"}), tools::kExitInterrupted) << shown();
    EXPECT_EQ(console.errText, "brindlow-store: interrupted by Ctrl-C: no page was written\n") << shown();
    EXPECT_FALSE(fs.exists("C:\\out\\other.html"));
    EXPECT_FALSE(fs.exists("C:\\out\\other.html.partial"));
}

TEST_F(Report, CommandLine) {
    EXPECT_EQ(run({"report", root}), tools::kExitUsage);
    EXPECT_TRUE(has(console.errText, "report: needs --out FILE.html")) << shown();
    EXPECT_EQ(run({"report", root, "--out", out, "--csv"}), tools::kExitUsage);
    EXPECT_EQ(run({"report", "--help"}), tools::kExitOk);
    EXPECT_TRUE(has(console.outText, "--force")) << shown();
    EXPECT_TRUE(has(console.outText, "--stamp")) << shown();
}

}  // namespace
}  // namespace store
}  // namespace brindlow
