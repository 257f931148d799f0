// The report's reading of the tree (report_collect.h), through the same walk as search
// and export (walk.h). A message held costs some 400 bytes and the texts of its log
// line; a copy is only listed here, never read but for its detail.
#include "store/report_collect.h"

#include <memory>
#include <string_view>
#include <utility>

#include "common/safe_text.h"
#include "recording/log_line.h"
#include "store/search.h"
#include "store/walk.h"

namespace brindlow {
namespace store {
namespace {

// The markers as stored after the stamp, when they are there.
std::string markersAfter(std::string_view line, size_t stampLength) {
    // The markers start one past the blank that follows the stamp: with a stampLength of 17, index
    // 17 must be the blank and the markers begin at 18.
    const size_t at = stampLength + 1;
    LogMarkers markers{};
    // The size test comes before the index and the substr: a line of at least stampLength + 1
    // bytes has a byte at stampLength, and substr(at) cannot throw, even when nothing follows the
    // blank.
    if (stampLength == 0 || line.size() < at || line[stampLength] != ' ' || !readLogMarkers(line.substr(at), markers))
        return std::string();
    return std::string(line.substr(at, kMarkerCount));
}

// The markers as the plug-in writes them (recording/log_line.h): spam first, then the
// whitelist; "" (a line without markers) is other.
void setKind(ReportMessage& m) {
    LogMarkers markers{};
    const bool read = readLogMarkers(m.markers, markers);
    m.whitelisted = read && markers.isWhitelisted;
    // Spam wins when both markers are set: kind is then spam while whitelisted stays true, so the
    // two fields have to be read separately.
    m.kind = read && markers.isSpam ? MessageKind::spam : m.whitelisted ? MessageKind::whitelisted : MessageKind::other;
}

// Runs after parseReason, which cuts the text at its blanks and so has to see it before safeText
// changes anything.
ReportReason safeReason(ReportReason r) {
    r.name = tools::safeText(r.name);
    r.address = tools::safeText(r.address);
    r.match = tools::safeText(r.match);
    r.text = tools::safeText(r.text);
    return r;
}

class Collector final : public RowVisitor {
public:
    Collector(Run& run, ReportTree& tree) : run_(run), tree_(tree) {}

    // Set by collectReport after construction, because the walk itself is built with the
    // collector. Only unreadable() uses it, to look up a copy.
    TreeWalk* walk = nullptr;
    bool weekTaken = false;   // the week being walked is one the filters take
    // Index in tree_.weeks of the week being walked. It is current only while weekTaken is true;
    // in other weeks it keeps its last value.
    uint32_t weekIndex = 0;
    WeekName week{};

    // Counts the sender first and applies the filters afterwards, so goodSenders also covers lines
    // that the page leaves out. The result is false once a stop has been requested.
    bool row(const MessageRow& row, std::string_view line, const ParsedLogLine& parsed,
             const CopyFile* copy) override {
        std::string name, address;
        // Outside the filters' weeks only the senders of non-spam lines are wanted.
        if (row.haveTexts && (weekTaken || !row.isSpam)) {
            // The full stored From is used only when the line's status is ok; otherwise the row's
            // plain from value is split.
            splitFrom(row.status == LineStatus::ok ? std::string_view(row.storedFullFrom) : std::string_view(row.from),
                      run_.env.charsets, &name, &address);
            name = tools::safeText(name);
            address = tools::safeText(address);
            if (!row.isSpam && !address.empty()) ++tree_.goodSenders[lowerAscii(address)];
        }
        if (!weekTaken) return true;
        // A text filter cannot judge a row without texts, so the row is counted as not searched
        // instead of being silently dropped. This precedes filterTakesRow, so no other filter has
        // been asked yet.
        if (!row.haveTexts && filterNeedsTexts(run_.options.filter)) {
            ++tree_.notSearched;
            return true;
        }
        if (!filterTakesRow(run_.options.filter, row)) return true;
        ReportMessage m = place(row);
        m.stamp = row.stamp;
        m.haveStamp = true;
        m.time = stampSeconds(row.stamp, week);
        m.markers = markersAfter(line, parsed.stampLength);
        setKind(m);
        if (row.haveTexts) {
            m.status = row.status == LineStatus::ok ? MessageStatus::ok : MessageStatus::uncertain;
            std::string result;
            appendReadable(parsed.readings[0].result.of(line), run_.env.charsets, &result);
            m.reason = safeReason(parseReason(result));
            // weekTaken and haveTexts both hold here, so the block at the top has already filled
            // name and address and made them safe.
            m.fromName = std::move(name);
            m.fromAddress = std::move(address);
            m.subject = tools::safeText(row.subject);
            m.to = tools::safeText(row.to);
        } else {
            // The default list is none, which would claim that nothing caught the message; unclear
            // says that it cannot be told.
            m.reason.list = ReportReason::List::unclear;
        }
        m.sharedStamp = row.sharedStamp;
        take(std::move(m), copy);
        return !run_.stopRequested();
    }

    bool copyWithoutLine(const MessageRow& row, const CopyFile& copy, bool) override {
        if (!weekTaken) return true;
        if (!row.haveTexts && filterNeedsTexts(run_.options.filter)) {
            ++tree_.notSearched;
            return true;
        }
        if (!filterTakesRow(run_.options.filter, row)) return true;
        ReportMessage m = place(row);
        m.withoutLine = true;
        m.stamp = row.stamp;
        m.haveStamp = true;
        m.time = stampSeconds(row.stamp, week);
        // markers is still empty here, so the kind becomes other.
        setKind(m);
        if (row.haveTexts) {
            m.status = MessageStatus::ok;
            std::string name, address;
            splitFrom(row.storedFullFrom, run_.env.charsets, &name, &address);
            m.fromName = tools::safeText(name);
            m.fromAddress = tools::safeText(address);
            m.subject = tools::safeText(row.subject);
            m.to = tools::safeText(row.to);
        } else {
            m.reason.list = ReportReason::List::unclear;
        }
        ++tree_.withoutLine;
        take(std::move(m), &copy);
        return !run_.stopRequested();
    }

    bool unreadable(const MessageRow& where, const tools::Line& line, bool) override {
        if (!weekTaken) return true;
        // The stamp and markers may still be there (a NUL or a stray CR in the line).
        parseStampAndMarkers(line.text, parsed_);
        // The probe carries just what a damaged line can still give, its week, stamp and markers,
        // so that the filters can be applied without any texts.
        MessageRow probe;
        probe.week = where.week;
        probe.stamp = parsed_.stamp;
        probe.isSpam = parsed_.isSpam;
        probe.isWhitelisted = parsed_.isWhitelisted;
        probe.auxFlag = parsed_.auxFlag;
        const bool stamped = parsed_.stampLength > 0;
        if (filterNeedsTexts(run_.options.filter)) {
            ++tree_.notSearched;
            return true;
        }
        // Without a stamp the line cannot be matched against the stamps asked for, so it is left
        // out before the probe is tested.
        if (!stamped && !run_.options.filter.stamps.empty()) return true;
        if (!filterTakesRow(run_.options.filter, probe)) return true;
        ReportMessage m = place(where);
        m.haveStamp = stamped;
        if (stamped) {
            m.stamp = parsed_.stamp;
            m.time = stampSeconds(parsed_.stamp, week);
            m.markers = markersAfter(line.text, parsed_.stampLength);
        }
        setKind(m);
        m.status = MessageStatus::unreadable;
        m.reason.list = ReportReason::List::unclear;
        // This callback is handed no copy, so it is looked up by the stamp; a line without a stamp
        // gets none.
        take(std::move(m), stamped && walk != nullptr ? walk->copyFor(parsed_.stamp) : nullptr);
        return !run_.stopRequested();
    }

private:
    ReportMessage place(const MessageRow& row) {
        const std::string where = shownPath(row.withoutLine ? row.directory : row.directory + "\\" + row.logName);
        std::vector<std::string>& wheres = tree_.wheres;
        // Only the last entry is compared, so rows that follow each other from one log share an
        // entry: rows from logs A, A, B get the indexes 0, 0, 1. The index below relies on the
        // wanted entry being the last.
        if (wheres.empty() || wheres.back() != where) wheres.push_back(where);
        ReportMessage m;
        m.week = weekIndex;
        m.where = static_cast<uint32_t>(wheres.size() - 1);
        m.line = row.line;
        // The count before take() appends the message, so order equals its index in messages as
        // long as each place() is followed by its take() before the next.
        m.order = tree_.messages.size();
        return m;
    }

    void take(ReportMessage m, const CopyFile* copy) {
        if (copy != nullptr) {
            m.hasCopy = true;
            m.copyPath = copy->path;
            m.copyShown = copy->shown;
            m.copySize = copy->size;
        }
        tree_.messages.push_back(std::move(m));
    }

    Run& run_;
    ReportTree& tree_;
    ParsedLogLine parsed_;
};

}  // namespace

const char* kindName(MessageKind k) {
    return k == MessageKind::spam ? "spam" : k == MessageKind::whitelisted ? "whitelisted" : "other";
}

bool collectReport(Run& run, const std::vector<WeekFolder>& weeks, ReportTree* tree) {
    Collector collector(run, *tree);
    TreeWalk walk(run, collector);
    collector.walk = &walk;
    for (const WeekFolder& w : weeks) {
        if (walk.stopped) break;
        // The callbacks read weekTaken, week and weekIndex, so all three must be set before
        // walk.week runs. Weeks the filters refuse are walked too, for their senders.
        collector.weekTaken = filterTakesWeek(run.options.filter, w.week);
        collector.week = w.week;
        if (collector.weekTaken) {
            // Taken before the push_back, so it is the index of the new entry: if the first and
            // third folders are taken, they get 0 and 1.
            collector.weekIndex = static_cast<uint32_t>(tree->weeks.size());
            tree->weeks.push_back(ReportWeek{w.week, w.name});
        }
        walk.week(w);
    }
    tree->unreadableLines = walk.unreadableLines;
    tree->unreadableFiles = walk.unreadableFiles;
    tree->copiesInHand = walk.copiesInHand;
    // A walk that stopped without a stop request still returns true, with the tree holding what
    // was gathered until then.
    return !(walk.stopped && run.stopRequested());
}

tools::Status readMessageDetail(Run& run, const ReportMessage& m, std::vector<char>& chunk, MessageDetail* out) {
    *out = MessageDetail();
    std::unique_ptr<tools::ReadableFile> file;
    tools::Status s = run.env.fs.openRead(m.copyPath, &file);
    if (s.ok())
        s = readDetail(*file, chunk.data(), chunk.size(), run.env.reportBudget.headers,
                       &run.env.charsets, out);
    // A note already left by readDetail is kept; this one mainly serves a failed open, where out
    // is still empty.
    if (!s.ok() && out->previewNote.empty()) out->previewNote = "the copy cannot be read: " + tools::safeText(tools::describe(s, tools::Detail::cause));
    return s;
}

}  // namespace store
}  // namespace brindlow
