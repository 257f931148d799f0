// The Windows half of the benchmark: each recording case through the real DLL beside its bare
// C-runtime form and a plain Win32 reference, interleaved round by round. Run by `make bench`
// under Wine; a failed setup step, or output the plug-in did not write, stops it with exit 1.
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/win/threads.h"
#include "bench_stats.h"
#include "pure_work.h"
#include "standin/standin.h"
#include "support/win/test_files.h"

namespace brindlow {
namespace bench {
namespace {

constexpr size_t kKiB = 1024;
constexpr size_t kMiB = 1024 * 1024;
// The copy's read chunk and its stream buffer, as the plug-in uses them.
constexpr size_t kCopyChunk = 16384;
// The chunk that Wine's CopyFileA reads and writes.
constexpr size_t kCopyFileChunk = 64 * kKiB;
// The reference copy's buffer: large enough for the 64 KiB message and its headers in
// one read and one write.
constexpr size_t kReferenceBuffer = 1 * kMiB + 64 * kKiB;
constexpr double kTarget = 1.10;

std::string tempRoot;  // removed on every exit path once made

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    if (!tempRoot.empty()) wintest::removeTree(tempRoot);
    std::exit(1);
}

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

template <class F>
std::function<double()> timed(F f) {
    return [f]() mutable {
        const double start = secondsNow();
        f();
        return secondsNow() - start;
    };
}

// One way of doing a case's work. Only op is timed; before and after put the files
// and the message handle back into the state that the case describes.
struct Variant {
    std::string name;
    std::function<void()> before;
    std::function<double()> op;  // returns the seconds it spent on the work itself
    std::function<void()> after;
};

double runOnce(Variant& v) {
    if (v.before) v.before();
    const double seconds = v.op();
    if (v.after) v.after();
    return seconds;
}

// Seconds per op for each variant, one mean per round. Round r visits the variants in an
// order rotated by r, and every other cycle of rotations runs backwards, so that a slow
// spell of the machine (another process, the page cache writing back) falls on all of
// them alike and each variant follows each of the others about equally often.
std::vector<std::vector<double>> measure(std::vector<Variant>& variants, int rounds,
                                         int perRound, int warmup) {
    const size_t n = variants.size();
    std::vector<std::vector<double>> perVariant(n);
    for (Variant& v : variants)
        for (int i = 0; i < warmup; ++i) runOnce(v);
    for (int r = 0; r < rounds; ++r) {
        const size_t shift = static_cast<size_t>(r) % n;
        const bool backwards = (static_cast<size_t>(r) / n) % 2 == 1;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (backwards ? n - 1 - k : k) + shift;
            Variant& v = variants[i % n];
            double total = 0;
            for (int op = 0; op < perRound; ++op) total += runOnce(v);
            perVariant[i % n].push_back(total / perRound);
        }
    }
    return perVariant;
}

enum class Unit { microseconds, mibPerSecond, messagesPerSecond };

const char* unitName(Unit u) {
    switch (u) {
    case Unit::microseconds: return "us/msg";
    case Unit::mibPerSecond: return "MiB/s";
    case Unit::messagesPerSecond: return "msg/s";
    }
    return "?";
}

// One row: the per-round seconds of the plug-in and of its two baselines. amount is what
// one op moves (MiB or messages) when the unit is a rate.
struct Result {
    std::string label;
    Unit unit;
    double amount;
    std::vector<double> plugin, bare, reference;
    bool hasReference;
    double size;  // for the growth rows: message bytes, or header lines; else NaN

    double shown(const std::vector<double>& seconds) const {
        const double m = median(seconds);
        return unit == Unit::microseconds ? m * 1e6 : amount / m;
    }
    double ratioToBare() const { return pairedRatio(plugin, bare); }
    double ratioToReference() const { return pairedRatio(plugin, reference); }
    // The plug-in's spread: (p75 - p25) / median, of its per-round times.
    double spread() const {
        return (quantile(plugin, 0.75) - quantile(plugin, 0.25)) / median(plugin);
    }
};

Result resultOf(const std::string& label, Unit unit, double amount,
                const std::vector<std::vector<double>>& s) {
    return Result{label, unit, amount, s[0], s[1], s.size() > 2 ? s[2] : std::vector<double>(),
                  s.size() > 2, NAN};
}

// A line of the "where the time goes" table: one call, its median.
struct CallCost {
    std::string label;
    std::string unit;
    double value;
};

// ------------------------------------------------------------------ the work, bare

// The activity log's calls: fopen "a+", one fwrite of the line, fclose.
void appendBare(const char* path, const std::string& line) {
    FILE* f = std::fopen(path, "a+");
    if (f == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

// The same line appended with the least that Win32 needs: CRLF already in the bytes.
void appendReference(const char* path, const std::string& crlfLine) {
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(h, crlfLine.data(), static_cast<DWORD>(crlfLine.size()), &wrote, nullptr);
    CloseHandle(h);
}

// The quarantine copy's calls: fopen "a+b", a 16 KiB stream buffer, one fwrite per
// header line, then 16 KiB ReadFile calls each followed by its fwrite, fclose.
void copyBare(const char* path, const std::vector<const char*>& headers, HANDLE body) {
    FILE* f = std::fopen(path, "a+b");
    if (f == nullptr) return;
    char streamBuffer[kCopyChunk];
    char chunk[kCopyChunk];
    std::setvbuf(f, streamBuffer, _IOFBF, sizeof streamBuffer);
    for (const char* line : headers) std::fwrite(line, 1, std::strlen(line), f);
    for (;;) {
        DWORD got = 0;
        const BOOL ok = ReadFile(body, chunk, sizeof chunk, &got, nullptr);
        if (got != 0) std::fwrite(chunk, 1, got, f);
        if (got == 0 || !ok) break;
    }
    std::fclose(f);
}

// The same bytes copied with the least that Win32 needs: the headers gathered into one
// buffer, the body read behind them until a short read, and one write per buffer.
void copyReference(const char* path, const std::vector<const char*>& headers, HANDLE body,
                   std::vector<char>& buffer) {
    HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    size_t used = 0;
    for (const char* line : headers) {
        const size_t n = std::strlen(line);
        std::memcpy(buffer.data() + used, line, n);
        used += n;
    }
    for (;;) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(buffer.size() - used);
        const BOOL ok = ReadFile(body, buffer.data() + used, want, &got, nullptr);
        used += got;
        DWORD wrote = 0;
        if (used != 0) WriteFile(out, buffer.data(), static_cast<DWORD>(used), &wrote, nullptr);
        used = 0;
        if (!ok || got < want) break;
    }
    CloseHandle(out);
}

// A copy loop without the C runtime, for the chunk-size comparison.
void copyRaw(const char* path, HANDLE body, std::vector<char>& buffer, size_t chunk) {
    HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    for (;;) {
        DWORD got = 0;
        const BOOL ok = ReadFile(body, buffer.data(), static_cast<DWORD>(chunk), &got, nullptr);
        DWORD wrote = 0;
        if (got != 0) WriteFile(out, buffer.data(), got, &wrote, nullptr);
        if (got == 0 || !ok) break;
    }
    CloseHandle(out);
}

void rewind(HANDLE h) { SetFilePointer(h, 0, nullptr, FILE_BEGIN); }

// ------------------------------------------------------------------ set-up

using wintest::periodNow;

std::vector<std::string> typicalHeaders() {
    return std::vector<std::string>(std::begin(kTypicalHeaders),
                                    std::end(kTypicalHeaders));
}

// A body of printable lines, size bytes, written in pieces of at most 1 MiB, and a
// handle open on it for reading.
HANDLE makeBody(const std::string& path, size_t size) {
    std::string piece;
    piece.reserve(kMiB);
    for (int line = 0; piece.size() < kMiB; ++line) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "Line %06d of the message body: claim your prize before Friday.\r\n", line);
        piece += text;
    }
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) fail("cannot create " + path);
    for (size_t done = 0; done < size;) {
        const DWORD n = static_cast<DWORD>(std::min(size - done, kMiB));
        DWORD wrote = 0;
        if (!WriteFile(out, piece.data(), n, &wrote, nullptr) || wrote != n)
            fail("cannot write " + path);
        done += n;
    }
    CloseHandle(out);
    HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) fail("cannot open " + path);
    return in;
}

std::vector<std::string> copiesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const std::string& name : wintest::listTree(dir))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) names.push_back(name);
    return names;
}

void deleteCopies(const std::string& dir) {
    for (const std::string& name : copiesIn(dir)) DeleteFileA((dir + "\\" + name).c_str());
}

uint64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

struct Options {
    int rounds = 30;
    size_t bigMiB = 256;
    std::string tsvPath;
    std::string only;  // case numbers to run ("15", "g" for growth); empty: all
    bool wants(char c) const { return only.empty() || only.find(c) != std::string::npos; }
};

class Bench {
public:
    explicit Bench(const Options& options) : options_(options), referenceBuffer_(kReferenceBuffer) {
        root_ = wintest::makeTempDir("bench");
        if (root_.empty()) fail("cannot make a temporary directory");
        tempRoot = root_;
        if (!api_.load(wintest::dllUnderTest())) fail(api_.error);
        period_ = periodNow();
        for (const std::string& h : headers_) headerPointers_.push_back(h.c_str());
    }
    ~Bench() {
        api_.unload();
        wintest::removeTree(root_);
        tempRoot.clear();
    }

    void logLine();
    void logLineAndCopy();
    void bigCopy();
    void newWeek();
    void threads();
    void growth();
    void report() const;

private:
    // A configuration directory with these settings, loaded; its id.
    int32_t loadConfigDir(const std::string& name, const std::string& settings) {
        const std::string dir = root_ + name + "\\";
        if (!CreateDirectoryA(dir.c_str(), nullptr)) fail("cannot make " + dir);
        if (!wintest::writeFile(dir + "config.dat", settings)) fail("cannot write settings");
        const int32_t id = api_.loadConfig(dir.c_str());
        if (id == 0) fail("loadConfig refused " + dir);
        return id;
    }
    std::string weekDir(const std::string& name) const { return root_ + name + "\\" + period_; }
    // A directory with a week directory inside, as the plug-in would have made it; the
    // week directory's path.
    std::string bareWeekDir(const std::string& name) {
        const std::string dir = root_ + name;
        if (!CreateDirectoryA(dir.c_str(), nullptr) ||
            !CreateDirectoryA((dir + "\\" + period_).c_str(), nullptr))
            fail("cannot make " + dir);
        return dir + "\\" + period_;
    }
    void prepare(standin::HostMessage& m, const std::vector<std::string>& headers) const {
        m.info.isSpam = 1;
        m.info.match.listType = 2;
        const uint8_t address[] = {192, 0, 2, 10};
        std::memcpy(m.info.match.address, address, sizeof address);
        m.setHeaders(headers);
    }
    void prepare(standin::HostMessage& m) const { prepare(m, headers_); }
    // The first line of a log the plug-in wrote, without its CR LF; fails when it wrote none.
    std::string firstLogLine(const std::string& logPath) const {
        std::string text;
        if (!wintest::readFile(logPath, &text)) fail("the plug-in wrote no " + logPath);
        const size_t end = text.find("\r\n");
        if (end == std::string::npos || end == 0) fail("no line in " + logPath);
        return text.substr(0, end);
    }
    std::string nextCopyName(const std::string& dir) {
        char name[32];
        std::snprintf(name, sizeof name, "\\%06u-%08u.txt", 0u, copyCounter_++);
        return dir + name;
    }
    std::vector<std::vector<double>> run(std::vector<Variant>& v, int perRound, int warmup,
                                         int rounds = 0) {
        return measure(v, rounds > 0 ? rounds : options_.rounds, perRound, warmup);
    }
    void addCallCost(const std::string& label, const std::string& unit, const std::vector<double>& s,
                 double scale) {
        callCosts_.push_back({label, unit, median(s) * scale});
    }

    Options options_;
    std::string root_;
    std::string period_;
    standin::PluginApi api_;
    const std::vector<std::string> headers_ = typicalHeaders();
    std::vector<const char*> headerPointers_;
    std::string lineLf_, lineCrlf_;  // the log line of the typical message, as case 1 wrote it
    std::vector<char> referenceBuffer_;
    unsigned copyCounter_ = 0;
    std::vector<Result> results_;
    std::vector<Result> growth_;
    std::vector<CallCost> callCosts_;
};

// 1: a log line at the default widths into a week directory that exists.
void Bench::logLine() {
    const int32_t id = loadConfigDir("log", "LOG_SPAM\n");
    standin::HostMessage m;
    prepare(m);
    m.send(api_, id);
    const std::string line = firstLogLine(weekDir("log") + "\\spamlog.log");
    lineLf_ = line + "\n";
    lineCrlf_ = line + "\r\n";
    const std::string bare = bareWeekDir("log-bare") + "\\spamlog.log";
    const std::string reference = bareWeekDir("log-ref") + "\\spamlog.log";

    std::vector<Variant> v = {
        {"plug-in", {}, timed([&] { m.send(api_, id); }), {}},
        {"bare", {}, timed([&] { appendBare(bare.c_str(), lineLf_); }), {}},
        {"reference", {}, timed([&] { appendReference(reference.c_str(), lineCrlf_); }), {}},
    };
    results_.push_back(resultOf("1 log line, existing week dir", Unit::microseconds, 1,
                                run(v, 40, 5)));

    // Where the bare form's time goes, call by call, beside the reference's calls and a
    // write to a handle that stays open (what opening per line costs).
    const std::string split = bareWeekDir("log-split") + "\\spamlog.log";
    const std::string splitRef = bareWeekDir("log-split-ref") + "\\spamlog.log";
    const std::string kept = bareWeekDir("log-kept") + "\\spamlog.log";
    HANDLE keptHandle = CreateFileA(kept.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (keptHandle == INVALID_HANDLE_VALUE) fail("cannot open " + kept);
    std::vector<double> tOpen, tWrite, tClose, tCreate, tWriteFile, tCloseHandle, tKept;
    std::vector<Variant> calls = {
        {"fopen/fwrite/fclose", {}, [&] {
             const double a = secondsNow();
             FILE* f = std::fopen(split.c_str(), "a+");
             const double b = secondsNow();
             if (f == nullptr) fail("cannot open " + split);
             std::fwrite(lineLf_.data(), 1, lineLf_.size(), f);
             const double c = secondsNow();
             std::fclose(f);
             const double d = secondsNow();
             tOpen.push_back(b - a);
             tWrite.push_back(c - b);
             tClose.push_back(d - c);
             return d - a;
         }, {}},
        {"CreateFile/WriteFile/CloseHandle", {}, [&] {
             const double a = secondsNow();
             HANDLE h = CreateFileA(splitRef.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
             const double b = secondsNow();
             if (h == INVALID_HANDLE_VALUE) fail("cannot open " + splitRef);
             DWORD wrote = 0;
             WriteFile(h, lineCrlf_.data(), static_cast<DWORD>(lineCrlf_.size()), &wrote, nullptr);
             const double c = secondsNow();
             CloseHandle(h);
             const double d = secondsNow();
             tCreate.push_back(b - a);
             tWriteFile.push_back(c - b);
             tCloseHandle.push_back(d - c);
             return d - a;
         }, {}},
        {"WriteFile, handle kept open", {}, [&] {
             const double a = secondsNow();
             DWORD wrote = 0;
             WriteFile(keptHandle, lineCrlf_.data(), static_cast<DWORD>(lineCrlf_.size()), &wrote,
                       nullptr);
             const double b = secondsNow();
             tKept.push_back(b - a);
             return b - a;
         }, {}},
    };
    // The plug-in's own share: a call whose configuration records nothing, and one whose
    // configuration directory was taken away after loading (both opens fail). Then the
    // clock and the lock, read the C runtime's way and the system's way.
    const int32_t idle = loadConfigDir("log-idle", "");
    const int32_t lost = loadConfigDir("log-lost", "LOG_SPAM\n");
    DeleteFileA((root_ + "log-lost\\config.dat").c_str());
    RemoveDirectoryA((root_ + "log-lost").c_str());
    std::vector<double> tIdle, tLost, tTime, tFileTime, tLock, tFileType, tSeekEnd, tOpenRw,
        tLowOpen, tFirstType, tPlugin, tBare, tPureBare, tPure;
    const std::string layers = bareWeekDir("log-layers") + "\\spamlog.log";
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    calls.push_back({"nothing to record", {}, [&] {
        const double a = secondsNow();
        m.send(api_, idle);
        const double b = secondsNow();
        tIdle.push_back(b - a);
        return b - a;
    }, {}});
    calls.push_back({"both opens fail", {}, [&] {
        const double a = secondsNow();
        m.send(api_, lost);
        const double b = secondsNow();
        tLost.push_back(b - a);
        return b - a;
    }, {}});
    // Two calls the C runtime makes around the CreateFileW of an "a+" open and the
    // WriteFile of its flush.
    calls.push_back({"GetFileType and seek to the end", {}, [&] {
        const double a = secondsNow();
        GetFileType(keptHandle);
        const double b = secondsNow();
        SetFilePointer(keptHandle, 0, nullptr, FILE_END);
        const double c = secondsNow();
        tFileType.push_back(b - a);
        tSeekEnd.push_back(c - b);
        return c - a;
    }, {}});
    // The open's layers: the Win32 open that "a+" asks for (reading and writing, shared),
    // and the C runtime's descriptor open beneath fopen.
    calls.push_back({"open layers", {}, [&] {
        const double a = secondsNow();
        HANDLE h = CreateFileA(layers.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        const double b = secondsNow();
        GetFileType(h);
        const double b2 = secondsNow();
        CloseHandle(h);
        const double c = secondsNow();
        const int fd = _open(layers.c_str(), _O_RDWR | _O_CREAT | _O_APPEND | _O_TEXT, _S_IREAD | _S_IWRITE);
        const double d = secondsNow();
        if (fd >= 0) _close(fd);
        tOpenRw.push_back(b - a);
        tFirstType.push_back(b2 - b);
        tLowOpen.push_back(d - c);
        return (b - a) + (d - c);
    }, {}});
    // The plug-in against the bare calls once more, in the same rounds as the bare calls
    // preceded by the core's own pure work for the same message (linked into this
    // program, the same 32-bit code as in the DLL): what is left between the plug-in and
    // its bare form beyond that work is what the DLL itself adds.
    Message pureMessage;
    pureMessage.withHeaderCount(kTypicalCount);
    StampClock pureClock{kBaseTime, 0};
    static SinkOs pureSink;
    int64_t pureCount = 0;
    const std::string pureBare = bareWeekDir("log-pure") + "\\spamlog.log";
    calls.push_back({"plug-in", {}, [&] {
        const double a = secondsNow();
        m.send(api_, id);
        const double b = secondsNow();
        tPlugin.push_back(b - a);
        return b - a;
    }, {}});
    calls.push_back({"bare", {}, [&] {
        const double a = secondsNow();
        appendBare(bare.c_str(), lineLf_);
        const double b = secondsNow();
        tBare.push_back(b - a);
        return b - a;
    }, {}});
    calls.push_back({"pure work, then bare", {}, [&] {
        const double a = secondsNow();
        recordPurely(pureMessage, pureClock,
                                      kBaseTime + pureCount++ / 50, pureSink);
        const double b = secondsNow();
        appendBare(pureBare.c_str(), lineLf_);
        const double c = secondsNow();
        tPure.push_back(b - a);
        tPureBare.push_back(c - a);
        return c - a;
    }, {}});
    calls.push_back({"clock and lock", {}, [&] {
        const double a = secondsNow();
        std::time(nullptr);
        const double b = secondsNow();
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const double c = secondsNow();
        EnterCriticalSection(&lock);
        LeaveCriticalSection(&lock);
        const double d = secondsNow();
        tTime.push_back(b - a);
        tFileTime.push_back(c - b);
        tLock.push_back(d - c);
        return d - a;
    }, {}});
    run(calls, 40, 5);
    DeleteCriticalSection(&lock);
    CloseHandle(keptHandle);
    addCallCost("1: fopen \"a+\" of an existing log", "us", tOpen, 1e6);
    addCallCost("1: fwrite of the line (buffered)", "us", tWrite, 1e6);
    addCallCost("1: fclose (writes the line)", "us", tClose, 1e6);
    addCallCost("1: CreateFileA, append, existing", "us", tCreate, 1e6);
    addCallCost("1: WriteFile of the line", "us", tWriteFile, 1e6);
    addCallCost("1: CloseHandle", "us", tCloseHandle, 1e6);
    addCallCost("1: WriteFile to a handle kept open", "us", tKept, 1e6);
    addCallCost("1: plug-in (in these rounds)", "us", tPlugin, 1e6);
    addCallCost("1: bare (in these rounds)", "us", tBare, 1e6);
    addCallCost("1: the core's pure work, 32-bit", "us", tPure, 1e6);
    addCallCost("1: the core's pure work, then bare", "us", tPureBare, 1e6);
    addCallCost("1: CreateFileA, read and write, existing", "us", tOpenRw, 1e6);
    addCallCost("1: _open, read and write, append, text", "us", tLowOpen, 1e6);
    addCallCost("1: GetFileType, first call on a new handle", "us", tFirstType, 1e6);
    addCallCost("1: GetFileType, later calls", "us", tFileType, 1e6);
    addCallCost("1: SetFilePointer to the end", "us", tSeekEnd, 1e6);
    addCallCost("1: processedMessage, nothing to record", "us", tIdle, 1e6);
    addCallCost("1: processedMessage, both opens fail", "us", tLost, 1e6);
    addCallCost("1: time()", "us", tTime, 1e6);
    addCallCost("1: GetSystemTimeAsFileTime", "us", tFileTime, 1e6);
    addCallCost("1: EnterCriticalSection + Leave", "us", tLock, 1e6);
}

// 2: the log line and a quarantine copy of a 64 KiB message.
void Bench::logLineAndCopy() {
    const int32_t id = loadConfigDir("copy64", "LOG_SPAM\nQUARANTINE_SPAM\n");
    const size_t bodySize = 64 * kKiB;
    HANDLE body = makeBody(root_ + "body64.eml", bodySize);
    standin::HostMessage m;
    prepare(m);
    m.useHandle(body);
    m.send(api_, id);
    size_t headerBytes = 0;
    for (const std::string& h : headers_) headerBytes += h.size();
    const std::vector<std::string> made = copiesIn(weekDir("copy64"));
    if (made.size() != 1 || fileSize(weekDir("copy64") + "\\" + made[0]) != headerBytes + bodySize)
        fail("the plug-in's 64 KiB copy is missing or has the wrong size");

    const std::string bareDir = bareWeekDir("copy64-bare");
    const std::string refDir = bareWeekDir("copy64-ref");
    const std::string bareLog = bareDir + "\\spamlog.log";
    const std::string refLog = refDir + "\\spamlog.log";
    std::string bareCopy, refCopy;
    std::vector<Variant> v = {
        {"plug-in", [&] { rewind(body); }, timed([&] { m.send(api_, id); }), {}},
        {"bare", [&] { rewind(body); bareCopy = nextCopyName(bareDir); }, timed([&] {
             appendBare(bareLog.c_str(), lineLf_);
             copyBare(bareCopy.c_str(), headerPointers_, body);
         }), {}},
        {"reference", [&] { rewind(body); refCopy = nextCopyName(refDir); }, timed([&] {
             appendReference(refLog.c_str(), lineCrlf_);
             copyReference(refCopy.c_str(), headerPointers_, body, referenceBuffer_);
         }), {}},
    };
    results_.push_back(resultOf("2 log line + 64 KiB copy", Unit::microseconds, 1, run(v, 20, 3)));
    if (fileSize(bareCopy) != headerBytes + bodySize || fileSize(refCopy) != headerBytes + bodySize)
        fail("a baseline's 64 KiB copy has the wrong size");
    m.useHandle(INVALID_HANDLE_VALUE);
    CloseHandle(body);
}

// 3: the quarantine copy of one large message, in MiB/s.
void Bench::bigCopy() {
    const size_t size = options_.bigMiB * kMiB;
    const std::string bodyPath = root_ + "big.eml";
    HANDLE body = makeBody(bodyPath, size);
    const int32_t id = loadConfigDir("copybig", "QUARANTINE_SPAM\n");
    standin::HostMessage m;
    prepare(m);
    m.useHandle(body);
    const std::string week = weekDir("copybig");
    const std::string bareDir = bareWeekDir("copybig-bare");
    // Each copy is a new file with a name of its own, as the plug-in's are.
    std::string bare, copied, raw;
    std::vector<char> rawBuffer(kCopyFileChunk);
    auto drop = [](const std::string& path) { return [&path] { DeleteFileA(path.c_str()); }; };
    auto fresh = [&](std::string& path) {
        return [&] {
            rewind(body);
            path = nextCopyName(bareDir);
        };
    };

    m.send(api_, id);
    size_t headerBytes = 0;
    for (const std::string& h : headers_) headerBytes += h.size();
    const std::vector<std::string> made = copiesIn(week);
    if (made.size() != 1 || fileSize(week + "\\" + made[0]) != headerBytes + size)
        fail("the plug-in's large copy is missing or has the wrong size");
    deleteCopies(week);

    // The case itself, in as many rounds as the time allows: one op moves 256 MiB.
    const int rounds = std::max(3, options_.rounds * 2 / 3);
    const Variant bareCopy{"bare", fresh(bare),
                           timed([&] { copyBare(bare.c_str(), headerPointers_, body); }), drop(bare)};
    std::vector<Variant> v = {
        {"plug-in", [&] { rewind(body); }, timed([&] { m.send(api_, id); }),
         [&] { deleteCopies(week); }},
        bareCopy,
        {"CopyFileA", fresh(copied),
         timed([&] { CopyFileA(bodyPath.c_str(), copied.c_str(), FALSE); }), drop(copied)},
    };
    const auto s = run(v, 1, 0, rounds);
    char label[64];
    std::snprintf(label, sizeof label, "3 copy of a %zu MiB message", options_.bigMiB);
    results_.push_back(resultOf(label, Unit::mibPerSecond, static_cast<double>(options_.bigMiB), s));

    // What the chunk size and the C runtime each cost: the bare loop beside the same
    // loop on Win32 alone, with the prescribed chunk and with CopyFileA's.
    std::vector<Variant> loops = {
        bareCopy,
        {"ReadFile/WriteFile 16 KiB", fresh(raw),
         timed([&] { copyRaw(raw.c_str(), body, rawBuffer, kCopyChunk); }), drop(raw)},
        {"ReadFile/WriteFile 64 KiB", fresh(raw),
         timed([&] { copyRaw(raw.c_str(), body, rawBuffer, kCopyFileChunk); }), drop(raw)},
    };
    const auto l = run(loops, 1, 0, std::max(3, options_.rounds / 5));
    const double mib = static_cast<double>(options_.bigMiB);
    callCosts_.push_back({"3: 16 KiB loop, C runtime (bare)", "MiB/s", mib / median(l[0])});
    callCosts_.push_back({"3: 16 KiB loop, ReadFile/WriteFile", "MiB/s", mib / median(l[1])});
    callCosts_.push_back({"3: 64 KiB loop, ReadFile/WriteFile", "MiB/s", mib / median(l[2])});
    callCosts_.push_back({"3: CopyFileA (a 64 KiB loop inside)", "MiB/s", mib / median(s[2])});
    m.useHandle(INVALID_HANDLE_VALUE);
    CloseHandle(body);
    DeleteFileA(bodyPath.c_str());
}

// 4: the first message of a new week with server and user directories: the week's tree
// is removed before each op, so every op finds only the configuration directory.
void Bench::newWeek() {
    const int32_t id = loadConfigDir("week", "LOG_SPAM\nSERVER_LOGGING\nUSER_LOGGING\n");
    standin::HostMessage m;
    prepare(m);
    const std::string pluginBase = root_ + "week\\";
    m.send(api_, id);
    if (!wintest::fileExists(pluginBase + periodNow() + "\\pop3server\\alice\\spamlog.log"))
        fail("the plug-in made no new week's log");

    struct Paths {
        std::string week, server, user, log;
        void at(const std::string& base) {
            week = base + periodNow();
            server = week + "\\pop3server";
            user = server + "\\alice";
            log = user + "\\spamlog.log";
        }
    };
    const std::string bareBase = root_ + "week-bare\\";
    const std::string refBase = root_ + "week-ref\\";
    CreateDirectoryA(bareBase.c_str(), nullptr);
    CreateDirectoryA(refBase.c_str(), nullptr);
    Paths bare, ref;
    std::vector<double> tFailed, tMkdir, tOpen, tCreateDir, tCreateFile;
    std::vector<Variant> v = {
        {"plug-in", [&] { wintest::removeTree(pluginBase + periodNow()); },
         timed([&] { m.send(api_, id); }), {}},
        {"bare", [&] {
             bare.at(bareBase);
             wintest::removeTree(bare.week);
         }, [&] {
             const double a = secondsNow();
             FILE* f = std::fopen(bare.log.c_str(), "a+");
             const double b = secondsNow();
             if (f == nullptr) {
                 _mkdir(bare.week.c_str());
                 _mkdir(bare.server.c_str());
                 _mkdir(bare.user.c_str());
             }
             const double c = secondsNow();
             if (f == nullptr) f = std::fopen(bare.log.c_str(), "a+");
             const double d = secondsNow();
             if (f != nullptr) {
                 std::fwrite(lineLf_.data(), 1, lineLf_.size(), f);
                 std::fclose(f);
             }
             const double e = secondsNow();
             tFailed.push_back(b - a);
             tMkdir.push_back((c - b) / 3);
             tOpen.push_back(d - c);
             return e - a;
         }, {}},
        {"reference", [&] {
             ref.at(refBase);
             wintest::removeTree(ref.week);
         }, [&] {
             const double a = secondsNow();
             CreateDirectoryA(ref.week.c_str(), nullptr);
             CreateDirectoryA(ref.server.c_str(), nullptr);
             CreateDirectoryA(ref.user.c_str(), nullptr);
             const double b = secondsNow();
             HANDLE h = CreateFileA(ref.log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
             const double c = secondsNow();
             DWORD wrote = 0;
             WriteFile(h, lineCrlf_.data(), static_cast<DWORD>(lineCrlf_.size()), &wrote, nullptr);
             CloseHandle(h);
             const double d = secondsNow();
             tCreateDir.push_back((b - a) / 3);
             tCreateFile.push_back(c - b);
             return d - a;
         }, {}},
    };
    results_.push_back(resultOf("4 first message of a new week", Unit::microseconds, 1, run(v, 20, 3)));
    if (!wintest::fileExists(bare.log) || !wintest::fileExists(ref.log))
        fail("a baseline made no new week's log");
    addCallCost("4: failed fopen \"a+\" (no directory)", "us", tFailed, 1e6);
    addCallCost("4: _mkdir, one level (mean of 3)", "us", tMkdir, 1e6);
    addCallCost("4: fopen \"a+\" creating the log", "us", tOpen, 1e6);
    addCallCost("4: CreateDirectoryA (mean of 3)", "us", tCreateDir, 1e6);
    addCallCost("4: CreateFileA creating the log", "us", tCreateFile, 1e6);
}

// Seconds from releasing count threads, each doing work(thread) perThread times, until
// the last one is done; starting the threads is not counted.
double runThreads(int count, int perThread, const std::function<void(int)>& work) {
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> ready{0};
    std::vector<brindlow::win::Thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            WaitForSingleObject(start, INFINITE);
            for (int i = 0; i < perThread; ++i) work(t);
        });
    }
    while (ready.load() < count) Sleep(0);
    const double begin = secondsNow();
    SetEvent(start);
    for (brindlow::win::Thread& t : threads) t.join();
    const double end = secondsNow();
    CloseHandle(start);
    return end - begin;
}

// 5: 1, 2, 4 and 8 threads recording log lines at once into one configuration.
void Bench::threads() {
    const int32_t id = loadConfigDir("threads", "LOG_SPAM\n");
    constexpr int kMaxThreads = 8;
    constexpr int kMessages = 480;  // per op, shared out among the threads
    std::vector<std::unique_ptr<standin::HostMessage>> messages;
    for (int t = 0; t < kMaxThreads; ++t) {
        messages.push_back(std::make_unique<standin::HostMessage>());
        prepare(*messages.back());
        messages.back()->send(api_, id);
    }
    const std::string bare = bareWeekDir("threads-bare") + "\\spamlog.log";
    const std::string ref = bareWeekDir("threads-ref") + "\\spamlog.log";
    // The bare form takes the lock as the plug-in does: once for the configuration's
    // lookup, then around the clock reading and the file's calls.
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    for (int count : {1, 2, 4, 8}) {
        const int per = kMessages / count;
        std::vector<Variant> v = {
            {"plug-in", {}, [&] {
                 return runThreads(count, per, [&](int t) { messages[t]->send(api_, id); });
             }, {}},
            {"bare", {}, [&] {
                 return runThreads(count, per, [&](int) {
                     EnterCriticalSection(&lock);
                     LeaveCriticalSection(&lock);
                     EnterCriticalSection(&lock);
                     FILETIME now;
                     GetSystemTimeAsFileTime(&now);
                     appendBare(bare.c_str(), lineLf_);
                     LeaveCriticalSection(&lock);
                 });
             }, {}},
            {"reference", {}, [&] {
                 return runThreads(count, per,
                                   [&](int) { appendReference(ref.c_str(), lineCrlf_); });
             }, {}},
        };
        char label[64];
        std::snprintf(label, sizeof label, "5 log lines, %d thread%s", count, count == 1 ? "" : "s");
        results_.push_back(resultOf(label, Unit::messagesPerSecond, kMessages,
                                    run(v, 1, 1)));
    }
    DeleteCriticalSection(&lock);
}

// How the cost grows: the copy alone at message sizes from 1 KiB to 16 MiB, and the log
// line with 0, 30 and 300 header lines.
void Bench::growth() {
    const int rounds = std::max(3, options_.rounds / 2);
    const int32_t copyId = loadConfigDir("sweep", "QUARANTINE_SPAM\n");
    const std::string week = weekDir("sweep");
    const std::string bareDir = bareWeekDir("sweep-bare");
    // Every copy gets a name of its own, as the plug-in's stamps give it: a name that was
    // just deleted is found missing faster than one never seen.
    std::string bare, ref;
    for (size_t size : {1 * kKiB, 16 * kKiB, 256 * kKiB, 4 * kMiB, 16 * kMiB}) {
        const std::string bodyPath = root_ + "sweep.eml";
        HANDLE body = makeBody(bodyPath, size);
        standin::HostMessage m;
        prepare(m);
        m.useHandle(body);
        std::vector<Variant> v = {
            {"plug-in", [&] { rewind(body); }, timed([&] { m.send(api_, copyId); }),
             [&] { deleteCopies(week); }},
            {"bare", [&] {
                 rewind(body);
                 bare = nextCopyName(bareDir);
             }, timed([&] { copyBare(bare.c_str(), headerPointers_, body); }),
             [&] { DeleteFileA(bare.c_str()); }},
            {"CopyFileA", [&] { ref = nextCopyName(bareDir); },
             timed([&] { CopyFileA(bodyPath.c_str(), ref.c_str(), FALSE); }),
             [&] { DeleteFileA(ref.c_str()); }},
        };
        const int perRound = static_cast<int>(std::max<size_t>(1, std::min<size_t>(20, 8 * kMiB / size)));
        char label[64];
        if (size < kMiB) {
            std::snprintf(label, sizeof label, "copy only, %zu KiB", size / kKiB);
        } else {
            std::snprintf(label, sizeof label, "copy only, %zu MiB", size / kMiB);
        }
        growth_.push_back(resultOf(label, Unit::microseconds, 1, run(v, perRound, 1, rounds)));
        growth_.back().size = static_cast<double>(size);
        m.useHandle(INVALID_HANDLE_VALUE);
        CloseHandle(body);
        DeleteFileA(bodyPath.c_str());
    }

    std::vector<std::string> many;
    for (int i = 0; i < 10; ++i)
        for (const std::string& h : headers_) many.push_back(h);
    const std::vector<std::string> none;
    struct Set {
        const char* label;
        const char* dir;
        const std::vector<std::string>* headers;
    };
    const Set sets[] = {{"log line, 0 header lines", "hdr0", &none},
                        {"log line, 30 header lines", "hdr30", &headers_},
                        {"log line, 300 header lines", "hdr300", &many}};
    for (const Set& set : sets) {
        const int32_t id = loadConfigDir(set.dir, "LOG_SPAM\n");
        standin::HostMessage m;
        prepare(m, *set.headers);
        m.send(api_, id);
        const std::string line = firstLogLine(weekDir(set.dir) + "\\spamlog.log") + "\n";
        const std::string path = bareWeekDir(std::string(set.dir) + "-bare") + "\\spamlog.log";
        std::vector<Variant> v = {
            {"plug-in", {}, timed([&] { m.send(api_, id); }), {}},
            {"bare", {}, timed([&] { appendBare(path.c_str(), line); }), {}},
        };
        growth_.push_back(resultOf(set.label, Unit::microseconds, 1, run(v, 40, 5, rounds)));
        growth_.back().size = static_cast<double>(set.headers->size());
    }
}

// ------------------------------------------------------------------ the report

std::string formatValue(double v) {
    char text[32];
    if (v >= 100000) {
        std::snprintf(text, sizeof text, "%.0f", v);
    } else if (v >= 100) {
        std::snprintf(text, sizeof text, "%.1f", v);
    } else {
        std::snprintf(text, sizeof text, "%.2f", v);
    }
    return text;
}

void printTable(const char* title, const std::vector<Result>& rows, bool withTarget, FILE* tsv,
                const char* section) {
    std::printf("\n%s\n", title);
    std::printf("%-34s %-7s %11s %11s %7s %11s %7s %7s  %s\n", "case", "unit", "plug-in", "bare",
                "x bare", "reference", "x ref", "spread", withTarget ? "target x bare <= 1.10" : "");
    for (const Result& r : rows) {
        const bool hasRef = r.hasReference;
        const double toBare = r.ratioToBare();
        const double toRef = r.ratioToReference();
        std::printf("%-34s %-7s %11s %11s %7.3f %11s %7s %6.1f%%  %s\n", r.label.c_str(),
                    unitName(r.unit), formatValue(r.shown(r.plugin)).c_str(),
                    formatValue(r.shown(r.bare)).c_str(), toBare,
                    hasRef ? formatValue(r.shown(r.reference)).c_str() : "-",
                    hasRef ? formatValue(toRef).c_str() : "-", r.spread() * 100,
                    withTarget ? (toBare <= kTarget ? "met" : "MISSED") : "");
        if (tsv != nullptr) {
            std::fprintf(tsv, "%s\t%s\t%s\t%.6g\t%.6g\t%.6g\t%.4f\t%.4f\t%.4f\t%zu\t%.0f\n",
                         section, r.label.c_str(), unitName(r.unit), r.shown(r.plugin),
                         r.shown(r.bare), hasRef ? r.shown(r.reference) : NAN, toBare,
                         hasRef ? toRef : NAN, r.spread(), r.plugin.size(), r.size);
        }
    }
}

void Bench::report() const {
    FILE* tsv = options_.tsvPath.empty() ? nullptr : std::fopen(options_.tsvPath.c_str(), "w");
    if (!options_.tsvPath.empty() && tsv == nullptr)
        std::fprintf(stderr, "bench: cannot write %s\n", options_.tsvPath.c_str());
    if (tsv != nullptr)
        std::fprintf(tsv, "section\tcase\tunit\tplugin\tbare\treference\tx_bare\tx_ref\tspread\t"
                          "rounds\tsize\n");
    std::printf("\nRecording through brindlow.dll under Wine. Each value is the median of its "
                "per-round values; \"x bare\" and \"x ref\" are time ratios (plug-in time over "
                "baseline time, paired round by round): 1.00 is parity, above 1 is slower. "
                "\"spread\" is the plug-in's interquartile range over its median.\n");
    printTable("Cases", results_, true, tsv, "case");
    printTable("Growth with message size and header count", growth_, false, tsv, "growth");
    std::printf("\nWhere the time goes (medians of single calls)\n");
    for (const CallCost& p : callCosts_) {
        std::printf("%-42s %10s %s\n", p.label.c_str(), formatValue(p.value).c_str(), p.unit.c_str());
        if (tsv != nullptr)
            std::fprintf(tsv, "call\t%s\t%s\t%.6g\tnan\tnan\tnan\tnan\tnan\t0\tnan\n",
                         p.label.c_str(), p.unit.c_str(), p.value);
    }
    if (tsv != nullptr) std::fclose(tsv);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            o.rounds = 3;
            o.bigMiB = 16;
        } else if (a == "--rounds" && i + 1 < argc) {
            o.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--big-mib" && i + 1 < argc) {
            o.bigMiB = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--only" && i + 1 < argc) {
            o.only = argv[++i];
        } else if (a == "--tsv" && i + 1 < argc) {
            o.tsvPath = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: wine_bench [--quick] [--rounds N] [--big-mib N] [--only 12345g] [--tsv FILE]\n"
                         "  BRINDLOW_DLL names the DLL under test\n");
            std::exit(2);
        }
    }
    return o;
}

}  // namespace
}  // namespace bench
}  // namespace brindlow

int main(int argc, char** argv) {
    using namespace brindlow::bench;
    const Options options = parseOptions(argc, argv);
    const double start = secondsNow();
    {
        Bench bench(options);
        // Case 1 also measures the log line that the later cases write bare.
        std::fprintf(stderr, "bench: 1 log line\n");
        bench.logLine();
        if (options.wants('2')) {
            std::fprintf(stderr, "bench: 2 log line + 64 KiB copy\n");
            bench.logLineAndCopy();
        }
        if (options.wants('3')) {
            std::fprintf(stderr, "bench: 3 large copy (%zu MiB)\n", options.bigMiB);
            bench.bigCopy();
        }
        if (options.wants('4')) {
            std::fprintf(stderr, "bench: 4 new week\n");
            bench.newWeek();
        }
        if (options.wants('5')) {
            std::fprintf(stderr, "bench: 5 threads\n");
            bench.threads();
        }
        if (options.wants('g')) {
            std::fprintf(stderr, "bench: growth\n");
            bench.growth();
        }
        bench.report();
    }
    std::printf("\n(%.0f s under Wine)\n", secondsNow() - start);
    return 0;
}
