// brindlow-check's command over an in-memory file system and a string console, with the
// core's fake OS table serving the same files to the plug-in's own settings code: what
// it refuses and with which exit code, the line numbers of its findings (NUL bytes and
// Ctrl-Z included), names outside the ANSI code page, and settings text made safe.
#include "check/report.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/exit_codes.h"
#include "common/memory_file_system.h"
#include "common/memory_machine.h"
#include "support/test_text.h"

namespace brindlow {
namespace check {
namespace {

using testing_support::show;
using tools::kExitOk;
using tools::kExitProblems;
using tools::kExitUsage;

// Runs the check command end to end: settings bytes go into an in-memory file system, runCheck
// gets arguments as a user would type them, and the exit code, standard output and standard error
// are compared with expected text. A run has a console of its own, but the file system, machine
// and stop flag of a TestMachine outlive it, so files added early in a test are still there for
// its later runs. Two small parsers cut setting rows and finding lines out of the report, which
// spares the tests its full layout. The UTF-16 and Ctrl-Z detectors are also called directly, with
// bytes and no command around them.
struct CheckRun {
    int exitCode;
    std::string out, err;
};

// The machine of a test: the in-memory file system and machine (ISO 8859-1 for the ANSI
// code page), the program in C:\tools, and a stop flag that a test may set.
struct TestMachine {
    // The program's folder matters: when no --dll is given, the plug-in is taken to be
    // C:\tools\brindlow.dll, and the default settings file is looked for in that folder.
    TestMachine() { machine.program = "C:\\tools\\brindlow-check.exe"; }

    // The console is local to one run, so its two texts are copied into the result before it goes
    // away, and nothing printed by an earlier run can satisfy a later expectation.
    CheckRun run(const std::vector<std::string>& args) {
        tools::StringConsole console;
        tools::ToolEnv env{fs, console, stop, machine};
        const int code = runCheck(args, env);
        return {code, console.outText, console.errText};
    }

    tools::MemoryFileSystem fs;
    // Built from fs, so it must stay declared after it: members are constructed in the order of
    // their declaration.
    tools::MemoryMachine machine{fs};
    tools::StopFlag stop;
};

class Check : public ::testing::Test {
protected:
    // A configuration folder that does not exist is refused, so C:\cfg is made here, still empty.
    // Tests that want the default file read simply leave config.dat out of it.
    void SetUp() override {
        system.fs.addDirectory("C:\\tools");
        system.fs.addDirectory("C:\\cfg");
    }
    CheckRun run(const std::vector<std::string>& args) { return system.run(args); }
    // The check of the folder C:\cfg with the given config.dat.
    CheckRun checkSettings(const std::string& bytes) {
        // Table tests call this repeatedly on one fixture, so they count on the new bytes
        // replacing those of the case before.
        system.fs.addFile("C:\\cfg\\config.dat", bytes);
        return run({"C:\\cfg"});
    }

    TestMachine system;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The row of the settings table for a key, its blanks collapsed: "LOG_SPAM on line 1".
std::string settingRow(const std::string& out, const std::string& key) {
    // The line end before the key and the blank after it tie the match to a whole first column: a
    // key named inside a finding, or a longer key with the same beginning, is not taken for the
    // row.
    const size_t at = out.find("\n" + key + " ");
    if (at == std::string::npos) return "(no row for " + key + ")";
    // Skips the line end that was matched and stops before the next one. If none follows, the
    // subtraction still gives a huge length, which substr cuts to the end of the text.
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    std::string row;
    // A blank is kept only after something that is not a blank, so the padding of the columns does
    // not matter to the tests; leading blanks vanish and a run of them at the end would leave one.
    for (char c : line)
        if (c != ' ' || (!row.empty() && row.back() != ' ')) row += c;
    return row;
}

// The finding lines ("  line N: ...") of the output, in order.
std::vector<std::string> findings(const std::string& out) {
    // Only findings tied to a line are collected. Those about a whole file, such as the UTF-16
    // one, do not start with "line" and have to be looked for in the full output.
    std::vector<std::string> lines;
    // The line end that closes one finding also opens the next, so the search resumes one
    // character after the last match; starting past the finding's end would skip every second one
    // of a run. The 3 drops that line end and the two blanks of the indent.
    for (size_t at = out.find("\n  line "); at != std::string::npos; at = out.find("\n  line ", at + 1))
        lines.push_back(out.substr(at + 3, out.find('\n', at + 1) - at - 3));
    return lines;
}

TEST_F(Check, AMisspeltKeyIsAWarningOnItsLine) {
    // One line of each sort: 1 is right, 2 is a comment, 3 draws a box, 4 is read otherwise than
    // it looks and 5 is ignored. The closing line counts them apart, hence 1 box and 2 findings.
    CheckRun r = checkSettings("LOG_SPAM\n# comment\nLOG_NON_SAPM\nWIDTH_TO=60\n WIDTH_FROM 20\n");
    EXPECT_EQ(r.exitCode, kExitProblems) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "configuration folder: C:\\cfg\\\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "settings file: C:\\cfg\\config.dat\n")) << r.out;
    EXPECT_EQ(findings(r.out),
              (std::vector<std::string>{
                  "line 3: \"LOG_NON_SAPM\": draws an \"Unknown plugin setting\" box; did you mean "
                  "LOG_NON_SPAM?",
                  "line 4: \"WIDTH_TO=60\": WIDTH_TO becomes 0: the number is read right after the key "
                  "(blanks allowed), and \"=60\" is not read",
                  "line 5: \" WIDTH_FROM 20\": ignored: it begins with white space, so WIDTH_FROM is "
                  "not set; remove the white space to set it"}));
    EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM on line 1");
    EXPECT_EQ(settingRow(r.out, "LOG_NON_SPAM"), "LOG_NON_SPAM off built-in");
    EXPECT_EQ(settingRow(r.out, "WIDTH_TO"), "WIDTH_TO 0 line 4");
    EXPECT_EQ(settingRow(r.out, "WIDTH_FROM"), "WIDTH_FROM 35 built-in");
    EXPECT_TRUE(contains(r.out, "\n1 line would draw a warning box; 2 findings of lines or files that may not do what they seem to.\n")) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(Check, CleanSettingsExitZero) {
    // CR LF line ends, a blank line and a comment must all stay silent; the CR in particular must
    // not count as text after the flag or the number.
    CheckRun r = checkSettings("LOG_SPAM\r\nWIDTH_TO 60\r\n\r\n# note\r\n");
    EXPECT_EQ(r.exitCode, kExitOk) << r.out;
    EXPECT_TRUE(findings(r.out).empty()) << r.out;
    EXPECT_EQ(settingRow(r.out, "WIDTH_TO"), "WIDTH_TO 60 line 2");
    EXPECT_TRUE(contains(r.out, "\n0 lines would draw a warning box; 0 findings of lines or files that may not do what they seem to.\n")) << r.out;
}

// Files whose every line is known, so no box is drawn, but whose lines do not do what
// they look like: the verdict (the closing line and the exit code) counts them, so that
// a batch file that checks the exit code does not pass them.
TEST_F(Check, LinesThatDoOtherThanTheySeemMakeTheVerdict) {
    struct Case {
        const char* name;
        std::string file;
        const char* finding;  // a part of the one finding
    };
    // The NUL case needs its length spelled out, since a string built from a plain literal would
    // end at the NUL: 8 bytes of key, the NUL, 11 hidden bytes and the line end make 21.
    const Case cases[] = {
        {"a Ctrl-Z hides a line", "LOG_SPAM\n\x1a\nQUARANTINE_SPAM\n", "the line after it is not read"},
        {"a flag line with =false turns it on", "QUARANTINE_NON_SPAM=false\n", "turns QUARANTINE_NON_SPAM on"},
        {"a flag line with 0 turns it on", "LOG_NON_SPAM=0\n", "turns LOG_NON_SPAM on"},
        {"KEY=NUMBER reads as 0", "WIDTH_SUBJECT=40\n", "WIDTH_SUBJECT becomes 0"},
        {"a key after a blank is ignored", " LOG_SPAM\n", "ignored: it begins with white space"},
        {"a NUL byte hides the rest of a line", std::string("LOG_SPAM\0 WIDTH_TO 9\n", 21), "a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckRun r = checkSettings(c.file);
        EXPECT_EQ(r.exitCode, kExitProblems) << r.out;
        const std::vector<std::string> got = findings(r.out);
        // Has to be an ASSERT, because got[0] is read next; a failure ends the whole test and not
        // just this case.
        ASSERT_EQ(got.size(), 1u) << r.out;
        EXPECT_TRUE(contains(got[0], c.finding)) << got[0];
        // The box count is 0 while the exit code above is kExitProblems, so the code cannot have
        // come from a warning.
        EXPECT_TRUE(contains(r.out, "\n0 lines would draw a warning box; 1 finding of lines or files that may "
                                    "not do what they seem to.\n"))
            << r.out;
    }
}

TEST_F(Check, AFileSavedAsUnicodeIsNamedAsSuch) {
    // Explicit lengths keep the NULs: 2 bytes of mark, 8 letters of 2 bytes and 4 bytes of line
    // end make 22, or 20 without the mark. As the plug-in stops at the first NUL of a line, it
    // gets no further than the "L", which is why LOG_SPAM stays off.
    const std::string utf16le("\xff\xfeL\0O\0G\0_\0S\0P\0A\0M\0\r\0\n\0", 22);
    const std::string utf16noMark("L\0O\0G\0_\0S\0P\0A\0M\0\r\0\n\0", 20);
    for (const std::string& file : {utf16le, utf16noMark}) {
        CheckRun r = checkSettings(file);
        EXPECT_EQ(r.exitCode, kExitProblems) << r.out;
        EXPECT_TRUE(contains(r.out, "\n  the file is saved as Unicode (UTF-16): the plug-in reads it byte by byte "
                                    "and finds no setting in it; save it as ANSI"))
            << r.out;
        EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM off built-in");
    }
}

TEST_F(Check, Utf16IsToldFromItsFirstBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        Utf16Form want;
    };
    // A mark settles the matter even when nothing follows it. Without one, the pattern of NULs has
    // to show over more than one pair: "L\0" alone gives none, while three pairs such as "#\0
    // \0x\0" are enough. A single NUL inside ordinary text, as in the 14-byte case, must not tip
    // the answer.
    const Case cases[] = {
        {"mark FF FE", std::string("\xff\xfe", 2), Utf16Form::littleEndian},
        {"mark FE FF", std::string("\xfe\xff\0L", 4), Utf16Form::bigEndian},
        {"little-endian ASCII", std::string("#\0 \0x\0", 6), Utf16Form::littleEndian},
        {"big-endian ASCII", std::string("\0#\0 \0x", 6), Utf16Form::bigEndian},
        {"ANSI text", "LOG_SPAM\r\n", Utf16Form::none},
        {"UTF-8 with its mark", "\xef\xbb\xbfLOG_SPAM\n", Utf16Form::none},
        {"a NUL byte in ANSI text", std::string("LOG_SPAM\0junk\n", 14), Utf16Form::none},
        {"one pair only", std::string("L\0", 2), Utf16Form::none},
        {"empty", "", Utf16Form::none},
    };
    for (const Case& c : cases) EXPECT_EQ(utf16FormOf(c.bytes), c.want) << c.name;
}

TEST_F(Check, ANotepadTxtBesideAMissingSettingsFileIsNamed) {
    system.fs.addFile("C:\\cfg\\config.dat.txt", "LOG_SPAM\n");
    // No settings file is read at all here, yet the exit code is kExitProblems: the neighbour with
    // .txt counts as a finding about a file.
    CheckRun r = run({"C:\\cfg"});
    EXPECT_EQ(r.exitCode, kExitProblems) << r.out;
    EXPECT_TRUE(contains(r.out, "\n  C:\\cfg\\config.dat.txt is there, but the plug-in reads config.dat: Notepad "
                                "added .txt when it was saved"))
        << r.out;

    // Beside the DLL, while config.dat is missing too.
    system.fs.addFile("C:\\plugin\\default_config.dat.txt", "LOG_SPAM\n");
    // C:\cfg\config.dat.txt is still there from the first half, so this run names both files and
    // the closing line counts 2.
    CheckRun both = run({"--dll", "C:\\plugin\\brindlow.dll", "C:\\cfg"});
    EXPECT_TRUE(contains(both.out, "C:\\plugin\\default_config.dat.txt is there, but the plug-in reads "
                                   "default_config.dat"))
        << both.out;
    EXPECT_TRUE(contains(both.out, "; 2 findings of lines or files")) << both.out;

    // Not mentioned when the settings file itself is read.
    system.fs.addFile("C:\\cfg\\config.dat", "LOG_SPAM\n");
    // config.dat.txt has not been removed; it goes unmentioned because config.dat now exists, and
    // the exit code drops back to kExitOk.
    CheckRun read = run({"C:\\cfg"});
    EXPECT_EQ(read.exitCode, kExitOk) << read.out;
    EXPECT_FALSE(contains(read.out, ".txt is there")) << read.out;
}

// After a NUL byte the lines keep their numbers, and only a line that is really longer
// than one read is called so.
TEST_F(Check, FindingsAfterANulByteKeepTheirLineNumbers) {
    const std::string longComment = "#" + std::string(1030, 'c') + "\n";
    CheckRun r = checkSettings(std::string("LOG_SPAM\0junk\nLOG_SAPM\n", 23) + longComment +
                          std::string("\0WIDTH_TO 3\nWIDTH_SUBJECT 7\n", 28));
    EXPECT_EQ(r.exitCode, kExitProblems) << r.out;
    const std::vector<std::string> got = findings(r.out);
    const std::vector<std::string> want = {
        "line 2: \"LOG_SAPM\": draws an \"Unknown plugin setting\" box; did you mean LOG_SPAM?",
        "line 3: \"cccccccc\": draws an \"Unknown plugin setting\" box; it is the rest of a line longer "
        "than 1023 characters, read as a line of its own",
        "line 4: \"\": draws an \"Unknown plugin setting\" box; a NUL byte begins it: the plug-in reads "
        "the line only up to it, so the 10 bytes after it are not read",
        "line 1: \"LOG_SPAM\": a NUL byte follows its first 8 bytes: the plug-in reads the line only up "
        "to it, so the 4 bytes after it are not read",
    };
    EXPECT_EQ(got, want) << r.out;
    EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM on line 1");
    EXPECT_EQ(settingRow(r.out, "WIDTH_SUBJECT"), "WIDTH_SUBJECT 7 line 5");
    EXPECT_EQ(settingRow(r.out, "WIDTH_TO"), "WIDTH_TO 50 built-in");
}

// Here finding is the whole text of the line, not a part of it, and the table pairs a null one
// with kExitOk.
struct CtrlZCase {
    const char* name;
    std::string file;
    int exitCode;
    const char* finding;  // the Ctrl-Z finding, or null when there is none
};

TEST_F(Check, ACtrlZIsReportedWhereThePluginStopsReading) {
    // What matters is whether text is lost. In the second case the Ctrl-Z is byte 11, after the 10
    // bytes of "WIDTH_TO 5", and hides "0" and two more lines. A Ctrl-Z with nothing but line ends
    // or further Ctrl-Zs after it hides nothing and gives no finding. The literal is split before
    // "0" because a hex escape would otherwise swallow that digit.
    const CtrlZCase cases[] = {
        {"at the start of a line, text after", "LOG_SPAM\n\x1aLOG_NON_SPAM\nbogus\n", kExitProblems,
         "line 2: a Ctrl-Z (\\x1A) begins the line: the plug-in takes it for the end of the file and "
         "stops reading there, so the rest of line 2 and the line after it are not read"},
        {"inside a line, CR LF file", "LOG_SPAM\r\nWIDTH_TO 5\x1a" "0\r\nQUARANTINE_SPAM\r\nx\r\n",
         kExitProblems,
         "line 2: a Ctrl-Z (\\x1A) follows its first 10 bytes: the plug-in takes it for the end of the "
         "file and stops reading there, so the rest of line 2 and the 2 lines after it are not read"},
        {"at the end of a line, lines after", "LOG_SPAM\x1a\nLOG_NON_SPAM\n", kExitProblems,
         "line 1: a Ctrl-Z (\\x1A) follows its first 8 bytes: the plug-in takes it for the end of the "
         "file and stops reading there, so the line after it is not read"},
        {"only the rest of its line", "nonsense\nLOG_SPAM\x1a tail", kExitProblems,
         "line 2: a Ctrl-Z (\\x1A) follows its first 8 bytes: the plug-in takes it for the end of the "
         "file and stops reading there, so the rest of line 2 is not read"},
        {"at the very end, as old editors write it", "LOG_SPAM\r\n\x1a", kExitOk, nullptr},
        {"followed by line ends only", "LOG_SPAM\n\x1a\r\n\n\x1a", kExitOk, nullptr},
    };
    for (const CtrlZCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new machine for each case instead of the fixture's, so no file or setting carries over
        // from the case before.
        TestMachine fresh;
        fresh.fs.addDirectory("C:\\tools");
        // C:\cfg is not added by hand: the run relies on the file's folder existing once the file
        // does, as a missing folder would be refused.
        fresh.fs.addFile("C:\\cfg\\config.dat", c.file);
        const CheckRun r = fresh.run({"C:\\cfg"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
        std::vector<std::string> zs;
        // Other findings may stand beside the one tested: "nonsense" draws a box of its own, so
        // only those that name Ctrl-Z are compared.
        for (const std::string& f : findings(r.out))
            if (contains(f, "Ctrl-Z")) zs.push_back(f);
        if (c.finding == nullptr) {
            EXPECT_TRUE(zs.empty()) << r.out;
        } else {
            EXPECT_EQ(zs, std::vector<std::string>{c.finding}) << r.out;
        }
        EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM on line " +
                      std::string(c.file.compare(0, 8, "LOG_SPAM") == 0 ? "1" : "2"));
        EXPECT_EQ(settingRow(r.out, "LOG_NON_SPAM"), "LOG_NON_SPAM off built-in")
            << "nothing after the Ctrl-Z is read";
    }
}

// Hands out a string in reads of at most step bytes, so that a test can put the border between two
// reads wherever it likes. The step must be above 0, since a read of 0 bytes means the end of the
// file.
class StringFile final : public tools::ReadableFile {
public:
    StringFile(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}
    tools::Status read(char* buffer, size_t capacity, size_t* got) override {
        *got = std::min({capacity, step_, bytes_.size() - pos_});
        // pos_ never passes the size, because the count just taken is at most what is left. At the
        // end that count is 0, copy accepts a position equal to the size, and the read succeeds
        // with nothing.
        bytes_.copy(buffer, *got, pos_);
        pos_ += *got;
        return tools::Status();
    }

private:
    std::string bytes_;
    size_t step_, pos_ = 0;
};

TEST(FindCtrlZ, CountsPhysicalLinesAcrossReads) {
    const struct {
        const char* name;
        std::string bytes;
        uint64_t line, column, linesAfter;
        bool restOfLine, laterText;
    } cases[] = {
        {"none", "a\nb\n", 0, 0, 0, false, false},
        {"first byte", "\x1a", 1, 1, 0, false, false},
        {"third line, CR LF", "a\r\nb\r\ncc\x1a\r\n", 3, 3, 0, false, false},
        {"text after on its line", "a\n\x1a" "b", 2, 1, 0, true, false},
        {"blank lines after", "\x1a\n\r\n\n", 1, 1, 2, false, false},
        {"a last line without a line end", "\x1a\nx\ny", 1, 1, 2, false, true},
        {"only the first counts", "a\x1a\n\x1a\n", 1, 2, 1, false, false},
        {"a NUL is a byte like others", std::string("\0\0\x1a", 3), 1, 3, 0, false, false},
    };
    for (const auto& c : cases) {
        // Reads of 1 byte split every CR LF and part the Ctrl-Z from what follows it, reads of 3
        // put the borders elsewhere, and the largest step never limits a read. The result must not
        // depend on the step.
        for (size_t step : {size_t{1}, size_t{3}, size_t{1} << 20}) {
            // A StringFile can be read through only once, so each step gets a new one, and a new
            // CtrlZ to fill.
            StringFile file(c.bytes, step);
            CtrlZ z;
            ASSERT_TRUE(findCtrlZ(file, &z).ok());
            EXPECT_EQ(z.line, c.line) << c.name << ", reads of " << step;
            EXPECT_EQ(z.column, c.column) << c.name;
            EXPECT_EQ(z.linesAfter, c.linesAfter) << c.name;
            EXPECT_EQ(z.restOfLine, c.restOfLine) << c.name;
            EXPECT_EQ(z.laterText, c.laterText) << c.name;
        }
    }
}

// Bytes the plug-in would put in a box, as the report shows them: no control byte
// reaches the terminal, and a backslash of the file is doubled so that no escape can be
// forged.
TEST_F(Check, SettingsTextIsMadeSafe) {
    CheckRun r = checkSettings("LOG_SAPM\x1b[2J\x07\\x1B\x9b" "6n\r\nWIDTH_FROM=\x1b]0;\xe9\n");
    EXPECT_EQ(r.exitCode, kExitProblems);
    const std::vector<std::string> got = findings(r.out);
    ASSERT_EQ(got.size(), 2u) << r.out;
    EXPECT_EQ(got[0], "line 1: \"LOG_SAPM\\x1B[2J\\x07\\\\x1B\\u009B6n\": draws an \"Unknown plugin "
                      "setting\" box; did you mean LOG_SPAM?");
    // The byte E9 is an ordinary letter of the code page, so it is not escaped but turned into its
    // two UTF-8 bytes.
    EXPECT_TRUE(contains(got[1], "and \"=\\x1B]0;\xc3\xa9\" is not read")) << got[1];
    for (char c : r.out) {
        // Where char is signed, the UTF-8 bytes above 0x7F are negative and would fail the
        // comparison without this cast.
        const unsigned char u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 || c == '\n') << "control byte " << int(u) << " in " << show(r.out);
    }
}

TEST_F(Check, LongTextsAreCutBetweenCharacters) {
    CheckRun r = checkSettings(std::string(100, '\xe9') + "\n");
    // The limit counts characters, not bytes: 100 bytes in the code page are 100 letters, and the
    // 80 that are kept take 160 bytes of UTF-8. A cut at 80 bytes would keep only 40 of them.
    std::string want = "line 1: \"";
    for (int i = 0; i < 80; ++i) want += "\xc3\xa9";
    EXPECT_EQ(findings(r.out).at(0), want + "...\": draws an \"Unknown plugin setting\" box") << r.out;
}

// The exit code separates two sorts of refusal: kExitUsage for a command line that makes no sense,
// and kExitProblems for a well-formed one whose path cannot be used.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* err;  // part of standard error
};

TEST_F(Check, FoldersAndFilesThatCannotBeCheckedAreRefused) {
    system.fs.addFile("C:\\cfg\\config.dat", "LOG_SPAM\n");
    system.fs.addFile("C:\\plain.txt", "x");
    system.fs.addDirectory("C:\\dllfolder");
    // The folder has to exist, so that its refusal can come from the name alone and not from a
    // missing folder.
    system.fs.addDirectory("C:\\\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0");  // Почта
    // The two split arguments are what a shell passes for C:\My Mail\cfg without quotes. A folder
    // ending in a quote comes from "C:\cfg\" in quotes, where the usual Windows rules read the
    // backslash and quote as a quote character. The paths given with --dll and --default-file
    // together do not exist, so the clash must be reported before either is looked up.
    const RefusalCase cases[] = {
        {"a folder that does not exist", {"C:\\nowhere"}, kExitProblems,
         "brindlow-check: the configuration folder C:\\nowhere does not exist (the plug-in never creates it)\n"},
        {"a file given as the folder", {"C:\\plain.txt"}, kExitProblems, "C:\\plain.txt: a file, not a folder"},
        {"the settings file given as the folder", {"C:\\cfg\\config.dat"}, kExitProblems,
         "give the folder that holds it: C:\\cfg\\"},
        {"a folder outside the ANSI code page", {"C:\\\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0"}, kExitProblems,
         "this folder's name has no form in the ANSI code page (28591)"},
        {"--dll naming a folder", {"--dll", "C:\\dllfolder", "C:\\cfg"}, kExitProblems,
         "--dll names the brindlow.dll file itself"},
        {"a default file that does not exist", {"--default-file", "C:\\none.dat", "C:\\cfg"}, kExitProblems,
         "C:\\none.dat: no such file"},
        {"a default file that is a folder", {"--default-file", "C:\\dllfolder", "C:\\cfg"}, kExitProblems,
         "a folder, not a file"},
        {"no folder", {}, kExitUsage, "no configuration folder given"},
        {"two folders", {"C:\\cfg", "C:\\tools"}, kExitUsage, "one configuration folder only"},
        {"a path with blanks, unquoted", {"C:\\My", "Mail\\cfg"}, kExitUsage,
         "one configuration folder only, not also \"Mail\\cfg\" (put a path with blanks in double quotes: "
         "\"C:\\My Mail\\cfg\")\n"},
        {"--dll and --default-file", {"--dll", "C:\\x.dll", "--default-file", "C:\\y", "C:\\cfg"}, kExitUsage,
         "do not go together"},
        {"an unknown option", {"--dl", "C:\\x.dll", "C:\\cfg"}, kExitUsage, "did you mean --dll"},
        {"a folder ending in a quote", {"C:\\cfg\""}, kExitUsage, "backslash"},
        {"a folder ending in a quote, options after it", {"C:\\cfg\"", "--dll", "C:\\x.dll"}, kExitUsage,
         "backslash"},
    };
    for (const RefusalCase& c : cases) {
        CheckRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err << r.out;
        EXPECT_TRUE(contains(r.err, c.err)) << c.name << ": got " << show(r.err) << ", want it to say "
                                            << show(c.err);
        EXPECT_EQ(r.out, "") << c.name << ": nothing is reported on a refused input";
        // Only errors in the command line are asked to repeat the usage; for a path that cannot be
        // used the test makes no demand about it.
        if (c.exitCode == kExitUsage) {
            EXPECT_TRUE(contains(r.err, "\nusage: brindlow-check [--dll PATH | --default-file PATH] CONFIG_DIR\n"
                                        "(brindlow-check --help says more)\n"))
                << c.name << ": " << r.err;
        }
    }
    // The words of a usage error, as every tool says them.
    EXPECT_EQ(run({}).err, "brindlow-check: no configuration folder given\n"
                           "usage: brindlow-check [--dll PATH | --default-file PATH] CONFIG_DIR\n"
                           "(brindlow-check --help says more)\n");
}

TEST_F(Check, HelpAndVersion) {
    system.machine.versions["C:\\tools\\brindlow.dll"] = "0.0.9.0";
    for (const char* ask : {"/?", "--help", "-h"}) {
        CheckRun r = run({ask});
        EXPECT_EQ(r.exitCode, kExitOk) << ask;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the text begins with the usage line.
        EXPECT_EQ(r.out.rfind("usage: brindlow-check", 0), 0u) << ask << ": " << r.out;
        EXPECT_TRUE(contains(r.out, "--default-file")) << r.out;
        EXPECT_TRUE(contains(r.out, "exit status")) << r.out;
        EXPECT_EQ(r.err, "");
    }
    CheckRun beside = run({"--version"});
    EXPECT_EQ(beside.exitCode, kExitOk);
    EXPECT_EQ(beside.out.rfind("brindlow-check ", 0), 0u) << beside.out;
    EXPECT_TRUE(contains(beside.out, "0.0.9.0")) << beside.out;
    EXPECT_TRUE(contains(beside.out, "C:\\tools\\brindlow.dll")) << beside.out;
    // A DLL that is not there is part of the answer and not an error: its path is printed with
    // "not found" and the exit code stays kExitOk.
    CheckRun named = run({"--dll", "C:\\other\\brindlow.dll", "--version"});
    EXPECT_EQ(named.exitCode, kExitOk);
    EXPECT_TRUE(contains(named.out, "not found")) << named.out;
    EXPECT_TRUE(contains(named.out, "C:\\other\\brindlow.dll")) << named.out;
}

TEST_F(Check, TheDefaultFileIsTheOneBesideTheDll) {
    // Three default files with different keys, so the row that is on shows which was read. The one
    // beside the program is present in all three runs, so --dll and --default-file really have to
    // displace it.
    system.fs.addFile("C:\\tools\\default_config.dat", "LOG_SPAM\nWIDTH_SUBJECT 30\n");
    system.fs.addFile("C:\\plugin\\default_config.dat", "QUARANTINE_SPAM\n");
    system.fs.addFile("C:\\mine.dat", "LOG_NON_SPAM\n");
    const struct {
        std::vector<std::string> args;
        const char* file;
        const char* row;
    } rows[] = {
        {{"C:\\cfg"}, "C:\\tools\\default_config.dat", "WIDTH_SUBJECT 30 line 2"},
        {{"--dll", "C:\\plugin\\brindlow.dll", "C:\\cfg"}, "C:\\plugin\\default_config.dat",
         "QUARANTINE_SPAM on line 1"},
        {{"--default-file", "C:\\mine.dat", "C:\\cfg"}, "C:\\mine.dat", "LOG_NON_SPAM on line 1"},
    };
    for (const auto& row : rows) {
        CheckRun r = run(row.args);
        EXPECT_EQ(r.exitCode, kExitOk) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, std::string("settings file: ") + row.file + "\n")) << r.out;
        EXPECT_TRUE(contains(r.out, "(the default file, read because C:\\cfg\\config.dat is not: there is none)"))
            << r.out;
        const std::string row_ = row.row;
        EXPECT_EQ(settingRow(r.out, row_.substr(0, row_.find(' '))), row.row) << r.out;
    }
}

TEST_F(Check, WhyNoFileIsReadIsSaid) {
    // A folder stands in the place of config.dat, so the name is taken but cannot be read, and the
    // check moves on to the default file, which fails to open. Having no file to read is not a
    // problem in itself: the exit code is kExitOk and both reasons are printed.
    system.fs.addDirectory("C:\\cfg\\config.dat");
    system.fs.addFile("C:\\plugin\\default_config.dat", "LOG_SPAM\n");
    system.fs.failOn("openRead", "C:\\plugin\\default_config.dat", 32);  // held open elsewhere
    CheckRun r = run({"--dll", "C:\\plugin\\brindlow.dll", "C:\\cfg\\"});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_TRUE(contains(r.out, "settings file: none: every setting keeps its built-in value and no box is shown\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "  C:\\cfg\\config.dat: it is a folder, not a file\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "  C:\\plugin\\default_config.dat: it cannot be opened: ")) << r.out;
    EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM off built-in");
}

TEST_F(Check, NamesInTheAnsiCodePageWorkAndOthersAreExplained) {
    // "Boîte" has a form in the code page: the folder is read as the plug-in reads it.
    system.fs.addFile("C:\\Bo\xc3\xaete\\config.dat", "LOG_SPAM\nLOG_SAPM\n");
    // The î takes two bytes in the UTF-8 argument and one in the code page, yet the report must
    // print the path as it was given. The exit code comes from LOG_SAPM, not from the name.
    CheckRun latin = run({"C:\\Bo\xc3\xaete"});
    EXPECT_EQ(latin.exitCode, kExitProblems) << latin.err;
    EXPECT_TRUE(contains(latin.out, "settings file: C:\\Bo\xc3\xaete\\config.dat\n")) << latin.out;
    EXPECT_EQ(settingRow(latin.out, "LOG_SPAM"), "LOG_SPAM on line 1");

    // A plug-in in a folder with no such form could not name its default file.
    const std::string plugin = "C:\\\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0\\brindlow.dll";
    system.fs.addFile("C:\\\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0\\default_config.dat", "LOG_SPAM\n");
    system.fs.addDirectory("C:\\empty");
    // A configuration folder with such a name is refused, but here it is only the plug-in's own
    // folder: the default file is left out with a reason, although it exists, and the exit code
    // stays kExitOk.
    CheckRun far = run({"--dll", plugin, "C:\\empty"});
    EXPECT_EQ(far.exitCode, kExitOk) << far.err;
    EXPECT_TRUE(contains(far.out, "settings file: none")) << far.out;
    EXPECT_TRUE(contains(far.out, "not looked for: the path of " + plugin +
                                      " has no form in the ANSI code page (28591), so the plug-in "
                                      "could not name it either"))
        << far.out;
}

TEST_F(Check, APathTooLongForThePluginIsNotTried) {
    // 3 + 250 characters of folder and 11 of "\config.dat" make the 264 bytes in the message. The
    // limit of 259 is the Windows MAX_PATH of 260 less the closing NUL.
    const std::string deep = "C:\\" + std::string(250, 'd');
    system.fs.addFile(deep + "\\config.dat", "LOG_SPAM\n");
    CheckRun r = run({deep});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_TRUE(contains(r.out, deep + "\\config.dat: not tried: its path is 264 bytes long, and the "
                                       "plug-in takes at most 259"))
        << r.out;
    EXPECT_EQ(settingRow(r.out, "LOG_SPAM"), "LOG_SPAM off built-in");

    // The plug-in cannot have its own path whole, so it looks for no default file.
    const std::string plugin = "C:\\" + std::string(260, 'p');
    system.fs.addFile(plugin + "\\default_config.dat", "LOG_SPAM\n");
    CheckRun far = run({"--dll", plugin + "\\brindlow.dll", "C:\\cfg"});
    EXPECT_EQ(far.exitCode, kExitOk) << far.err;
    EXPECT_TRUE(contains(far.out, plugin + "\\default_config.dat: not looked for: the path of " + plugin +
                                      "\\brindlow.dll is longer than the 259 bytes the plug-in takes"))
        << far.out;
    EXPECT_EQ(settingRow(far.out, "LOG_SPAM"), "LOG_SPAM off built-in");
}

TEST_F(Check, ARelativeFolderIsTakenFromTheCurrentOne) {
    system.fs.addFile("C:\\work\\cfg\\config.dat", "LOG_SPAM\n");
    // The fixture's C:\cfg also exists but has no config.dat, so a name resolved against the root
    // of the drive would not find this file.
    system.fs.setCurrentDirectory("C:\\work");
    CheckRun r = run({"cfg"});
    EXPECT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_TRUE(contains(r.out, "settings file: C:\\work\\cfg\\config.dat\n")) << r.out;
    // Exactly one module path is recorded, the default beside the program, although no DLL was
    // ever put there.
    EXPECT_EQ(system.machine.settingsModules, std::vector<std::string>{"C:\\tools\\brindlow.dll"});
}

// Ctrl-C: the check only reads and takes moments, so the report it is writing is
// finished whole; then it says so and ends as an interrupted tool does, whatever the
// report found or refused.
TEST_F(Check, CtrlCLetsTheReportFinishAndEndsInterrupted) {
    // The flag is set before the command starts and stays set for both runs below, so the
    // interruption is already known when the first line is written.
    system.stop.request();
    const CheckRun r = checkSettings("LOG_SPAM\nLOG_SAPM\n");
    EXPECT_EQ(r.exitCode, tools::kExitInterrupted);
    EXPECT_TRUE(contains(r.out, "settings file: C:\\cfg\\config.dat\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n1 line would draw a warning box; 0 findings of lines or files that may not do what they seem to.\n")) << r.out;
    EXPECT_EQ(r.err, "brindlow-check: interrupted by Ctrl-C\n");

    // A refusal keeps its message as well, but its kExitProblems gives way to the code for an
    // interruption.
    const CheckRun refused = run({"C:\\nowhere"});
    EXPECT_EQ(refused.exitCode, tools::kExitInterrupted);
    EXPECT_TRUE(contains(refused.err, "the configuration folder C:\\nowhere does not exist")) << refused.err;
}

}  // namespace
}  // namespace check
}  // namespace brindlow
