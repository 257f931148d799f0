// The lock, the last-stamp file and the stamp scan of stamp_guard.h. The tree's facts
// (log names, the copy suffix, the stamp and week readers, the calendar) are the
// plug-in's own; every text read from the tree or a lock is escaped before it is shown.
#include "replay/stamp_guard.h"

#include <climits>
#include <memory>
#include <vector>

#include "common/line_reader.h"
#include "common/options.h"
#include "common/partial_file.h"
#include "common/safe_text.h"
#include "common/text/ascii.h"
#include "recording/log_line.h"
#include "recording/quarantine.h"
#include "recording/stamp.h"
#include "replay/replay_files.h"

namespace brindlow {
namespace replay {

namespace {

using tools::Status;

constexpr int kDeepestBelowWeek = 2;       // a server folder, then a user folder
constexpr unsigned kWaitStepMs = 100;      // between two looks at the clock
constexpr int kMostWaitSteps = 10 * (kStampAheadAllowed + 2);  // a clock that stands still
constexpr size_t kStampLineBound = 64;     // a log line's stamp is within its first bytes

int64_t secondOf(int64_t year, const StampFields& s) {
    return daysFromCivil(year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
}

std::string timeText(int64_t seconds) {
    const CivilTime t = civilFromSeconds(seconds);
    auto two = [](int32_t v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + " " + two(t.hour) + ":" +
           two(t.minute) + ":" + two(t.second) + " UTC";
}

// The stamp text as a stamp of year's week folder; false when it is none or its year
// is not that folder's.
bool stampIn(int64_t year, std::string_view text, TreeStamp* out) {
    StampFields s;
    if (!readMessageStamp(text, s) || s.year2 != year % 100) return false;
    out->second = secondOf(year, s);
    out->sequence = s.sequence;
    out->text = std::string(text);
    return true;
}

void keepNewer(std::optional<TreeStamp>* newest, TreeStamp found) {
    if (!*newest || compareTreeStamps(found, **newest) > 0) *newest = std::move(found);
}

void scanLog(tools::FileSystem& fs, const std::string& path, const std::string& where, int64_t year,
             std::optional<TreeStamp>* newest) {
    std::unique_ptr<tools::ReadableFile> file;
    if (!fs.openRead(path, &file).ok()) return;
    std::vector<char> chunk(64 * 1024);
    tools::LineReader reader(*file, chunk.data(), chunk.size(), kStampLineBound);
    tools::Line line;
    while (reader.next(&line)) {
        const size_t blank = line.text.find(' ');
        TreeStamp found;
        if (blank != std::string_view::npos && stampIn(year, line.text.substr(0, blank), &found)) {
            found.where = where;
            keepNewer(newest, std::move(found));
        }
    }
}

void scanFolder(tools::FileSystem& fs, const std::string& path, const std::string& where, int64_t year,
                int depth, std::optional<TreeStamp>* newest) {
    std::vector<tools::DirEntry> entries;
    if (!fs.list(path, &entries).ok()) return;
    const size_t suffix = sizeof kQuarantineSuffix - 1;
    for (const tools::DirEntry& e : entries) {
        const std::string full = tools::joinPath(path, e.name), shown = where + "\\" + tools::safeText(e.name);
        if (e.kind == tools::EntryKind::directory) {
            if (depth < kDeepestBelowWeek) scanFolder(fs, full, shown, year, depth + 1, newest);
        } else if (e.kind == tools::EntryKind::file) {
            if (tools::equalsFolded(e.name, kSpamLogName) || tools::equalsFolded(e.name, kMailLogName)) {
                scanLog(fs, full, shown, year, newest);
            } else if (e.name.size() > suffix &&
                       tools::equalsFolded(std::string_view(e.name).substr(e.name.size() - suffix),
                                           kQuarantineSuffix)) {
                TreeStamp found;
                if (stampIn(year, std::string_view(e.name).substr(0, e.name.size() - suffix), &found)) {
                    found.where = shown;
                    keepNewer(newest, std::move(found));
                }
            }
        }
    }
}

// "process ID START": the lock's owner; false for a text that is no lock of replay's.
bool readLockOwner(const std::string& text, tools::ProcessName* owner, std::string* started) {
    const std::string head = std::string(kLockName) + "\nprocess ";
    if (text.compare(0, head.size(), head) != 0) return false;
    const size_t end = text.find('\n', head.size());
    if (end == std::string::npos) return false;
    const std::string fields = text.substr(head.size(), end - head.size());
    const size_t blank = fields.find(' ');
    long long id = 0, start = 0;
    if (blank == std::string::npos || !tools::parseInteger(fields.substr(0, blank), 0, 0xFFFFFFFFll, &id) ||
        !tools::parseInteger(fields.substr(blank + 1), 0, LLONG_MAX, &start))
        return false;
    owner->id = static_cast<uint32_t>(id);
    owner->started = static_cast<uint64_t>(start);
    const std::string startedHead = "started ";
    const size_t at = text.find(startedHead, end);
    *started = at == std::string::npos ? std::string("at a time it does not say")
                                       : tools::safeText(text.substr(at + startedHead.size(),
                                                                     text.find('\n', at) - at - startedHead.size()));
    return true;
}

Status readWhole(tools::FileSystem& fs, const std::string& path, std::string* out) {
    out->clear();
    std::unique_ptr<tools::ReadableFile> file;
    Status s = fs.openRead(path, &file);
    char chunk[1024];
    size_t got = 0;
    while (s.ok() && (s = file->read(chunk, sizeof chunk, &got)).ok() && got > 0) {
        out->append(chunk, got);
        if (out->size() > 64 * 1024) return Status::error("is far too long for a replay's file", path);
    }
    return s;
}

Status writeNew(tools::FileSystem& fs, const std::string& name, const std::string& finalPath,
                const std::string& text, tools::PartialFile::Existing existing) {
    tools::PartialFile partial(fs);
    Status s = partial.create(name);
    if (!s.ok() && partial.leftOver()) {
        // Left by a run that was cut short between its create and its rename.
        fs.remove(partial.path());
        s = partial.create(name);
    }
    if (s.ok()) s = partial.file().write(text);
    if (s.ok()) s = partial.commit(finalPath, existing);
    if (!s.ok()) partial.discard();
    return s;
}

}  // namespace

int compareTreeStamps(const TreeStamp& a, const TreeStamp& b) {
    if (a.second != b.second) return a.second < b.second ? -1 : 1;
    if (a.sequence != b.sequence) return a.sequence < b.sequence ? -1 : 1;
    return 0;
}

Status findNewestStamp(tools::FileSystem& fs, const std::string& config, int64_t now,
                       std::optional<TreeStamp>* out) {
    out->reset();
    const CivilTime from = civilFromSeconds(now - kLiveWindow);
    const int64_t fromKey = from.year * 100 + weekOfYear(from.yearDay);
    std::vector<tools::DirEntry> entries;
    Status listed = fs.list(config, &entries);
    if (!listed.ok()) return listed;
    for (const tools::DirEntry& e : entries) {
        PeriodFields week;
        if (e.kind != tools::EntryKind::directory || !readPeriodName(e.name, week) ||
            week.year * 100 + week.week < fromKey)
            continue;
        scanFolder(fs, tools::joinPath(config, e.name), tools::safeText(e.name), week.year, 0, out);
    }
    return Status();
}

StampGuard::StampGuard(tools::ToolEnv& env, std::string config)
    : env_(env), config_(std::move(config)), lockPath_(config_ + kLockName) {}

StampGuard::~StampGuard() { release(); }

StampGuard::Start StampGuard::start(bool liveFolder, std::string* reason) {
    if (!takeLock(reason)) return Start::refused;
    const int64_t now = env_.machine.now();
    std::optional<TreeStamp> newest;
    Status scanned = findNewestStamp(env_.fs, config_, now, &newest);
    if (!scanned.ok()) {
        *reason = "the configuration folder cannot be read: " + tools::describe(scanned);
        return Start::refused;
    }
    if (!newest) return Start::go;
    const std::string where = config_ + newest->where;
    if (newest->second > now + kStampAheadAllowed) {
        *reason = "the newest record, " + tools::safeText(newest->text) + " in " + where + ", is " +
                  std::to_string(newest->second - now) +
                  " seconds ahead of this computer's clock: the clock has stepped back since, and the "
                  "plug-in would give those stamps again, adding messages to copies that hold one "
                  "already; replay once the clock has passed " + timeText(newest->second);
        return Start::refused;
    }
    if (!liveFolder && newest->second >= now - kLiveWindow) {
        const std::optional<TreeStamp> last = readLast();
        if (!last || compareTreeStamps(*newest, *last) > 0) {
            *reason = "the tree holds a record of the last minute that no replay wrote (" +
                      tools::safeText(newest->text) + " in " + where +
                      "): Korvane may be writing into this folder, and a replay beside it would add "
                      "messages to its copies; replay into another folder, or give --live-folder "
                      "to replay all the same";
            return Start::refused;
        }
    }
    for (int step = 0; env_.machine.now() <= newest->second; ++step) {
        if (env_.stop.requested()) return Start::stopped;
        if (step == kMostWaitSteps) {
            *reason = "the clock did not pass the second of the newest record, " +
                      tools::safeText(newest->text) + " in " + where;
            return Start::refused;
        }
        env_.machine.sleepMilliseconds(kWaitStepMs);
    }
    return Start::go;
}

bool StampGuard::takeLock(std::string* reason) {
    const tools::ProcessName self = env_.machine.thisProcess();
    lockText_ = std::string(kLockName) + "\nprocess " + std::to_string(self.id) + " " +
                std::to_string(self.started) + "\nstarted " + timeText(env_.machine.now()) + "\n";
    // Made whole under a name of this process's, then renamed: the lock never stands
    // half-written, and the rename fails when another replay's lock is there.
    const std::string partialName = lockPath_ + "." + std::to_string(self.id);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Status made = writeNew(env_.fs, partialName, lockPath_, lockText_, tools::PartialFile::Existing::keep);
        if (made.ok()) {
            locked_ = true;
            return true;
        }
        std::string held;
        Status read = readWhole(env_.fs, lockPath_, &held);
        if (!read.ok()) {
            *reason = "cannot take the lock " + lockPath_ + ": " +
                      tools::describe(read.isNotFound() ? made : read);
            return false;
        }
        tools::ProcessName owner;
        std::string started;
        if (!readLockOwner(held, &owner, &started)) {
            *reason = lockPath_ + " is there but is not a lock of brindlow-replay; remove it when no "
                      "brindlow-replay runs";
            return false;
        }
        const std::string who = "process " + std::to_string(owner.id) + ", started " + started;
        if (env_.machine.processRunning(owner)) {
            *reason = "another brindlow-replay (" + who + ") is replaying into " + config_ +
                      "; two replays at once would add messages to each other's copies (its lock: " +
                      lockPath_ + ")";
            return false;
        }
        // Stale: moved aside first, so that of two replays that found it only one takes
        // it, and only when what was moved is what was judged.
        const std::string aside = lockPath_ + ".stale." + std::to_string(self.id);
        std::string moved;
        if (!env_.fs.rename(lockPath_, aside).ok()) continue;  // another took it: try again
        if (!readWhole(env_.fs, aside, &moved).ok() || moved != held) {
            env_.fs.rename(aside, lockPath_);
            *reason = "another brindlow-replay took the lock " + lockPath_ + " at this moment";
            return false;
        }
        env_.fs.remove(aside);
        env_.console.err("brindlow-replay: notice: the lock " + lockPath_ + " of " + who +
                         ", which no longer runs, was taken over\n");
    }
    *reason = "cannot take the lock " + lockPath_ + ": another brindlow-replay takes it at this moment";
    return false;
}

void StampGuard::handedOver() {
    std::optional<TreeStamp> newest;
    if (findNewestStamp(env_.fs, config_, env_.machine.now(), &newest).ok()) handed_ = newest;
}

std::optional<TreeStamp> StampGuard::readLast() {
    std::string text;
    if (!readWhole(env_.fs, config_ + kLastName, &text).ok()) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // The century is the clock's: the stamp is of the last minute when it matters.
    const int64_t year = civilFromSeconds(env_.machine.now()).year;
    StampFields s;
    if (!readMessageStamp(text, s)) return std::nullopt;
    int64_t full = year - year % 100 + s.year2;
    if (full > year + 1) full -= 100;
    TreeStamp last;
    if (!stampIn(full, text, &last)) return std::nullopt;
    return last;
}

void StampGuard::writeLast(const TreeStamp& stamp) {
    const std::string path = config_ + kLastName;
    Status s = writeNew(env_.fs, path, path, stamp.text + "\n", tools::PartialFile::Existing::replace);
    if (!s.ok())
        env_.console.err("brindlow-replay: warning: the newest stamp handed over could not be kept: " +
                         tools::describe(s) + "\n");
}

void StampGuard::release() {
    if (!locked_) return;
    locked_ = false;
    if (handed_) writeLast(*handed_);
    std::string text;
    // A lock that is not this replay's any more (removed by hand, taken over) stays.
    if (readWhole(env_.fs, lockPath_, &text).ok() && text == lockText_) {
        Status removed = env_.fs.remove(lockPath_);
        if (!removed.ok())
            env_.console.err("brindlow-replay: warning: the lock could not be removed: " +
                             tools::describe(removed) + "\n");
    }
}

}  // namespace replay
}  // namespace brindlow
