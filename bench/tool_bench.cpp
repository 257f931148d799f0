// The tools' speed as the tree grows, under Wine: brindlow-replay over mboxes and
// manifests, brindlow-store verify, search and export over record trees, each at a
// small and a large size (and a one-message size whose time, the start-up, is taken off),
// next to a baseline program that does the same file work and nothing else: a walk
// that reads the logs, a read of the named files, a temporary file per mbox message, a
// plain copy of the copies. Every run is a child process; its time is the wall time from
// CreateProcessW to its end, its memory the peak working set that GetProcessMemoryInfo
// reports while it runs (Wine gives the Unix process's high-water mark, VmHWM, and
// nothing once the process is gone, so it is read every 10 ms). Data from
// tool_bench_data (native); run by `make bench-tools`. A run that fails its check (exit
// code, the counts it prints) stops the bench with exit 1.
//
//   tool_bench.exe --data DIR --store EXE --replay EXE --dll DLL [--rounds N]
//                  [--tsv FILE] [--only NAME] [--verbose] [--poll-ms N]
//
// --only runs the cases whose name holds NAME ("manifest", "export --eml"); --verbose
// prints every run's time and memory; --poll-ms 0 reads no memory (to see what the
// reading costs: nothing measurable).
//   tool_bench.exe --baseline walk DIR | files LIST | mbox FILE | concat DIR OUT | copy DIR OUTDIR
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "common/win/text.h"
#include "standin/standin.h"
#include "support/win/test_files.h"

namespace brindlow {
namespace bench {
namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "tool_bench: %s\n", what.c_str());
    std::exit(1);
}

using tools::win::widen;

double secondsNow() {
    static const double tick = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return 1.0 / static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * tick;
}

// ---------------------------------------------------------------------------------------
// The baselines: the file work of each command done the plain way, in a child process of
// its own like the tool's. Each prints what it counted, which the bench checks.

constexpr size_t kChunk = 64 * 1024;

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (ok()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

HANDLE openRead(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

void writeAll(HANDLE h, const char* data, size_t size) {
    DWORD wrote = 0;
    if (size != 0 && (!WriteFile(h, data, static_cast<DWORD>(size), &wrote, nullptr) || wrote != size))
        fail("baseline: a write failed");
}

// Reads the file in 64 KiB chunks; each chunk goes to visit.
template <class Visit>
void readChunks(const std::wstring& path, std::vector<char>& buffer, Visit&& visit) {
    Handle f(openRead(path));
    if (!f.ok()) fail("baseline: cannot open a file");
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(f.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            fail("baseline: a read failed");
        if (got == 0) return;
        visit(buffer.data(), static_cast<size_t>(got));
    }
}

bool endsWith(const std::wstring& name, const wchar_t* suffix) {
    const size_t n = std::wcslen(suffix);
    return name.size() >= n && _wcsicmp(name.c_str() + name.size() - n, suffix) == 0;
}

// Every file below dir, folders first listed then entered, as FindFirstFileExW gives them.
template <class Visit>
void walk(const std::wstring& dir, Visit&& visit) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) fail("baseline: cannot list a folder");
    std::vector<std::wstring> below;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) below.push_back(name);
        else visit(dir, name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    for (const std::wstring& b : below) walk(dir + L"\\" + b, visit);
}

// verify and search: every folder listed, every log read.
int baselineWalk(const std::wstring& dir) {
    std::vector<char> buffer(kChunk);
    uint64_t files = 0, lines = 0;
    walk(dir, [&](const std::wstring& folder, const std::wstring& name) {
        ++files;
        if (!endsWith(name, L".log")) return;
        readChunks(folder + L"\\" + name, buffer, [&](const char* data, size_t size) {
            lines += static_cast<uint64_t>(std::count(data, data + size, '\n'));
        });
    });
    std::printf("files: %llu\nlines: %llu\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(lines));
    return 0;
}

// A manifest's files: each named file opened and read once.
int baselineFiles(const std::wstring& list) {
    std::vector<char> buffer(kChunk);
    std::string text;
    readChunks(list, buffer, [&](const char* data, size_t size) { text.append(data, size); });
    const std::wstring folder = list.substr(0, list.find_last_of(L'\\') + 1);
    uint64_t files = 0, bytes = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            readChunks(folder + widen(text.substr(start, end - start)), buffer,
                       [&](const char*, size_t size) { bytes += size; });
            ++files;
        }
        start = end + 1;
    }
    std::printf("messages: %llu\nbytes: %llu\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(bytes));
    return 0;
}

// An mbox: read once; every message's bytes written to a temporary file of its own that
// goes when it is closed, as replay hands a message of an mbox over.
class TempFile {
public:
    TempFile() {
        wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
        if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"brb", 0, name) == 0)
            fail("baseline: cannot make a temporary file");
        h_ = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h_ == INVALID_HANDLE_VALUE) fail("baseline: cannot open a temporary file");
    }
    ~TempFile() { CloseHandle(h_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    void write(const char* data, size_t size) { writeAll(h_, data, size); }

private:
    HANDLE h_;
};

int baselineMbox(const std::wstring& path) {
    std::vector<char> buffer(kChunk);
    uint64_t messages = 0;
    std::unique_ptr<TempFile> current;
    bool atLineStart = true;
    std::string held;  // the start of a line, until it shows whether it is "From "
    const auto take = [&](const char* data, size_t size) {
        if (current) current->write(data, size);
    };
    readChunks(path, buffer, [&](const char* data, size_t size) {
        size_t i = 0;
        while (i < size) {
            if (atLineStart) {
                while (i < size && held.size() < 5 && data[i] != '\n') held += data[i++];
                if (held.size() < 5 && i == size) return;
                if (held == "From ") {
                    current.reset();
                    current.reset(new TempFile);
                    ++messages;
                } else {
                    take(held.data(), held.size());
                }
                held.clear();
                atLineStart = false;
            }
            const char* lf = static_cast<const char*>(std::memchr(data + i, '\n', size - i));
            const size_t end = lf ? static_cast<size_t>(lf - data) + 1 : size;
            take(data + i, end - i);
            atLineStart = lf != nullptr;
            i = end;
        }
    });
    take(held.data(), held.size());
    current.reset();
    std::printf("messages: %llu\n", static_cast<unsigned long long>(messages));
    return 0;
}

// export: every copy read and written, into one mbox (each after a "From " line) or
// each into a new file of a folder.
int baselineCopies(const std::wstring& dir, const std::wstring& out, bool oneFile) {
    std::vector<char> buffer(kChunk);
    uint64_t copies = 0;
    std::unique_ptr<Handle> mbox;
    if (oneFile) {
        mbox.reset(new Handle(CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)));
        if (!mbox->ok()) fail("baseline: cannot create the mbox");
    } else if (!CreateDirectoryW(out.c_str(), nullptr)) {
        fail("baseline: cannot make the folder");
    }
    walk(dir, [&](const std::wstring& folder, const std::wstring& name) {
        if (!endsWith(name, L".txt")) return;
        ++copies;
        if (oneFile) {
            static const char kFrom[] = "From MAILER-DAEMON Tue Apr 15 14:25:01 2003\n";
            writeAll(mbox->get(), kFrom, sizeof kFrom - 1);
            readChunks(folder + L"\\" + name, buffer,
                       [&](const char* data, size_t size) { writeAll(mbox->get(), data, size); });
            writeAll(mbox->get(), "\n", 1);
            return;
        }
        Handle file(CreateFileW((out + L"\\" + name.substr(0, name.size() - 4) + L".eml").c_str(), GENERIC_WRITE, 0,
                                nullptr, CREATE_NEW, 0, nullptr));
        if (!file.ok()) fail("baseline: cannot create a copy");
        readChunks(folder + L"\\" + name, buffer,
                   [&](const char* data, size_t size) { writeAll(file.get(), data, size); });
    });
    std::printf("copies: %llu\n", static_cast<unsigned long long>(copies));
    return 0;
}

int runBaseline(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[2] : "";
    const auto arg = [&](int i) { return i < argc ? widen(wintest::windowsPath(argv[i])) : std::wstring(); };
    if (kind == "walk" && argc == 4) return baselineWalk(arg(3));
    if (kind == "files" && argc == 4) return baselineFiles(arg(3));
    if (kind == "mbox" && argc == 4) return baselineMbox(arg(3));
    if (kind == "concat" && argc == 5) return baselineCopies(arg(3), arg(4), true);
    if (kind == "copy" && argc == 5) return baselineCopies(arg(3), arg(4), false);
    fail("unknown baseline");
}

// ---------------------------------------------------------------------------------------
// Child processes, timed, their memory watched.

struct Outcome {
    double seconds = 0;
    uint64_t peakBytes = 0;  // the largest PeakWorkingSetSize seen while it ran
    DWORD exitCode = 0;
    std::string out;  // standard output
    std::string err;
};

HANDLE inheritable(const std::wstring& path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                           CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("cannot create an output file");
    return h;
}

std::string readAll(const std::wstring& path) {
    std::vector<char> buffer(kChunk);
    std::string text;
    readChunks(path, buffer, [&](const char* data, size_t size) { text.append(data, size); });
    return text;
}

constexpr DWORD kRunTimeoutMs = 30 * 60 * 1000;
DWORD pollMs = 10;     // --poll-ms: 0 reads no memory at all
bool verbose = false;  // --verbose: every run's time and memory on standard error

Outcome runChild(const std::vector<std::string>& args, const std::string& scratch) {
    std::string line;
    for (const std::string& a : args) line += (line.empty() ? "" : " ") + wintest::quotedArgument(a);
    std::wstring wide = widen(line);
    const std::wstring outPath = widen(scratch + "child.out"), errPath = widen(scratch + "child.err");
    Outcome o;
    {
        Handle out(inheritable(outPath)), err(inheritable(errPath));
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out.get();
        si.hStdError = err.get();
        PROCESS_INFORMATION pi{};
        const double start = secondsNow();
        if (!CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
            fail("cannot start " + line);
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        DWORD waited = 0;
        for (;;) {
            const DWORD w = WaitForSingleObject(pi.hProcess, pollMs == 0 ? kRunTimeoutMs : pollMs);
            if (w == WAIT_OBJECT_0) break;
            if (pollMs != 0 && GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters))
                o.peakBytes = std::max<uint64_t>(o.peakBytes, counters.PeakWorkingSetSize);
            waited += pollMs == 0 ? kRunTimeoutMs : pollMs;
            if (waited > kRunTimeoutMs) {
                TerminateProcess(pi.hProcess, 0xDEAD);
                fail("timed out: " + line);
            }
        }
        o.seconds = secondsNow() - start;
        GetExitCodeProcess(pi.hProcess, &o.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    o.out = readAll(outPath);
    o.err = readAll(errPath);
    return o;
}

// Removes a file, or a folder and the files in it.
void removeOutput(const std::string& path) {
    const std::wstring w = widen(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!DeleteFileW(w.c_str())) fail("cannot remove " + path);
        return;
    }
    if (!wintest::removeTree(path)) fail("cannot remove " + path);
}

// ---------------------------------------------------------------------------------------
// Cases.

enum class Size { tiny, small, large };
const char* sizeName(Size s) { return s == Size::tiny ? "tiny" : s == Size::small ? "small" : "large"; }

struct Variant {
    bool baseline;
    Size size;
    uint64_t count;  // messages (replay), copies (store)
    std::vector<std::string> args;
    std::function<std::string(const Outcome&)> check;  // empty when the run is right
    std::string output;                                // removed after each run, when set
    std::vector<double> seconds;                       // one a round
    std::vector<double> peaks;
};

struct Case {
    std::string name;      // "replay mbox"
    bool ratio = true;     // false: l / s is only shown, the growth judged against the
                           // baseline's (export --eml, whose growth is Wine's)
    std::string note;      // for the table
    int roundsFactor = 1;  // short cases run this many times the rounds, for steadier medians
    std::vector<Variant> variants;
};

std::string contains(const Outcome& o, const std::string& text) {
    if (o.exitCode != 0) return "exit code " + std::to_string(o.exitCode);
    if (o.out.find(text) == std::string::npos) return "the output lacks \"" + text + "\"";
    return std::string();
}

std::string describe(const Variant& v) {
    std::string line;
    for (const std::string& a : v.args) line += a + " ";
    return line;
}

double runVariant(Variant& v, const std::string& scratch) {
    if (!v.output.empty()) removeOutput(v.output);
    const Outcome o = runChild(v.args, scratch);
    const std::string problem = v.check(o);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n%s", o.out.substr(0, 2000).c_str(), o.err.substr(0, 2000).c_str());
        fail(describe(v) + ": " + problem);
    }
    if (!v.output.empty()) removeOutput(v.output);
    if (verbose)
        std::fprintf(stderr, "  %.3f s %.1f MiB: %s\n", o.seconds, static_cast<double>(o.peakBytes) / (1 << 20),
                     describe(v).c_str());
    v.seconds.push_back(o.seconds);
    v.peaks.push_back(static_cast<double>(o.peakBytes));
    return o.seconds;
}

// Round r runs the variants in an order rotated by r, backwards every other cycle, so a
// slow spell of the machine falls on all alike (as wine_bench does it).
void measure(Case& c, int rounds, const std::string& scratch) {
    const size_t n = c.variants.size();
    for (int r = 0; r < rounds; ++r) {
        std::fprintf(stderr, "tool_bench: %s, round %d of %d\n", c.name.c_str(), r + 1, rounds);
        const size_t shift = static_cast<size_t>(r) % n;
        const bool backwards = (static_cast<size_t>(r) / n) % 2 == 1;
        for (size_t k = 0; k < n; ++k) runVariant(c.variants[((backwards ? n - 1 - k : k) + shift) % n], scratch);
    }
}

Variant* find(Case& c, bool baseline, Size size) {
    for (Variant& v : c.variants)
        if (v.baseline == baseline && v.size == size) return &v;
    return nullptr;
}

// Seconds per message in each round, the start-up (the one-message run of the same
// round) taken off.
std::vector<double> perMessage(Case& c, bool baseline, Size size) {
    Variant* tiny = find(c, baseline, Size::tiny);
    Variant* v = find(c, baseline, size);
    std::vector<double> out;
    if (tiny == nullptr || v == nullptr) return out;
    for (size_t r = 0; r < v->seconds.size(); ++r)
        out.push_back((v->seconds[r] - tiny->seconds[r]) / static_cast<double>(v->count - tiny->count));
    return out;
}

// The tool's growth from small to large over its baseline's, paired round by round: 1.00
// when the tool costs more per message at the large size only as the baseline does.
double growthOverBaseline(Case& c) {
    const std::vector<double> ts = perMessage(c, false, Size::small), tl = perMessage(c, false, Size::large);
    const std::vector<double> bs = perMessage(c, true, Size::small), bl = perMessage(c, true, Size::large);
    std::vector<double> growth, baseGrowth;
    for (size_t r = 0; r < ts.size() && r < tl.size() && r < bs.size() && r < bl.size(); ++r) {
        growth.push_back(tl[r] / ts[r]);
        baseGrowth.push_back(bl[r] / bs[r]);
    }
    return pairedRatio(growth, baseGrowth);
}

std::vector<double> wholeRunPerMessage(Variant& v) {
    std::vector<double> out;
    for (double s : v.seconds) out.push_back(s / static_cast<double>(v.count));
    return out;
}

// ---------------------------------------------------------------------------------------

struct Options {
    std::string data, store, replay, dll, tsv, only;
    int rounds = 3;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(a + " needs a value");
            return argv[++i];
        };
        if (a == "--data") o.data = wintest::windowsPath(value());
        else if (a == "--store") o.store = wintest::windowsPath(value());
        else if (a == "--replay") o.replay = wintest::windowsPath(value());
        else if (a == "--dll") o.dll = wintest::windowsPath(value());
        else if (a == "--tsv") o.tsv = wintest::windowsPath(value());
        else if (a == "--only") o.only = value();
        else if (a == "--rounds") o.rounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--verbose") verbose = true;
        else if (a == "--poll-ms") pollMs = static_cast<DWORD>(std::max(0, std::atoi(value().c_str())));
        else fail("unknown option " + a);
    }
    if (o.data.empty() || o.store.empty() || o.replay.empty() || o.dll.empty())
        fail("usage: tool_bench --data DIR --store EXE --replay EXE --dll DLL [--rounds N] [--tsv FILE] "
             "[--only NAME] [--verbose] [--poll-ms N]");
    if (o.data.back() != '\\') o.data += '\\';
    return o;
}

std::map<std::string, uint64_t> readSizes(const std::string& data) {
    std::map<std::string, uint64_t> sizes;
    std::string text;
    if (!wintest::readFile(data + "sizes.txt", &text)) fail("no " + data + "sizes.txt: run tool_bench_data first");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) sizes[line.substr(0, tab)] = std::strtoull(line.c_str() + tab + 1, nullptr, 10);
        start = end + 1;
    }
    return sizes;
}

class Bench {
public:
    explicit Bench(const Options& o) : o_(o), sizes_(readSizes(o.data)) {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        self_ = self;
        scratch_ = o.data + "out\\";
        CreateDirectoryA(scratch_.c_str(), nullptr);
    }

    void build() {
        replayCase("replay mbox", "mbox", ".mbox", false);
        replayCase("replay manifest", "manifest", ".json", true);
        storeCase("store verify", "verify");
        storeCase("store search", "search");
        storeCase("store export --mbox", "mbox");
        storeCase("store export --eml", "eml");
        memoryCases();
    }

    void run() {
        for (Case& c : cases_) {
            if (!o_.only.empty() && c.name.find(o_.only) == std::string::npos) continue;
            measure(c, o_.rounds * c.roundsFactor, scratch_);
            done_.push_back(&c);
        }
        for (Case& c : memory_) {
            if (!o_.only.empty() && c.name.find(o_.only) == std::string::npos) continue;
            measure(c, o_.rounds, scratch_);
            doneMemory_.push_back(&c);
        }
    }

    void report();

private:
    uint64_t size(const std::string& name) {
        auto it = sizes_.find(name);
        if (it == sizes_.end()) fail("sizes.txt names no " + name);
        return it->second;
    }

    static std::string handedOver(uint64_t n) { return "messages handed over: " + std::to_string(n) + "\r\n"; }

    Variant replayVariant(Size s, const std::string& set, const std::string& ext, bool manifest) {
        const std::string name = set + "-" + sizeName(s);
        const uint64_t n = size(name);
        Variant v{false, s, n, {}, {}, {}, {}, {}};
        v.args = {o_.replay, "--dll", o_.dll, "--config", o_.data + "config-quiet", "--no-progress"};
        if (manifest) v.args.push_back("--manifest");
        v.args.push_back(o_.data + name + ext);
        v.check = [n](const Outcome& out) { return contains(out, handedOver(n)); };
        return v;
    }

    void replayCase(const char* title, const char* set, const char* ext, bool manifest) {
        Case c;
        c.name = title;
        for (Size s : {Size::tiny, Size::small, Size::large}) {
            c.variants.push_back(replayVariant(s, set, ext, manifest));
            const std::string name = std::string(set) + "-" + sizeName(s);
            const uint64_t n = size(name);
            Variant b{true, s, n, {self_, "--baseline", manifest ? "files" : "mbox",
                                   o_.data + name + (manifest ? ".txt" : ext)}, {}, {}, {}, {}};
            b.check = [n](const Outcome& out) { return contains(out, "messages: " + std::to_string(n) + "\r\n"); };
            c.variants.push_back(b);
        }
        c.note = manifest ? "baseline: each named file opened and read once"
                          : "baseline: the mbox read once, each message written to a temporary file of its own";
        cases_.push_back(std::move(c));
    }

    Variant storeVariant(const std::string& command, const std::string& tree, Size s, uint64_t n) {
        const std::string dir = o_.data + tree;
        Variant v{false, s, n, {o_.store}, {}, {}, {}, {}};
        if (command == "verify") {
            v.args.insert(v.args.end(), {"verify", dir});
            const std::string text = ", " + std::to_string(n) + (n == 1 ? " log line, " : " log lines, ") +
                                     std::to_string(n) + (n == 1 ? " copy" : " copies") + ": 0 damage, 0 notices";
            v.check = [text](const Outcome& o) { return contains(o, text); };
        } else if (command == "search") {
            v.args.insert(v.args.end(), {"search", dir, "--spam", "--csv"});
            const uint64_t rows = n / 2 + 1;  // every other message is spam; the header row
            v.check = [rows](const Outcome& o) {
                if (o.exitCode != 0) return "exit code " + std::to_string(o.exitCode);
                const uint64_t lines = static_cast<uint64_t>(std::count(o.out.begin(), o.out.end(), '\n'));
                return lines == rows ? std::string()
                                     : "CSV of " + std::to_string(lines) + " lines, not " + std::to_string(rows);
            };
        } else {
            const bool mbox = command == "mbox";
            v.output = scratch_ + (mbox ? "export.mbox" : "export-eml");
            v.args.insert(v.args.end(), {"export", dir, mbox ? "--mbox" : "--eml", v.output});
            const std::string text = "exported " + std::to_string(n) + " of " + std::to_string(n) + " matching";
            v.check = [text](const Outcome& o) { return contains(o, text); };
        }
        return v;
    }

    Variant storeBaseline(const std::string& command, const std::string& tree, Size s, uint64_t n) {
        const std::string dir = o_.data + tree;
        Variant b{true, s, n, {self_, "--baseline"}, {}, {}, {}, {}};
        if (command == "verify" || command == "search") {
            b.args.insert(b.args.end(), {"walk", dir});
            const std::string text = "lines: " + std::to_string(n) + "\r\n";
            b.check = [text](const Outcome& o) { return contains(o, text); };
        } else {
            const bool mbox = command == "mbox";
            b.output = scratch_ + (mbox ? "baseline.mbox" : "baseline-eml");
            b.args.insert(b.args.end(), {mbox ? "concat" : "copy", dir, b.output});
            const std::string text = "copies: " + std::to_string(n) + "\r\n";
            b.check = [text](const Outcome& o) { return contains(o, text); };
        }
        return b;
    }

    void storeCase(const char* title, const std::string& command) {
        Case c;
        c.name = title;
        // An .eml export makes a file a copy in one folder: Wine looks a new name up by
        // reading the whole folder, so the large size is the 10,000 and the small 1,000.
        const bool eml = command == "eml";
        c.ratio = !eml;
        const std::vector<std::pair<Size, std::string>> trees =
            eml ? std::vector<std::pair<Size, std::string>>{{Size::tiny, "store-tiny"},
                                                           {Size::small, "store-mid"},
                                                           {Size::large, "store-small"}}
                : std::vector<std::pair<Size, std::string>>{{Size::tiny, "store-tiny"},
                                                           {Size::small, "store-small"},
                                                           {Size::large, "store-large"}};
        for (const auto& [s, tree] : trees) {
            const uint64_t n = size(tree);
            c.variants.push_back(storeVariant(command, tree, s, n));
            c.variants.push_back(storeBaseline(command, tree, s, n));
        }
        if (command == "verify" || command == "search") {
            c.note = "baseline: every folder listed, every log read in 64 KiB chunks";
            c.roundsFactor = 3;  // a second or two a run
        } else if (!eml) {
            c.note = "baseline: every copy read and appended to one new file";
        } else {
            c.note = "baseline: every copy read and written to a new file of one folder; target: vs base at most 1.30";
        }
        cases_.push_back(std::move(c));
    }

    // Memory against message size: a few messages of 4 MiB each beside one small one.
    void memoryCases() {
        {
            Case c;
            c.name = "replay mbox, 4 MiB messages";
            Variant tiny = replayVariant(Size::tiny, "mbox", ".mbox", false);
            Variant big = replayVariant(Size::large, "mbox", ".mbox", false);
            big.count = size("mbox-big");
            big.args.back() = o_.data + "mbox-big.mbox";
            const uint64_t n = big.count;
            big.check = [n](const Outcome& out) { return contains(out, handedOver(n)); };
            c.variants.push_back(tiny);
            c.variants.push_back(big);
            memory_.push_back(std::move(c));
        }
        {
            Case c;
            c.name = "store export --mbox, 4 MiB copies";
            c.variants.push_back(storeVariant("mbox", "store-tiny", Size::tiny, size("store-tiny")));
            c.variants.push_back(storeVariant("mbox", "store-big", Size::large, size("store-big")));
            memory_.push_back(std::move(c));
        }
    }

    const Options& o_;
    std::map<std::string, uint64_t> sizes_;
    std::string self_, scratch_;
    std::vector<Case> cases_, memory_;
    std::vector<Case*> done_, doneMemory_;
};

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

// A ratio with two decimals; in brackets when it is shown, not judged.
std::string ratioText(double r, bool judged = true) {
    if (std::isnan(r)) return "";
    char text[32];
    std::snprintf(text, sizeof text, judged ? "%.2f" : "(%.2f)", r);
    return text;
}

void Bench::report() {
    FILE* tsv = nullptr;
    if (!o_.tsv.empty()) {
        tsv = std::fopen(o_.tsv.c_str(), "w");
        if (tsv == nullptr) fail("cannot create " + o_.tsv);
        std::fprintf(tsv,
                     "case\tprogram\tn_small\tn_large\tus_small\tus_large\tlarge_over_small\tx_base_small\t"
                     "x_base_large\tus_whole_run_small\tus_whole_run_large\tstartup_ms\tpeak_tiny\tpeak_small\t"
                     "peak_large\tbytes_per_entry\tgrowth_over_baseline\n");
    }
    std::printf("\nThe tools as the tree grows (medians of %d rounds, verify and search %d; us per message\n"
                "with the one-message run's time taken off; l / s: large over small, in brackets where\n"
                "Wine's own growth is shown rather than judged; vs base: the tool's l / s over its\n"
                "baseline's, round by round (export --eml is judged by it); x base: over the baseline of\n"
                "the same round; MiB: peak working set; B/entry: its growth from small to large per message)\n\n",
                o_.rounds, 3 * o_.rounds);
    std::printf("%-22s %-8s %7s %7s %9s %9s %7s %7s %7s %7s %8s %8s %8s %9s\n", "case", "program", "small",
                "large", "us small", "us large", "l / s", "vs base", "x base", "x base", "MiB tiny", "MiB sml",
                "MiB lrg", "B/entry");
    for (Case* c : done_) {
        for (bool baseline : {false, true}) {
            Variant* tiny = find(*c, baseline, Size::tiny);
            Variant* small = find(*c, baseline, Size::small);
            Variant* large = find(*c, baseline, Size::large);
            const std::vector<double> ps = perMessage(*c, baseline, Size::small);
            const std::vector<double> pl = perMessage(*c, baseline, Size::large);
            const double usSmall = median(ps) * 1e6, usLarge = median(pl) * 1e6;
            const double growth = pairedRatio(pl, ps);
            double xSmall = NAN, xLarge = NAN, overBase = NAN;
            if (!baseline) {
                overBase = growthOverBaseline(*c);
                xSmall = pairedRatio(ps, perMessage(*c, true, Size::small));
                xLarge = pairedRatio(pl, perMessage(*c, true, Size::large));
            }
            const double peakTiny = median(tiny->peaks), peakSmall = median(small->peaks),
                         peakLarge = median(large->peaks);
            const double perEntry = (peakLarge - peakSmall) / static_cast<double>(large->count - small->count);
            std::printf("%-22s %-8s %7llu %7llu %9.1f %9.1f %7s %7s %7s %7s %8.1f %8.1f %8.1f %9.0f\n",
                        baseline ? "" : c->name.c_str(), baseline ? "baseline" : "tool",
                        static_cast<unsigned long long>(small->count), static_cast<unsigned long long>(large->count),
                        usSmall, usLarge, ratioText(growth, c->ratio).c_str(), ratioText(overBase).c_str(),
                        ratioText(xSmall).c_str(),
                        ratioText(xLarge).c_str(), mib(peakTiny), mib(peakSmall),
                        mib(peakLarge), perEntry);
            if (tsv != nullptr) {
                std::fprintf(tsv,
                             "%s\t%s\t%llu\t%llu\t%.2f\t%.2f\t%.3f\t%.3f\t%.3f\t%.2f\t%.2f\t%.1f\t%.0f\t%.0f\t%.0f\t%.1f\t%.3f\n",
                             c->name.c_str(), baseline ? "baseline" : "tool",
                             static_cast<unsigned long long>(small->count),
                             static_cast<unsigned long long>(large->count), usSmall, usLarge, growth, xSmall, xLarge,
                             median(wholeRunPerMessage(*small)) * 1e6, median(wholeRunPerMessage(*large)) * 1e6,
                             median(tiny->seconds) * 1e3, peakTiny, peakSmall, peakLarge, perEntry, overBase);
            }
        }
        if (!c->note.empty()) std::printf("%-22s %s\n", "", c->note.c_str());
    }
    if (!doneMemory_.empty()) {
        std::printf("\nMemory against message size (peak working set, MiB)\n\n");
        std::printf("%-36s %14s %14s %10s\n", "case", "1 message", "large", "MiB/s");
        for (Case* c : doneMemory_) {
            Variant& tiny = c->variants[0];
            Variant& big = c->variants[1];
            const double bytes = static_cast<double>(big.count) * (4u << 20);
            std::printf("%-36s %14.1f %8.1f (%llu) %10.0f\n", c->name.c_str(), mib(median(tiny.peaks)),
                        mib(median(big.peaks)), static_cast<unsigned long long>(big.count),
                        mib(bytes) / (median(big.seconds) - median(tiny.seconds)));
            if (tsv != nullptr)
                std::fprintf(tsv, "%s\ttool\t1\t%llu\t\t\t\t\t\t\t\t%.1f\t%.0f\t\t%.0f\t\n", c->name.c_str(),
                             static_cast<unsigned long long>(big.count), median(tiny.seconds) * 1e3,
                             median(tiny.peaks), median(big.peaks));
        }
    }
    if (tsv != nullptr) std::fclose(tsv);
}

}  // namespace
}  // namespace bench
}  // namespace brindlow

int main(int argc, char** argv) {
    using namespace brindlow::bench;
    if (argc > 1 && std::strcmp(argv[1], "--baseline") == 0) return runBaseline(argc, argv);
    const Options options = parseOptions(argc, argv);
    // Wine's desktop process ends a few seconds after the last process that uses it.
    // brindlow-replay uses it (the stand-in watches for message boxes), so a replay run
    // after a long baseline run would pay for starting it again (about 100 ms, on
    // whichever size came next); holding it for the whole bench keeps that off every run.
    // user32 is loaded here only, so that the baselines (this program too) go without it.
    if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
        using DesktopWindow = HWND(WINAPI*)();
        FARPROC found = GetProcAddress(user32, "GetDesktopWindow");
        if (found != nullptr) reinterpret_cast<DesktopWindow>(reinterpret_cast<void*>(found))();
    }
    const double start = secondsNow();
    Bench bench(options);
    bench.build();
    bench.run();
    bench.report();
    std::printf("\n(%.0f s under Wine)\n", secondsNow() - start);
    return 0;
}
