// The shared walk of a record tree (walk.h). Called by search, export and report once
// per week folder; a folder or log that cannot be read is named and counted, and the
// walk goes on with the next.
#include "store/walk.h"

#include <algorithm>

#include "store/copy_headers.h"
#include "store/live_copy.h"
#include "store/tree.h"

namespace brindlow {
namespace store {
// Each folder is handled in passes whose order matters: the logs are read for line counts and
// stamps, the copies are listed and sorted, the logs are read again to hand out rows, and then
// copies no line names are reported. Subfolders come last, because the recursion reuses the
// members that describe the current folder. directory() drives takeLine(), which finds a line's
// copy through copyFor(); both lookups depend on sorted stamps. Once stopped is set, by the
// visitor or a stop request, every level of the recursion returns.
void TreeWalk::directory(const std::string& path, const std::string& relative, const WeekName& week, int depth) {
    std::vector<tools::DirEntry> first;
    tools::Status s = run_.env.fs.list(path, &first);
    if (!s.ok()) {
        run_.error(shownPath(relative) + " cannot be listed: " + tools::describe(s, tools::Detail::cause));
        ++unreadableFiles;
        return;
    }
    // Taken before the logs are read, so a line or copy written during the reading has a stamp
    // later than now_ and a negative age in inHand().
    now_ = run_.env.machine.now();

    // The first reading: how far each log goes, and the stamps of its lines. spamlog.log
    // first: it is the log of every message unless SPLIT_LOGS is on.
    std::vector<LogView> logs;
    for (TreeEntry log : {TreeEntry::spamLog, TreeEntry::mailLog}) {
        for (size_t i = 0; i < first.size(); ++i) {
            const tools::DirEntry& e = first[i];
            if (e.kind == tools::EntryKind::file && classifyEntry(e.name, false, depth, nullptr) == log)
                logs.push_back(LogView{static_cast<uint32_t>(i)});
        }
    }
    // The vector is a member shared by every folder of the walk, so stamps of an earlier folder
    // must not remain.
    lineStamps_.clear();
    for (LogView& view : logs) {
        if (stopped) break;
        const std::string& name = first[view.entry].name;
        s = run_.forEachLine(tools::joinPath(path, name), [&](const tools::Line& line) {
            if (run_.stopRequested()) {
                stopped = true;
                return false;
            }
            view.lines = line.number;
            view.lastCutShort = line.end == tools::LineEnd::none;
            // An unfinished line may hold only part of its stamp, so it adds none to lineStamps_;
            // it still counts in view.lines.
            if (view.lastCutShort) return true;
            parseStampAndMarkers(line.text, parsed_);
            if (parsed_.stampLength > 0) lineStamps_.push_back(parsed_.stamp);
            return true;
        });
        if (!s.ok()) {
            run_.error(shownPath(relative + "\\" + name) + " cannot be read to its end: " +
                       tools::describe(s, tools::Detail::cause));
            ++unreadableFiles;
            view.failed = true;
        }
    }
    if (stopped) return;
    // binary_search here and equal_range in linesWith() need this order. Duplicates are kept on
    // purpose, since their number is the count of lines sharing a stamp.
    std::sort(lineStamps_.begin(), lineStamps_.end());

    // The copies, listed after the logs were read.
    std::vector<tools::DirEntry> entries;
    s = run_.env.fs.list(path, &entries);
    if (!s.ok()) {
        run_.error(shownPath(relative) + " cannot be listed: " + tools::describe(s, tools::Detail::cause));
        ++unreadableFiles;
        return;
    }
    // CopyRef::entry indexes this second listing, while LogView::entry indexes first; the two must
    // not be mixed.
    std::vector<CopyRef> copies;
    for (size_t i = 0; i < entries.size(); ++i) {
        const tools::DirEntry& e = entries[i];
        StoreStamp stamp{};
        if (e.kind == tools::EntryKind::file && classifyEntry(e.name, false, depth, &stamp) == TreeEntry::copy)
            copies.push_back(CopyRef{stamp, static_cast<uint32_t>(i)});
    }
    std::sort(copies.begin(), copies.end(), [](const CopyRef& a, const CopyRef& b) { return a.stamp < b.stamp; });
    // These point at this call's arguments and locals, for copyFor() and fillCopy() while the
    // visitor runs. row_.week must also be set before inHand() is called.
    path_ = &path;
    relative_ = &relative;
    entries_ = &entries;
    copies_ = &copies;
    row_ = MessageRow();
    row_.week = week;
    row_.directory = relative;

    // The second reading, as far as the first went.
    bool logsUnread = false;
    for (const LogView& view : logs) {
        // A log that failed in the first reading is still read again for the lines it gave, but
        // its failure is not reported or counted twice.
        logsUnread = logsUnread || view.failed;
        if (stopped || view.lines == 0) continue;
        const std::string& name = first[view.entry].name;
        row_.logName = name;
        s = run_.forEachLine(tools::joinPath(path, name), [&](const tools::Line& line) {
            if (run_.stopRequested()) stopped = true;
            if (!stopped && !takeLine(line, line.number == view.lines && view.lastCutShort)) stopped = true;
            return !stopped && line.number < view.lines;
        });
        if (!s.ok() && !view.failed) {
            run_.error(shownPath(relative + "\\" + name) + " cannot be read to its end: " +
                       tools::describe(s, tools::Detail::cause));
            ++unreadableFiles;
            logsUnread = true;
        }
    }

    // The copies no line names.
    for (const CopyRef& ref : copies) {
        if (stopped) break;
        if (run_.stopRequested()) {
            stopped = true;
            break;
        }
        // A copy whose stamp a line carries is not an orphan.
        if (std::binary_search(lineStamps_.begin(), lineStamps_.end(), ref.stamp)) continue;
        if (inHand(ref.stamp)) {
            ++copiesInHand;  // its line may be written just after the log was read
            continue;
        }
        fillCopy(ref);
        MessageRow orphan;
        orphan.week = week;
        orphan.directory = relative;
        orphan.stamp = ref.stamp;
        orphan.hasCopy = true;
        orphan.withoutLine = true;
        orphan.status = LineStatus::ok;
        // A failed read is reported, yet the copy still goes to the visitor, with the folder and
        // stamp already set.
        const tools::Status read = readCopyHeaders(run_, copy_.path, orphan);
        if (!read.ok())
            run_.error(copy_.shown + " (a copy without a log line) cannot be read: " +
                       tools::describe(read, tools::Detail::cause));
        if (!visitor_.copyWithoutLine(orphan, copy_, logsUnread)) stopped = true;
    }

    // Cleared before the recursion, so that copyFor() gives null until the next folder has set its
    // own listing.
    path_ = relative_ = nullptr;
    entries_ = nullptr;
    copies_ = nullptr;
    lineStamps_.clear();
    run_.flush();
    // entries is a local of this call and so outlives the recursion, unlike the members.
    for (const tools::DirEntry& e : entries) {
        if (stopped || run_.stopRequested()) {
            stopped = true;
            return;
        }
        if (e.kind != tools::EntryKind::directory ||
            classifyEntry(e.name, true, depth, nullptr) != TreeEntry::outputDir)
            continue;
        directory(tools::joinPath(path, e.name), relative + "\\" + e.name, week, depth + 1);
    }
}

bool TreeWalk::inHand(const StoreStamp& stamp) const {
    // The window verify uses for a line in hand (live_copy.h).
    const int64_t age = now_ - stampSeconds(stamp, row_.week);
    return age <= kLineInHandSeconds && age >= -kCopySettleSeconds;
}

uint32_t TreeWalk::linesWith(const StoreStamp& stamp) const {
    // For sorted stamps A, B, B the range of B has length 2, and an absent stamp gives an empty
    // range, thus 0.
    const auto range = std::equal_range(lineStamps_.begin(), lineStamps_.end(), stamp);
    return static_cast<uint32_t>(range.second - range.first);
}

// Overwrites the single copy_, so a pointer returned earlier by copyFor() then describes the new
// copy.
void TreeWalk::fillCopy(const CopyRef& ref) {
    const tools::DirEntry& e = (*entries_)[ref.entry];
    copy_.path = tools::joinPath(*path_, e.name);
    copy_.shown = shownPath(*relative_ + "\\" + e.name);
    copy_.stamp = ref.stamp;
    copy_.size = e.size;
    copy_.messages = linesWith(ref.stamp);
}

const CopyFile* TreeWalk::copyFor(const StoreStamp& stamp) {
    if (copies_ == nullptr) return nullptr;
    const auto found = std::lower_bound(copies_->begin(), copies_->end(), stamp,
                                        [](const CopyRef& c, const StoreStamp& s) { return c.stamp < s; });
    // lower_bound gives the first stamp not less than the one sought, which may be a later one,
    // hence the equality test.
    if (found == copies_->end() || found->stamp != stamp) return nullptr;
    fillCopy(*found);
    return &copy_;
}

bool TreeWalk::takeLine(const tools::Line& line, bool cutShort) {
    row_.line = line.number;
    // Tested before any parsing, so a partial stamp is never matched to a copy.
    if (cutShort || line.end == tools::LineEnd::none) {
        ++unreadableLines;  // cut short: the plug-in may be writing it right now
        return visitor_.unreadable(row_, line, true);
    }
    const ConfigRecord& r = run_.settings.record;
    // The columns of an overlong line are incomplete, so only its stamp and markers are parsed;
    // that is enough to find its copy.
    if (line.cut()) {
        parseStampAndMarkers(line.text, parsed_);
    } else {
        const LogWidths widths{r.widthFrom, r.widthSubject, r.widthTo, r.widthFullFrom, r.widthFullSubject};
        parseLogLine(line.text, widths, parsed_);
    }
    if (parsed_.stampLength == 0) {
        ++unreadableLines;
        return visitor_.unreadable(row_, line, false);
    }
    fillRowTexts(line.text, parsed_, run_.env.charsets, row_);
    const CopyFile* copy = copyFor(parsed_.stamp);
    row_.hasCopy = copy != nullptr;
    // The line itself counts as one even if the first reading recorded no such stamp.
    row_.sharedStamp = std::max<uint32_t>(1, linesWith(parsed_.stamp));
    row_.copyNotYetWritten = false;
    // Only a recent line can still be waiting for its copy; for an older one the absence is taken
    // as final.
    if (copy == nullptr && inHand(parsed_.stamp)) {
        const CopyDue due = copyDue(r, parsed_.isSpam, parsed_.isWhitelisted, resultKindOf(line.text, parsed_));
        row_.copyNotYetWritten = due != CopyDue::no;
    }
    return visitor_.row(row_, line.text, parsed_, copy);
}

}  // namespace store
}  // namespace brindlow
