// Export's account of itself over the in-memory file system: what its rows and its
// summary say was exported is what the target holds, "of N" counts every matching row,
// copies the settings call for that are missing or empty make the exit code 1 (nothing
// exported) or 3 (some), and an .eml costs two names in the target folder.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "store/search.h"
#include "store/live_copy.h"
#include "test_support.h"

namespace brindlow {
namespace store {
namespace {

using test::Message;
using test::copyBytes;

constexpr uint32_t kAccessDenied = 5;  // ERROR_ACCESS_DENIED
constexpr uint32_t kDiskFull = 112;    // ERROR_DISK_FULL

// Every case runs under these settings. A spam line without its copy is then listed as MISS, while
// a line that is not spam and has no copy is listed as "no" and is no failure.
const char kSpamCopies[] = "LOG_SPAM\nLOG_NON_SPAM\nQUARANTINE_SPAM\nSPLIT_LOGS\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Strips spaces at the end only. A cell that is all spaces makes find_last_not_of return npos and
// comes back empty, so a blank COPY cell compares equal to "".
std::string trimmed(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The COPY column of each listed row, by stamp, read back from the table.
std::map<std::string, std::string> copyColumns(const std::string& out) {
    // The offsets come from the header that the program itself prints, so the tests keep working
    // when a column changes width. A cell runs from the start of its own title to the start of the
    // next one.
    const std::string header = tableHeader();
    const size_t stampAt = header.find("STAMP"), flagsAt = header.find("FLAGS"), copyAt = header.find("COPY"),
                 fromAt = header.find("FROM");
    std::map<std::string, std::string> rows;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // A last line without a newline is still read: end becomes the size of the text, at goes
        // one past it, and the loop ends.
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        // Only listed rows begin with "2003"; the header and the summary are passed over here. The
        // length test comes first in the condition because substr below throws when its start lies
        // beyond the end of the line.
        if (line.size() < fromAt || line.compare(0, 4, "2003") != 0) continue;
        // The stamp is the key, so of two rows with the same stamp only the later one remains. The
        // test of shared copies therefore counts its rows in the raw text instead.
        rows[trimmed(line.substr(stampAt, flagsAt - stampAt))] = trimmed(line.substr(copyAt, fromAt - copyAt));
    }
    return rows;
}

// One refusal to plant in the file system: the named operation fails on exactly this path with
// this system error code. A case that needs three files refused lists three of these.
struct Fault {
    const char* operation;
    std::string path;
    uint32_t osCode;
};

// One message of week 200315: spam unless ham, its copy's bytes unless none.
struct Entry {
    const char* stamp;
    bool spam;
    const char* copy;  // null: the folder has no copy of it; "" an empty one
};

// A marker, not the bytes of the copy: build compares an entry's text with it and puts 100 << 10,
// that is 102400, as the size asked of copyBytes in its place.
const char kBig[] = "big";  // a copy larger than the mbox writer's buffer

// One run of export. The messages, arguments and faults are what build and the command line are
// given; the other fields are compared with the outcome. In an expected summary, N is the number
// of rows: 4 FAIL and 2 "no" make "of 6".
struct Case {
    const char* name;
    std::vector<Entry> messages;
    std::vector<std::string> args;  // after "export C:\cfg"
    std::vector<Fault> faults;
    int exitCode;
    std::string summary;                       // the whole last line of the output
    // Compared as a whole map, so a row too many fails the case just as a missing or wrong one
    // does.
    std::map<std::string, std::string> rows;   // stamp -> COPY column, every row listed
    // Compared in order, so the paths must stand as fs.paths() gives them, a folder before what it
    // holds. Folders count too: C:\out\eml is expected even where no message reached it.
    std::vector<std::string> written;          // every path below C:\out afterwards
    // An empty text does not mean "unchecked": the run must then leave stderr empty.
    std::string error;                         // a part of what is said on stderr
};

// A minute after the fixture's clock, which stands in the second of the stamps below.
constexpr int64_t kAMinuteLater = 1050416701 + 60;

class Export : public test::StoreFixture {
protected:
    // Sets up a store for one case from nothing. The new file system must come first, since
    // assigning it drops the files and faults of the case before; the faults come last, when the
    // files they concern are already in place.
    void build(const Case& c) {
        fs = tools::MemoryFileSystem();
        machine.clock = kAMinuteLater;  // every line is older than a copy takes to come
        useSettings(kSpamCopies);
        fs.addDirectory("C:\\out");
        int n = 0;
        for (const Entry& e : c.messages) {
            Message m{" Offer " + std::to_string(n++), " Shop <shop@example.net>", " member17", " blist from"};
            m.spam = e.spam;
            // No value and an empty string are different cases here: the first leaves the folder
            // without a copy (MISS or "no"), the second puts an empty file there (EMPTY).
            std::optional<std::string> copy;
            if (e.copy != nullptr)
                copy = std::string(e.copy) == kBig ? copyBytes("big", 100 << 10) : std::string(e.copy);
            addMessage("200315", e.stamp, m, copy);
        }
        for (const Fault& f : c.faults) fs.failOn(f.operation, f.path, f.osCode);
    }

    // Lists what lies under a folder at any depth, without the folder itself. The backslash added
    // to the prefix keeps a neighbour out: for C:\out, the path C:\out\eml matches and C:\out2\eml
    // does not.
    std::vector<std::string> below(const std::string& folder) const {
        std::vector<std::string> out;
        for (const std::string& p : fs.paths())
            if (p.rfind(folder + "\\", 0) == 0) out.push_back(p);
        return out;
    }

    // Gives the last line without its newline; the text must end in one, because the last
    // character is dropped unseen. The search starts at size - 2 to step over that newline: in
    // "a\nb\n" it finds index 1, so the line starts at 2 and has 4 - 1 - 2 = 1 character, "b". A
    // text of fewer than two characters is returned as it is.
    static std::string lastLine(const std::string& text) {
        if (text.size() < 2) return text;
        const size_t start = text.rfind('\n', text.size() - 2);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        return text.substr(from, text.size() - 1 - from);
    }
};

// Six stamps of one second, told apart by their last two digits. As none is newer than
// kAMinuteLater allows, a missing copy among them is reported as missing and never as busy.
const char kA[] = "030415-14250100", kB[] = "030415-14250101", kC[] = "030415-14250102", kD[] = "030415-14250103",
           kE[] = "030415-14250104", kF[] = "030415-14250105";

// Runs a table of cases, each on a store of its own, and holds five things against each other:
// exit code, summary line, COPY column, contents of the target folder and stderr. A summary that
// claims more than the folder holds fails here even when the exit code is right.
TEST_F(Export, CountsAndExitCodesTellWhatTheTargetHolds) {
    // The mbox grows under the partial name and gets its own name by a rename at the end. A fault
    // on "write" thus hits the partial file, which is removed, while a fault on "rename" leaves a
    // complete partial file that the case expects to find.
    const std::string mbox = "C:\\out\\x.mbox", partial = "C:\\out\\x.mbox.partial";
    // The first two cases plant the same write fault but reach it at different times: copies
    // larger than the buffer force a write while messages are still being added, whereas a few
    // bytes stay in the buffer until the last flush. In both, rows that had seemed done must still
    // end as FAIL.
    const Case cases[] = {
        {"an mbox that fills the disk at its first write: every match counted, nothing exported",
         {{kA, true, kBig}, {kB, true, kBig}, {kC, true, kBig}, {kD, false, nullptr}, {kE, true, "m\r\n"},
          {kF, false, nullptr}},
         {"--mbox", mbox},
         {{"write", partial, kDiskFull}},
         tools::kExitProblems,
         "exported 0 of 6 matching messages to " + mbox +
             " (2 have no quarantine copy); the mbox was not completed, so nothing was exported (4 copies listed as "
             "FAIL)",
         {{kA, "FAIL"}, {kB, "FAIL"}, {kC, "FAIL"}, {kD, "no"}, {kE, "FAIL"}, {kF, "no"}},
         {},
         "cannot write " + partial},
        {"an mbox whose last flush fails: no row says yes",
         {{kA, true, "a\r\n"}, {kB, true, "b\r\n"}, {kC, false, nullptr}},
         {"--mbox", mbox},
         {{"write", partial, kDiskFull}},
         tools::kExitProblems,
         "exported 0 of 3 matching messages to " + mbox +
             " (1 have no quarantine copy); the mbox was not completed, so nothing was exported (2 copies listed as "
             "FAIL)",
         {{kA, "FAIL"}, {kB, "FAIL"}, {kC, "no"}},
         {},
         "the partial file was removed"},
        {"an mbox that cannot be given its name",
         {{kA, true, "a\r\n"}},
         {"--mbox", mbox},
         {{"rename", partial, kAccessDenied}},
         tools::kExitProblems,
         "exported 0 of 1 matching message to " + mbox +
             "; the mbox was not given its name, so nothing was exported (1 copy listed as FAIL)",
         {{kA, "FAIL"}},
         {partial},
         "the mbox is complete in " + partial},
        {"--stamp of a message whose copy the settings call for and the folder lacks",
         {{kA, true, nullptr}, {kB, true, "b\r\n"}},
         {"--stamp", kA, "--eml", "C:\\out\\eml"},
         {},
         tools::kExitProblems,
         "exported 0 of 1 matching message to C:\\out\\eml; 1 copy that the settings call for is missing (MISS: "
         "see verify)",
         {{kA, "MISS"}},
         {"C:\\out\\eml"},
         "200315\\spamlog.log line 1: stamp 030415-14250100: the settings quarantine this kind of message, but "
         "there is no copy 030415-14250100.txt"},
        {"a missing copy beside exported ones, and one the settings do not call for",
         {{kA, true, "a\r\n"}, {kB, true, nullptr}, {kC, false, nullptr}},
         {"--eml", "C:\\out\\eml"},
         {},
         tools::kExitPartial,
         "exported 1 of 3 matching messages to C:\\out\\eml (1 have no quarantine copy); 1 copy that the settings "
         "call for is missing (MISS: see verify)",
         {{kA, "yes"}, {kB, "MISS"}, {kC, "no"}},
         {"C:\\out\\eml", "C:\\out\\eml\\030415-14250100.eml"},
         "stamp 030415-14250101: the settings quarantine"},
        {"an empty copy is no .eml",
         {{kA, true, ""}},
         {"--eml", "C:\\out\\eml"},
         {},
         tools::kExitProblems,
         "exported 0 of 1 matching message to C:\\out\\eml; 1 copy is empty (EMPTY: see verify)",
         {{kA, "EMPTY"}},
         {"C:\\out\\eml"},
         "200315\\030415-14250100.txt is an empty copy (see verify); not exported"},
        {"an empty copy beside a whole one, as .eml",
         {{kA, true, ""}, {kB, true, "b\r\n"}},
         {"--eml", "C:\\out\\eml"},
         {},
         tools::kExitPartial,
         "exported 1 of 2 matching messages to C:\\out\\eml; 1 copy is empty (EMPTY: see verify)",
         {{kA, "EMPTY"}, {kB, "yes"}},
         {"C:\\out\\eml", "C:\\out\\eml\\030415-14250101.eml"},
         "is an empty copy"},
        {"an empty copy beside a whole one, into an mbox",
         {{kA, true, ""}, {kB, true, "b\r\n"}},
         {"--mbox", mbox},
         {},
         tools::kExitPartial,
         "exported 1 of 2 matching messages to " + mbox + "; 1 copy is empty (EMPTY: see verify)",
         {{kA, "EMPTY"}, {kB, "yes"}},
         {mbox},
         "is an empty copy"},
        {"a folder that refuses every new file: nothing exported is 1",
         {{kA, true, "a\r\n"}, {kB, true, "b\r\n"}, {kC, true, "c\r\n"}},
         {"--eml", "C:\\out"},
         {{"createNew", "C:\\out\\030415-14250100.eml.partial", kAccessDenied},
          {"createNew", "C:\\out\\030415-14250101.eml.partial", kAccessDenied},
          {"createNew", "C:\\out\\030415-14250102.eml.partial", kAccessDenied}},
         tools::kExitProblems,
         "exported 0 of 3 matching messages to C:\\out; 3 could not be exported",
         {{kA, "FAIL"}, {kB, "FAIL"}, {kC, "FAIL"}},
         {},
         "cannot create C:\\out\\030415-14250102.eml.partial"},
        {"copies the settings do not call for are no failure",
         {{kA, true, "a\r\n"}, {kB, false, nullptr}},
         {"--eml", "C:\\out\\eml"},
         {},
         tools::kExitOk,
         "exported 1 of 2 matching messages to C:\\out\\eml (1 have no quarantine copy)",
         {{kA, "yes"}, {kB, "no"}},
         {"C:\\out\\eml", "C:\\out\\eml\\030415-14250100.eml"},
         ""},
    };
    // The checks are EXPECT and not ASSERT, so one wrong case hides neither its own other checks
    // nor the cases after it; the trace adds the case's name to each failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c);
        std::vector<std::string> args = {"export", root};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run(args), c.exitCode) << shown();
        EXPECT_EQ(lastLine(console.outText), c.summary) << shown();
        EXPECT_EQ(copyColumns(console.outText), c.rows) << shown();
        // This is the check on the disk itself: a partial file left behind, or an .eml for a row
        // that is not "yes", shows up as an extra path.
        EXPECT_EQ(below("C:\\out"), c.written) << shown();
        if (!c.error.empty()) EXPECT_TRUE(has(console.errText, c.error)) << shown();
        else EXPECT_EQ(console.errText, "") << shown();
    }
}

// The plug-in writes a line first and its copy after it: a line of the last two seconds
// without its copy is being written (busy, 3), not missing; a minute on, it is missing.
TEST_F(Export, ALineJustLoggedIsNotMissingItsCopyYet) {
    // The store is built once and only the clock moves between the runs, so any change in the row
    // comes from the age of the line alone.
    useSettings(kSpamCopies);
    addMessage("200315", kA, Message{" Offer", " <a@x>", " b", ""}, std::string("a\r\n"));
    // No copy is passed, so this second log line is the one whose row changes from busy to MISS.
    // The line before it has its copy and is exported each time, which is why every run ends as
    // partial.
    addMessage("200315", kB, Message{" Offer", " <a@x>", " b", ""});
    // The three clocks stand at an age of 0, of exactly kLineInHandSeconds and of one second more.
    // The middle one pins the limit as inclusive: at that age the line is still busy, and only
    // beyond it is the copy missing. A null summary is not compared.
    const struct {
        int64_t clock;
        int exitCode;
        const char* row;
        const char* summary;
        const char* error;
    } cases[] = {
        {1050416701, tools::kExitPartial, "busy",
         "exported 1 of 2 matching messages to C:\\e0; 1 being written by the plug-in (busy) were left out: run the "
         "export again",
         "notice: 200315\\spamlog.log line 2: stamp 030415-14250101 was logged just now and its copy "
         "030415-14250101.txt is not there yet"},
        {1050416701 + kLineInHandSeconds, tools::kExitPartial, "busy", nullptr, "was logged just now"},
        {1050416701 + kLineInHandSeconds + 1, tools::kExitPartial, "MISS",
         "exported 1 of 2 matching messages to C:\\e2; 1 copy that the settings call for is missing (MISS: see "
         "verify)",
         "the settings quarantine this kind of message, but there is no copy 030415-14250101.txt"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        machine.clock = c.clock;
        // A new target for each run, C:\e0 to C:\e2, so that the .eml of an earlier run does not
        // take the name wanted by the next; the expected summaries contain these folder names.
        const std::string out = "C:\\e" + std::to_string(n++);
        EXPECT_EQ(run({"export", root, "--eml", out}), c.exitCode) << shown();
        // If the row is not listed at all, operator[] gives an empty string, so the comparison
        // fails with a message instead of the test breaking off.
        EXPECT_EQ(copyColumns(console.outText)[kB], c.row) << shown();
        if (c.summary != nullptr) EXPECT_EQ(lastLine(console.outText), c.summary) << shown();
        EXPECT_TRUE(has(console.errText, c.error)) << shown();
    }
}

// A file system that notes every call naming a path in one folder.
class NamesAsked final : public tools::FileSystem {
public:
    // The wrapped file system is held by reference and must outlive this object. The backslash
    // limits the notes to paths inside the folder, so a call on the folder itself, such as listing
    // it, is not recorded.
    NamesAsked(tools::MemoryFileSystem& fs, std::string folder) : fs_(fs), folder_(std::move(folder) + "\\") {}

    std::vector<std::string> asked;  // "operation path", in order

    tools::Status list(const std::string& dir, std::vector<tools::DirEntry>* out) override {
        note("list", dir);
        return fs_.list(dir, out);
    }
    tools::Status info(const std::string& path, tools::FileInfo* out) override {
        note("info", path);
        return fs_.info(path, out);
    }
    tools::Status identity(const std::string& path, tools::FileId* out) override { return fs_.identity(path, out); }
    tools::Status openRead(const std::string& path, std::unique_ptr<tools::ReadableFile>* out) override {
        note("openRead", path);
        return fs_.openRead(path, out);
    }
    tools::Status createNew(const std::string& path, std::unique_ptr<tools::WritableFile>* out) override {
        note("createNew", path);
        return fs_.createNew(path, out);
    }
    tools::Status remove(const std::string& path) override {
        note("remove", path);
        return fs_.remove(path);
    }
    tools::Status rename(const std::string& from, const std::string& to) override {
        // Only the new name is noted, since that is the one the rename asks the folder about; the
        // partial name was already noted when it was created.
        note("rename", to);
        return fs_.rename(from, to);
    }
    tools::Status makeDirectory(const std::string& path) override { return fs_.makeDirectory(path); }
    tools::Status fullPath(const std::string& path, std::string* out) override { return fs_.fullPath(path, out); }

private:
    // Cuts the folder off the path: for the folder C:\out, creating C:\out\a.eml is noted as
    // "createNew a.eml". Paths elsewhere, such as the store's own files, leave no entry.
    void note(const char* operation, const std::string& path) {
        if (path.rfind(folder_, 0) == 0) asked.push_back(std::string(operation) + " " + path.substr(folder_.size()));
    }

    tools::MemoryFileSystem& fs_;
    std::string folder_;
};

// Each .eml asks the target folder about two names, the partial made new and the final
// one renamed to, both refused by the file system when taken; a taken name costs one
// look, and is never written over.
TEST_F(Export, EmlAsksAboutTwoNamesAndOverwritesNothing) {
    useSettings(kSpamCopies);
    for (const char* stamp : {kA, kB})
        addMessage("200315", stamp, Message{" Offer", " <a@x>", " b", ""}, std::string("copy ") + stamp + "\r\n");
    fs.addDirectory("C:\\out");
    // Runs export with the noting file system in place of fs; everything else in the environment
    // is the fixture's. It calls runStore directly, so it empties both console texts itself, and
    // shown() then tells of this run only.
    const auto exportWith = [&](NamesAsked& names) {
        StoreEnv counting{{names, console, stop, machine}, charsets};
        console.outText.clear();
        console.errText.clear();
        return runStore({"export", root, "--eml", "C:\\out"}, counting);
    };
    {
        // First run, into an empty folder: two calls for each message and no look beforehand. Its
        // two .eml files stay in fs and are part of the setup of the second run.
        NamesAsked names(fs, "C:\\out");
        ASSERT_EQ(exportWith(names), tools::kExitOk) << shown();
        EXPECT_EQ(names.asked, (std::vector<std::string>{
                                   "createNew 030415-14250100.eml.partial", "rename 030415-14250100.eml",
                                   "createNew 030415-14250101.eml.partial", "rename 030415-14250101.eml"}));
    }
    // Taken: the first partial name (a cut-short export's), the first two final names
    // (a file and a folder). Each is looked at once, after the refusal.
    fs.addFile("C:\\out\\030415-14250100.eml.partial", "left over");
    fs.addDirectory("C:\\out\\030415-14250100-2.eml");
    // Puts other contents under a name the first run had used, so that the check below can tell
    // whether export wrote over it.
    fs.addFile("C:\\out\\030415-14250101.eml", "other");
    // A new object starts with an empty list, so the calls of the first run are not mixed in.
    NamesAsked names(fs, "C:\\out");
    ASSERT_EQ(exportWith(names), tools::kExitOk) << shown();
    // For the first message the partial falls back to -2, and the final name is refused plain (the
    // first run's file) and as -2 (the folder) before -3 is free. The two numberings are
    // independent: the file created as -2.eml.partial ends as -3.eml. The second message finds its
    // partial name free and only its final name taken, so it ends as -2.eml.
    EXPECT_EQ(names.asked,
              (std::vector<std::string>{
                  "createNew 030415-14250100.eml.partial", "info 030415-14250100.eml.partial",
                  "createNew 030415-14250100-2.eml.partial", "rename 030415-14250100.eml",
                  "info 030415-14250100.eml", "rename 030415-14250100-2.eml", "info 030415-14250100-2.eml",
                  "rename 030415-14250100-3.eml", "createNew 030415-14250101.eml.partial",
                  "rename 030415-14250101.eml", "info 030415-14250101.eml", "rename 030415-14250101-2.eml"}));
    // The left-over partial is neither reused nor cleared away, even though the run succeeds.
    EXPECT_EQ(fs.contents("C:\\out\\030415-14250100.eml.partial"), "left over");
    EXPECT_EQ(fs.contents("C:\\out\\030415-14250100-3.eml"), std::string("copy ") + kA + "\r\n");
    EXPECT_EQ(fs.contents("C:\\out\\030415-14250101.eml"), "other");
    EXPECT_EQ(fs.contents("C:\\out\\030415-14250101-2.eml"), std::string("copy ") + kB + "\r\n");
}

// Every final name taken: the copy stays whole under its partial name, said so with the
// same words as ever, and nothing is overwritten.
TEST_F(Export, EmlWithEveryNameTakenOverwritesNothing) {
    useSettings(kSpamCopies);
    addMessage("200315", kA, Message{" Offer", " <a@x>", " b", ""}, std::string("copy\r\n"));
    fs.addFile("C:\\out\\030415-14250100.eml", "taken 1");
    // The plain name and -2 to -99 make 99 names, the whole range that export tries; one gap would
    // let the rename succeed and the test would no longer reach its message.
    for (int n = 2; n <= 99; ++n)
        fs.addFile("C:\\out\\030415-14250100-" + std::to_string(n) + ".eml", "taken " + std::to_string(n));
    // The only matching message did not get its name, so it does not count as exported, although
    // its bytes are on the disk.
    EXPECT_EQ(run({"export", root, "--eml", "C:\\out"}), tools::kExitProblems) << shown();
    EXPECT_TRUE(has(console.errText, "200315\\030415-14250100.txt was written whole to "
                                     "C:\\out\\030415-14250100.eml.partial, which cannot be given its name "
                                     "030415-14250100.eml: every name is taken"))
        << shown();
    // The first and the last name of the range stand for the rest; each file was given a text of
    // its own, so an overwrite at either end would show.
    EXPECT_EQ(fs.contents("C:\\out\\030415-14250100.eml"), "taken 1");
    EXPECT_EQ(fs.contents("C:\\out\\030415-14250100-99.eml"), "taken 99");
    EXPECT_EQ(fs.contents("C:\\out\\030415-14250100.eml.partial"), "copy\r\n");
}

}  // namespace
}  // namespace store
}  // namespace brindlow

namespace brindlow {
namespace store {
namespace {

// Two lines that share a stamp have one copy, holding both messages one after another:
// export never writes it as one of them, and writes it once, as it is, when asked.
TEST_F(Export, ASharedCopyIsRefusedUnlessAskedForCombined) {
    machine.clock = kAMinuteLater;
    useSettings(kSpamCopies);
    const char kShared[] = "030415-14200000", kAlone[] = "030415-14210000";
    // The bytes of two messages in one string, the way the shared copy holds them. The test later
    // compares the exported file with this very string.
    const std::string both = copyBytes("First", 300) + copyBytes("Second", 300);
    addMessage("200315", kShared, Message{" First", " <a@x>", " b", " blist from"}, both);
    // Adds a second log line under the same stamp without a copy of its own, so two lines now
    // point to the one file.
    addMessage("200315", kShared, Message{" Second", " <a@x>", " b", " blist from"});
    addMessage("200315", kAlone, Message{" Alone", " <a@x>", " b", " blist from"}, copyBytes("Alone", 300));
    // Counts the rows with a given COPY word in the printed text, as copyColumns would merge the
    // two rows of the shared stamp. The spaces around the word keep the summary out of the count:
    // "(SHARED:" there has neither two spaces before it nor one after.
    const auto rowsWith = [this](const std::string& copy) {
        int n = 0;
        for (size_t at = console.outText.find("  " + copy + " "); at != std::string::npos;
             at = console.outText.find("  " + copy + " ", at + 1))
            ++n;
        return n;
    };

    // Without --combined both rows of the pair are SHARED and only the third message goes out, so
    // 1 of 3 and a partial result; asking for the shared stamp alone leaves nothing to export,
    // hence kExitProblems. With --combined one row of the pair says "above" and the copy counts
    // once: 2 of 3, and that is a success.
    struct {
        std::vector<std::string> args;
        int exitCode;
        int shared, above;  // rows of each COPY word
        const char* summary;
    } cases[] = {
        {{"--eml", "C:\\e1"}, tools::kExitPartial, 2, 0,
         "exported 1 of 3 matching messages to C:\\e1; 2 messages share their copies with others and were not "
         "exported (SHARED: --combined exports such a copy as it is)"},
        {{"--stamp", kShared, "--eml", "C:\\e2"}, tools::kExitProblems, 2, 0, nullptr},
        {{"--combined", "--eml", "C:\\e3"}, tools::kExitOk, 0, 1, "exported 2 of 3 matching messages to C:\\e3"},
        {{"--combined", "--mbox", "C:\\all.mbox"}, tools::kExitOk, 0, 1,
         "exported 2 of 3 matching messages to C:\\all.mbox"},
    };
    // The four runs use one store but write to four different targets, so what each of them wrote
    // can still be inspected after the loop.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"export", root};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(run(args), c.exitCode) << shown();
        EXPECT_EQ(rowsWith("SHARED"), c.shared) << shown();
        EXPECT_EQ(rowsWith("above"), c.above) << shown();
        if (c.summary != nullptr) EXPECT_EQ(lastLine(console.outText), c.summary) << shown();
        if (c.shared > 0)
            EXPECT_TRUE(has(console.errText, "2 messages share stamp 030415-14200000; its copy holds them one after "
                                             "another: not exported"))
                << shown();
    }
    // The refusal must hold on the disk too, not only in the rows: the first run may not leave a
    // file under the shared stamp.
    EXPECT_FALSE(fs.exists("C:\\e1\\" + std::string(kShared) + ".eml"));
    EXPECT_EQ(fs.contents("C:\\e3\\" + std::string(kShared) + ".eml"), both);
    // One file for the shared stamp and one for the single message. The count takes in every path
    // below the folder, so a partial file left there would make it three.
    EXPECT_EQ(below("C:\\e3").size(), 2u);
    const std::string mbox = fs.contents("C:\\all.mbox");
    EXPECT_TRUE(has(mbox, "Subject: First") && has(mbox, "Subject: Second")) << mbox;
    int messages = 0;
    // The newline put in front lets the separator at the very start of the mbox match the same
    // pattern as the later ones; without it the count would be one short.
    const std::string lines = "\n" + mbox;
    for (size_t at = lines.find("\nFrom MAILER-DAEMON"); at != std::string::npos;
         at = lines.find("\nFrom MAILER-DAEMON", at + 1))
        ++messages;
    // Two separators for three messages: the shared copy goes in as one entry, although the check
    // above finds both of its subjects in the file.
    EXPECT_EQ(messages, 2) << mbox
        << "the shared copy is one message of the mbox, the other copy another";
}

}  // namespace
}  // namespace store
}  // namespace brindlow
