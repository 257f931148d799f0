// The store tool's commands run whole over trees built on the in-memory file system:
// every matching copy exported byte for byte (the demo tree that lost messages), export
// targets judged by identity (short names, links, ".."), texts from mail escaped in
// every output and kept from being spreadsheet formulas, lines of any length, paths
// judged as the plug-in makes them, links never followed or deleted through, Ctrl-C at
// safe points, and the exit codes of the tools' one table.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "test_support.h"
#include "support/test_text.h"

namespace brindlow {
namespace store {
namespace {

using test::Message;
using test::copyBytes;
using testing_support::show;

const char kSplit[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The messages of an mbox as a mboxrd reader gets them back: the "From " line and the
// closing blank line dropped, one '>' taken off every quoted From line.
std::vector<std::string> readMbox(const std::string& mbox) {
    std::vector<std::string> messages;
    std::string current;
    bool any = false;
    size_t at = 0;
    while (at < mbox.size()) {
        size_t end = mbox.find('\n', at);
        end = end == std::string::npos ? mbox.size() : end + 1;
        std::string line = mbox.substr(at, end - at);
        at = end;
        if (line.compare(0, 5, "From ") == 0) {
            if (any) messages.push_back(current);
            current.clear();
            any = true;
            continue;
        }
        const size_t q = line.find_first_not_of('>');
        if (q != std::string::npos && q > 0 && line.compare(q, 5, "From ") == 0) line.erase(0, 1);
        current += line;
    }
    if (any) messages.push_back(current);
    for (std::string& m : messages) {
        if (!m.empty() && m.back() == '\n') m.pop_back();  // the blank line after each message
    }
    return messages;
}

class Commands : public test::StoreFixture {
protected:
    // Week 200315 of the demo: seven spam messages with their copies (one larger than a
    // read's chunk, one with From lines in its body) and three other messages without;
    // week 200316: three spam lines and three copies of 1,122 bytes each.
    std::map<std::string, std::string> demoTree() {
        useSettings(kSplit);
        std::map<std::string, std::string> copies;  // stamp -> bytes
        const size_t sizes[] = {1122, 300, 70000, 1122, 5000, 64 * 1024, 2};
        for (int i = 0; i < 7; ++i) {
            const std::string stamp = "030415-1425010" + std::to_string(i);
            std::string copy = copyBytes("Offer " + std::to_string(i), sizes[i]);
            if (i == 1) copy += "From the desk\r\n>From a reply\r\n";
            copies[stamp] = copy;
            addMessage("200315", stamp, Message{" Offer " + std::to_string(i), " Shop <shop@example.net>", " member17",
                                                " blist from"},
                       copy);
            if (i < 3) {
                Message ham{" Minutes " + std::to_string(i), " Carol <carol@example.com>", " member17", ""};
                ham.spam = false;
                addMessage("200315", "030415-1425020" + std::to_string(i), ham);
            }
        }
        for (int i = 0; i < 3; ++i) {
            const std::string stamp = "030417-0900000" + std::to_string(i);
            copies[stamp] = copyBytes("Week 16 " + std::to_string(i), 1122);
            addMessage("200316", stamp, Message{" Week 16 " + std::to_string(i), " Ann <ann@example.org>", " bob", ""},
                       copies[stamp]);
        }
        return copies;
    }
};

// every matching copy exported byte-identical, whatever the read buffer's size;
// search and export agree on what matches.
TEST_F(Commands, ExportWritesEveryMatchingCopyByteIdentical) {
    const std::map<std::string, std::string> copies = demoTree();
    ASSERT_EQ(copies.size(), 10u);
    EXPECT_EQ(run({"search", root, "--spam"}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "\n10 messages\n")) << shown();
    EXPECT_EQ(countOf(console.outText, " yes "), 10) << shown();

    for (size_t chunk : {size_t{64} << 10, size_t{1000}, size_t{7}}) {
        env.chunkSize = chunk;
        const std::string eml = "C:\\out" + std::to_string(chunk);
        ASSERT_EQ(run({"export", root, "--spam", "--eml", eml}), tools::kExitOk) << shown();
        EXPECT_TRUE(has(console.outText, "exported 10 of 10 matching messages to " + eml)) << shown();
        EXPECT_EQ(console.errText, "") << shown();
        for (const auto& [stamp, bytes] : copies) {
            ASSERT_TRUE(fs.exists(eml + "\\" + stamp + ".eml")) << stamp << " chunk " << chunk;
            EXPECT_EQ(fs.contents(eml + "\\" + stamp + ".eml"), bytes) << stamp << " chunk " << chunk;
        }

        const std::string mbox = "C:\\spam" + std::to_string(chunk) + ".mbox";
        ASSERT_EQ(run({"export", root, "--spam", "--mbox", mbox}), tools::kExitOk) << shown();
        const std::vector<std::string> messages = readMbox(fs.contents(mbox));
        ASSERT_EQ(messages.size(), copies.size()) << "chunk " << chunk;
        size_t i = 0;
        for (const auto& [stamp, bytes] : copies) {
            const std::string& got = messages[i++];
            const bool endsInLineEnd = !bytes.empty() && bytes.back() == '\n';
            EXPECT_EQ(got, endsInLineEnd ? bytes : bytes + "\n") << stamp << " chunk " << chunk;
        }
        EXPECT_FALSE(fs.exists(mbox + ".partial"));
    }
    // A second export to the same files overwrites nothing.
    env.chunkSize = 64 << 10;
    const auto before = fs.paths();
    EXPECT_EQ(run({"export", root, "--spam", "--mbox", "C:\\spam1000.mbox"}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.errText, "never overwritten")) << shown();
    ASSERT_EQ(run({"export", root, "--spam", "--eml", "C:\\out1000"}), tools::kExitOk) << shown();
    EXPECT_EQ(fs.contents("C:\\out1000\\030415-14250100-2.eml"), copies.at("030415-14250100"))
        << "a second copy of the same stamp gets a name of its own";
    EXPECT_EQ(fs.contents("C:\\out1000\\030415-14250100.eml"), copies.at("030415-14250100"));
}

// Export's listing names each message with its decoded From; messages without a copy
// are listed and counted; a copy that cannot be read makes the run partly done (3).
TEST_F(Commands, ExportNamesWhatItCouldNotDo) {
    const std::map<std::string, std::string> copies = demoTree();
    fs.failOn("openRead", root + "\\200315\\030415-14250103.txt", 32);  // held open by another program
    fs.failOn("read", root + "\\200315\\030415-14250105.txt", 23);      // a bad sector
    EXPECT_EQ(run({"export", root, "--eml", "C:\\all"}), tools::kExitPartial) << shown();
    EXPECT_TRUE(has(console.outText, "exported 8 of 13 matching messages to C:\\all (3 have no quarantine copy); "
                                     "2 could not be exported"))
        << shown();
    EXPECT_TRUE(has(console.errText, "200315\\030415-14250103.txt cannot be read")) << shown();
    EXPECT_TRUE(has(console.errText, "200315\\030415-14250105.txt could not be read to its end")) << shown();
    EXPECT_TRUE(has(console.errText, "the partial file was removed")) << shown();
    EXPECT_EQ(countOf(console.outText, " FAIL "), 2) << shown();
    EXPECT_TRUE(has(console.outText, "Carol <carol@example.com>")) << shown();
    for (const std::string& path : fs.paths()) EXPECT_FALSE(has(path, ".partial")) << path;
    EXPECT_FALSE(fs.exists("C:\\all\\030415-14250105.eml"));

    // In an mbox, a copy cut off by a read error is named with what the mbox holds of it.
    EXPECT_EQ(run({"export", root, "--spam", "--mbox", "C:\\all.mbox"}), tools::kExitPartial) << shown();
    EXPECT_TRUE(has(console.errText, "030415-14250105.txt could not be read to its end")) << shown();
    EXPECT_TRUE(has(console.errText, "the mbox holds its first 0 bytes as message 5")) << shown();
    EXPECT_EQ(readMbox(fs.contents("C:\\all.mbox")).size(), 9u);
}

// An mbox that cannot be written whole is never left under its name, and
// nothing was exported (1).
TEST_F(Commands, ExportThatCannotWriteLeavesNoHalfFile) {
    demoTree();
    fs.addDirectory("C:\\out");
    fs.failOn("write", "C:\\out\\spam.mbox.partial", 112);  // the disk is full
    EXPECT_EQ(run({"export", root, "--spam", "--mbox", "C:\\out\\spam.mbox"}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.errText, "cannot write C:\\out\\spam.mbox.partial")) << shown();
    EXPECT_TRUE(has(console.errText, "the partial file was removed")) << shown();
    EXPECT_FALSE(fs.exists("C:\\out\\spam.mbox"));
    EXPECT_FALSE(fs.exists("C:\\out\\spam.mbox.partial"));
}

// a target that resolves into the tree is refused, whatever its text, and nothing
// is written; one outside is taken.
TEST_F(Commands, ExportRefusesEveryTargetInsideTheTree) {
    demoTree();
    fs.addAlias("C:\\CFG~1", root);                    // the folder's 8.3 short name
    fs.addLink("C:\\elsewhere\\records", root);         // a link to the folder
    fs.addLink("C:\\elsewhere\\week", root + "\\200316");  // a link to a week folder in it
    fs.addDirectory(root + "\\200315\\pop");
    const auto before = fs.paths();
    struct Case {
        const char* name;
        std::vector<std::string> target;
        const char* cwd;
    } cases[] = {
        {"the folder itself", {"--eml", root}, "C:\\"},
        {"a week folder by its text", {"--eml", root + "\\200315"}, "C:\\"},
        {"a new folder inside", {"--eml", root + "\\200315\\pop\\new"}, "C:\\"},
        {"the short name", {"--mbox", "C:\\CFG~1\\x.mbox"}, "C:\\"},
        {"the short name in other case", {"--eml", "c:\\cfg~1\\200315"}, "C:\\"},
        {"a link to the folder", {"--mbox", "C:\\elsewhere\\records\\x.mbox"}, "C:\\"},
        {"a link to a week, and a folder to make below it", {"--eml", "C:\\elsewhere\\week\\new"}, "C:\\"},
        {"a relative path climbing back in", {"--mbox", "..\\cfg\\x.mbox"}, "C:\\elsewhere"},
        {"dots", {"--mbox", "C:\\elsewhere\\..\\cfg\\.\\200315\\x.mbox"}, "C:\\"},
    };
    for (const Case& c : cases) {
        fs.setCurrentDirectory(c.cwd);
        std::vector<std::string> args = {"export", "C:\\cfg", "--spam"};
        args.insert(args.end(), c.target.begin(), c.target.end());
        EXPECT_EQ(run(args), tools::kExitProblems) << c.name << "\n" << shown();
        EXPECT_TRUE(has(console.errText, "lies inside the configuration folder")) << c.name << "\n" << shown();
        EXPECT_EQ(fs.paths(), before) << c.name << ": something was written";
    }
    fs.setCurrentDirectory("C:\\elsewhere");
    EXPECT_EQ(run({"export", "..\\cfg", "--spam", "--mbox", "spam.mbox"}), tools::kExitOk) << shown();
    EXPECT_EQ(readMbox(fs.contents("C:\\elsewhere\\spam.mbox")).size(), 10u);
}

// control bytes, bidi overrides and invalid bytes of a Subject never reach the
// console raw, in the table, the CSV or export's listing; a Subject that begins with
// '=' is kept from being a formula in the CSV; --bom only where no console is.
TEST_F(Commands, TextsFromMailAreShownEscaped) {
    useSettings(kSplit);
    const std::string hostile = " \x1B[2J\x07Pay\xE2\x80\xAEgpj.exe\x08 now";
    addMessage("200315", "030415-14250100", Message{hostile, " Mallory <m@example.net>", " member17", ""}, "x\r\n");
    addMessage("200315", "030415-14250101", Message{" =HYPERLINK(\"http://x\",\"y\")", " @evil <e@example.net>",
                                                    " +33 member", ""},
               "y\r\n");
    addMessage("200315", "030415-14250102", Message{" caf\xE9 latin-1", " -x <x@example.net>", " m", ""}, "z\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"search", root}, {"search", root, "--csv"}, {"export", root, "--eml", "C:\\o"}}) {
        run(args);
        const std::string all = console.outText + console.errText;
        for (const char* raw : {"\x1B", "\x07", "\x08", "\xE2\x80\xAE"})
            EXPECT_FALSE(has(all, raw)) << args[0] << " " << show(raw) << "\n" << show(all);
        EXPECT_TRUE(has(all, "\\x1B[2J\\x07Pay\\u202Egpj.exe\\x08 now")) << args[0] << "\n" << show(all);
        EXPECT_TRUE(tools::isUtf8(all)) << args[0];
    }
    run({"search", root, "--csv"});
    const std::string csv = console.outText;
    EXPECT_TRUE(has(csv, ",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",")) << csv;
    EXPECT_TRUE(has(csv, ",\"'@evil <e@example.net>\",")) << csv;
    EXPECT_TRUE(has(csv, ",\"'+33 member\",")) << csv;
    EXPECT_TRUE(has(csv, ",\"'-x <x@example.net>\",")) << csv;
    EXPECT_TRUE(has(csv, ",\"caf\xC3\xA9 latin-1\",")) << "8-bit text in the local code page is made UTF-8\n" << csv;
    EXPECT_EQ(csv.compare(0, 7, "\"week\",") , 0) << "no byte-order mark unless asked for";

    EXPECT_EQ(run({"search", root, "--csv", "--bom"}), tools::kExitOk);
    EXPECT_EQ(console.outText.compare(0, 10, "\xEF\xBB\xBF\"week\","), 0) << show(console.outText);
    tools::StringConsole terminal(true);
    StoreEnv onConsole{{fs, terminal, stop, machine}, charsets};
    EXPECT_EQ(runStore({"search", root, "--csv", "--bom"}, onConsole), tools::kExitOk);
    EXPECT_EQ(terminal.outText.compare(0, 7, "\"week\","), 0) << "never to a console";
    EXPECT_TRUE(has(terminal.errText, "--bom: no byte-order mark is written to a console")) << terminal.errText;
}

// Names from the tree are escaped where verify shows them (a C1 control that terminals
// take for ESC [, an ESC); the tool's own separators are not. A name the code page
// cannot hold is one the plug-in cannot have made.
TEST_F(Commands, VerifyShowsNamesFromTheTreeEscaped) {
    useSettings(kSplit);
    addMessage("200315\\pop\\\xC2\x9B" "2Jnimda", "030415-14250100", Message{" Hi", " <a@x>", " b", ""}, "x\r\n");
    fs.addFile(root + "\\200315\\notes\x1B[2J.txt", "mine");
    fs.addDirectory(root + "\\200315\\\xE2\x80\xAE" "gpj");
    EXPECT_EQ(run({"verify", root}), tools::kExitProblems) << shown();
    EXPECT_FALSE(has(console.outText, "\x1B")) << shown();
    EXPECT_FALSE(has(console.outText, "\xC2\x9B")) << shown();
    EXPECT_FALSE(has(console.outText, "\xE2\x80\xAE")) << shown();
    EXPECT_TRUE(has(console.outText, "200315\\pop\\\\u009B2Jnimda: 1 line, 1 copy: whole")) << shown();
    EXPECT_TRUE(has(console.outText, "damage: 200315\\\\u202Egpj: has a name that the system code page cannot hold"))
        << shown();
    EXPECT_TRUE(has(console.outText, "damage: 200315\\notes\\x1B[2J.txt: is a file that is not part of the tree"))
        << shown();
}

// lines of any length. The plug-in's lines with a Subject column 200,000 wide (and
// a full Subject width of 200,000) verify clean; a line past the reader's bound is
// reported as not checked, and its copy is still matched.
TEST_F(Commands, VerifyReadsLinesOfAnyLength) {
    useSettings("LOG_SPAM\nQUARANTINE_SPAM\nWIDTH_FULL_SUBJECT 200000\nWIDTH_SUBJECT 200000\nWIDTH_FROM 70000\n");
    std::string longSubject(3000, 'w');
    for (int i = 0; i < 3; ++i) {
        const std::string stamp = "030415-1425010" + std::to_string(i);
        const std::string line =
            addMessage("200315", stamp, Message{" " + longSubject, " Ann <ann@example.org>", " b", ""}, "x\r\n");
        ASSERT_GT(line.size(), 270000u);
    }
    EXPECT_EQ(run({"verify", root}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "200315: 3 lines, 3 copies: whole")) << shown();
    EXPECT_TRUE(has(console.outText, "0 damage, 0 notices")) << shown();
    EXPECT_EQ(run({"search", root, "--subject", "www"}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "\n3 messages\n")) << shown();

    env.lineBound = 100000;
    EXPECT_EQ(run({"verify", root}), tools::kExitOk) << shown();
    EXPECT_EQ(countOf(console.outText, "more than this tool reads whole (100000): its columns are not checked"), 3)
        << shown();
    EXPECT_TRUE(has(console.outText, "0 damage, 3 notices")) << shown();
    // search still finds them by stamp and markers, and says they were not searched by text.
    EXPECT_EQ(run({"search", root, "--spam"}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "\n3 messages\n")) << shown();
    EXPECT_EQ(run({"search", root, "--subject", "www"}), tools::kExitPartial) << shown();
    EXPECT_TRUE(has(console.errText, "3 log lines whose columns cannot be told were not searched by text")) << shown();
}

// path lengths are judged on the plug-in's own paths: the configuration folder's
// absolute name in its code page and what the plug-in appends, whether the folder was
// given relative or absolute, and counted in that code page's bytes, not in UTF-8's.
TEST_F(Commands, VerifyJudgesThePathsThePluginMakes) {
    // C:\ + folder + \ + 200315 + \ + <stamp>.txt: 3 + n + 1 + 6 + 1 + 19 characters.
    std::string name229;
    for (int i = 0; i < 10; ++i) name229 += "\xC3\xA9";
    name229 += std::string(219, 'a');
    for (int extra = 0; extra < 2; ++extra) {
        root = "C:\\" + name229 + std::string(extra, 'a');  // 259 or 260 characters for the copy
        useSettings(kSplit);
        addMessage("200315", "030415-14250100", Message{" Hi", " <a@x>", " b", ""}, "x\r\n");
        for (const std::string& given : {root, std::string("."), std::string("..\\") + root.substr(3)}) {
            fs.setCurrentDirectory(given == root ? "C:\\" : root);
            const int got = run({"verify", given});
            if (extra == 0) {
                EXPECT_EQ(got, tools::kExitOk) << "259 characters as the plug-in names them, given " << given << "\n"
                                               << shown();
            } else {
                EXPECT_EQ(got, tools::kExitProblems) << "given " << given << "\n" << shown();
                EXPECT_TRUE(has(console.outText, "030415-14250100.txt: makes a path of 260 characters"))
                    << given << "\n" << shown();
            }
        }
    }
    // A folder whose name the code page cannot hold cannot be the plug-in's.
    root = "C:\\\xE6\x97\xA5\xE6\x9C\xAC";
    useSettings(kSplit);
    fs.setCurrentDirectory("C:\\");
    EXPECT_EQ(run({"verify", root}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.errText, "the system code page cannot name")) << shown();
}

// What stands in the configuration folder besides week folders: each said once, as
// damage where a week folder should be and as a notice otherwise; a week folder whose
// own path is longer than the plug-in can write is damage and is not entered.
TEST_F(Commands, VerifyJudgesWhatStandsBesideTheWeeks) {
    struct Case {
        const char* name;
        const char* says;
        int exit;
    } cases[] = {
        {"a file named as a week", "  damage: 200317: a file stands where the week folder 200317 would be\n",
         tools::kExitProblems},
        {"a link named as a week", "  damage: 200318: a link stands where the week folder 200318 would be (never followed)\n",
         tools::kExitProblems},
        {"a link of another name", "  notice: shortcut is a link, not part of the record tree (left alone, never followed)\n",
         tools::kExitOk},
        {"a file of another name", "  notice: notes.txt is not part of the record tree (left alone)\n", tools::kExitOk},
        {"a week folder past 259 characters",
         "  damage: 200315: its path as the plug-in names it has 260 characters, longer than the 259 it can write\n",
         tools::kExitProblems},
    };
    int folder = 0;
    for (const Case& c : cases) {
        const std::string name = c.name;
        // A folder of its own per case; C:\ + folder + \ + 200315: 3 + 250 + 1 + 6 characters.
        root = has(name, "259") ? "C:\\" + std::string(250, 'a') : "C:\\cfg" + std::to_string(++folder);
        useSettings(kSplit);
        addMessage("200315", "030415-14250100", Message{" Hi", " <a@x>", " b", ""}, "x\r\n");
        fs.addFile("C:\\elsewhere\\keep.txt", "mine");
        if (has(name, "a file named")) fs.addFile(root + "\\200317", "x");
        if (has(name, "a link named")) fs.addLink(root + "\\200318", "C:\\elsewhere");
        if (has(name, "a link of")) fs.addLink(root + "\\shortcut", "C:\\elsewhere");
        if (has(name, "a file of")) fs.addFile(root + "\\notes.txt", "mine");
        EXPECT_EQ(run({"verify", root}), c.exit) << c.name << "\n" << shown();
        EXPECT_EQ(countOf(console.outText, c.says), 1) << c.name << "\n" << shown();
        if (c.exit != tools::kExitOk)
            EXPECT_TRUE(has(console.outText, ": 1 damage, ")) << c.name << "\n" << shown();
        if (has(name, "259")) EXPECT_FALSE(has(console.outText, "1 line")) << "entered\n" << shown();
    }
}

// Links are leaves: verify names them and never enters one (a loop included); search
// never reads through one; prune keeps a week that holds one and deletes nothing
// through it.
TEST_F(Commands, LinksAreReportedAndNeverFollowed) {
    const std::map<std::string, std::string> copies = demoTree();
    fs.addFile("C:\\precious\\keep.txt", "mine");
    fs.addLink(root + "\\200315\\loop", root);                 // a loop back to the top
    fs.addLink(root + "\\200316\\030417-09000009.txt", "C:\\precious\\keep.txt");
    fs.addDirectory(root + "\\200301");
    fs.addLink(root + "\\200301\\precious", "C:\\precious");
    fs.addLink(root + "\\200302", "C:\\precious");             // a link where a week would be
    const size_t openedBefore = fs.opened.size();

    EXPECT_EQ(run({"verify", root}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.outText, "damage: 200315\\loop: is a link (reparse point), not part of the tree: never followed"))
        << shown();
    EXPECT_TRUE(has(console.outText, "damage: 200316\\030417-09000009.txt: is a link")) << shown();
    EXPECT_TRUE(has(console.outText, "damage: 200302: a link stands where the week folder 200302 would be")) << shown();
    EXPECT_TRUE(has(console.outText, "200316: 3 lines, 3 copies:")) << "the link is no copy\n" << shown();
    for (size_t i = openedBefore; i < fs.opened.size(); ++i) {
        EXPECT_FALSE(has(fs.opened[i], "loop")) << fs.opened[i];
        EXPECT_FALSE(has(fs.opened[i], "precious")) << fs.opened[i];
        EXPECT_FALSE(has(fs.opened[i], "030417-09000009")) << fs.opened[i];
    }

    EXPECT_EQ(run({"search", root}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "\n13 messages\n")) << shown();

    machine.clock = 1100000000;  // 2004-11-09: every week of the tree is old
    EXPECT_EQ(run({"prune", root, "--older-than", "1w", "--delete"}), tools::kExitPartial) << shown();
    EXPECT_TRUE(has(console.outText, "keeps 200301: it holds 200301\\precious, a link")) << shown();
    EXPECT_TRUE(has(console.outText, "keeps 200315: it holds 200315\\loop, a link")) << shown();
    EXPECT_TRUE(fs.exists("C:\\precious\\keep.txt"));
    EXPECT_TRUE(fs.exists(root + "\\200301\\precious"));
    for (const std::string& gone : fs.removed) EXPECT_FALSE(has(gone, "precious")) << gone;
    EXPECT_EQ(fs.contents(root + "\\200315\\030415-14250100.txt"), copies.at("030415-14250100"));
}

// Prune: old weeks only, a dry run unless --delete, the current week never, a week with
// anything foreign kept (exit 3).
TEST_F(Commands, PruneDeletesOnlyOldWholeWeeks) {
    demoTree();
    addMessage("200310", "030310-10000000", Message{" Old", " <a@x>", " b", ""}, "old\r\n");
    addMessage("200312", "030320-10000000", Message{" Old", " <a@x>", " b", ""}, "old\r\n");
    fs.addFile(root + "\\200312\\notes.txt", "mine");
    fs.addFile(root + "\\readme.txt", "mine");
    const auto before = fs.paths();
    machine.clock = 1050416701;  // 2003-04-15, in week 200315
    EXPECT_EQ(run({"prune", root, "--older-than", "2w"}), tools::kExitPartial) << shown();
    EXPECT_TRUE(has(console.outText, "would delete 200310 (2003-03-06 to 2003-03-12, 34 days old): 2 files, ")) << shown();
    EXPECT_TRUE(has(console.outText, "keeps 200312: it holds 200312\\notes.txt, which is not part of the tree"))
        << shown();
    EXPECT_FALSE(has(console.outText, "200315 (")) << shown();
    EXPECT_FALSE(has(console.outText, "200316")) << shown();
    EXPECT_EQ(fs.paths(), before) << "a dry run changes nothing";

    EXPECT_EQ(run({"prune", root, "--older-than", "0", "--delete"}), tools::kExitPartial) << shown();
    EXPECT_TRUE(has(console.outText, "deleted 1 week directory, 2 files")) << shown();
    EXPECT_FALSE(fs.exists(root + "\\200310"));
    EXPECT_TRUE(fs.exists(root + "\\200312\\notes.txt"));
    EXPECT_TRUE(fs.exists(root + "\\200315"));
    EXPECT_TRUE(fs.exists(root + "\\readme.txt"));
    EXPECT_TRUE(fs.exists(root + "\\config.dat"));
}

// Prune's fate for each kind of top-level name, dry run and --delete alike: only a week
// folder of the plug-in's own form and clock is ever deleted; any other name is a notice
// and stays; a link where an old week would be is kept with exit 3, nothing deleted
// through it. The clock stands on 2026-06-15 (week 202624, not a leap year).
TEST_F(Commands, PruneDeletesOnlyRealWeekFolders) {
    enum class Kind { week, file, link };
    enum class Fate { deleted, kept };
    const struct Case {
        const char* name;
        const char* entry;
        Kind kind;
        Fate fate;
        int exit;
        const char* says;  // after "would delete " / "deleted " for a deleted week
    } cases[] = {
        {"year 0, before the plug-in's clock", "000000", Kind::week, Fate::kept, tools::kExitOk,
         "notice: 000000 is not part of the record tree: the plug-in's clock gives no year before 1970 (left alone)\n"},
        {"the last week before the clock's first year", "196952", Kind::week, Fate::kept, tools::kExitOk,
         "notice: 196952 is not part of the record tree: the plug-in's clock gives no year before 1970 (left alone)\n"},
        {"the clock's first week", "197000", Kind::week, Fate::deleted, tools::kExitOk,
         "197000 (1970-01-01 to 1970-01-01, 20619 days old): 1 file, "},
        {"week 53 of a year that is not leap", "202653", Kind::week, Fate::kept, tools::kExitOk,
         "notice: 202653 is not part of the record tree (left alone)\n"},
        {"week 00, 1 January alone", "202600", Kind::week, Fate::deleted, tools::kExitOk,
         "202600 (2026-01-01 to 2026-01-01, 165 days old): 1 file, "},
        {"five digits", "20261", Kind::week, Fate::kept, tools::kExitOk,
         "notice: 20261 is not part of the record tree (left alone)\n"},
        {"letters for the week", "2026xx", Kind::week, Fate::kept, tools::kExitOk,
         "notice: 2026xx is not part of the record tree (left alone)\n"},
        {"an old week", "202610", Kind::week, Fate::deleted, tools::kExitOk,
         "202610 (2026-03-06 to 2026-03-12, 95 days old): 1 file, "},
        {"the current week", "202624", Kind::week, Fate::kept, tools::kExitOk,
         "; the current week 202624 is always kept"},
        {"a file named like an old week", "202610", Kind::file, Fate::kept, tools::kExitOk,
         "notice: 202610 is not part of the record tree (left alone)\n"},
        {"a link named like an old week", "202610", Kind::link, Fate::kept, tools::kExitPartial,
         "keeps 202610: it is a link (never followed, never deleted through)\n"},
        {"a link named like year 0", "000000", Kind::link, Fate::kept, tools::kExitOk,
         "notice: 000000 is a link, not part of the record tree (left alone, never followed)\n"},
        {"a link named like the current week", "202624", Kind::link, Fate::kept, tools::kExitOk,
         "; the current week 202624 is always kept"},
    };
    for (const Case& c : cases) {
        fs = tools::MemoryFileSystem();
        useSettings(kSplit);
        machine.clock = 1781524800;  // 2026-06-15 12:00:00 UTC
        const std::string entry = root + "\\" + c.entry;
        fs.addFile("C:\\elsewhere\\keep.txt", "mine");
        if (c.kind == Kind::week) fs.addFile(entry + "\\spamlog.log", "a line\r\n");
        if (c.kind == Kind::file) fs.addFile(entry, "mine");
        if (c.kind == Kind::link) fs.addLink(entry, "C:\\elsewhere");
        const auto before = fs.paths();
        for (const char* mode : {"--dry-run", "--delete"}) {
            const bool remove = std::string(mode) == "--delete";
            const std::string what = std::string(c.name) + " (" + mode + ")\n";
            EXPECT_EQ(run({"prune", root, "--older-than", "4w", mode}), c.exit) << what << shown();
            if (c.fate == Fate::deleted) {
                EXPECT_EQ(countOf(console.outText, (remove ? "deleted " : "would delete ") + std::string(c.says)), 1)
                    << what << shown();
            } else {
                EXPECT_EQ(countOf(console.outText, c.says), 1) << what << shown();
                EXPECT_TRUE(has(console.outText, "would delete 0 week directories") ||
                            has(console.outText, "deleted 0 week directories"))
                    << what << shown();
            }
            if (!remove || c.fate == Fate::kept) {
                EXPECT_EQ(fs.paths(), before) << what << shown();
                EXPECT_TRUE(fs.removed.empty()) << what << fs.removed.front();
            }
        }
        if (c.fate == Fate::deleted) EXPECT_FALSE(fs.exists(entry)) << c.name;
        EXPECT_EQ(fs.contents("C:\\elsewhere\\keep.txt"), "mine") << c.name;
    }
}

// A file system that requests the stop when a given call is made on a given path,
// as a Ctrl-C at that moment would.
class StopAt final : public tools::FileSystem {
public:
    StopAt(tools::MemoryFileSystem& fs, tools::StopFlag& stop, std::string operation, std::string path)
        : fs_(fs), stop_(stop), operation_(std::move(operation)), path_(std::move(path)) {}

    tools::Status list(const std::string& dir, std::vector<tools::DirEntry>* out) override {
        at("list", dir);
        return fs_.list(dir, out);
    }
    tools::Status info(const std::string& path, tools::FileInfo* out) override { return fs_.info(path, out); }
    tools::Status identity(const std::string& path, tools::FileId* out) override { return fs_.identity(path, out); }
    tools::Status openRead(const std::string& path, std::unique_ptr<tools::ReadableFile>* out) override {
        at("openRead", path);
        return fs_.openRead(path, out);
    }
    tools::Status createNew(const std::string& path, std::unique_ptr<tools::WritableFile>* out) override {
        return fs_.createNew(path, out);
    }
    tools::Status remove(const std::string& path) override {
        at("remove", path);
        return fs_.remove(path);
    }
    tools::Status rename(const std::string& from, const std::string& to) override { return fs_.rename(from, to); }
    tools::Status makeDirectory(const std::string& path) override { return fs_.makeDirectory(path); }
    tools::Status fullPath(const std::string& path, std::string* out) override { return fs_.fullPath(path, out); }

private:
    void at(const char* operation, const std::string& path) {
        if (operation_ == operation && path == path_) stop_.request();
    }
    tools::MemoryFileSystem& fs_;
    tools::StopFlag& stop_;
    std::string operation_, path_;
};

// Ctrl-C stops every command at a safe point with 130, says what was done, and leaves
// no half-written file under any name: .eml removed, the mbox holding whole messages.
TEST_F(Commands, CtrlCStopsAtASafePoint) {
    const std::map<std::string, std::string> copies = demoTree();
    const std::string third = root + "\\200315\\030415-14250102.txt";  // 70,000 bytes
    {
        tools::StopFlag flag;
        StopAt stopAt(fs, flag, "openRead", third);
        StoreEnv stopping{{stopAt, console, flag, machine}, charsets};
        stopping.chunkSize = 4096;
        console.outText.clear();
        console.errText.clear();
        EXPECT_EQ(runStore({"export", root, "--spam", "--eml", "C:\\eml"}, stopping), tools::kExitInterrupted)
            << shown();
        EXPECT_TRUE(has(console.errText, "brindlow-store: interrupted by Ctrl-C while exporting "
                                         "200315\\030415-14250102.txt; the partial file was removed\n"))
            << shown();
        EXPECT_TRUE(has(console.errText, "\nbrindlow-store: interrupted by Ctrl-C: every copy listed as exported is "
                                         "complete; nothing is left half-written\n"))
            << shown();
        EXPECT_TRUE(has(console.outText, "exported 2 of 3 matching messages")) << shown();
        std::vector<std::string> written;
        for (const std::string& p : fs.paths())
            if (p.rfind("C:\\eml\\", 0) == 0) written.push_back(p);
        EXPECT_EQ(written, (std::vector<std::string>{"C:\\eml\\030415-14250100.eml", "C:\\eml\\030415-14250101.eml"}));
    }
    {
        tools::StopFlag flag;
        StopAt stopAt(fs, flag, "openRead", third);
        StoreEnv stopping{{stopAt, console, flag, machine}, charsets};
        console.outText.clear();
        EXPECT_EQ(runStore({"export", root, "--spam", "--mbox", "C:\\spam.mbox"}, stopping), tools::kExitInterrupted)
            << shown();
        const std::vector<std::string> messages = readMbox(fs.contents("C:\\spam.mbox"));
        ASSERT_EQ(messages.size(), 3u) << "the message in hand is finished";
        EXPECT_EQ(messages[2], copies.at("030415-14250102"));
        EXPECT_FALSE(fs.exists("C:\\spam.mbox.partial"));
    }
    {
        tools::StopFlag flag;
        StopAt stopAt(fs, flag, "openRead", root + "\\200315\\spamlog.log");
        StoreEnv stopping{{stopAt, console, flag, machine}, charsets};
        console.outText.clear();
        EXPECT_EQ(runStore({"verify", root}, stopping), tools::kExitInterrupted) << shown();
        EXPECT_TRUE(has(console.outText, "200315: interrupted by Ctrl-C before its checks were done")) << shown();
        EXPECT_TRUE(has(console.errText, "brindlow-store: interrupted by Ctrl-C: the folders above were checked, the "
                                         "rest was not\n"))
            << shown();
        EXPECT_FALSE(has(console.outText, "damage:")) << "half a directory is not damage\n" << shown();
        EXPECT_FALSE(has(console.outText, "200316:")) << shown();
    }
    {
        addMessage("200310", "030310-10000000", Message{" Old", " <a@x>", " b", ""}, "old\r\n");
        addMessage("200311", "030315-10000000", Message{" Old", " <a@x>", " b", ""}, "old\r\n");
        tools::StopFlag flag;
        StopAt stopAt(fs, flag, "remove", root + "\\200310\\030310-10000000.txt");
        StoreEnv stopping{{stopAt, console, flag, machine}, charsets};
        console.outText.clear();
        EXPECT_EQ(runStore({"prune", root, "--older-than", "1w", "--delete"}, stopping), tools::kExitInterrupted)
            << shown();
        EXPECT_FALSE(fs.exists(root + "\\200310")) << "the week in hand is deleted to its end";
        EXPECT_TRUE(fs.exists(root + "\\200311\\spamlog.log")) << "the next week is not touched";
        EXPECT_TRUE(has(console.outText, "deleted 200310 ")) << shown();
        EXPECT_TRUE(has(console.errText, "brindlow-store: interrupted by Ctrl-C: no week was left half-deleted; the "
                                         "weeks after it were not looked at\n"))
            << shown();
    }
}

// The exit codes of the one table, for the ways a run ends before it starts.
TEST_F(Commands, RefusedInputAndCommandLines) {
    demoTree();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
        const char* says;  // in the errors
    } cases[] = {
        {"no such folder", {"verify", "C:\\missing"}, tools::kExitProblems,
         "the configuration folder C:\\missing does not exist (the plug-in never creates it)\n"},
        {"a file for the folder", {"search", root + "\\config.dat"}, tools::kExitProblems, "is a file"},
        {"an eml target that is a file", {"export", root, "--eml", root + "\\..\\f.txt"}, tools::kExitProblems,
         "is a file, not a folder"},
        {"an eml folder whose parent is missing", {"export", root, "--eml", "C:\\no\\such"}, tools::kExitProblems,
         "cannot make the folder"},
        {"unknown command", {"vrify", root}, tools::kExitUsage, "did you mean verify?"},
        {"unknown option", {"verify", root, "--fast"}, tools::kExitUsage, "unknown option --fast"},
        {"no arguments at all", {}, tools::kExitUsage, "usage: brindlow-store"},
        {"a folder with a closing quote", {"verify", "C:\\cfg\""}, tools::kExitUsage, "drop the closing backslash"},
    };
    fs.addFile("C:\\f.txt", "x");
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.exit) << c.name << "\n" << shown();
        EXPECT_TRUE(has(console.errText, c.says)) << c.name << "\n" << shown();
    }
    EXPECT_EQ(run({"search", "--help"}), tools::kExitOk);
    EXPECT_TRUE(has(console.outText, "usage: brindlow-store search")) << shown();
    EXPECT_EQ(console.errText, "");

    // The words of a usage error, as every tool says them: the synopsis and the help of
    // the command named, or the general ones.
    EXPECT_EQ(run({"prune", root}), tools::kExitUsage);
    EXPECT_EQ(console.errText, "brindlow-store: prune: needs --older-than AGE\n"
                               "usage: brindlow-store prune CONFIG_DIR --older-than AGE [--dry-run | --delete]\n"
                               "(brindlow-store prune --help says more)\n");
    EXPECT_EQ(run({"vrify", root}), tools::kExitUsage);
    EXPECT_EQ(console.errText, "brindlow-store: unknown command \"vrify\" (did you mean verify?)\n"
                               "usage: brindlow-store COMMAND CONFIG_DIR [options]\n"
                               "(brindlow-store --help says more)\n");
}

// Settings come through the plug-in's own code: config.dat in the folder, else
// default_config.dat beside the plug-in (the one beside the tool, or --dll's); lines
// it would warn about are named, escaped.
TEST_F(Commands, SettingsAreReadAsThePluginReadsThem) {
    fs.addDirectory(root + "\\200315");
    fs.addFile("C:\\plugin\\default_config.dat", "QUARANTINE_SPAM\nWIDTH_FROM 12\nWIDTH_TO 61\nWIDTH_SUBJECT 42\nWIDTH_FULL_SUBJECT 7\n");
    fs.addFile("C:\\other\\default_config.dat", "WIDTH_FROM 13\nBAD\x1B[2J LINE\n");
    EXPECT_EQ(run({"verify", root}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "settings: C:\\plugin\\default_config.dat\n")) << shown();
    EXPECT_TRUE(has(console.outText, "quarantines spam on, non-spam off; WIDTH_FROM 12, WIDTH_TO 61, WIDTH_SUBJECT 42, "
                                     "WIDTH_FULL_FROM 256, WIDTH_FULL_SUBJECT 7\n")) << shown();
    EXPECT_EQ(run({"verify", root, "--dll", "C:\\other\\brindlow.dll"}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "WIDTH_FROM 13, WIDTH_TO 50, WIDTH_SUBJECT 50, WIDTH_FULL_FROM 256, WIDTH_FULL_SUBJECT 256\n")) << shown();
    EXPECT_TRUE(has(console.outText, "line 2: \"BAD\\x1B[2J LINE\" is not a setting")) << shown();
    EXPECT_EQ(run({"verify", root, "--dll", "C:\\none\\brindlow.dll"}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "no config.dat in C:\\cfg and no default_config.dat beside C:\\none\\brindlow.dll"))
        << shown();
    fs.addFile(root + "\\config.dat", "LOG_SPAM\n");
    EXPECT_EQ(run({"verify", root}), tools::kExitOk) << shown();
    EXPECT_TRUE(has(console.outText, "settings: C:\\cfg\\config.dat\n")) << shown();
}

// --version: the tool's version and build, and the version record of the DLL it uses.
TEST_F(Commands, VersionNamesTheToolAndThePlugin) {
    machine.versions["C:\\plugin\\brindlow.dll"] = "9.9.9.9";
    EXPECT_EQ(run({"--version"}), tools::kExitOk);
    EXPECT_TRUE(has(console.outText, "brindlow-store ")) << shown();
    EXPECT_TRUE(has(console.outText, "(build ")) << shown();
    EXPECT_TRUE(has(console.outText, "9.9.9.9")) << shown();
    EXPECT_TRUE(has(console.outText, "C:\\plugin\\brindlow.dll")) << shown();
    EXPECT_EQ(run({"verify", "--version", "--dll", "C:\\x\\brindlow.dll"}), tools::kExitOk);
    EXPECT_TRUE(has(console.outText, "not found")) << shown();
    EXPECT_TRUE(has(console.outText, "C:\\x\\brindlow.dll")) << shown();
}

// --stamp finds the one message the report page asks for, in search and export.
TEST_F(Commands, StampFilterPicksOneMessage) {
    const std::map<std::string, std::string> copies = demoTree();
    EXPECT_EQ(run({"search", root, "--stamp", "030415-142501-04", "--csv"}), tools::kExitOk) << shown();
    EXPECT_EQ(countOf(console.outText, "\n"), 2) << shown();
    EXPECT_TRUE(has(console.outText, ",\"030415-14250104\",")) << shown();
    EXPECT_EQ(run({"export", root, "--stamp", "030417-09000001", "--stamp", "030415-14250104", "--eml", "C:\\two"}),
              tools::kExitOk)
        << shown();
    EXPECT_EQ(fs.contents("C:\\two\\030417-09000001.eml"), copies.at("030417-09000001"));
    EXPECT_EQ(fs.contents("C:\\two\\030415-14250104.eml"), copies.at("030415-14250104"));
    EXPECT_TRUE(has(console.outText, "exported 2 of 2 matching messages")) << shown();
}

// --stamps-from takes the stamps of a file as --stamp takes them: one a line, CR LF or
// LF, blanks around and blank lines ignored, the forms --stamp takes; with --stamp too.
TEST_F(Commands, StampsFromAFileAddToTheStampFilter) {
    const std::map<std::string, std::string> copies = demoTree();
    fs.addFile("C:\\stamps.txt", " 030417-09000001\r\n\r\n030415-142501-04 \n");
    EXPECT_EQ(run({"export", root, "--stamps-from", "C:\\stamps.txt", "--eml", "C:\\two"}), tools::kExitOk) << shown();
    EXPECT_EQ(fs.contents("C:\\two\\030417-09000001.eml"), copies.at("030417-09000001"));
    EXPECT_EQ(fs.contents("C:\\two\\030415-14250104.eml"), copies.at("030415-14250104"));
    EXPECT_TRUE(has(console.outText, "exported 2 of 2 matching messages")) << shown();

    fs.addFile("C:\\one.txt", "030417-09000001");
    EXPECT_EQ(run({"export", root, "--stamps-from", "C:\\one.txt", "--stamp", "030415-14250104", "--mbox",
                   "C:\\both.mbox"}),
              tools::kExitOk)
        << shown();
    EXPECT_EQ(readMbox(fs.contents("C:\\both.mbox")).size(), 2u) << shown();
}

// A stamps file that cannot be used stops the export before anything is written: above
// all one without a stamp, which would otherwise leave the filter open to every message.
TEST_F(Commands, StampsFileThatCannotBeUsedExportsNothing) {
    demoTree();
    fs.addFile("C:\\empty.txt", "\r\n  \n");
    fs.addFile("C:\\bad.txt", "030417-09000001\n030417-0900\x1B[2J\n");
    fs.addFile("C:\\long.txt", "030417-09000001" + std::string(100, '0') + "\n");
    struct Case {
        const char* file;
        const char* want;
    } cases[] = {
        {"C:\\empty.txt", "the stamps file C:\\empty.txt holds no stamp: nothing to export"},
        {"C:\\bad.txt", "C:\\bad.txt line 2: \"030417-0900\\x1B[2J\" is not a message stamp"},
        {"C:\\long.txt", "C:\\long.txt line 1: \"030417-09000001000"},
        {"C:\\missing.txt", "the stamps file C:\\missing.txt cannot be read: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run({"export", root, "--stamps-from", c.file, "--eml", "C:\\out"}), tools::kExitProblems) << c.file;
        EXPECT_TRUE(has(console.errText, c.want)) << c.file << ": " << shown();
        EXPECT_FALSE(fs.exists("C:\\out")) << c.file;
    }
}

}  // namespace
}  // namespace store
}  // namespace brindlow
