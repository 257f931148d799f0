// The shared walk of a record tree (store_walk.h). Called by search, export and report
// once per week folder; a folder or log that cannot be read is named and counted, and
// the walk goes on with the next.
#include "store/walk.h"

#include <algorithm>

#include "store/tree.h"

namespace brindlow {
namespace store {

void TreeWalk::directory(const std::string& path, const std::string& relative, const WeekName& week, int depth) {
    std::vector<tools::DirEntry> entries;
    tools::Status s = run_.env.fs.list(path, &entries);
    if (!s.ok()) {
        run_.error(shownPath(relative) + " cannot be listed: " + tools::describe(s, tools::Detail::cause));
        ++unreadableFiles;
        return;
    }
    std::vector<CopyRef> copies;
    for (size_t i = 0; i < entries.size(); ++i) {
        const tools::DirEntry& e = entries[i];
        StoreStamp stamp{};
        if (e.kind == tools::EntryKind::file && classifyEntry(e.name, false, depth, &stamp) == TreeEntry::copy)
            copies.push_back(CopyRef{stamp, static_cast<uint32_t>(i)});
    }
    std::sort(copies.begin(), copies.end(), [](const CopyRef& a, const CopyRef& b) { return a.stamp < b.stamp; });
    path_ = &path;
    relative_ = &relative;
    entries_ = &entries;
    copies_ = &copies;
    row_.week = week;
    row_.directory = relative;
    // spamlog.log first: it is the log of every message unless SPLIT_LOGS is on.
    for (TreeEntry log : {TreeEntry::spamLog, TreeEntry::mailLog}) {
        for (const tools::DirEntry& e : entries) {
            if (stopped) break;
            if (e.kind != tools::EntryKind::file || classifyEntry(e.name, false, depth, nullptr) != log) continue;
            row_.logName = e.name;
            s = run_.forEachLine(tools::joinPath(path, e.name), [&](const tools::Line& line) {
                if (run_.stopRequested()) stopped = true;
                if (!stopped && !takeLine(line)) stopped = true;
                return !stopped;
            });
            if (!s.ok()) {
                run_.error(shownPath(relative + "\\" + e.name) + " cannot be read to its end: " +
                           tools::describe(s, tools::Detail::cause));
                ++unreadableFiles;
            }
        }
    }
    path_ = relative_ = nullptr;
    entries_ = nullptr;
    copies_ = nullptr;
    run_.flush();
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

const CopyFile* TreeWalk::copyFor(const StoreStamp& stamp) {
    if (copies_ == nullptr) return nullptr;
    const auto found = std::lower_bound(copies_->begin(), copies_->end(), stamp,
                                        [](const CopyRef& c, const StoreStamp& s) { return c.stamp < s; });
    if (found == copies_->end() || found->stamp != stamp) return nullptr;
    const tools::DirEntry& e = (*entries_)[found->entry];
    copy_.path = tools::joinPath(*path_, e.name);
    copy_.shown = shownPath(*relative_ + "\\" + e.name);
    copy_.stamp = stamp;
    copy_.size = e.size;
    return &copy_;
}

bool TreeWalk::takeLine(const tools::Line& line) {
    row_.line = line.number;
    if (line.end == tools::LineEnd::none) {
        ++unreadableLines;  // cut short: the plug-in may be writing it right now
        return visitor_.unreadable(row_, line, true);
    }
    const ConfigRecord& r = run_.settings.record;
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
    return visitor_.row(row_, line.text, parsed_, copy);
}

}  // namespace store
}  // namespace brindlow
