// brindlow-check's command logic: options, the folder and files refused before anything
// is read, the settings read by the plug-in's own openSettingsFile and readSettingsLines
// (through tools::readSettingsPieces, so that nothing is thrown through the core),
// a scan of the file's raw bytes for the Ctrl-Z that ends the plug-in's reading, and the
// report. Called by main.cpp; every text from the settings file goes through
// showLine (tools::safeText) before it is written.
#include "check/report.h"

#include <cstring>
#include <utility>

#include "config/settings.h"
#include "common/settings_pieces.h"
#include "common/exit_codes.h"
#include "common/options.h"
#include "common/text/ascii.h"
#include "common/tool_text.h"
#include "check/settings_advice.h"
#include "common/version.h"

namespace brindlow {
namespace check {

using tools::Console;
using tools::EntryKind;
using tools::FileSystem;
using tools::folderOf;
using tools::Status;

namespace {

constexpr char kTool[] = "brindlow-check";
constexpr char kSynopsis[] = "brindlow-check [--dll PATH | --default-file PATH] CONFIG_DIR";
// findCtrlZ keeps its state from one chunk to the next, so this size affects speed and memory but
// not the result.
constexpr size_t kScanChunk = 64 * 1024;
// One byte of the capacity is taken by the closing NUL.
constexpr size_t kLongestPath = kSettingsPathCapacity - 1;  // what the plug-in takes

// Both the parser in check and helpText call this, so an option added here is accepted and
// explained together.
std::vector<tools::OptionDecl> optionDecls() {
    return {
        {"dll", 0, tools::ArgKind::required, "PATH",
         "the brindlow.dll whose folder holds default_config.dat\n"
         "(default: the brindlow.dll beside this program); it need not exist",
         false, tools::ValueKind::path},
        {"default-file", 0, tools::ArgKind::required, "PATH",
         "read PATH where the plug-in would read default_config.dat", false, tools::ValueKind::path},
    };
}

std::string helpText() {
    return std::string("usage: ") + kSynopsis +
           "\n\n"
           "Shows what brindlow.dll makes of the settings of the configuration folder\n"
           "CONFIG_DIR, read with the plug-in's own code: the file it would use, every\n"
           "setting with its value and the line that set it, each line that would draw an\n"
           "\"Unknown plugin setting\" box (with the key that was probably meant), and lines\n"
           "that draw no box but may not do what they seem to. It never shows a box.\n"
           "\n"
           "options:\n" +
           tools::optionsHelp(optionDecls()) +
           "\n"
           "exit status: 0 no line draws a warning box and none may do other than it\n"
           "seems to; 1 some line does, or CONFIG_DIR or a file named is refused; 2 a\n"
           "command line it does not take.\n";
}

// Returns the exit code so that a caller can write the message and leave in one return statement.
int usageError(Console& console, const std::string& error) {
    console.err(tools::usageErrorText(kTool, error, kSynopsis, kTool));
    return tools::kExitUsage;
}

// For input that was understood but cannot be used, as against usageError for a command line that
// is wrong. The hint may have several lines and is optional.
int refused(Console& console, const Status& status, const std::string& hint = std::string()) {
    console.err(std::string(kTool) + ": " + tools::describe(status) + "\n");
    if (hint.empty()) return tools::kExitProblems;
    std::string indented = "  ";
    // Each line break in the hint is followed by two blanks, so "a\nb" is written as "  a\n  b"
    // and stays indented under the message.
    for (char c : hint) indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
    console.err(indented + "\n");
    return tools::kExitProblems;
}

// The counterpart of folderOf. A path that ends in a separator gives empty text, so check calls it
// before it appends the closing backslash.
std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Zero takes the plural: "0 lines", "1 line", "2 lines".
std::string plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A piece of a sentence that starts with its verb; callers put the subject in front, as in "this
// folder's name" or "the path of ...".
std::string noAnsiForm(tools::Machine& machine) {
    return "has no form in the ANSI code page (" + std::to_string(machine.ansiCodePage()) + ")";
}

// The plug-in's table with one change: the default file it would open beside the module
// is the file --default-file names.
class DefaultFileOs final : public Os {
public:
    // inner is kept as a reference and must outlive this object. report declares the inner table
    // first, so it is destroyed last.
    DefaultFileOs(Os& inner, std::string expected, std::string replacement)
        : inner_(inner), expected_(std::move(expected)), replacement_(std::move(replacement)) {}

    OsFile* openFile(const char* path, const char* mode) override {
        // An exact comparison of bytes is enough because report builds expected the way the core
        // builds its own name. The caller is not told of the exchange and goes on using the name
        // it passed.
        return inner_.openFile(expected_ == path ? replacement_.c_str() : path, mode);
    }
    bool readLine(OsFile* file, char* buffer, int capacity) override {
        return inner_.readLine(file, buffer, capacity);
    }
    void write(OsFile* file, const void* data, size_t size) override { inner_.write(file, data, size); }
    void setBuffer(OsFile* file, char* buffer, size_t size) override {
        inner_.setBuffer(file, buffer, size);
    }
    void closeFile(OsFile* file) override { inner_.closeFile(file); }
    void makeDirectory(const char* path) override { inner_.makeDirectory(path); }
    bool readMessage(MessageHandle handle, void* buffer, uint32_t size, uint32_t* delivered) override {
        return inner_.readMessage(handle, buffer, size, delivered);
    }
    int64_t now() override { return inner_.now(); }
    void warn(const char* text, const char* caption) override { inner_.warn(text, caption); }
    bool moduleFileName(char* buffer, size_t capacity) override {
        return inner_.moduleFileName(buffer, capacity);
    }
    void lock() override { inner_.lock(); }
    void unlock() override { inner_.unlock(); }

private:
    Os& inner_;
    std::string expected_, replacement_;
};

// One place the settings file may be read from: as the plug-in names it (ANSI) and as
// the person knows it (UTF-8), or why the plug-in never tries it.
struct Candidate {
    // This form is compared with the name the core reports as opened, while utf8 goes to
    // FileSystem and into messages. With --default-file the two differ on purpose: ansi is the
    // path beside the module, utf8 the file that was named.
    std::string ansi;
    std::string utf8;
    std::string notTried;  // empty: the plug-in tries it
};

Candidate candidateFor(std::string ansi, std::string utf8) {
    Candidate c{std::move(ansi), std::move(utf8), std::string()};
    // The limit applies to the ANSI bytes, which are what the core has to store; the UTF-8 form
    // may be longer. A path of exactly kLongestPath bytes is still tried. c.ansi is measured
    // because the parameter has been moved from.
    if (c.ansi.size() > kLongestPath)
        c.notTried = "not tried: its path is " + std::to_string(c.ansi.size()) +
                     " bytes long, and the plug-in takes at most " + std::to_string(kLongestPath);
    return c;
}

// Why a candidate the plug-in tried did not open.
std::string whyNotOpened(FileSystem& files, const Candidate& c) {
    // Looks for the reason from the outside in: never tried, not there, a folder, and last an
    // attempt to open it. A candidate that was not tried must be answered first, since its file
    // may well exist and open.
    if (!c.notTried.empty()) return c.notTried;
    tools::FileInfo info;
    Status s = files.info(c.utf8, &info);
    if (!s) return s.isNotFound() ? std::string("there is none") : "cannot be opened: " + tools::describe(s);
    if (info.kind == EntryKind::directory) return "it is a folder, not a file";
    std::unique_ptr<tools::ReadableFile> file;
    s = files.openRead(c.utf8, &file);
    // If the file opens here although the core could not open it, there is no cause to give, and
    // the text just says that it failed.
    return s ? std::string("it could not be opened") : "it cannot be opened: " + tools::describe(s);
}

struct Finding {
    // With 0, printFindings leaves out the "line N: " in front.
    uint64_t line;      // 0: the file as a whole, or a file beside it
    std::string shown;  // the piece as showLine gives it; empty when there is none
    std::string text;
};

struct Reading {
    // The defaults are set in the body, after record has been zeroed by its initializer. A Reading
    // therefore shows valid values even if no line is ever applied.
    explicit Reading(AnsiDecoder d) : decode(std::move(d)) { setDefaults(record); }
    // Turns ANSI bytes of the settings file into UTF-8 for the advice and for the shown line.
    AnsiDecoder decode;
    ConfigRecord record{};
    int setBy[kSettingsKeyCount] = {};  // the last line that set each key; 0: default
    std::vector<Finding> warnings, notes;
};

// Called for each piece while the core reads. Three steps in a fixed order: get the advice,
// compare with the earlier line for the same key, then record this line. The record must come
// before the early return, or a setting without advice would be listed as built-in.
void visitPiece(Reading* reading, const SettingsPiece& piece) {
    LineAdvice advice = adviseLine(piece, reading->decode);
    if (piece.verdict.kind == SettingsLineVerdict::applied) {
        // The key points into kSettingsKeys, so the subtraction gives the index that settingsTable
        // uses as well.
        const int index = static_cast<int>(piece.verdict.key - kSettingsKeys);
        const int previous = reading->setBy[index];
        if (previous != 0 && previous != piece.lineNumber &&
            piece.verdict.key->kind == SettingsKind::width && advice.kind == LineAdvice::none) {
            advice.kind = LineAdvice::note;
            advice.likelyKey = piece.verdict.key;
            advice.text = std::string(piece.verdict.key->key) + " is set again: this value (" +
                          std::to_string(piece.verdict.value) + ") replaces the one of line " +
                          std::to_string(previous);
        }
        reading->setBy[index] = piece.lineNumber;
    }
    if (advice.kind == LineAdvice::none) return;
    Finding finding{static_cast<uint64_t>(piece.lineNumber), showLine(piece.text, reading->decode),
                    advice.text};
    (advice.kind == LineAdvice::warning ? reading->warnings : reading->notes).push_back(finding);
}

// Meant for a Ctrl-Z that hides something, which the caller checks first; otherwise the sentence
// would have no subject.
std::string ctrlZText(const CtrlZ& z) {
    std::string text = "a Ctrl-Z (\\x1A) ";
    // The column counts from 1, so column 6 reads "follows its first 5 bytes" and column 1 "begins
    // the line".
    text += z.column == 1 ? std::string("begins the line")
                          : "follows its first " + plural(z.column - 1, "byte", "bytes");
    text += ": the plug-in takes it for the end of the file and stops reading there, so ";
    std::string lost;
    if (z.restOfLine) lost = "the rest of line " + std::to_string(z.line);
    if (z.laterText) {
        if (!lost.empty()) lost += " and ";
        lost += z.linesAfter == 1 ? std::string("the line after it")
                                  : "the " + std::to_string(z.linesAfter) + " lines after it";
    }
    // Chooses the verb for what was joined above. The rest of the line alone is singular, and with
    // later lines added it is plural. Later lines alone follow their count: one "is", three "are".
    const bool many = z.restOfLine ? z.laterText : z.linesAfter != 1;
    return text + lost + (many ? " are" : " is") + " not read";
}

void printFindings(Console& console, const char* title, const std::vector<Finding>& findings) {
    if (findings.empty()) return;
    std::string out = std::string("\n") + title + "\n";
    for (const Finding& f : findings) {
        out += f.line == 0 ? std::string("  ") : "  line " + std::to_string(f.line) + ": ";
        if (!f.shown.empty()) out += f.shown + ": ";
        out += f.text + "\n";
    }
    console.out(out);
}

std::string padded(std::string text, size_t width) {
    // Longer text is not cut, so a long name pushes its row to the right instead of losing
    // characters. The width counts bytes.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string settingsTable(const Reading& reading) {
    std::string out = "\n" + padded("setting", 28) + " " + padded("value", 6) + " set by\n";
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const SettingsKey& key = kSettingsKeys[i];
        // key.field is a pointer to a member of ConfigRecord, so the loop needs no case for each
        // setting.
        const int32_t value = reading.record.*(key.field);
        const std::string shown = key.kind == SettingsKind::flag ? (value != 0 ? "on" : "off")
                                                                 : std::to_string(value);
        // Line numbers start at 1, which leaves 0 free to mean that no line set the key.
        const std::string origin = reading.setBy[i] != 0 ? "line " + std::to_string(reading.setBy[i])
                                                         : std::string("built-in");
        out += padded(key.key, 28) + " " + padded(shown, 6) + " " + origin + "\n";
    }
    return out;
}

// The folder a configuration lives in: it must exist and be a folder (a link to one is
// taken, as the plug-in's file calls go through it).
Status checkFolder(FileSystem& files, const std::string& path) {
    tools::FileInfo info;
    Status s = files.info(path, &info);
    if (!s) {
        // check asks isNotFound() of the returned status to choose its message for a missing
        // folder.
        if (s.isNotFound()) return s.withMessage("no such folder").withPath(path);
        return s;
    }
    if (info.kind == EntryKind::directory) return Status();
    if (info.kind == EntryKind::link) {
        // The kind says that the path is a link but not where it leads. Listing it answers that:
        // if the list succeeds it serves as a folder, and if not the refusal below applies.
        std::vector<tools::DirEntry> entries;
        if (files.list(path, &entries)) return Status();
    }
    return Status::error(info.kind == EntryKind::file ? "a file, not a folder" : "not a folder", path);
}

// Notepad saves "config.dat" typed as a name as "config.dat.txt" unless "All Files" is
// chosen: such a file beside a settings file that does not open is named.
void noteTextFileTrap(FileSystem& files, const Candidate& missing, std::vector<Finding>& notes) {
    // Renaming would not help a candidate whose path the plug-in does not try, so none is
    // suggested.
    if (!missing.notTried.empty()) return;
    tools::FileInfo info;
    // For config.dat this looks for config.dat.txt in the same folder, and just a plain file
    // counts. The note is counted by report, so it also changes the exit code.
    const std::string trap = missing.utf8 + ".txt";
    if (!files.info(trap, &info) || info.kind != EntryKind::file) return;
    notes.push_back({0, std::string(),
                     trap + " is there, but the plug-in reads " + nameOf(missing.utf8) +
                         ": Notepad added .txt when it was saved; rename it (in Notepad, choose "
                         "\"All Files\" as the type when you save)"});
}

// A settings file saved as UTF-16 is named as such, before its lines.
Status noteUtf16(tools::ReadableFile& file, std::vector<Finding>& notes) {
    // The start of the file is enough to tell the form. Reading it moves the position, so report
    // opens the file again before it counts lines.
    char head[512];
    size_t got = 0;
    Status s = file.read(head, sizeof head, &got);
    if (!s) return s;
    // The view is built with its length because UTF-16 text holds NUL bytes. An empty file gives
    // an empty view and no note.
    if (utf16FormOf(std::string_view(head, got)) != Utf16Form::none)
        notes.insert(notes.begin(),
                     {0, std::string(),
                      "the file is saved as Unicode (UTF-16): the plug-in reads it byte by byte and "
                      "finds no setting in it; save it as ANSI (in Notepad: Save As, Encoding ANSI)"});
    return Status();
}

struct Plan {
    std::string directory;    // UTF-8, ending in a backslash
    // The same path in the ANSI code page, also with its closing backslash; the core appends the
    // file name to it.
    std::string directoryAnsi;
    std::string modulePath;   // the brindlow.dll (UTF-8) whose folder is looked in
    std::string defaultFile;  // --default-file (UTF-8), or empty
    // Filled together with defaultFile; what DefaultFileOs opens in place of the file beside the
    // module.
    std::string defaultFileAnsi;
};

// Expects a plan whose paths check has resolved. It works out both candidates, lets the core open
// and read one, scans the same file again as raw bytes, and then prints the table, the findings
// and the verdict. Having no settings file at all is a normal result, not an error.
int report(const Plan& plan, tools::ToolEnv& env) {
    FileSystem& files = env.fs;
    Console& console = env.console;
    tools::Machine& machine = env.machine;
    std::unique_ptr<Os> settingsOs = machine.settingsOs(plan.modulePath);

    // The second candidate as the core will build it: from the module's ANSI name, up to
    // and including its last backslash.
    char module[kSettingsPathCapacity];
    Candidate second;
    // The name can fail for two reasons, told apart by asking for the ANSI form again: if there is
    // one, the path was too long; if not, the code page cannot write it. ansi stays empty in both
    // cases.
    if (!settingsOs->moduleFileName(module, sizeof module)) {
        second.utf8 = plan.defaultFile.empty() ? folderOf(plan.modulePath) + kDefaultSettingsFileName
                                               : plan.defaultFile;
        second.notTried = machine.ansiName(plan.modulePath)
                              ? "not looked for: the path of " + plan.modulePath + " is longer than the " +
                                    std::to_string(kLongestPath) + " bytes the plug-in takes"
                              : "not looked for: the path of " + plan.modulePath + " " +
                                    noAnsiForm(machine) + ", so the plug-in could not name it either";
    } else if (const char* slash = std::strrchr(module, '\\')) {
        // The + 1 keeps the backslash: in "C:\p\brindlow.dll" the last one is at index 4, so 5
        // bytes, "C:\p\", are taken.
        std::string ansi = std::string(module, static_cast<size_t>(slash - module) + 1) +
                           kDefaultSettingsFileName;
        // A named default file is shown under its own name, while ansi keeps the path the core
        // will ask for.
        std::string utf8 = plan.defaultFile.empty() ? machine.utf8FromAnsi(ansi) : plan.defaultFile;
        second = candidateFor(std::move(ansi), std::move(utf8));
    } else {
        second.utf8 = plan.defaultFile.empty() ? kDefaultSettingsFileName : plan.defaultFile;
        second.notTried = "not looked for: the plug-in's path " + plan.modulePath + " holds no backslash";
    }
    const Candidate first = candidateFor(plan.directoryAnsi + kSettingsFileName,
                                         plan.directory + kSettingsFileName);

    Os* os = settingsOs.get();
    std::unique_ptr<DefaultFileOs> redirected;
    // If the core will not try the second candidate there is no request to exchange, and the plain
    // table is used.
    if (!plan.defaultFile.empty() && second.notTried.empty()) {
        redirected = std::make_unique<DefaultFileOs>(*settingsOs, second.ansi, plan.defaultFileAnsi);
        os = redirected.get();
    }

    char used[kSettingsPathCapacity];
    // The core decides here which candidate is opened and leaves its ANSI name in used. A null
    // result means that neither opened.
    OsFile* file = openSettingsFile(*os, plan.directoryAnsi.c_str(), used);
    std::string out = "configuration folder: " + plan.directory + "\n";
    // The lambda holds machine by reference; it belongs to env and outlives reading.
    Reading reading([&machine](std::string_view ansi) { return machine.utf8FromAnsi(ansi); });
    const Candidate* read = nullptr;
    // Keeps the exit code from reporting success when reading broke off before a finding could
    // turn up.
    bool incomplete = false;  // the plug-in's reading was not seen to its end
    if (file == nullptr) {
        out += "settings file: none: every setting keeps its built-in value and no box is shown\n";
        out += "  " + first.utf8 + ": " + whyNotOpened(files, first) + "\n";
        out += "  " + second.utf8 + ": " + whyNotOpened(files, second) + "\n";
        console.out(out);
        noteTextFileTrap(files, first, reading.notes);
        noteTextFileTrap(files, second, reading.notes);
    } else {
        // used is the name the core asked for, so it is compared with the ANSI form. Anything
        // other than the first is the second, also when DefaultFileOs opened another file for it.
        read = first.ansi == used ? &first : &second;
        out += "settings file: " + read->utf8 + "\n";
        if (read == &second)
            out += "  (the default file, read because " + first.utf8 + " is not: " +
                   whyNotOpened(files, first) + ")\n";
        console.out(out);
        // The default was read because the first file did not open, so a misnamed first file is
        // worth a note here as well.
        if (read == &second) noteTextFileTrap(files, first, reading.notes);
        Status s = tools::readSettingsPieces(*os, file, reading.record,
                                             [&reading](const SettingsPiece& piece) { visitPiece(&reading, piece); });
        if (!s) {
            // The table still shows what the plug-in makes of the file; the findings may
            // not all be there.
            console.err(std::string(kTool) + ": " + tools::describe(s.withPath(read->utf8)) + "\n");
            incomplete = true;
        }

        std::unique_ptr<tools::ReadableFile> raw;
        CtrlZ ctrlZ;
        // Opened afresh through FileSystem to see the bytes as they are: the core's own reading
        // ends at a Ctrl-Z and cannot show what lies behind it.
        s = files.openRead(read->utf8, &raw);
        if (s) s = noteUtf16(*raw, reading.notes);
        // noteUtf16 has consumed up to 512 bytes. Without a new start, findCtrlZ would miss a
        // Ctrl-Z among them and count its lines from the wrong place.
        if (s) s = files.openRead(read->utf8, &raw);
        if (s) s = findCtrlZ(*raw, &ctrlZ);
        if (!s)
            console.err(std::string(kTool) + ": cannot look for a Ctrl-Z in the file: " +
                        tools::describe(s) + "\n");
        else if (ctrlZ.line != 0 && ctrlZ.hidesText())
            reading.notes.push_back({ctrlZ.line, std::string(), ctrlZText(ctrlZ)});
    }

    // Comes after the reading, since visitPiece fills setBy and the core fills the record on the
    // way.
    console.out(settingsTable(reading));
    printFindings(console, "lines that draw an \"Unknown plugin setting\" box when the configuration loads:",
                  reading.warnings);
    printFindings(console, "lines that draw no box but may not do what they seem to:", reading.notes);
    // The verdict counts both kinds: a batch file that checks the exit code must not
    // pass a file whose lines are read otherwise than they look.
    const uint64_t boxes = reading.warnings.size();
    const uint64_t notes = reading.notes.size();
    console.out("\n" + plural(boxes, "line", "lines") + " would draw a warning box; " +
                plural(notes, "finding", "findings") + " of lines or files that may not do what they seem to.\n");
    // Success needs three things: no boxes, no notes and a reading that reached its end.
    return boxes == 0 && notes == 0 && !incomplete ? tools::kExitOk : tools::kExitProblems;
}

}  // namespace

Utf16Form utf16FormOf(std::string_view first) {
    // A byte order mark settles the question at once: FF FE is little endian, FE FF big endian.
    // Fewer than two bytes cannot hold one and end up as none.
    if (first.size() >= 2) {
        const unsigned char a = static_cast<unsigned char>(first[0]), b = static_cast<unsigned char>(first[1]);
        if (a == 0xFF && b == 0xFE) return Utf16Form::littleEndian;
        if (a == 0xFE && b == 0xFF) return Utf16Form::bigEndian;
    }
    // Without a mark: the first line's (or the first 64 bytes') byte pairs each hold one
    // NUL and one ASCII character, in the same place every time.
    size_t pairs = 0, low = 0, high = 0;
    // Looks at no more than 32 pairs and ignores an odd last byte. The bytes 'a' 0 '=' 0 give
    // pairs 2 and low 2, so little endian; in plain "a=1" the pair has no NUL, and neither count
    // keeps up with pairs.
    for (size_t i = 0; i + 1 < first.size() && pairs < 32; i += 2, ++pairs) {
        const char x = first[i], y = first[i + 1];
        if (x != '\0' && y == '\0' && static_cast<unsigned char>(x) < 0x80) ++low;
        else if (x == '\0' && y != '\0' && static_cast<unsigned char>(y) < 0x80) ++high;
        // The break skips the loop's own ++pairs, so it is done here. Otherwise the line end would
        // be in low or high but not in pairs, and the equality below would fail.
        if ((x == '\n' && y == '\0') || (x == '\0' && y == '\n')) { ++pairs; break; }
    }
    // One pair is too little to judge by. A pair raises at most one of low and high, so the two
    // tests cannot both hold.
    if (pairs >= 2 && low == pairs) return Utf16Form::littleEndian;
    if (pairs >= 2 && high == pairs) return Utf16Form::bigEndian;
    return Utf16Form::none;
}

Status findCtrlZ(tools::ReadableFile& file, CtrlZ* out) {
    *out = CtrlZ();
    std::vector<char> chunk(kScanChunk);
    enum { before, onItsLine, after } state = before;
    // These live outside the read loop so that a line may run across two chunks.
    uint64_t line = 1, column = 0;  // column: the bytes of the line so far
    bool lineStarted = false;       // after: the current line has a byte already
    for (;;) {
        size_t got = 0;
        Status s = file.read(chunk.data(), chunk.size(), &got);
        if (!s) return s;
        if (got == 0) return Status();
        for (size_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            // Line ends and further Ctrl-Z bytes are not text. A Ctrl-Z followed by just "\r\n"
            // therefore sets neither restOfLine nor laterText.
            const bool text = c != '\r' && c != '\n' && c != '\x1a';
            switch (state) {
                case before:
                    if (c == '\x1a') {
                        out->line = line;
                        // column holds the bytes before this one, so 1 is added: in "ab\x1a" the
                        // Ctrl-Z is at column 3.
                        out->column = column + 1;
                        state = onItsLine;
                    } else if (c == '\n') {
                        ++line;
                        column = 0;
                    } else {
                        ++column;
                    }
                    break;
                case onItsLine:
                    // The '\n' still belongs to the line of the Ctrl-Z; counting in linesAfter
                    // begins with the byte that follows.
                    if (c == '\n') state = after;
                    out->restOfLine = out->restOfLine || text;
                    break;
                case after:
                    // A line is counted at its first byte, so the last line end does not add an
                    // empty one: "x\ny\n" gives 2. An empty line is counted by its own '\n'.
                    if (!lineStarted) ++out->linesAfter;
                    lineStarted = c != '\n';
                    out->laterText = out->laterText || text;
                    break;
            }
        }
    }
}

namespace {

// Goes from cheap to costly: the command line, then the folder, then the default file or the DLL,
// and the report last. A refusal returns at once, before a settings file is opened.
int check(const std::vector<std::string>& args, tools::ToolEnv& env) {
    FileSystem& files = env.fs;
    Console& console = env.console;
    tools::Machine& machine = env.machine;
    const std::vector<tools::OptionDecl> decls = optionDecls();
    tools::ParsedArgs parsed;
    std::string error;
    if (!tools::parseArgs(decls, args, &parsed, &error)) return usageError(console, error);
    if (parsed.help) {
        console.out(helpText());
        return tools::kExitOk;
    }

    std::string dll;
    // An option given with empty text is told apart from one that was not given; the latter falls
    // back to the DLL beside the program.
    if (parsed.has("dll")) {
        const std::string named = parsed.value("dll");
        if (named.empty()) return usageError(console, "--dll needs a path");
        Status s = files.fullPath(named, &dll);
        if (!s) return refused(console, s);
    } else {
        dll = tools::pluginBesideProgram(machine);
    }
    // Stands after the DLL has been found, because the version report is given its path, and
    // before the folder is required, so --version works alone.
    if (parsed.version) {
        console.out(tools::versionReport(kTool, dll, files, machine));
        return tools::kExitOk;
    }
    if (parsed.has("dll") && parsed.has("default-file"))
        return usageError(console, "--dll and --default-file do not go together: the default file "
                                   "is either the one beside the DLL or the one named");
    if (parsed.positional.empty()) return usageError(console, "no configuration folder given");
    if (parsed.positional.size() > 1) {
        // An unquoted path with blanks arrives as several arguments: My and Config. They are
        // joined again so that the message can show the quoted form to type, "My Config".
        std::string joined;
        for (const std::string& p : parsed.positional) joined += (joined.empty() ? "" : " ") + p;
        return usageError(console, "one configuration folder only, not also \"" + parsed.positional[1] + "\" (" +
                                       tools::kQuoteBlanksHint + ": \"" + joined + "\")");
    }
    if (parsed.positional[0].empty()) return usageError(console, "the configuration folder is empty text");

    Plan plan;
    Status s = files.fullPath(parsed.positional[0], &plan.directory);
    if (!s) return refused(console, s);
    // Done while the path is as fullPath gave it: nameOf below needs the last part of the path,
    // which a closing backslash would hide.
    s = checkFolder(files, plan.directory);
    if (!s && s.isNotFound()) {
        console.err(std::string(kTool) + ": " + tools::missingFolderText(plan.directory) + "\n");
        return tools::kExitProblems;
    }
    if (!s) {
        // Someone who names the settings file itself instead of its folder gets the right folder
        // as a hint.
        if (tools::equalsFolded(nameOf(plan.directory), kSettingsFileName) ||
            tools::equalsFolded(nameOf(plan.directory), kDefaultSettingsFileName))
            return refused(console, s, "give the folder that holds it: " + folderOf(plan.directory));
        return refused(console, s);
    }
    // Korvane hands the folder over with its closing separator, and the plug-in appends
    // "config.dat" to it directly.
    if (plan.directory.back() != '\\') plan.directory += '\\';
    // Taken after the backslash was added, so that directoryAnsi ends in one too.
    std::optional<std::string> ansi = machine.ansiName(plan.directory);
    if (!ansi)
        return refused(console, Status::error("this folder's name " + noAnsiForm(machine), plan.directory),
                       "Korvane, an ANSI program, cannot hand such a folder to the plug-in, and the\n"
                       "plug-in could not read its settings either: give the configuration a folder\n"
                       "whose name that code page can write");
    plan.directoryAnsi = std::move(*ansi);

    if (parsed.has("default-file")) {
        const std::string named = parsed.value("default-file");
        if (named.empty()) return usageError(console, "--default-file needs a path");
        s = files.fullPath(named, &plan.defaultFile);
        if (!s) return refused(console, s);
        tools::FileInfo info;
        // A named default file must exist, unlike the one beside the DLL: without this check a
        // mistyped path would look like a configuration with no default file.
        s = files.info(plan.defaultFile, &info);
        if (!s && s.isNotFound())
            return refused(console, s.withMessage("no such file").withPath(plan.defaultFile));
        if (!s) return refused(console, s);
        if (info.kind == EntryKind::directory)
            return refused(console, Status::error("a folder, not a file", plan.defaultFile));
        std::optional<std::string> fileAnsi = machine.ansiName(plan.defaultFile);
        if (!fileAnsi)
            return refused(console, Status::error("this file's name " + noAnsiForm(machine), plan.defaultFile),
                           "the plug-in's settings code names its files in that code page: copy the\n"
                           "file to a name it can write");
        plan.defaultFileAnsi = std::move(*fileAnsi);
        // A made-up DLL path in the named file's folder. From it report derives the default file's
        // expected name, which DefaultFileOs then exchanges; no such DLL has to exist.
        plan.modulePath = folderOf(plan.defaultFile) + "brindlow.dll";
    } else {
        tools::FileInfo info;
        // A failed info is let pass, since just the folder of the DLL is used and the DLL need not
        // be there. A folder is refused because its last part would be cut off as if it were the
        // file name.
        if (files.info(dll, &info) && info.kind == EntryKind::directory)
            return refused(console, Status::error("a folder: --dll names the brindlow.dll file itself", dll));
        plan.modulePath = dll;
    }
    return report(plan, env);
}

}  // namespace

int runCheck(const std::vector<std::string>& args, tools::ToolEnv& env) {
    // check returns through many paths, so the stop request is looked at once here. It takes
    // precedence over the code check returned, and output already written stays.
    const int code = check(args, env);
    if (!env.stop.requested()) return code;
    env.console.err(tools::interruptedText(kTool, ""));
    return tools::kExitInterrupted;
}

}  // namespace check
}  // namespace brindlow
