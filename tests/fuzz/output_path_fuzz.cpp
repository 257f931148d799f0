// Fuzz target: every path the core builds from given texts -- the output directory, the
// log and copy paths below it, the settings candidates. Each is refused or at most 259
// characters and equal to the model's; directories are made only as far as asked.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "support/fake_os.h"
#include "fuzz_support.h"
#include "recording/log_line.h"
#include "recording/output_dir.h"
#include "recording/quarantine.h"
#include "recording/stamp.h"

namespace brindlow {
namespace {

using fuzz::gotWant;
using fuzz::show;

// Turns one input into flags, texts and numbers, works out with a small model which path and which
// mkdir calls to expect, and holds the real code to that in three blocks: the directory builder
// alone, the two writers, and the settings opener. Each block has its own FakeOs, so directories
// and files from one block don't exist in the next, and its recorded calls are the main evidence.
// The first two blocks share the model's answer; the settings block works out its own candidates.
// The limit leaves one byte of the path buffer for the terminator.
constexpr size_t kLongestPath = kPathCapacity - 1;

// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 text, stay large and don't fall
// below 0x20 as negative values.
bool isRefusedInName(unsigned char c) {
    return c < 0x20 || c == '"' || c == '/' || c == ':' || c == '<' || c == '>' || c == '\\' || c == '|';
}

// Replaces byte for byte, so the length never changes: "a:b" becomes "a_b".
std::string mapped(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (isRefusedInName(static_cast<unsigned char>(c))) c = '_';
    }
    return out;
}

// A refused result carries an empty path and an empty list; the checks compare against both.
struct ModelDir {
    bool refused;
    std::string path;
    std::vector<std::string> made;  // the directories made with createMissing, in order
};

ModelDir modelOutputDir(const std::string& directory, const std::string& period, const std::string& server,
                        const std::string& user, bool serverLogging, bool userLogging) {
    ModelDir m{false, {}, {}};
    // The limit applies to the raw texts, before the split and whatever the switches say: a user
    // of 300 characters is refused even with user logging off.
    if (server.size() > 255 || user.size() > 255) return {true, {}, {}};
    std::string serverPart = server, userPart = user;
    const size_t at = user.find('@');
    // Splits at the first '@', and only when something follows it. "bob@" stays whole and keeps
    // the given server; "a@b@c" gives user "a" and server "b@c".
    if (at != std::string::npos && at + 1 < user.size()) {
        serverPart = user.substr(at + 1);
        userPart = user.substr(0, at);
    }
    m.path = directory + period;
    m.made.push_back(m.path);
    if (serverLogging) {
        m.path += "\\" + mapped(serverPart);
        m.made.push_back(m.path);
    }
    if (userLogging) {
        m.path += "\\" + mapped(userPart);
        m.made.push_back(m.path);
    }
    // Judged on the finished path, so an overlong one leaves no parent directories in the list,
    // even those that would have fitted.
    if (m.path.size() > kLongestPath) return {true, {}, {}};
    return m;
}

std::vector<std::string> callsStarting(const FakeOs& os, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& call : os.calls) {
        if (call.rfind(prefix, 0) == 0) out.push_back(call.substr(prefix.size()));
    }
    return out;
}

// Every path that reached the OS fits its buffer.
void checkOsPaths(const FakeOs& os, const char* step) {
    for (const std::string& call : os.calls) {
        const bool hasPath = call.rfind("open ", 0) == 0 || call.rfind("mkdir ", 0) == 0;
        if (!hasPath) continue;
        // "mkdir <path>" or "open <mode> <path>"; a mode holds no blank.
        const std::string path = call.rfind("mkdir ", 0) == 0 ? call.substr(6) : call.substr(call.find(' ', 5) + 1);
        FUZZ_CHECK(path.size() <= kLongestPath, std::string(step) + ": a path of " + std::to_string(path.size()) +
                                                    " characters reached the OS: " + show(path));
    }
}

// Takes off one backslash at most. File names are appended straight to the directory text, so a
// usable one ends in a backslash.
std::string withoutTrailingBackslash(const std::string& dir) {
    return !dir.empty() && dir.back() == '\\' ? dir.substr(0, dir.size() - 1) : dir;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    // S, U: server and user logging; C: make what is missing; A: no account;
    // E: the configuration directory exists; F: it holds a config.dat.
    const std::string flags = fields.text();
    const std::string directory = fields.text();
    const std::string period = fields.text();
    const std::string server = fields.text();
    const std::string user = fields.text();
    const std::string moduleFile = fields.text();
    const int64_t when = fields.number();
    const int32_t sequence = fields.number32();
    auto has = [&flags](char c) { return flags.find(c) != std::string::npos; };

    // The records below hold bare pointers into these copies, which must therefore outlive all
    // three blocks.
    std::unique_ptr<char[]> directoryCopy = fuzz::exactCopy(directory), periodCopy = fuzz::exactCopy(period),
                            serverCopy = fuzz::exactCopy(server), userCopy = fuzz::exactCopy(user);
    ConfigRecord config{};
    config.directory = directoryCopy.get();
    config.serverLogging = has('S') ? 1 : 0;
    config.userLogging = has('U') ? 1 : 0;
    // The spam mark and both spam switches are fixed because the writers' block expects the name
    // spamlog.log and a copy for every directory that is accepted.
    config.logSpam = 1;
    config.quarantineSpam = 1;
    config.widthFrom = config.widthSubject = config.widthTo = 10;
    config.widthFullFrom = config.widthFullSubject = 10;
    AccountInfo account{serverCopy.get(), 0, userCopy.get()};
    MessageInfo info{};
    info.isSpam = 1;
    info.account = has('A') ? nullptr : &account;
    const bool createMissing = has('C');

    ModelDir want = modelOutputDir(directory, period, server, user, config.serverLogging != 0,
                                   config.userLogging != 0);
    // Without an account the build must be refused even when neither switch asks for a server or
    // user component.
    if (info.account == nullptr) want = {true, {}, {}};

    // The directory alone.
    {
        FakeOs os;
        char path[kPathCapacity];
        // Filled with a non-zero byte so that a missing terminator makes strnlen return the full
        // capacity and fail the next check.
        std::memset(path, 'X', sizeof path);
        const bool ok = buildOutputDir(info, config, periodCopy.get(), createMissing, os, path);
        const size_t length = strnlen(path, kPathCapacity);
        FUZZ_CHECK(length <= kLongestPath, "the path is not terminated within its capacity");
        FUZZ_CHECK(ok == !want.refused, std::string("refused: got ") + (ok ? "no" : "yes") + ", want " +
                                            (want.refused ? "yes" : "no") + " for " + show(want.path));
        // Also covers refusal: the model's path is then empty, so the builder must leave an empty
        // string behind.
        FUZZ_CHECK(std::string(path, length) == want.path, "path: " + gotWant(std::string(path, length), want.path));
        const std::vector<std::string> made = callsStarting(os, "mkdir ");
        // A refused model lists no directories, so a refusal has to come before the first mkdir.
        const std::vector<std::string> wantMade = createMissing ? want.made : std::vector<std::string>();
        FUZZ_CHECK(made == wantMade, "made " + std::to_string(made.size()) + " directories, want " +
                                         std::to_string(wantMade.size()));
        FUZZ_CHECK(os.calls.size() == made.size(), "a call other than mkdir: " + os.calls.front());
        if (ok) {
            // Directory and period are cut off because they are used unmapped and may hold ':' or
            // '/'; only the server and user components must be free of refused bytes.
            const std::string below = want.path.substr(directory.size() + period.size());
            for (unsigned char c : below) {
                FUZZ_CHECK(c == '\\' || !isRefusedInName(c), "a refused byte in a component: " + show(below));
            }
        }
    }

    // The two writers, each retrying its open once after making the directories.
    StampTexts stamp;
    makeStampTexts(when, sequence, stamp);
    FUZZ_CHECK(strnlen(stamp.messageStamp, StampTexts::kStampCapacity) < StampTexts::kStampCapacity, "stamp");
    // Only termination is checked here; the plan below uses the period text from the input.
    FUZZ_CHECK(strnlen(stamp.periodName, StampTexts::kPeriodCapacity) < StampTexts::kPeriodCapacity, "period");
    {
        FakeOs os;
        if (has('E')) os.addDirectory(withoutTrailingBackslash(directory));
        const char* headers[] = {"Subject: s\r\n", "\r\n"};
        FakeMessage body;
        body.bytes = "body";
        LogTexts texts{"f", "s", "t", "ff", "fs"};
        OutputDir dir;
        // When planning fails neither writer runs, and the checks below then expect no opens at
        // all.
        if (planOutputDir(info, config, periodCopy.get(), dir)) {
            writeLogLine(os, dir, logNameFor(info, config),
                         logLineFields(info, config, stamp.messageStamp, "", texts));
            writeQuarantineCopy(os, dir, stamp.messageStamp, headers, 2, &body);
        }
        checkOsPaths(os, "writers");
        // The blank after the mode matters: it keeps the copy's "open a+b " calls out of the log's
        // list.
        const std::vector<std::string> logOpens = callsStarting(os, "open a+ ");
        const std::vector<std::string> copyOpens = callsStarting(os, "open a+b ");
        const std::string logPath = want.path + "\\spamlog.log";
        const std::string copyPath = want.path + "\\" + stamp.messageStamp + ".txt";
        // An accepted directory can still be too long for a name below it. "\spamlog.log" adds 12
        // characters, so a directory of 247 just fits at 259 and one of 248 is refused. The copy
        // is judged separately, by its own name's length.
        if (want.refused || logPath.size() > kLongestPath) {
            FUZZ_CHECK(logOpens.empty(), "a refused log path was opened: " + show(logOpens.front()));
        } else {
            FUZZ_CHECK(!logOpens.empty() && logOpens.size() <= 2, "log opens: " + std::to_string(logOpens.size()));
            for (const std::string& p : logOpens) FUZZ_CHECK(p == logPath, "log path: " + gotWant(p, logPath));
        }
        if (want.refused || copyPath.size() > kLongestPath) {
            FUZZ_CHECK(copyOpens.empty(), "a refused copy path was opened: " + show(copyOpens.front()));
            // The length must be judged before the message body is touched.
            FUZZ_CHECK(body.reads == 0, "the body of a refused copy was read");
        } else {
            FUZZ_CHECK(!copyOpens.empty() && copyOpens.size() <= 2, "copy opens: " + std::to_string(copyOpens.size()));
            for (const std::string& p : copyOpens) FUZZ_CHECK(p == copyPath, "copy path: " + gotWant(p, copyPath));
        }
        FUZZ_CHECK(os.openStreams == 0, "a stream was left open");
    }

    // The settings candidates: the directory's config.dat, then the one beside the module.
    {
        FakeOs os;
        os.moduleFile = moduleFile;
        const std::string first = directory + "config.dat";
        if (has('F')) {
            os.addDirectory(withoutTrailingBackslash(directory));
            os.addFile(first, "LOG_SPAM\n");
        }
        char path[kSettingsPathCapacity];
        OsFile* file = openSettingsFile(os, directoryCopy.get(), path);
        checkOsPaths(os, "settings");
        const std::vector<std::string> opens = callsStarting(os, "open r ");
        std::vector<std::string> wantOpens;
        // An overlong candidate is skipped without an open, never tried in shortened form.
        if (first.size() <= kLongestPath) wantOpens.push_back(first);
        const size_t slash = moduleFile.rfind('\\');
        const bool firstOpens = has('F') && first.size() <= kLongestPath;
        // The second candidate needs a first one that didn't open, and a module path that fits and
        // has a backslash. "C:\app\m.dll" leads to "C:\app\default_config.dat", which is measured
        // again because the new name may be longer than the module's.
        if (!firstOpens && slash != std::string::npos && moduleFile.size() <= kLongestPath) {
            const std::string second = moduleFile.substr(0, slash + 1) + "default_config.dat";
            if (second.size() <= kLongestPath) wantOpens.push_back(second);
        }
        FUZZ_CHECK(opens == wantOpens, "settings opens: got " + std::to_string(opens.size()) + ", want " +
                                           std::to_string(wantOpens.size()));
        // No default_config.dat is put in place for the fallback, so whenever the first candidate
        // fails the result must be a null file and an empty path.
        const std::string wantPath = firstOpens ? first : std::string();
        FUZZ_CHECK(std::string(path) == wantPath, "settings path: " + gotWant(path, wantPath));
        FUZZ_CHECK((file != nullptr) == firstOpens, "settings file opened: " + std::string(file ? "yes" : "no"));
        if (file != nullptr) os.closeFile(file);
    }
    return 0;
}
