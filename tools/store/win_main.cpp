// brindlow-store: verify, search, export and prune over a configuration directory's
// record tree. Walks the week, server and user directories and hands what it finds to
// the portable checks; bad arguments, a missing directory or a path past MAX_PATH give
// a message and an exit status, never a crash, and only prune --delete changes a file.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "recording/stamp.h"
#include "store_lines.h"
#include "store_log_line.h"
#include "store_mbox.h"
#include "store_options.h"
#include "store_search.h"
#include "store_stamp.h"
#include "store_tree.h"
#include "store_verify.h"
#include "win_platform.h"

namespace brindlow {
namespace store {
namespace {

// Besides damage found by verify, kExitProblems covers a directory that cannot be resolved or
// listed, an export that failed for some message, and a week prune kept or could not delete.
// kExitUsage is for the command line: arguments that cannot be read or parsed, or a --dll path
// that cannot be converted.
constexpr int kExitOk = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUsage = 2;

constexpr size_t kMessageCapacity = 2048;  // one line of output; longer ones are cut
constexpr size_t kDateTextCapacity = 16;   // "yyyy-mm-dd"

// Formats into a fixed stack buffer, so one call gives out at most 2047 bytes and the rest is cut.
// The usage text passes through here too and is held to the same limit. File names and user input
// must be passed as %s arguments, not as the format, or a percent sign in a name would be read as
// a conversion.
void say(ByteSink& sink, const char* format, ...) {
    char text[kMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    putReadable(sink, text);
}

// "1 line", "2 lines": the noun for a count.
const char* noun(uint64_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// The text lives in one static buffer, so it holds until the next call. Use it at once, and not
// twice in the same argument list, where both places would show the same message.
const char* errorText(DWORD error) {
    static char text[kErrorTextCapacity];
    return describeError(error, text, sizeof text);
}

// The configuration directory in two forms: the prefix the plug-in appends names to
// (closing backslash) and the folder to list (without it).
struct Root {
    char prefix[kPathCapacity];
    char folder[kPathCapacity];
};

// Fills both forms of the root from the user's argument and checks that the directory exists. On
// false the reason has already been printed and root may be half filled, so callers must stop
// there.
bool resolveRoot(const char* given, Root& root) {
    char ansi[kPathCapacity];
    if (!ansiPath(given, ansi)) {
        say(standardError(),
            "brindlow-store: the configuration directory \"%s\" is longer than 259 characters or has "
            "characters outside the system code page\r\n",
            given);
        return false;
    }
    for (char* p = ansi; *p != '\0'; ++p)
        if (*p == '/') *p = '\\';
    // Trailing backslashes go, except the one that makes a drive root: "C:\conf\" has n = 8 and is
    // cut to "C:\conf" with n = 7, while "C:\" stops at n = 3 because its second character is a
    // colon.
    size_t n = std::strlen(ansi);
    while (n > 1 && ansi[n - 1] == '\\' && !(n == 3 && ansi[1] == ':')) ansi[--n] = '\0';
    bool driveRoot = n == 3 && ansi[1] == ':' && ansi[2] == '\\';
    // For "C:\conf" the folder is the same text and the prefix "C:\conf\"; for "C:\" the folder is
    // "C:" and the prefix "C:\". The prefix is one character longer than the folder, so a path
    // that just fits as a folder can still overflow here, which is why both builders are checked.
    TextBuilder folder(root.folder, sizeof root.folder);
    folder.append(ansi, driveRoot ? 2 : n);
    TextBuilder prefix(root.prefix, sizeof root.prefix);
    prefix.append(root.folder);
    prefix.append('\\');
    if (folder.overflowed() || prefix.overflowed()) {
        say(standardError(), "brindlow-store: the configuration directory \"%s\" is too long for a Windows path\r\n",
            given);
        return false;
    }
    // "C:" alone names the drive's current folder, so a drive root is looked up with its backslash.
    DWORD attributes = GetFileAttributesA(driveRoot ? root.prefix : root.folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        say(standardError(), "brindlow-store: the configuration directory \"%s\" cannot be found: %s\r\n", ansi,
            errorText(GetLastError()));
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        say(standardError(), "brindlow-store: \"%s\" is a file, not a configuration directory\r\n", ansi);
        return false;
    }
    return true;
}

// Loads the settings the tree was written under. With report set (verify) the settings and notices
// go to standard output as part of the result; without it (search and export) the summary is left
// out and notices go to standard error, so they do not mix with table or CSV rows. False is
// returned just for a --dll path that cannot be converted; absent settings files are no failure.
bool settingsFor(const Root& root, const StoreOptions& options, LoadedSettings& settings, bool report) {
    char dll[kPathCapacity];
    if (options.dll != nullptr && !ansiPath(options.dll, dll)) {
        say(standardError(), "brindlow-store: --dll \"%s\" is too long or not in the system code page\r\n", options.dll);
        return false;
    }
    loadSettings(root.prefix, options.dll != nullptr ? dll : nullptr, settings);
    ByteSink& sink = report ? standardOut() : standardError();
    if (report) {
        // An empty path means that no settings file was found and the record holds the defaults.
        if (settings.path[0] != '\0') {
            say(sink, "settings: %s\r\n", settings.path);
        } else {
            say(sink, "settings: no config.dat in %s and no default_config.dat beside %s: the defaults apply\r\n",
                root.folder, settings.modulePath[0] ? settings.modulePath : "(the plug-in cannot be named)");
        }
        const ConfigRecord& r = settings.record;
        say(sink,
            "  logs spam %s, non-spam %s%s; quarantines spam %s, non-spam %s%s%s; widths %d %d %d %d %d\r\n",
            r.logSpam ? "on" : "off", r.logNonSpam ? "on" : "off", r.splitLogs ? " (split)" : "",
            r.quarantineSpam ? "on" : "off", r.quarantineNonSpam ? "on" : "off",
            r.dontLogWlistFrom ? "; not logging whitelist-by-From" : "",
            r.dontQuarantineWlistFrom ? "; not quarantining whitelist-by-From" : "", static_cast<int>(r.widthFrom),
            static_cast<int>(r.widthSubject), static_cast<int>(r.widthTo), static_cast<int>(r.widthFullFrom),
            static_cast<int>(r.widthFullSubject));
    }
    // The stored text may still end in its line break, which would split the notice in two, so CR
    // and LF are taken off the copy. The length comes from the builder, so the loop also works on
    // text that was cut to fit.
    for (const UnknownSetting& u : settings.unknown) {
        char line[kSettingsLineCapacity];
        TextBuilder b(line, sizeof line);
        b.append(u.text);
        size_t n = b.length();
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
        say(sink, "notice: %s line %d: \"%s\" is not a setting (the plug-in shows it in a warning box)\r\n",
            settings.path, u.lineNumber, line);
    }
    return true;
}

struct WeekDir {
    WeekName week;
    char name[WeekName::kLength + 1];
};

// The week directories of the tree, in order. Reports the rest of the top level
// through other (may be null).
using TopVisit = void (*)(void* context, const Entry& entry);
// Collects the week directories before any is opened, so callers can walk or delete them without
// disturbing a listing in progress. A failed push ends the whole run instead of going on with some
// of the weeks, which would make the totals wrong without a sign of it.
bool listWeeks(const Root& root, GrowArray<WeekDir>& weeks, TopVisit other, void* context) {
    GrowArray<Entry> entries;
    DWORD error = 0;
    if (!listDirectory(root.folder, entries, &error)) {
        say(standardError(), "brindlow-store: %s cannot be listed: %s\r\n", root.folder, errorText(error));
        return false;
    }
    for (const Entry& e : entries) {
        WeekDir w{};
        // A link is put under other whatever its name, so a junction named like a week is reported
        // but not followed out of the tree. An entry that is neither week nor other is passed over
        // without a word.
        TopEntry kind = e.isLink ? TopEntry::other : classifyTopEntry(e.name, e.isDirectory, &w.week);
        if (kind == TopEntry::week) {
            std::memcpy(w.name, e.name, sizeof w.name);
            if (!weeks.push(w)) {
                say(standardError(), "brindlow-store: out of memory listing %s\r\n", root.folder);
                return false;
            }
        } else if (kind == TopEntry::other && other != nullptr) {
            other(context, e);
        }
    }
    return true;
}

// Shared by verify and search as the buffer of their LineSplitter, so one log can be split at a
// time. Both walks finish a log before they open the next or go down into a subdirectory; a change
// that recursed from inside a line callback would overwrite the line being read.
char gLineBuffer[kLogLineCapacity];

// ------------------------------------------------------------------ verify

struct VerifyTotals {
    uint64_t directories = 0, lines = 0, copies = 0, damage = 0, notices = 0;
};

// Prints each finding as it comes and counts it twice: in the run's totals, which decide the exit
// status, and in its own counters, which decide the verdict of one directory. where_ and totals_
// are borrowed and must outlive the object.
class PrintFindings final : public Findings {
public:
    PrintFindings(const char* where, VerifyTotals& totals) : where_(where), totals_(totals) {}
    void report(Severity severity, const char* file, uint64_t line, const char* text) override {
        const char* kind = severity == Severity::damage ? "damage" : "notice";
        (severity == Severity::damage ? totals_.damage : totals_.notices)++;
        (severity == Severity::damage ? damage : notices)++;
        if (file[0] == '\0') say(standardOut(), "  %s: %s: %s\r\n", kind, where_, text);
        else if (line == 0) say(standardOut(), "  %s: %s\\%s: %s\r\n", kind, where_, file, text);
        else say(standardOut(), "  %s: %s\\%s:%" PRIu64 ": %s\r\n", kind, where_, file, line, text);
    }
    uint64_t damage = 0, notices = 0;

private:
    const char* where_;
    VerifyTotals& totals_;
};

struct LogFeed {
    DirectoryCheck* check;
    LineSplitter* splitter;
};

// Passes the chunks of a file to the splitter, which calls checkLine for the lines it finds; so
// DirectoryCheck sees lines, however the reads happen to divide them.
void feedLines(void* context, const char* data, size_t size) {
    static_cast<LogFeed*>(context)->splitter->feed(data, size);
}

void checkLine(void* context, const RawLine& line) { static_cast<DirectoryCheck*>(context)->line(line); }

// Checks one directory, prints its verdict, then goes down into the output directories it met.
// depth is 0 for a week directory and grows by one per level, and classifyEntry uses it to judge a
// name. Each call has its own PrintFindings, so damage in a subdirectory marks that subdirectory
// and the run's totals, not the verdict of its parent.
void verifyDirectory(const LoadedSettings& settings, const char* path, const char* where, const WeekName& week,
                     int depth, VerifyTotals& totals) {
    ++totals.directories;
    PrintFindings findings(where, totals);
    GrowArray<Entry> entries;
    DWORD error = 0;
    if (!listDirectory(path, entries, &error)) {
        char text[kFindingCapacity];
        std::snprintf(text, sizeof text, "cannot be listed: %s", errorText(error));
        findings.report(Severity::damage, "", 0, text);
        return;
    }
    DirectoryCheck check(settings.record, week, findings);
    GrowArray<Entry> below;
    for (const Entry& e : entries) {
        char full[kPathCapacity];
        // A path that cannot be built is reported and the entry skipped, because nothing below
        // could open it.
        if (!joinPath(path, e.name, full)) {
            findings.report(Severity::damage, e.name, 0,
                            "makes a path longer than 259 characters, which the plug-in cannot have written");
            continue;
        }
        // This comes before classifyEntry, so that a link with a proper name is not read as a log
        // or entered as a directory.
        if (e.isLink) {
            findings.report(Severity::damage, e.name, 0, "is a link (reparse point), not part of the tree");
            continue;
        }
        StoreStamp stamp{};
        TreeEntry kind = classifyEntry(e.name, e.isDirectory, depth, &stamp);
        switch (kind) {
        case TreeEntry::spamLog:
        case TreeEntry::mailLog: {
            check.beginLog(kind);
            LineSplitter splitter(gLineBuffer, sizeof gLineBuffer, checkLine, &check);
            LogFeed feed{&check, &splitter};
            if (!readWholeFile(full, feedLines, &feed, &error)) {
                char text[kFindingCapacity];
                std::snprintf(text, sizeof text, "cannot be read to its end: %s", errorText(error));
                findings.report(Severity::damage, e.name, 0, text);
            }
            // These two run after a failed read as well: the lines that did arrive are still
            // checked, and every beginLog gets its endLog before the next log begins.
            splitter.finish();
            check.endLog();
            break;
        }
        case TreeEntry::copy: check.copy(e.name, stamp, e.size); break;
        case TreeEntry::outputDir:
            // A directory that cannot be remembered will not be looked at, so it counts as damage;
            // otherwise the run could call a tree whole that it had not checked in full.
            if (!below.push(e)) findings.report(Severity::damage, e.name, 0, "not checked: out of memory");
            break;
        case TreeEntry::foreign:
            findings.report(Severity::damage, e.name, 0,
                            e.isDirectory ? "is a directory that is not part of the tree"
                                          : "is a file that is not part of the tree");
            break;
        }
    }
    // This must come before the counts and the verdict are read, so that whatever it reports
    // through findings is still counted in this directory's DAMAGED or whole.
    check.finish();
    totals.lines += check.lineCount();
    totals.copies += check.copyCount();
    say(standardOut(), "%s: %" PRIu64 " %s, %" PRIu64 " %s: %s\r\n", where, check.lineCount(),
        noun(check.lineCount(), "line", "lines"), check.copyCount(), noun(check.copyCount(), "copy", "copies"),
        findings.damage ? "DAMAGED" : "whole");
    for (const Entry& e : below) {
        char full[kPathCapacity], inner[kPathCapacity * 2];
        // The result needs no check: an entry reaches below only after the same path and name were
        // joined successfully in the loop above. The display path in inner is cut by snprintf if
        // it grows too long, which affects messages but not file access.
        joinPath(path, e.name, full);
        std::snprintf(inner, sizeof inner, "%s\\%s", where, e.name);
        verifyDirectory(settings, full, inner, week, depth + 1, totals);
    }
}

struct TopReport {
    VerifyTotals* totals;
};

// A plain file that bears a week's name is damage, since it blocks the directory that belongs
// there. Anything else foreign at the top level is a notice, because the configuration directory
// may hold other things, and notices do not change the exit status.
void reportTopEntry(void* context, const Entry& e) {
    VerifyTotals& totals = *static_cast<TopReport*>(context)->totals;
    WeekName w;
    if (!e.isDirectory && parseWeekName(e.name, w)) {
        ++totals.damage;
        say(standardOut(), "  damage: %s: a file stands where the week directory %s would be\r\n", e.name, e.name);
    } else {
        ++totals.notices;
        say(standardOut(), "  notice: %s is not part of the record tree (left alone)\r\n", e.name);
    }
}

int verify(const StoreOptions& options) {
    Root root;
    if (!resolveRoot(options.directory, root)) return kExitProblems;
    static LoadedSettings settings;
    if (!settingsFor(root, options, settings, true)) return kExitUsage;
    VerifyTotals totals;
    // settingsFor has printed a notice for each unknown setting, so they are added here to keep
    // the total in step with the notices shown.
    totals.notices += settings.unknown.size();
    GrowArray<WeekDir> weeks;
    TopReport top{&totals};
    if (!listWeeks(root, weeks, reportTopEntry, &top)) return kExitProblems;
    for (const WeekDir& w : weeks) {
        char path[kPathCapacity];
        if (!joinPath(root.folder, w.name, path)) {
            ++totals.damage;
            say(standardOut(), "  damage: %s: its path is longer than 259 characters\r\n", w.name);
            continue;
        }
        verifyDirectory(settings, path, w.name, w.week, 0, totals);
    }
    uint64_t weekCount = weeks.size();
    say(standardOut(), "verify: %" PRIu64 " week %s, %" PRIu64 " %s, %" PRIu64 " log %s, %" PRIu64 " %s: %" PRIu64
                       " damage, %" PRIu64 " %s\r\n",
        weekCount, noun(weekCount, "directory", "directories"), totals.directories,
        noun(totals.directories, "directory", "directories"), totals.lines, noun(totals.lines, "line", "lines"),
        totals.copies, noun(totals.copies, "copy", "copies"), totals.damage, totals.notices,
        noun(totals.notices, "notice", "notices"));
    say(standardOut(), totals.damage == 0 ? "the tree is whole\r\n" : "the tree is DAMAGED\r\n");
    return totals.damage == 0 ? kExitOk : kExitProblems;
}

// ------------------------------------------------------------------ search and export

struct CopyRef {
    // Ties a stamp to the file name it was read from, so a log line, which carries just the stamp,
    // can be led back to its quarantine copy.
    StoreStamp stamp;
    char name[StoreStamp::kMaxLength + 8];
};

struct Export {
    // A valid mbox handle selects a single mbox file and goes together with mboxSink;
    // INVALID_HANDLE_VALUE means one .eml file per message in emlFolder. exportCopy and the
    // closing steps of searchOrExport both decide by this field.
    HANDLE mbox = INVALID_HANDLE_VALUE;
    HandleSink* mboxSink = nullptr;
    char emlFolder[kPathCapacity] = {};
    uint64_t written = 0, noCopy = 0, failed = 0;
};

struct Search {
    // The state of a run, handed to searchLine as its context. The row and the scratch buffer are
    // allocated once and reused for every line, so a row is good until the next line overwrites
    // it.
    const StoreOptions* options;
    const LoadedSettings* settings;
    MessageRow* row;
    unsigned char* scratch;
    WinCharsets charsets;
    Export exporter;
    uint64_t matched = 0, unreadable = 0, notSearched = 0;
    // The directory being searched.
    const char* path = nullptr;
    // This and the fields around it, from path to copies, describe the directory being searched.
    // Apart from week, searchDirectory sets them, pointing at its own arguments and locals, so
    // they are valid only while that call reads its logs.
    const char* where = nullptr;
    WeekName week{};
    const char* logName = nullptr;
    GrowArray<CopyRef>* copies = nullptr;
};

const CopyRef* findCopy(const GrowArray<CopyRef>& copies, const StoreStamp& stamp) {
    // Binary search over the half-open range from lo to hi; copies must be sorted by
    // compareStamps. With five copies and the wanted one at index 3, mid is 2 (too small, lo = 3),
    // then 4 (too large, hi = 4), then 3. An empty array gives null at once, and of several copies
    // with equal stamps any one may be returned.
    size_t lo = 0, hi = copies.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = compareStamps(copies[mid].stamp, stamp);
        if (c == 0) return &copies[mid];
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

struct CopyStream {
    // Just one of the two pointers is set: streamCopy feeds the mbox message if there is one and
    // otherwise writes the bytes to the .eml file unchanged.
    MboxMessage* mbox;
    HandleSink* file;
};

void streamCopy(void* context, const char* data, size_t size) {
    CopyStream* s = static_cast<CopyStream*>(context);
    if (s->mbox != nullptr) s->mbox->feed(data, size);
    else s->file->put(data, size);
}

// Writes one matched message to the mbox or to a new .eml file. A failure is counted and printed
// and the search goes on, so one bad copy does not stop the export; the count makes the exit
// status kExitProblems at the end.
void exportCopy(Search& s, const CopyRef& copy) {
    char path[kPathCapacity];
    joinPath(s.path, copy.name, path);
    Export& x = s.exporter;
    DWORD error = 0;
    if (x.mbox != INVALID_HANDLE_VALUE) {
        MboxMessage message(*x.mboxSink, copy.stamp, s.week);
        CopyStream stream{&message, nullptr};
        bool ok = readWholeFile(path, streamCopy, &stream, &error);
        // The message is finished even if the read broke off, before ok is looked at, so a short
        // copy does not leave an open message in front of the next one in the same mbox.
        message.finish();
        if (!ok) {
            ++x.failed;
            say(standardError(), "brindlow-store: %s\\%s could not be read whole: %s\r\n", s.where, copy.name,
                errorText(error));
            return;
        }
        ++x.written;
        return;
    }
    // The longest ending tried is "-99.eml", 7 characters, which fits in the 8 bytes added to the
    // stamp's own capacity.
    char stamp[StoreStamp::kTextCapacity], name[StoreStamp::kTextCapacity + 8], target[kPathCapacity];
    formatStamp(copy.stamp, stamp, sizeof stamp);
    HANDLE h = INVALID_HANDLE_VALUE;
    // Messages can share a stamp, so the names run stamp.eml, stamp-2.eml and on to stamp-99.eml
    // until one is free. CREATE_NEW tests and creates in one step, so an existing file is not
    // overwritten. Any error other than ERROR_FILE_EXISTS ends the loop, since another number
    // would not help.
    for (int n = 1; n < 100 && h == INVALID_HANDLE_VALUE; ++n) {
        if (n == 1) std::snprintf(name, sizeof name, "%s.eml", stamp);
        else std::snprintf(name, sizeof name, "%s-%d.eml", stamp, n);
        if (!joinPath(x.emlFolder, name, target)) break;
        h = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        ++x.failed;
        say(standardError(), "brindlow-store: cannot create %s.eml in %s: %s\r\n", stamp, x.emlFolder,
            errorText(GetLastError()));
        return;
    }
    HandleSink file(h);
    CopyStream stream{nullptr, &file};
    bool ok = readWholeFile(path, streamCopy, &stream, &error);
    CloseHandle(h);
    // Both sides are checked: ok tells whether the copy was read to its end, failed() whether the
    // writes went through.
    if (!ok || file.failed()) {
        ++x.failed;
        say(standardError(), "brindlow-store: %s\\%s was not exported whole to %s\r\n", s.where, copy.name, target);
        return;
    }
    ++x.written;
}

void searchLine(void* context, const RawLine& raw) {
    Search& s = *static_cast<Search*>(context);
    // A line without its line feed or one cut to the buffer may have lost part of its text, so it
    // is counted as unreadable and not matched on what is left.
    if (!raw.endsWithLf || raw.cut) {
        ++s.unreadable;
        return;
    }
    const ConfigRecord& r = s.settings->record;
    ParsedLogLine parsed;
    // The columns are split by the widths in the loaded settings, so the settings must be those
    // the log was written under; --dll has its effect on search here.
    parseLogLine(raw.bytes, raw.length,
                 LogWidths{r.widthFrom, r.widthSubject, r.widthTo, r.widthFullFrom, r.widthFullSubject}, parsed);
    if (parsed.stampLength == 0) {
        ++s.unreadable;
        return;
    }
    MessageRow& row = *s.row;
    row.week = s.week;
    row.directory = s.where;
    row.logName = s.logName;
    row.line = raw.number;
    fillRowTexts(raw.bytes, parsed, s.charsets, s.scratch, kLogLineCapacity, row);
    // The copy is looked up before the filter runs, so filterTakesRow gets a row with all its
    // fields set.
    const CopyRef* copy = findCopy(*s.copies, parsed.stamp);
    row.hasCopy = copy != nullptr;
    // A line whose texts could not be told apart can still match a filter that asks for none of
    // them. If the filter needs texts, the line is counted apart, so the user learns that it was
    // left out and not that it failed to match.
    if (!row.haveTexts && filterNeedsTexts(s.options->filter)) {
        ++s.notSearched;
        return;
    }
    if (!filterTakesRow(s.options->filter, row)) return;
    ++s.matched;
    if (s.options->command == Command::search) {
        if (s.options->csv) putCsvRow(standardOut(), row);
        else putTableRow(standardOut(), row);
    } else if (copy == nullptr) {
        // A matching line without a quarantine copy is a normal case, as logging and quarantine
        // are separate settings; it is counted for the summary but does not make the export fail.
        ++s.exporter.noCopy;
    } else {
        exportCopy(s, *copy);
    }
}

struct SearchFeed {
    LineSplitter* splitter;
};

void feedSearch(void* context, const char* data, size_t size) {
    static_cast<SearchFeed*>(context)->splitter->feed(data, size);
}

void searchDirectory(Search& s, const char* path, const char* where, int depth) {
    GrowArray<Entry> entries;
    DWORD error = 0;
    if (!listDirectory(path, entries, &error)) {
        say(standardError(), "brindlow-store: %s cannot be listed: %s\r\n", where, errorText(error));
        ++s.unreadable;
        return;
    }
    GrowArray<CopyRef> copies;
    for (const Entry& e : entries) {
        CopyRef c{};
        if (!e.isLink && classifyEntry(e.name, e.isDirectory, depth, &c.stamp) == TreeEntry::copy) {
            std::snprintf(c.name, sizeof c.name, "%s", e.name);
            copies.push(c);
        }
    }
    // findCopy depends on this order, so the sort must use compareStamps as it does and be done
    // before the first log line is read.
    std::sort(copies.begin(), copies.end(),
              [](const CopyRef& a, const CopyRef& b) { return compareStamps(a.stamp, b.stamp) < 0; });
    s.path = path;
    s.where = where;
    s.copies = &copies;
    // spamlog.log first: it is the log of every message unless SPLIT_LOGS is on.
    for (TreeEntry log : {TreeEntry::spamLog, TreeEntry::mailLog}) {
        // The entries are gone through once per kind of log, so all rows of spamlog.log come out
        // before those of maillog.log, whatever order the listing gave.
        for (const Entry& e : entries) {
            char full[kPathCapacity];
            if (e.isLink || classifyEntry(e.name, e.isDirectory, depth, nullptr) != log || !joinPath(path, e.name, full))
                continue;
            s.logName = log == TreeEntry::spamLog ? "spamlog.log" : "maillog.log";
            LineSplitter splitter(gLineBuffer, sizeof gLineBuffer, searchLine, &s);
            SearchFeed feed{&splitter};
            if (!readWholeFile(full, feedSearch, &feed, &error)) {
                say(standardError(), "brindlow-store: %s\\%s cannot be read to its end: %s\r\n", where, e.name,
                    errorText(error));
                ++s.unreadable;
            }
            splitter.finish();
        }
    }
    // Subdirectories come last, in a loop of their own: the inner call points s.path, s.where and
    // s.copies at its own data, which is gone when it returns. Reading a log of this directory
    // after that would use dead pointers.
    for (const Entry& e : entries) {
        char full[kPathCapacity], inner[kPathCapacity * 2];
        if (e.isLink || classifyEntry(e.name, e.isDirectory, depth, nullptr) != TreeEntry::outputDir ||
            !joinPath(path, e.name, full))
            continue;
        std::snprintf(inner, sizeof inner, "%s\\%s", where, e.name);
        searchDirectory(s, full, inner, depth + 1);
    }
}

// Whether target (a file or folder to write) lies inside the configuration directory.
bool insideTree(const Root& root, const char* target) {
    // Both paths are made absolute, then target is cut at the root's length and compared without
    // regard to case. With root "C:\conf", na is 7: "C:\conf\out.mbox" has a backslash at index 7
    // and counts as inside, while "C:\conf2\out.mbox" has a '2' there and does not. The root
    // itself counts as inside.
    char a[kPathCapacity], b[kPathCapacity];
    DWORD na = GetFullPathNameA(root.folder, sizeof a, a, nullptr);
    DWORD nb = GetFullPathNameA(target, sizeof b, b, nullptr);
    if (na == 0 || na >= sizeof a || nb == 0 || nb >= sizeof b) return false;
    while (na > 0 && a[na - 1] == '\\') a[--na] = '\0';
    if (nb < na || (nb > na && b[na] != '\\')) return false;
    b[na] = '\0';
    return lstrcmpiA(a, b) == 0;
}

// Prepares the one target that options name, the mbox if given and otherwise the folder. It runs
// before the tree is walked, so a target that is refused ends the run before any log is read.
bool openExport(const Root& root, const StoreOptions& options, Export& x) {
    char target[kPathCapacity];
    const char* given = options.mbox != nullptr ? options.mbox : options.emlDirectory;
    if (!ansiPath(given, target)) {
        say(standardError(), "brindlow-store: \"%s\" is too long or not in the system code page\r\n", given);
        return false;
    }
    if (insideTree(root, target)) {
        say(standardError(),
            "brindlow-store: %s lies inside the configuration directory; export writes only outside the tree\r\n",
            target);
        return false;
    }
    if (options.mbox != nullptr) {
        x.mbox = CreateFileA(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (x.mbox == INVALID_HANDLE_VALUE) {
            // The code is saved at once, because it is used twice below and the calls in between
            // may change the thread's last error.
            DWORD error = GetLastError();
            say(standardError(), "brindlow-store: cannot create %s: %s%s\r\n", target, errorText(error),
                error == ERROR_FILE_EXISTS ? " (an existing file is never overwritten)" : "");
            return false;
        }
        x.mboxSink = new (std::nothrow) HandleSink(x.mbox);
        return x.mboxSink != nullptr;
    }
    std::snprintf(x.emlFolder, sizeof x.emlFolder, "%s", target);
    size_t n = std::strlen(x.emlFolder);
    while (n > 1 && x.emlFolder[n - 1] == '\\') x.emlFolder[--n] = '\0';
    // The result is not looked at, because the call also fails when the folder is already there,
    // which is fine. The attributes read next settle whether there is a folder to write to.
    CreateDirectoryA(x.emlFolder, nullptr);
    DWORD attributes = GetFileAttributesA(x.emlFolder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        say(standardError(), "brindlow-store: %s is not a folder that can be written to\r\n", x.emlFolder);
        return false;
    }
    return true;
}

int searchOrExport(const StoreOptions& options) {
    Root root;
    if (!resolveRoot(options.directory, root)) return kExitProblems;
    static LoadedSettings settings;
    if (!settingsFor(root, options, settings, false)) return kExitUsage;
    Search s;
    s.options = &options;
    s.settings = &settings;
    s.row = static_cast<MessageRow*>(std::malloc(sizeof(MessageRow)));
    s.scratch = static_cast<unsigned char*>(std::malloc(kLogLineCapacity));
    if (s.row == nullptr || s.scratch == nullptr) {
        say(standardError(), "brindlow-store: out of memory\r\n");
        return kExitProblems;
    }
    bool exporting = options.command == Command::exportMessages;
    if (exporting && !openExport(root, options, s.exporter)) return kExitProblems;

    GrowArray<WeekDir> weeks;
    if (!listWeeks(root, weeks, nullptr, nullptr)) return kExitProblems;
    // The header waits until the weeks have been listed, so a run that fails before this point
    // puts nothing on standard output.
    if (!exporting) {
        if (options.csv) putCsvHeader(standardOut());
        else putTableHeader(standardOut());
    }
    for (const WeekDir& w : weeks) {
        char path[kPathCapacity];
        if (!filterTakesWeek(options.filter, w.week) || !joinPath(root.folder, w.name, path)) continue;
        s.week = w.week;
        searchDirectory(s, path, w.name, 0);
    }
    // The count is left out for CSV, so that standard output holds the header and rows alone; the
    // warnings that follow go to standard error for all forms.
    if (!exporting && !options.csv)
        say(standardOut(), "%" PRIu64 " message%s\r\n", s.matched, s.matched == 1 ? "" : "s");
    if (s.unreadable > 0)
        say(standardError(), "brindlow-store: %" PRIu64 " log lines could not be read (see verify)\r\n", s.unreadable);
    if (s.notSearched > 0)
        say(standardError(),
            "brindlow-store: %" PRIu64 " log lines whose columns cannot be told were not searched by text\r\n",
            s.notSearched);
    // Unreadable and unsearched lines are reported above but leave the status at kExitOk; a failed
    // export is what changes it.
    int status = kExitOk;
    if (exporting) {
        Export& x = s.exporter;
        if (x.mbox != INVALID_HANDLE_VALUE) {
            // Write errors on the mbox are not seen per message: the sink remembers them, and they
            // are counted here once for the whole file. The sink must be asked before it is
            // deleted.
            if (x.mboxSink->failed()) {
                say(standardError(), "brindlow-store: writing %s failed\r\n", options.mbox);
                ++x.failed;
            }
            CloseHandle(x.mbox);
            delete x.mboxSink;
        }
        say(standardOut(), "exported %" PRIu64 " of %" PRIu64 " matching messages to %s", x.written, s.matched,
            options.mbox != nullptr ? options.mbox : options.emlDirectory);
        if (x.noCopy > 0) say(standardOut(), " (%" PRIu64 " have no quarantine copy)", x.noCopy);
        say(standardOut(), "\r\n");
        if (x.failed > 0) status = kExitProblems;
    }
    return status;
}

// ------------------------------------------------------------------ prune

struct PruneScan {
    // The totals of one week, and whether something forbids deleting it. Once foreign is set, why
    // holds the first reason found and the numbers are incomplete, so prune does not use them.
    uint64_t files = 0, bytes = 0;
    bool foreign = false;
    char why[kPathCapacity * 2] = {};
};

// Looks through a whole week without changing it, so prune can refuse a week before its first file
// is deleted. A directory that cannot be listed counts as foreign, because nobody can tell what it
// holds.
void scanWeek(const char* path, const char* where, int depth, PruneScan& scan) {
    GrowArray<Entry> entries;
    DWORD error = 0;
    if (!listDirectory(path, entries, &error)) {
        scan.foreign = true;
        std::snprintf(scan.why, sizeof scan.why, "%s cannot be listed: %s", where, errorText(error));
        return;
    }
    for (const Entry& e : entries) {
        // A nested scanWeek may have set this in the previous round; stopping here keeps its
        // reason from being overwritten.
        if (scan.foreign) return;
        char full[kPathCapacity], inner[kPathCapacity * 2];
        std::snprintf(inner, sizeof inner, "%s\\%s", where, e.name);
        TreeEntry kind = e.isLink ? TreeEntry::foreign : classifyEntry(e.name, e.isDirectory, depth, nullptr);
        if (!joinPath(path, e.name, full)) {
            scan.foreign = true;
            std::snprintf(scan.why, sizeof scan.why, "%s makes a path longer than 259 characters", inner);
            return;
        }
        if (kind == TreeEntry::foreign) {
            scan.foreign = true;
            std::snprintf(scan.why, sizeof scan.why, "it holds %s, which is not part of the tree", inner);
            return;
        }
        if (kind == TreeEntry::outputDir) {
            scanWeek(full, inner, depth + 1, scan);
        } else {
            ++scan.files;
            scan.bytes += e.size;
        }
    }
}

// Deletes the tree's files and directories of one week, deepest first; anything that is
// not part of the tree stays (and so does the directory that holds it).
bool deleteWeek(const char* path, int depth) {
    GrowArray<Entry> entries;
    DWORD error = 0;
    bool ok = listDirectory(path, entries, &error);
    for (const Entry& e : entries) {
        char full[kPathCapacity];
        // Names are classified again instead of relying on the scan, so a foreign file or link
        // that appeared since then is left in place.
        TreeEntry kind = e.isLink ? TreeEntry::foreign : classifyEntry(e.name, e.isDirectory, depth, nullptr);
        if (kind == TreeEntry::foreign || !joinPath(path, e.name, full)) {
            ok = false;
            continue;
        }
        if (kind == TreeEntry::outputDir) {
            // The recursive call stands before ok, since the other way round an earlier failure
            // would short-circuit it and leave that subdirectory untouched.
            ok = deleteWeek(full, depth + 1) && ok;
        } else if (!DeleteFileA(full)) {
            say(standardError(), "brindlow-store: cannot delete %s: %s\r\n", full, errorText(GetLastError()));
            ok = false;
        }
    }
    if (!RemoveDirectoryA(path)) {
        // Silent if something below was already kept or failed: the directory is then not empty,
        // and its failed removal is just the consequence. The message is for a directory that
        // should have been empty.
        if (ok) say(standardError(), "brindlow-store: cannot remove %s: %s\r\n", path, errorText(GetLastError()));
        ok = false;
    }
    return ok;
}

// day counts days since 1970-01-01, so day 0 gives "1970-01-01" and day 31 gives "1970-02-01".
void dateText(int64_t day, char* out, size_t capacity) {
    CivilTime t = civilFromSeconds(day * 86400);
    std::snprintf(out, capacity, "%04d-%02d-%02d", static_cast<int>(t.year), static_cast<int>(t.month),
                  static_cast<int>(t.day));
}

int prune(const StoreOptions& options) {
    Root root;
    if (!resolveRoot(options.directory, root)) return kExitProblems;
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Rounds down for times before 1970 too, where plain division would round towards zero: now =
    // -1 gives (-1 - 86399) / 86400 = -1, the day before the epoch, and not day 0.
    int64_t today = now >= 0 ? now / 86400 : (now - 86399) / 86400;
    WeekName current = weekOfSeconds(now);
    char todayText[kDateTextCapacity];
    dateText(today, todayText, sizeof todayText);
    say(standardOut(), "prune: week directories of %s whose last day is more than %" PRId64
                       " days before today (%s); the current week %04d%02d is always kept%s\r\n",
        root.folder, options.olderThanDays, todayText, static_cast<int>(current.year), static_cast<int>(current.week),
        options.remove ? "" : " (dry run: nothing is deleted)");
    GrowArray<WeekDir> weeks;
    if (!listWeeks(root, weeks, nullptr, nullptr)) return kExitProblems;
    uint64_t count = 0, bytes = 0, files = 0, problems = 0;
    for (const WeekDir& w : weeks) {
        int64_t age = weekAgeDays(w.week, today);
        // The limit itself is still kept: with olderThanDays 30 a week of age 30 stays and one of
        // age 31 goes. The current week is tested by its key, so it stays whatever limit is given.
        if (weekKey(w.week) == weekKey(current) || age <= options.olderThanDays) continue;
        char path[kPathCapacity];
        if (!joinPath(root.folder, w.name, path)) continue;
        PruneScan scan;
        scanWeek(path, w.name, 0, scan);
        // One foreign entry keeps the whole week. The scan is the same in a dry run, which
        // therefore names the same weeks as kept and returns the same status for them.
        if (scan.foreign) {
            ++problems;
            say(standardOut(), "keeps %s: %s\r\n", w.name, scan.why);
            continue;
        }
        int64_t first, last;
        weekSpan(w.week, first, last);
        char from[kDateTextCapacity], to[kDateTextCapacity];
        dateText(first, from, sizeof from);
        dateText(last, to, sizeof to);
        // In a dry run the test stops at options.remove, so deleteWeek is not called and the week
        // goes on to be counted as one that would be deleted. A week not deleted in full is left
        // out of the totals below.
        if (options.remove && !deleteWeek(path, 0)) {
            ++problems;
            say(standardOut(), "could not delete all of %s\r\n", w.name);
            continue;
        }
        ++count;
        files += scan.files;
        bytes += scan.bytes;
        say(standardOut(), "%s %s (%s to %s, %" PRId64 " days old): %" PRIu64 " %s, %" PRIu64 " bytes\r\n",
            options.remove ? "deleted" : "would delete", w.name, from, to, age, scan.files,
            noun(scan.files, "file", "files"), scan.bytes);
    }
    say(standardOut(), "%s %" PRIu64 " week %s, %" PRIu64 " %s, %" PRIu64 " bytes%s\r\n",
        options.remove ? "deleted" : "would delete", count, noun(count, "directory", "directories"), files,
        noun(files, "file", "files"), bytes,
        options.remove ? "" : " (dry run; --delete deletes them)");
    return problems == 0 ? kExitOk : kExitProblems;
}

// Every path returns its status instead of calling exit, so that main gets to restore the console
// that was set up here.
int run() {
    setUpConsole();
    int argc = 0;
    const char* const* argv = nullptr;
    if (!utf8Arguments(&argc, &argv)) {
        say(standardError(), "brindlow-store: the command line cannot be read\r\n");
        return kExitUsage;
    }
    StoreOptions options;
    char error[kOptionsErrorCapacity];
    if (!parseStoreOptions(argc, argv, options, error, sizeof error)) {
        // The parser's message comes first and the usage text after it, both on standard error;
        // asked for with the help command, the same text goes to standard output and the status is
        // kExitOk.
        say(standardError(), "brindlow-store: %s\r\n%s", error, kUsage);
        return kExitUsage;
    }
    switch (options.command) {
    case Command::help: say(standardOut(), "%s", kUsage); return kExitOk;
    case Command::verify: return verify(options);
    case Command::search:
    case Command::exportMessages: return searchOrExport(options);
    case Command::prune: return prune(options);
    }
    return kExitUsage;
}

}  // namespace
}  // namespace store
}  // namespace brindlow

int main() {
    int status = brindlow::store::run();
    // This runs after the last output of run, on success and failure alike.
    brindlow::store::restoreConsole();
    return status;
}
