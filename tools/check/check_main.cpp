// brindlow-check: shows what the plug-in makes of a configuration's settings, read by the
// plug-in's own code through an OS table that prints instead of showing boxes. Exit
// status 1 when a line would draw a warning box, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "host/win_os.h"
#include "os/text.h"
#include "settings_advice.h"

namespace brindlow {
namespace check {
namespace {

constexpr char kUsage[] =
    "usage: brindlow-check [--dll PATH | --default-file PATH] CONFIG_DIR\n"
    "  Shows the settings that brindlow.dll would read for the configuration directory\n"
    "  CONFIG_DIR: the file it would use, every setting with its value, and each line it\n"
    "  would warn about, with the key that was probably meant.\n"
    "  --dll PATH           the brindlow.dll whose folder holds default_config.dat\n"
    "                       (default: brindlow.dll beside this program)\n"
    "  --default-file PATH  read PATH where the plug-in would read default_config.dat\n"
    "Exit status: 0 no line draws a warning, 1 some line does, 2 bad command line.\n";

// Folds a to z by taking off 32 ('a' 97 becomes 'A' 65) and compares other bytes as they are. The
// loop stops at the first NUL, so the last comparison is true just when both texts end together; a
// prefix does not match.
bool sameTextNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// On success GetFullPathNameA returns the length without the NUL, on a short buffer the size it
// would need, and 0 on failure. In the last two cases the path is handed back as it was given.
std::string fullPath(const std::string& path) {
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n == 0 || n >= MAX_PATH ? path : std::string(full, n);
}

// The separator stays on the result so that a file name can be appended directly: "C:\p\x.dll"
// gives "C:\p\". A path without a separator gives empty text.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The plug-in's OS table for reading settings, with two changes: the module's file name
// is the DLL the user names (the check itself is not that module), and a warning is a
// line on standard output, never a box.
class CheckOs final : public Os {
public:
    CheckOs(std::string modulePath, std::string defaultFile)
        : modulePath_(std::move(modulePath)), defaultFile_(std::move(defaultFile)) {
        // Reads the member, not the parameter, whose text has been moved away by now.
        expectedDefault_ = folderOf(modulePath_) + kDefaultSettingsFileName;
    }

    // The comparison ignores case for a to z, as Windows file names do. An empty defaultFile_
    // turns the exchange off. The caller still sees the name it asked for, which is why run prints
    // secondCandidate itself.
    OsFile* openFile(const char* path, const char* mode) override {
        // The named default file stands in for the one beside the module.
        if (!defaultFile_.empty() && sameTextNoCase(path, expectedDefault_.c_str()))
            return files_.openFile(defaultFile_.c_str(), mode);
        return files_.openFile(path, mode);
    }
    bool readLine(OsFile* file, char* buffer, int capacity) override {
        return files_.readLine(file, buffer, capacity);
    }
    void write(OsFile* file, const void* data, size_t size) override { files_.write(file, data, size); }
    void setBuffer(OsFile* file, char* buffer, size_t size) override {
        files_.setBuffer(file, buffer, size);
    }
    void closeFile(OsFile* file) override { files_.closeFile(file); }
    void makeDirectory(const char*) override {}  // the check writes nothing
    bool readMessage(MessageHandle, void*, uint32_t, uint32_t* delivered) override {
        *delivered = 0;
        return false;
    }
    int64_t now() override { return files_.now(); }
    void warn(const char* text, const char* caption) override {
        std::printf("%s: %s\n", caption, showLine(text).c_str());
    }
    // Answers with the path given to the constructor, not with that of the running program. A path
    // that does not fit the buffer gives false.
    bool moduleFileName(char* buffer, size_t capacity) override {
        TextBuilder name(buffer, capacity);
        name.append(modulePath_.c_str());
        return !name.overflowed();
    }
    // run does its work on one thread, so there is nothing to guard.
    void lock() override {}
    void unlock() override {}

    const std::string& expectedDefault() const { return expectedDefault_; }

private:
    // Opens, reads and closes go to this one object, so a file handle returns to the table that
    // made it.
    WinOs files_;
    std::string modulePath_;
    std::string defaultFile_;
    std::string expectedDefault_;
};

struct Finding {
    int lineNumber;
    std::string line;
    LineAdvice advice;
};

struct Reading {
    // Zeroed here; run calls setDefaults on it before any line is read.
    ConfigRecord record{};
    int setBy[kSettingsKeyCount] = {};  // the last line that set each key; 0: default
    std::vector<Finding> warnings, notes;
};

// The callback for readSettingsLines; context must point to a Reading. It asks for advice on the
// piece, may add a note of its own about a repeated key, and files the result by kind. Pieces
// without advice are dropped.
void visitPiece(void* context, const SettingsPiece& piece) {
    auto* reading = static_cast<Reading*>(context);
    LineAdvice advice = adviseLine(piece);
    if (piece.verdict.kind == SettingsLineVerdict::applied) {
        // The verdict's key points into kSettingsKeys, so the distance from its start is the index
        // that setBy and the table in run share.
        int index = static_cast<int>(piece.verdict.key - kSettingsKeys);
        // Must be read before setBy is overwritten below, or the earlier line would be lost.
        int previous = reading->setBy[index];
        if (previous != 0 && piece.verdict.key->kind == SettingsKind::width &&
            advice.kind == LineAdvice::none) {
            advice.kind = LineAdvice::note;
            advice.likelyKey = piece.verdict.key;
            advice.text = std::string(piece.verdict.key->key) + " is set again: this value (" +
                          std::to_string(piece.verdict.value) + ") replaces the one of line " +
                          std::to_string(previous);
        }
        reading->setBy[index] = piece.lineNumber;
    }
    Finding finding{piece.lineNumber, showLine(piece.text), advice};
    if (advice.kind == LineAdvice::warning) reading->warnings.push_back(finding);
    else if (advice.kind == LineAdvice::note) reading->notes.push_back(finding);
}

void printFindings(const char* title, const std::vector<Finding>& findings) {
    // Without findings the title is left out too.
    if (findings.empty()) return;
    std::printf("\n%s\n", title);
    for (const Finding& f : findings)
        std::printf("  line %d: %s: %s\n", f.lineNumber, f.line.c_str(), f.advice.text.c_str());
}

int run(int argc, char** argv) {
    std::string dll, defaultFile, directory;
    // An option that is last on the line has no value to take, fails the first test and ends as an
    // unknown option with status 2. A single "-" counts as a directory name.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--dll" || arg == "--default-file") && i + 1 < argc) {
            (arg == "--dll" ? dll : defaultFile) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
            std::fprintf(stderr, "brindlow-check: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (directory.empty()) {
            directory = arg;
        } else {
            std::fprintf(stderr, "brindlow-check: one configuration directory only\n%s", kUsage);
            return 2;
        }
    }
    // This also makes sure that directory is not empty, which back() below relies on.
    if (directory.empty() || (!dll.empty() && !defaultFile.empty())) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Korvane hands the directory over with its closing separator, and the plug-in
    // appends "config.dat" to it directly.
    directory = fullPath(directory);
    if (directory.back() != '\\') directory += '\\';
    std::string modulePath;
    if (!defaultFile.empty()) {
        defaultFile = fullPath(defaultFile);
        // The name serves to build the path the core will ask for, which CheckOs then exchanges
        // for the named file. No DLL has to lie there.
        modulePath = folderOf(defaultFile) + "brindlow.dll";
    } else if (!dll.empty()) {
        modulePath = fullPath(dll);
    } else {
        char self[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
        // A result of MAX_PATH means the path was cut. The length 0 is used then, which leaves the
        // bare name "brindlow.dll".
        modulePath = folderOf(std::string(self, n < MAX_PATH ? n : 0)) + "brindlow.dll";
    }

    CheckOs os(modulePath, defaultFile);
    const std::string firstCandidate = directory + kSettingsFileName;
    const std::string secondCandidate = defaultFile.empty() ? os.expectedDefault() : defaultFile;
    char used[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, directory.c_str(), used);

    std::printf("configuration directory: %s\n", directory.c_str());
    Reading reading;
    // Done before the file is looked at, so the table below shows the defaults even when there is
    // no file.
    setDefaults(reading.record);
    if (file == nullptr) {
        std::printf("settings file: none -- neither %s nor %s can be opened;\n"
                    "every setting keeps its default and no box is shown\n",
                    firstCandidate.c_str(), secondCandidate.c_str());
    } else {
        // used holds the name the core opened. After an exchange by CheckOs that is the path
        // beside the module, so the second candidate is printed from its own variable.
        const bool isFirst = firstCandidate == used;
        std::printf("settings file: %s\n", isFirst ? used : secondCandidate.c_str());
        if (!isFirst)
            std::printf("  (the default file, read because %s cannot be opened)\n",
                        firstCandidate.c_str());
        readSettingsLines(os, file, reading.record, visitPiece, &reading);
    }

    std::printf("\n%-28s %-6s %s\n", "setting", "value", "set by");
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const SettingsKey& key = kSettingsKeys[i];
        // key.field is a pointer to a member of ConfigRecord, which lets one loop read settings
        // that lie in different members.
        int32_t value = reading.record.*(key.field);
        std::string shown = key.kind == SettingsKind::flag ? (value != 0 ? "on" : "off")
                                                           : std::to_string(value);
        std::string origin = reading.setBy[i] != 0 ? "line " + std::to_string(reading.setBy[i])
                                                   : std::string("default");
        std::printf("%-28s %-6s %s\n", key.key, shown.c_str(), origin.c_str());
    }
    printFindings("lines that draw an \"Unknown plugin setting\" box when the configuration loads:",
                  reading.warnings);
    printFindings("lines that draw no box but may not do what they seem to:", reading.notes);
    // Notes are printed but do not count here: a file with notes and no warnings gives status 0.
    unsigned long n = static_cast<unsigned long>(reading.warnings.size());
    std::printf("\n%lu line%s would draw a warning.\n", n, n == 1 ? "" : "s");
    return n == 0 ? 0 : 1;
}

}  // namespace
}  // namespace check
}  // namespace brindlow

int main(int argc, char** argv) { return brindlow::check::run(argc, argv); }
