// The report page's bytes (report_write.h): the JSON of each section as DATA.md has
// it, written by hand so that a message costs no more than its own row while it is
// written, and the copies streamed into base64 three bytes at a time.
#include "store/report_write.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "common/safe_text.h"
#include "common/version.h"
#include "host/version.h"
#include "report_page.h"
#include "store/live_copy.h"
#include "store/report_plan.h"
#include "store/search.h"

namespace brindlow {
namespace store {
namespace {

// The list is cut here after sorting: of 14 domains the four with the lowest places are dropped,
// and the page gets no count of them.
constexpr size_t kTopDomains = 10;

// The reason object.
// A message's reason with the fields that hold something: an absent "by", "name",
// "address" or "text" is "", "body" false and "match" null (DATA.md), which is most of
// them on every row of a large page.
void appendReason(std::string& out, const ReportReason& r) {
    // "list" is written for every reason, so each optional field after it can begin with a comma
    // without asking whether it is the first.
    out += "{\"list\":\"";
    out += listName(r.list);
    out += '"';
    if (r.by != ReportReason::By::none) {
        out += ",\"by\":\"";
        out += r.by == ReportReason::By::from ? "from" : "address";
        out += '"';
    }
    if (!r.name.empty()) {
        out += ",\"name\":";
        appendJsonString(out, r.name);
    }
    if (!r.address.empty()) {
        out += ",\"address\":";
        appendJsonString(out, r.address);
    }
    if (r.body) out += ",\"body\":true";
    // hasMatch decides, not whether the text is empty: an empty match is written as "" and stays
    // distinct from no match.
    if (r.hasMatch) {
        out += ",\"match\":";
        appendJsonString(out, r.match);
    }
    if (!r.text.empty()) {
        out += ",\"text\":";
        appendJsonString(out, r.text);
    }
    out += '}';
}

// Begins with a comma, so it cannot write the first field of an object. The name goes in unescaped
// and must be plain; the text is escaped, and is written even when empty.
void appendField(std::string& out, const char* name, std::string_view text) {
    out += ",\"";
    out += name;
    out += "\":";
    appendJsonString(out, text);
}

// The (key, name) pairs a reason counts for (DATA.md's reason count).
std::vector<std::pair<std::string, std::string>> reasonKeys(const ReportReason& r) {
    // One reason can count under several keys: a blist entry by from, with body and a match, gives
    // its "-from" key, "body" and "match". The counts on the page can therefore add up to more
    // than the number of spam messages.
    std::vector<std::pair<std::string, std::string>> keys;
    using L = ReportReason::List;
    if (r.list == L::blist || r.list == L::wlist || r.list == L::aWlist) {
        keys.push_back({std::string(listName(r.list)) + (r.by == ReportReason::By::from ? "-from" : "-address"), ""});
    } else if (r.list == L::named || r.list == L::words) {
        keys.push_back({listName(r.list), r.name});
    } else if (r.list == L::timeOut || r.list == L::unclear) {
        keys.push_back({listName(r.list), ""});
    }
    if (r.body) keys.push_back({"body", ""});
    if (r.hasMatch) keys.push_back({"match", ""});
    // Stands in only when nothing else was found, so each reason with list none still gives at
    // least one key; a hit in the body alone counts as "body", not as "none".
    if (r.list == L::none && !r.body && !r.hasMatch) keys.push_back({"none", ""});
    return keys;
}

// The filters as they were given on the command line.
std::vector<std::string> filterTexts(const SearchFilter& f) {
    std::vector<std::string> out;
    if (f.haveWeeks) {
        // The key holds both parts of the week in one number: 202407 splits into 2024 and 7. A
        // range of one week is written without the dash.
        const auto week = [](int32_t key) { return formatWeek(WeekName{key / 100, key % 100}); };
        out.push_back("--weeks " + week(f.firstWeek) + (f.firstWeek == f.lastWeek ? "" : "-" + week(f.lastWeek)));
    }
    for (const StoreStamp& s : f.stamps) out.push_back("--stamp " + formatStamp(s));
    if (f.spam != Tristate::any) out.push_back(f.spam == Tristate::yes ? "--spam" : "--not-spam");
    if (f.whitelisted != Tristate::any)
        out.push_back(f.whitelisted == Tristate::yes ? "--whitelisted" : "--not-whitelisted");
    // These three are tested for being given, not for holding text, so a filter given as an empty
    // string is listed as well.
    if (f.from) out.push_back("--from " + *f.from);
    if (f.to) out.push_back("--to " + *f.to);
    if (f.subject) out.push_back("--subject " + *f.subject);
    return out;
}

std::string_view pageHead() {
    // The length is passed along, so the page's head does not need to end in a zero byte. It goes
    // through the sink like the rest and is therefore counted in the page's size.
    return std::string_view(reinterpret_cast<const char*>(report::kReportPageHead), report::kReportPageHeadSize);
}

std::string_view pageTail() {
    return std::string_view(reinterpret_cast<const char*>(report::kReportPageTail), report::kReportPageTailSize);
}

}  // namespace

PageFacts pageFacts(Run& run) {
    PageFacts f;
    f.generated = run.env.machine.now();
    f.tool = std::string("brindlow-store ") + BRINDLOW_VERSION_TEXT + " (build " + tools::buildId() + ")";
    f.tree = shownPath(run.root.full);
    for (const std::string& text : filterTexts(run.options.filter)) f.filters.push_back(tools::safeText(text));
    // Paths shown as search shows them: each name through safeText, separators kept.
    // The program by the full path it has now: a fresh command prompt has no PATH to it.
    const std::string program = run.env.machine.programPath();
    // The command ends after the tree, or after --dll below, and names no message. Each path goes
    // through cmdArgument so that it stays one argument on the command line.
    f.exportBefore = (program.empty() ? std::string("brindlow-store") : cmdArgument(shownPath(program))) + " export " +
                     cmdArgument(shownPath(run.root.full));
    if (!run.options.dll.empty()) {
        std::string dll = run.options.dll;
        std::string full;
        // A relative --dll would mean another file when the command is pasted in a different
        // folder. If no full path can be had, it stays as it was typed.
        if (run.env.fs.fullPath(dll, &full).ok()) dll = full;
        f.exportBefore += " --dll " + cmdArgument(shownPath(dll));
    }
    f.budget = run.env.reportBudget;
    return f;
}

// Leaves embedded alone, as the tree does not know which copies go in: ReportWriter::write sets it
// from the plan, and the planner raises it copy by copy.
PageCounts countsOf(const ReportTree& tree) {
    PageCounts c;
    c.messages = tree.messages.size();
    // The conditional picks the counter to raise. Whatever is neither spam nor whitelisted falls
    // to other, so the three always add up to messages.
    for (const ReportMessage& m : tree.messages) {
        (m.kind == MessageKind::spam ? c.spam : m.kind == MessageKind::whitelisted ? c.whitelisted : c.other)++;
        c.copies += m.hasCopy ? 1 : 0;
        c.unreadable += m.status == MessageStatus::unreadable ? 1 : 0;
    }
    return c;
}

// Leaves the page's object and its messages array open. The calls must follow in this order:
// message for each row, copiesStart, a copyStart and copyEnd for each copy, leftOutStart,
// leftOutEntry for each entry, then end, which closes what is open.
void PageWriter::top(const PageCounts& counts) {
    sink_.append(pageHead());
    text_ += "{\"format\":\"brindlow-report\",\"version\":1,\"generated\":" + std::to_string(facts_.generated);
    appendField(text_, "tool", facts_.tool);
    appendField(text_, "tree", facts_.tree);
    text_ += ",\"filters\":[";
    for (size_t i = 0; i < facts_.filters.size(); ++i) {
        if (i > 0) text_ += ',';
        appendJsonString(text_, facts_.filters[i]);
    }
    text_ += "],\"weeks\":[";
    for (size_t i = 0; i < tree_.weeks.size(); ++i) {
        int64_t first = 0, last = 0;
        weekSpan(tree_.weeks[i].week, first, last);
        if (i > 0) text_ += ',';
        text_ += "{\"name\":";
        appendJsonString(text_, tree_.weeks[i].name);
        text_ += ",\"first\":\"" + dateOfDay(first) + "\",\"last\":\"" + dateOfDay(last) + "\"}";
    }
    text_ += "],\"counts\":";
    put();
    // The parameter hides the method of the same name, hence this->.
    this->counts(counts);
    chart();
    reasons();
    domains();
    checkFirst();
    text_ += ",\"messages\":[";
    put();
}

// A method of its own so that the planner can weigh it alone: raising embedded from 9 to 10 adds a
// digit, while leftOut may lose one. embedded must not exceed copies, or the unsigned difference
// wraps. leftOut here includes copies that could not be read.
void PageWriter::counts(const PageCounts& c) {
    text_ += "{\"messages\":" + std::to_string(c.messages) + ",\"spam\":" + std::to_string(c.spam) +
             ",\"whitelisted\":" + std::to_string(c.whitelisted) + ",\"other\":" + std::to_string(c.other) +
             ",\"copies\":" + std::to_string(c.copies) + ",\"embedded\":" + std::to_string(c.embedded) +
             ",\"leftOut\":" + std::to_string(c.copies - c.embedded) + ",\"unreadable\":" +
             std::to_string(c.unreadable) + "}";
    put();
}

void PageWriter::chart() {
    struct Bar {
        std::string label;
        // Indexed by the value of MessageKind and written below as spam, whitelisted, other. The
        // enumerators must keep that order, or the bars show the wrong kinds.
        uint64_t n[3] = {0, 0, 0};
    };
    std::vector<Bar> bars;
    const std::vector<ReportMessage>& ms = tree_.messages;
    // One week is drawn by day, anything else by week folder; a tree without weeks gives an empty
    // list of bars.
    const bool days = tree_.weeks.size() == 1;
    if (days) {
        int64_t first = 0, last = 0;
        weekSpan(tree_.weeks[0].week, first, last);
        for (int64_t d = first; d <= last; ++d) bars.push_back(Bar{dateOfDay(d)});
        for (const ReportMessage& m : ms) {
            // Without a stamp there is no time to choose a day by, so the message is in no bar, as
            // is one whose day lies outside the week. The bars by day can thus add up to less than
            // the counts, while bars by week go by folder and take every message.
            if (!m.haveStamp) continue;
            // Division rounds towards zero, which would put the last second before 1970 into day
            // 0. With the shift, -1 becomes -86400 / 86400 = -1, the day before.
            const int64_t day = (m.time >= 0 ? m.time : m.time - 86399) / 86400;
            if (day >= first && day <= last) ++bars[static_cast<size_t>(day - first)].n[static_cast<int>(m.kind)];
        }
    } else {
        for (const ReportWeek& w : tree_.weeks) bars.push_back(Bar{w.name});
        for (const ReportMessage& m : ms) ++bars[m.week].n[static_cast<int>(m.kind)];
    }
    text_ += ",\"chart\":{\"unit\":\"";
    text_ += days ? "day" : "week";
    text_ += "\",\"bars\":[";
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += "{\"label\":";
        appendJsonString(text_, bars[i].label);
        text_ += ",\"spam\":" + std::to_string(bars[i].n[0]) + ",\"whitelisted\":" + std::to_string(bars[i].n[1]) +
                 ",\"other\":" + std::to_string(bars[i].n[2]) + "}";
    }
    text_ += "]}";
    put();
}

void PageWriter::reasons() {
    // The map gives the pairs in order of key and name, and the stable sort keeps that order among
    // equal counts. The same tree therefore gives the same bytes each time, which the planner's
    // counting relies on.
    std::map<std::pair<std::string, std::string>, uint64_t> counts;
    // Why messages were caught: spam only.
    for (const ReportMessage& m : tree_.messages)
        if (m.kind == MessageKind::spam)
            for (auto& key : reasonKeys(m.reason)) ++counts[key];
    std::vector<std::pair<std::pair<std::string, std::string>, uint64_t>> list(counts.begin(), counts.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    text_ += ",\"reasons\":[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += "{\"key\":";
        appendJsonString(text_, list[i].first.first);
        text_ += ",\"name\":";
        appendJsonString(text_, list[i].first.second);
        text_ += ",\"count\":" + std::to_string(list[i].second) + "}";
    }
    text_ += ']';
    put();
}

void PageWriter::domains() {
    std::map<std::string, uint64_t> counts;
    for (const ReportMessage& m : tree_.messages) {
        if (m.kind != MessageKind::spam) continue;
        // The last @ is the one before the domain, as a quoted local part may hold another:
        // "a@b"@example.org counts for example.org.
        const size_t at = m.fromAddress.rfind('@');
        if (at == std::string::npos) continue;
        // In lower case, so that Example.org and example.org are one domain.
        ++counts[lowerAscii(std::string_view(m.fromAddress).substr(at + 1))];
    }
    std::vector<std::pair<std::string, uint64_t>> list(counts.begin(), counts.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (list.size() > kTopDomains) list.resize(kTopDomains);
    text_ += ",\"spamDomains\":[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += "{\"domain\":";
        appendJsonString(text_, list[i].first);
        text_ += ",\"count\":" + std::to_string(list[i].second) + "}";
    }
    text_ += ']';
    put();
}

// Used by the page and by the planner, so the messages shown first are also those offered room
// first. The indexes are positions in the sorted messages, gathered from the end so that the
// newest lead. One message can be in both lists; the planner keeps track of what it has offered.
CheckFirst checkFirstOf(const ReportTree& tree) {
    const std::vector<ReportMessage>& ms = tree.messages;
    CheckFirst out;
    for (size_t k = ms.size(); k-- > 0;) {
        const ReportMessage& m = ms[k];
        if (m.kind != MessageKind::spam) continue;
        if (!m.fromAddress.empty()) {
            // The address is looked up in lower case, so goodSenders must have its keys in lower
            // case too. The number found goes to the page as goodLines.
            const auto found = tree.goodSenders.find(lowerAscii(m.fromAddress));
            if (found != tree.goodSenders.end()) out.seenInGood.push_back({k, found->second});
        }
        const ReportReason& r = m.reason;
        // Only a result that is one named list and nothing else is "one list alone":
        // words may be a list text or a match text.
        if (r.list == ReportReason::List::named && !r.body && !r.hasMatch) out.oneList.push_back(k);
    }
    return out;
}

void PageWriter::checkFirst() {
    const CheckFirst first = checkFirstOf(tree_);
    text_ += ",\"checkFirst\":{\"seenInGood\":[";
    for (size_t i = 0; i < first.seenInGood.size(); ++i) {
        if (i > 0) text_ += ',';
        // The number is a position in the page's messages array, so the rows must be written in
        // the same order as tree_.messages.
        text_ += "{\"message\":" + std::to_string(first.seenInGood[i].first) +
                 ",\"goodLines\":" + std::to_string(first.seenInGood[i].second) + "}";
    }
    text_ += "],\"oneList\":[";
    for (size_t i = 0; i < first.oneList.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += std::to_string(first.oneList[i]);
    }
    text_ += "]}";
    put();
}

// Writes one row, with copy -1 for no copy and a null detailJson for no view. The planner calls it
// with and without one of these and takes the difference as its cost, so the output must depend on
// nothing but the arguments, the tree and the facts.
void PageWriter::message(size_t i, int64_t copy, const std::string* detailJson) {
    const ReportMessage& m = tree_.messages[i];
    if (i > 0) text_ += ',';
    text_ += "{\"stamp\":";
    // A message without a stamp gets an empty stamp and a null time, so its time is not mistaken
    // for 0, which would be a real date.
    appendJsonString(text_, m.haveStamp ? formatStamp(m.stamp) : std::string());
    text_ += ",\"time\":";
    text_ += m.haveStamp ? std::to_string(m.time) : std::string("null");
    appendField(text_, "week", tree_.weeks[m.week].name);
    text_ += ",\"kind\":\"";
    text_ += kindName(m.kind);
    text_ += '"';
    // A field at its usual value is left out (DATA.md): false, "ok", null.
    if (m.whitelisted) text_ += ",\"whitelisted\":true";
    appendField(text_, "markers", m.markers);
    if (m.status != MessageStatus::ok) {
        text_ += ",\"status\":\"";
        text_ += m.status == MessageStatus::uncertain ? "uncertain" : "unreadable";
        text_ += '"';
    }
    text_ += ",\"reason\":";
    appendReason(text_, m.reason);
    appendField(text_, "fromName", m.fromName);
    appendField(text_, "fromAddress", m.fromAddress);
    appendField(text_, "subject", m.subject);
    appendField(text_, "to", m.to);
    if (m.hasCopy) text_ += ",\"hasCopy\":true";
    // The index into the page's copies array. Copy 12 adds the ten bytes of ,"copy":12 to the row,
    // which is why the planner weighs it with the index the copy will really have.
    if (copy >= 0) text_ += ",\"copy\":" + std::to_string(copy);
    appendField(text_, "where", tree_.wheres[m.where]);
    text_ += ",\"line\":" + std::to_string(m.line);
    if (m.withoutLine) text_ += ",\"noLogLine\":true";
    if (m.sharedStamp > 1) text_ += ",\"sharedStamp\":" + std::to_string(m.sharedStamp);
    // Without a detail, a message with a copy had it left out: the page tells that itself.
    if (detailJson != nullptr) {
        text_ += ",\"detail\":";
        // Put in as it is: it is already JSON from appendDetailJson, and escaping it would turn
        // the object into a string.
        text_ += *detailJson;
    }
    text_ += '}';
    put();
}

void PageWriter::copiesStart() {
    text_ += "],\"copies\":[";
    put();
}

// Leaves the base64 string open. The caller sends the encoded bytes straight to the sink, and
// copyEnd closes the string and the object.
void PageWriter::copyStart(size_t n, const ReportMessage& m) {
    if (n > 0) text_ += ',';
    text_ += "{\"stamp\":\"" + formatStamp(m.stamp) + "\",\"base64\":\"";
    put();
}

// The writer gives the bytes it really read and the planner the listed size; the two agree while
// the copy stays as it was listed.
void PageWriter::copyEnd(uint64_t size) {
    text_ += "\",\"size\":" + std::to_string(size) + "}";
    put();
}

void PageWriter::leftOutStart() {
    text_ += "],\"leftOut\":[";
    put();
}

// first only decides about the comma. The planner asks for the entry as the first one and accounts
// for the separator itself.
void PageWriter::leftOutEntry(bool first, const ReportMessage& m) {
    if (!first) text_ += ',';
    appendJsonString(text_, formatStamp(m.stamp));
    put();
}

void PageWriter::end(uint64_t used) {
    text_ += "],\"exportCommand\":{\"before\":";
    appendJsonString(text_, facts_.exportBefore);
    text_ += "},\"budget\":";
    put();
    // The budget is written by its own method because used changes with each copy taken in: going
    // from 999 to 1000 makes the page a byte longer, and the planner weighs just this piece for
    // it.
    budget(used);
    text_ += '}';
    put();
    sink_.append(pageTail());
}

void PageWriter::budget(uint64_t used) {
    const ReportBudget& b = facts_.budget;
    text_ += "{\"page\":" + std::to_string(b.page) + ",\"headers\":" + std::to_string(b.headers) +
             ",\"preview\":" + std::to_string(report::kPreviewBytes) + ",\"copy\":" + std::to_string(b.copy) +
             ",\"used\":" + std::to_string(used) + ",\"rowsLeftOut\":" + std::to_string(tree_.rowsLeftOut) +
             ",\"rowsFilter\":";
    appendJsonString(text_, tree_.rowsFilter);
    text_ += '}';
    put();
}

// A chunk size of 0 becomes 1: reading into an empty buffer would return no bytes, which the copy
// loop takes for the end of the file.
ReportWriter::ReportWriter(Run& run, const PageFacts& facts, const ReportTree& tree, const ReportPlan& plan)
    : run_(run), facts_(facts), tree_(tree), plan_(plan), chunk_(run.env.chunkSize == 0 ? 1 : run.env.chunkSize) {}

// The plan must have been made for this tree in its present order, as both are read by the same
// index. Returns false when Ctrl-C stopped it or a copy failed, and only the latter sets
// failedCopy. One writer serves one call, since copyBytes is summed up and not reset.
bool ReportWriter::write(PageSink& sink) {
    PageWriter page(sink, facts_, tree_);
    PageCounts counts = countsOf(tree_);
    counts.embedded = plan_.copies.size();
    page.top(counts);
    const std::vector<ReportMessage>& ms = tree_.messages;
    std::string detailJson;
    for (size_t i = 0; i < ms.size(); ++i) {
        if (run_.stopRequested()) return false;
        const MessagePlan& p = plan_.messages[i];
        bool in = false;
        if (p.detailIn) {
            // Read again here because the plan keeps only the size of each view, not its text.
            // That way one detail at a time is in memory, however many messages there are.
            MessageDetail detail;
            readMessageDetail(run_, ms[i], chunk_, &detail);  // a failure is in the detail's note
            detailJson.clear();
            appendDetailJson(detailJson, detail);
            // A copy that grew since it was measured is left out, so the page keeps its bound.
            in = detailJson.size() <= p.detailBytes;
        }
        page.message(i, p.copy, in ? &detailJson : nullptr);
        if (!sink.ok()) return true;  // the caller sees the sink's failure
    }
    page.copiesStart();
    // Written in the order of plan_.copies, since the rows above already name their copies by that
    // index.
    for (size_t n = 0; n < plan_.copies.size(); ++n)
        if (!copy(page, sink, n)) return false;
    page.leftOutStart();
    bool first = true;
    // Newest first, and with every copy not in the page, including those that were unreadable or
    // being written.
    for (size_t k = ms.size(); k-- > 0;) {
        if (!ms[k].hasCopy || plan_.messages[k].copy >= 0) continue;
        page.leftOutEntry(first, ms[k]);
        first = false;
    }
    // The sum of the bytes really read, known only now that the copies are written.
    page.end(copyBytes);
    return true;
}

// The copy read in chunks as it is written: whole groups of three bytes go out at once,
// the one or two left wait for more.
bool ReportWriter::copy(PageWriter& page, PageSink& sink, size_t n) {
    const size_t k = plan_.copies[n];
    const ReportMessage& m = tree_.messages[k];
    // Records which copy failed and why, and returns false. A stop returns false without coming
    // through here, and so the caller can tell the two apart.
    const auto fail = [&](bool writing, std::string why) {
        failedCopy = k;
        beingWritten = writing;
        failure = std::move(why);
        return false;
    };
    const std::string without = "the page lists its message without it";
    // Written before the copy is opened, so any failure from here on leaves a begun entry in the
    // page. That is why the caller discards the whole page instead of going on with the next copy.
    page.copyStart(n, m);
    LiveCopy file(run_);
    bool writing = false;
    tools::Status s = file.open(m.copyPath, m.copySize, &writing);
    if (!s.ok())
        return fail(false, m.copyShown + " cannot be read: " + tools::describe(s, tools::Detail::cause) + "; " + without);
    if (writing)
        return fail(true, "notice: " + m.copyShown + " is being written by the plug-in; " + without +
                              " (run the report again)");
    std::string carry, encoded;
    uint64_t size = 0;
    for (;;) {
        if (run_.stopRequested()) return false;
        size_t got = 0;
        s = file.file().read(chunk_.data(), chunk_.size(), &got);
        if (!s.ok())
            return fail(false, m.copyShown + " could not be read to its end: " +
                                   tools::describe(s, tools::Detail::cause) + "; " + without);
        if (got == 0) break;
        size += got;
        carry.append(chunk_.data(), got);
        // Base64 turns three bytes into four characters and pads only at the end, so encoding a
        // part of a group would put padding into the middle. With chunks of 64 bytes, the first
        // gives 63 and carries 1, the second makes 65, gives 63 and carries 2, and the third makes
        // 66 and carries none.
        const size_t whole = carry.size() / 3 * 3;
        encoded.clear();
        appendBase64(encoded, std::string_view(carry).substr(0, whole));
        sink.append(encoded);
        carry.erase(0, whole);
    }
    // Asked after the last read and before the entry is closed, so that a copy which changed on
    // the way is not passed off as whole. It counts as being written, not as unreadable.
    if (!file.unchanged(size))
        return fail(true, "notice: " + m.copyShown + " changed while it was read: the plug-in is writing it; " +
                              without + " (run the report again)");
    // The one or two bytes left get their padding here; with none left, nothing is added.
    encoded.clear();
    appendBase64(encoded, carry);
    sink.append(encoded);
    page.copyEnd(size);
    copyBytes += size;
    return true;
}

}  // namespace store
}  // namespace brindlow
