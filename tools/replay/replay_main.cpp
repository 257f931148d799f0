// brindlow-replay: plays Korvane for stored mail through the host stand-in, in Korvane's
// call order, then counts what was written from the files. Bad input (options, manifest,
// unreadable files) is refused before the plug-in is even loaded.
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/win/threads.h"
#include "classification.h"
#include "mail_source.h"
#include "manifest.h"
#include "standin.h"
#include "tree_change.h"

namespace brindlow {
namespace replay {
namespace {

// applyClassification copies match and list texts into the host message without measuring them
// again. It relies on the limits used while reading being the same as the room in the message, so
// a difference stops the build.
static_assert(standin::HostMessage::kMatchTextRoom == kMatchTextRoom, "match text room");
static_assert(standin::HostMessage::kInlineListRoom == kInlineListRoom, "inline list room");

constexpr int kMaxThreads = 64;
// The comparison is strict: 24 messages get no bar by default, 25 do.
constexpr size_t kScreenful = 24;  // more messages than this get a progress bar
// Refusals return this before the plug-in is loaded, so a caller seeing it knows that no message
// was handed over.
constexpr int kExitRefused = 1;
constexpr int kExitPluginUnusable = 2;
constexpr int kExitSomeNotSent = 3;

// Plain text that nothing checks against the code: the default version, the default thread count
// and the 24 message threshold are repeated here and have to be changed together with their
// constants.
constexpr char kUsage[] =
    "usage: brindlow-replay [options] --config DIR [--manifest FILE] [INPUT...]\n"
    "  Hands stored messages to brindlow.dll as Korvane would, for the configuration\n"
    "  directory DIR. INPUT is an .eml file, an mbox file, or a folder (its .eml and\n"
    "  .mbox files, in name order). The manifest names messages with their\n"
    "  classification; the classification options below apply to every INPUT and are\n"
    "  the starting point of the manifest's entries.\n"
    "options:\n"
    "  --config DIR            the configuration directory handed to loadConfig\n"
    "  --manifest FILE         a JSON manifest (see README.md)\n"
    "  --dll PATH              the plug-in (default: brindlow.dll beside this program)\n"
    "  --korvane-version TEXT  the version text for the version check (default 1.07)\n"
    "  --threads N             hand messages over from N threads at once (default 1)\n"
    "  --progress, --no-progress  force the progress bar on or off (default: on when\n"
    "                          more than 24 messages are replayed to a console)\n"
    "classification (each also as --name=VALUE):\n"
    "  --spam [BOOL]  --whitelisted [BOOL]  --aux-flag [BOOL]   (alone: true)\n"
    "  --match-kind N  --list-type N  --match-text TEXT  --list-text TEXT\n"
    "  --address A.B.C.D  --server NAME  --user NAME\n"
    "Exit status: 0 every message handed over; 1 input refused, nothing replayed;\n"
    "2 the plug-in cannot be loaded, refused the version or the configuration; 3 some\n"
    "messages could not be read and were skipped.\n";

struct Options {
    std::string config;
    std::string manifest;
    std::string dll;
    std::string korvaneVersion = "1.07";
    int threads = 1;
    int progress = -1;  // -1: decide by the count and the console
    // The starting point for the manifest's entries, and the complete classification of each
    // INPUT.
    Classification base;
    std::vector<std::string> inputs;
};

// A place messages come from, with the classification they get.
struct Source {
    std::string path;
    // Either the manifest position of the entry or "input 2" for the second INPUT on the command
    // line.
    std::string where;  // for messages about it
    Classification classification;
};

// One message to hand over.
struct Job {
    // The file to open. All messages of one mbox share the same path and differ in their span.
    std::string path;
    // Where the message lies inside an mbox; left at its default for a file that is one message.
    MessageSpan span;
    bool fromMbox;
    // Points into the Source the job came from and owns nothing. The vector of sources must
    // therefore not grow, move or go away between expandSources and the end of the last worker.
    const Classification* classification;
};

// Use this only before the first message is handed over, since it tells the user that nothing was
// replayed. The errors that follow loading the plug-in are printed directly instead.
void refuse(const std::string& message) {
    std::fprintf(stderr, "brindlow-replay: %s\nnothing was replayed.\n", message.c_str());
}

bool isBooleanField(Field field) {
    return field == Field::spam || field == Field::whitelisted || field == Field::auxFlag;
}

// Reads the arguments from left to right and stops at the first bad one, after refuse has printed
// the reason. --help ends the reading at once, so later arguments are not checked, while a fault
// before it is still refused.
bool parseOptions(int argc, char** argv, Options* options, bool* help) {
    *help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // The first equals sign divides name and value, so "--match-text=a=b" gives the text
        // "a=b". Arguments without the leading dashes are not divided, which keeps file names
        // containing "=" whole.
        size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            hasValue = true;
        }
        // Fetches the value of the current option: the attached one if there is one, otherwise the
        // next argument as it stands, even if it begins with dashes. It advances the loop's own i,
        // so the argument just used is not read again as an option or input.
        auto takeValue = [&](std::string* out) {
            if (hasValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= argc) {
                refuse("option " + arg + " needs a value");
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            *help = true;
            return true;
        } else if (arg == "--config") {
            if (!takeValue(&options->config)) return false;
        } else if (arg == "--manifest") {
            if (!takeValue(&options->manifest)) return false;
        } else if (arg == "--dll") {
            if (!takeValue(&options->dll)) return false;
        } else if (arg == "--korvane-version") {
            if (!takeValue(&options->korvaneVersion)) return false;
        } else if (arg == "--threads") {
            std::string text;
            if (!takeValue(&text)) return false;
            char* end = nullptr;
            long n = std::strtol(text.c_str(), &end, 10);
            // The end pointer catches trailing characters such as "4x". A number too large for
            // long comes back as the largest long and fails the upper limit.
            if (text.empty() || *end != '\0' || n < 1 || n > kMaxThreads) {
                refuse("option --threads: expected a number from 1 to " +
                       std::to_string(kMaxThreads) + ", got \"" + text + "\"");
                return false;
            }
            options->threads = static_cast<int>(n);
        } else if (arg == "--progress" || arg == "--no-progress") {
            // The later of the two wins when both are given.
            options->progress = arg == "--progress" ? 1 : 0;
        } else if (const FieldName* field = fieldByOptionName(arg)) {
            std::string text = "true";
            // A flag option alone means true; it takes a value only when one is attached
            // with "=" or the next argument reads as a boolean or a number.
            if (isBooleanField(field->field) && !hasValue) {
                if (i + 1 < argc) {
                    // A look ahead that uses nothing up yet: in "--spam mail.eml" the next
                    // argument reads as text, so i stays put and the file becomes an input; in
                    // "--spam false" it is taken.
                    RawValue next = rawFromOptionText(field->field, argv[i + 1]);
                    if (next.kind != RawValue::text) text = argv[++i];
                }
            } else if (!takeValue(&text)) {
                return false;
            }
            std::string reason;
            if (!setField(options->base, field->field, rawFromOptionText(field->field, text),
                          "option " + arg, &reason)) {
                refuse("option " + arg + ": " + reason);
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            refuse("unknown option " + arg + " (see --help)");
            return false;
        } else {
            options->inputs.push_back(argv[i]);
        }
    }
    return true;
}

// The length test comes first because the pointer would otherwise start before the text when the
// suffix is longer. Case is ignored, so "A.EML" matches ".eml".
bool endsWithNoCase(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && _stricmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string fullPath(const std::string& path) {
    char full[MAX_PATH];
    // For a buffer that is too small the function returns the size it needs, hence the upper test.
    // In that case, and on failure, the path is used as given.
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n == 0 || n >= MAX_PATH ? path : std::string(full, n);
}

std::string folderOfProgram() {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A result of MAX_PATH means the name was cut off, so it is dropped. The empty path then
    // yields an empty folder, because npos + 1 is 0, and the plug-in's name stays relative.
    // Otherwise the result keeps its closing separator.
    std::string path(self, n < MAX_PATH ? n : 0);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// Adds one job for a single message, or one for each message of an mbox. On false some jobs may
// already have been added; run gives up then and does not use them.
bool addFile(const std::string& path, const std::string& where, const Classification* c,
             std::vector<Job>* jobs, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = where + ": " + path + " cannot be opened";
        return false;
    }
    bool ok = true;
    // The content decides, not the extension: a file named .eml that looks like an mbox is split
    // into its messages.
    if (looksLikeMbox(file)) {
        std::vector<MessageSpan> spans;
        std::string reason;
        ok = scanMbox(file, &spans, &reason);
        if (!ok) *error = where + ": " + path + ": " + reason;
        for (const MessageSpan& span : spans) jobs->push_back({path, span, true, c});
    } else {
        jobs->push_back({path, MessageSpan{}, false, c});
    }
    std::fclose(file);
    return ok;
}

// Every message of every source, in order, or false with the first problem.
bool expandSources(const std::vector<Source>& sources, std::vector<Job>* jobs,
                   std::string* error) {
    for (const Source& source : sources) {
        DWORD attributes = GetFileAttributesA(source.path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            *error = source.where + ": " + source.path + ": no such file or folder";
            return false;
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (!addFile(source.path, source.where, &source.classification, jobs, error))
                return false;
            continue;
        }
        std::string folder = source.path;
        // File names are appended directly below, so the separator has to be there; one that is
        // already present, of either kind, is kept.
        if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                // Folders are passed over, which also drops "." and "..", so the search does not
                // descend into subfolders.
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    (endsWithNoCase(name, ".eml") || endsWithNoCase(name, ".mbox")))
                    names.push_back(name);
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        // Also reached when the search could not be started, since the list is empty then too.
        if (names.empty()) {
            *error = source.where + ": " + source.path + ": the folder holds no .eml or .mbox file";
            return false;
        }
        // The system promises no order for a folder search, so sorting makes replays repeatable.
        // The order is by bytes: "10.eml" comes before "2.eml", and "B.eml" before "a.eml".
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            if (!addFile(folder + name, source.where, &source.classification, jobs, error))
                return false;
    }
    return true;
}

// The files below the configuration directory with their sizes and, for the logs,
// their line counts.
TreeSnapshot snapshot(const std::string& root) {
    TreeSnapshot tree;
    for (const std::string& name : standin::listTree(root)) {
        // Names ending in a backslash are folders; the snapshot records files.
        if (name.back() == '\\') continue;
        WIN32_FILE_ATTRIBUTE_DATA data;
        // A file whose attributes cannot be read, for example because it has just gone, is left
        // out rather than failing the snapshot.
        if (!GetFileAttributesExA((root + name).c_str(), GetFileExInfoStandard, &data)) continue;
        FileFacts facts;
        // The size arrives in two 32-bit halves: a high half of 1 and a low half of 5 make
        // 4294967301. The cast must come before the shift, or the high half would be lost.
        facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        std::string bytes;
        // Only activity logs are read in full; for the rest the size is enough, which spares
        // reading stored mail.
        if (isActivityLog(name) && standin::readFile(root + name, &bytes))
            facts.lineFeeds = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        tree[name] = facts;
    }
    return tree;
}

// A temporary file that goes away when its handle is closed: the rest of one mbox
// message, which the plug-in reads to its end.
HANDLE makeBodyFile() {
    char folder[MAX_PATH];
    char name[MAX_PATH];
    // With 0 as its number, GetTempFileNameA picks an unused name and creates the empty file to
    // reserve it. That is why the file is opened below with CREATE_ALWAYS and not CREATE_NEW.
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "brp", 0, name) == 0)
        return INVALID_HANDLE_VALUE;
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                       nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Writes in pieces of at most 1 MiB because WriteFile takes a 32-bit count: 2.5 MiB go out as 1, 1
// and 0.5. A short write counts as a failure.
bool writeAll(HANDLE h, const char* data, size_t size) {
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
        DWORD wrote = 0;
        if (!WriteFile(h, data, chunk, &wrote, nullptr) || wrote != chunk) return false;
        data += chunk;
        size -= chunk;
    }
    return true;
}

// The order matters: the match fields are filled before listRefKind() is asked about them, and the
// address is copied before an inline list text may be laid over it.
void applyClassification(const Classification& c, standin::HostMessage* m) {
    m->info.isSpam = c.isSpam;
    m->info.isWhitelisted = c.isWhitelisted;
    m->info.match.matchKind = c.matchKind;
    m->info.match.listType = c.listType;
    std::memcpy(m->info.match.address, c.address, sizeof c.address);
    m->aux.auxFlag = c.auxFlag;
    m->setAccount(c.server, c.user);
    // Sizes were checked when the manifest and options were read.
    m->setMatchText(c.matchText);
    switch (m->info.match.listRefKind()) {
        case ListRefKind::inlineText: m->setInlineListText(c.listText); break;  // over address
        case ListRefKind::listInfo: m->setListName(c.listText); break;
        case ListRefKind::none: break;
    }
}

// Hands one message over: its header lines from the file, its rest through a handle
// of its own positioned at the blank line.
bool sendJob(const Job& job, const standin::PluginApi& api, int32_t configId, std::string* error) {
    std::FILE* file = std::fopen(job.path.c_str(), "rb");
    if (file == nullptr) {
        *error = job.path + " cannot be opened";
        return false;
    }
    SplitMessage split;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool ok;
    if (job.fromMbox) {
        handle = makeBodyFile();
        // readMessage passes the body to this sink piece by piece, so an mbox message need not be
        // held in memory whole.
        BodySink sink = [handle](const char* data, size_t size) { return writeAll(handle, data, size); };
        ok = handle != INVALID_HANDLE_VALUE &&
             readMessage(file, job.span, true, &split, &sink, error) &&
             SetFilePointer(handle, 0, nullptr, FILE_BEGIN) == 0;
        if (!ok)
            *error = error->empty() ? "cannot make a temporary file for " + job.path
                                    : job.path + ": " + *error;
    } else {
        ok = readMessage(file, job.span, false, &split, nullptr, error);
        if (ok) {
            // A separate handle is opened because the C stream reads ahead into its buffer, so its
            // position in the file says nothing about where the body starts.
            handle = CreateFileA(job.path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
            LARGE_INTEGER at;
            at.QuadPart = split.bodyOffset;
            ok = handle != INVALID_HANDLE_VALUE && SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
            if (!ok) *error = job.path + " cannot be opened for the message handle";
        } else {
            *error = job.path + ": " + *error;
        }
    }
    std::fclose(file);
    if (ok) {
        standin::HostMessage message;
        applyClassification(*job.classification, &message);
        message.setHeaders(split.headerLines);
        message.useHandle(handle);
        // The message and the handle both stay alive until the call returns; the handle is closed
        // further down, which for an mbox message also deletes the temporary file.
        message.send(api, configId);
        error->clear();
    }
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return ok;
}

void drawProgress(size_t done, size_t total) {
    constexpr size_t kWidth = 40;
    // Integer division rounds down: 10 of 25 fills 10 * 40 / 25 = 16 marks, and the bar is full
    // only when everything is done. A total of 0 is handled apart to avoid dividing by it.
    size_t filled = total == 0 ? kWidth : done * kWidth / total;
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '.');
    // The carriage return without a line feed makes each call draw over the previous bar.
    std::fprintf(stderr, "\r[%s] %lu/%lu", bar.c_str(), static_cast<unsigned long>(done),
                 static_cast<unsigned long>(total));
    std::fflush(stderr);
}

// Goes from checking to replaying to counting. Everything that can be refused is checked before
// the plug-in is loaded; then the workers share one list of jobs, and the results come from
// comparing the folder before and after.
int run(int argc, char** argv) {
    Options options;
    bool help = false;
    if (!parseOptions(argc, argv, &options, &help)) return kExitRefused;
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.config.empty()) {
        refuse("--config DIR is needed (the configuration directory)");
        return kExitRefused;
    }
    if (options.manifest.empty() && options.inputs.empty()) {
        refuse("no messages: give a --manifest or INPUT files");
        return kExitRefused;
    }
    std::string reason;
    if (!checkClassification(options.base, &reason)) {
        refuse(reason);
        return kExitRefused;
    }

    std::vector<Source> sources;
    std::vector<ManifestEntry> entries;
    if (!options.manifest.empty()) {
        if (!loadManifest(options.manifest, options.base, &entries, &reason)) {
            refuse(reason);
            return kExitRefused;
        }
        // Manifest entries come first and INPUTs after them; the jobs keep that order.
        for (const ManifestEntry& e : entries) sources.push_back({e.path, e.where, e.classification});
    }
    for (size_t i = 0; i < options.inputs.size(); ++i)
        sources.push_back({options.inputs[i], "input " + std::to_string(i + 1), options.base});

    std::vector<Job> jobs;
    if (!expandSources(sources, &jobs, &reason)) {
        refuse(reason);
        return kExitRefused;
    }
    // A manifest without entries ends here, and so does a run whose mbox files yield no message.
    if (jobs.empty()) {
        refuse("no messages: the manifest's list is empty");
        return kExitRefused;
    }

    // Korvane hands the directory over with its closing separator; the plug-in appends
    // names to it directly and never creates it.
    std::string config = fullPath(options.config);
    if (config.back() != '\\') config += '\\';
    if (!standin::directoryExists(config)) {
        refuse("the configuration directory " + config +
               " does not exist (the plug-in never creates it)");
        return kExitRefused;
    }
    std::string dll = fullPath(options.dll.empty() ? folderOfProgram() + "brindlow.dll" : options.dll);

    // Taken before the plug-in is loaded, so that files written while it loads its configuration
    // are counted as well.
    const TreeSnapshot before = snapshot(config);
    // Has to exist before loadConfig is called, since a warning box appearing there would
    // otherwise wait for someone to press it.
    standin::BoxWatcher watcher;  // settings warnings are real boxes: print and press them
    watcher.setEcho(true);

    standin::PluginApi api;
    if (!api.load(dll)) {
        std::fprintf(stderr, "brindlow-replay: %s\n", api.error.c_str());
        return kExitPluginUnusable;
    }
    if (api.checkKorvaneVersion(options.korvaneVersion.c_str()) == 0) {
        std::fprintf(stderr, "brindlow-replay: the plug-in refuses Korvane version %s\n",
                     options.korvaneVersion.c_str());
        api.unload();
        return kExitPluginUnusable;
    }
    std::printf("plug-in: %s %s (%s)\n", api.getPluginName(), api.getPluginVersion(), dll.c_str());
    const int32_t configId = api.loadConfig(config.c_str());
    if (configId == 0) {
        std::fprintf(stderr, "brindlow-replay: the plug-in could not load the configuration\n");
        api.unload();
        return kExitPluginUnusable;
    }
    std::printf("configuration %ld: %s\n", static_cast<long>(configId), config.c_str());
    // Brings these lines out before the progress bar starts on the other stream.
    std::fflush(stdout);

    // A forced setting wins either way. Left to itself, the bar also needs standard error to be a
    // console, so redirected output stays free of it.
    const bool showProgress = options.progress == 1 ||
                              (options.progress == -1 && jobs.size() > kScreenful &&
                               _isatty(_fileno(stderr)));
    std::atomic<size_t> next{0}, done{0};
    brindlow::win::Lock failuresLock;
    std::vector<std::string> failures;
    auto worker = [&] {
        // next++ gives each index to exactly one thread. With 3 jobs and 2 threads, 0 to 2 are
        // worked on, and the values 3 and 4 end the two loops.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            std::string error;
            if (!sendJob(jobs[i], api, configId, &error)) {
                // Several workers may fail at once, and the vector cannot take simultaneous
                // additions.
                brindlow::win::LockGuard guard(failuresLock);
                failures.push_back(error);
            }
            // Failed jobs count too; otherwise the progress loop below would wait forever for the
            // total.
            ++done;
        }
    };
    std::vector<brindlow::win::Thread> threads;
    for (int t = 0; t < options.threads; ++t) threads.emplace_back(worker);
    while (showProgress && done < jobs.size()) {
        drawProgress(done, jobs.size());
        Sleep(100);
    }
    for (brindlow::win::Thread& t : threads) t.join();
    if (showProgress) {
        // Drawn once more because the loop can end before it has shown the final count.
        drawProgress(done, jobs.size());
        std::fputc('\n', stderr);
    }

    // Safe to release only after the joins, when no worker can still be using the configuration.
    api.releaseConfig(configId);
    api.unload();

    // The second snapshot follows the unloading, so anything the plug-in writes while closing down
    // is included.
    const TreeChange change = compareTrees(before, snapshot(config));
    for (const std::string& f : failures) std::fprintf(stderr, "brindlow-replay: skipped: %s\n", f.c_str());
    const size_t handed = jobs.size() - failures.size();
    std::printf("messages handed over: %lu", static_cast<unsigned long>(handed));
    if (!failures.empty()) std::printf(" (%lu could not be read)", static_cast<unsigned long>(failures.size()));
    std::printf("\nlog lines written: %llu", static_cast<unsigned long long>(change.logLines));
    // Opens the bracket before the first name and becomes a comma afterwards, giving " (a 3, b
    // 1)". With no names nothing is opened, and the closing bracket is left out as well.
    const char* separator = " (";
    for (const auto& [name, lines] : change.logLinesByName) {
        std::printf("%s%s %llu", separator, name.c_str(), static_cast<unsigned long long>(lines));
        separator = ", ";
    }
    std::printf("%s\n", change.logLinesByName.empty() ? "" : ")");
    std::printf("quarantine copies written: %llu\n", static_cast<unsigned long long>(change.copies));
    if (change.otherFiles != 0)
        std::printf("other files written: %llu\n", static_cast<unsigned long long>(change.otherFiles));
    std::printf("output directories:%s\n", change.outputDirs.empty() ? " none" : "");
    for (const std::string& dir : change.outputDirs) std::printf("  %s%s\n", config.c_str(), dir.c_str());
    std::printf("warning boxes pressed: %lu\n", static_cast<unsigned long>(watcher.seen().size()));
    // Skipped messages do not stop the others, but they change the exit status so that scripts
    // notice.
    return failures.empty() ? 0 : kExitSomeNotSent;
}

}  // namespace
}  // namespace replay
}  // namespace brindlow

int main(int argc, char** argv) { return brindlow::replay::run(argc, argv); }
