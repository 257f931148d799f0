// brindlow-store report: one self-contained page (tools/report/page/) over the tree,
// read through the same walk as search and export (store_walk.h). Every week is walked,
// so that a spam sender who also appears in non-spam lines is known whatever the
// filters; the messages the filters take are held (their texts already safe: some 400
// bytes each and the texts of its log line). Details are read newest first, one at a
// time, to measure them, until the next would not fit in the page's budget; only those
// are read again to write them (no more than one detail is held at once), and the
// copies chosen for the page are streamed into base64 as they are written.
// The page is written under a temporary name beside --out and renamed when complete
// (tools/common/partial_file.h); Ctrl-C or a failure removes it.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/version.h"
#include "report_page.h"
#include "common/partial_file.h"
#include "common/safe_text.h"
#include "store/export.h"
#include "store/report.h"
#include "store/run.h"
#include "store/search.h"
#include "store/walk.h"
#include "store/writer.h"
#include "common/version.h"

namespace brindlow {
namespace store {
namespace {

enum class Kind : uint8_t { spam, whitelisted, other };
enum class MessageStatus : uint8_t { ok, uncertain, unreadable };

const char* kindName(Kind k) { return k == Kind::spam ? "spam" : k == Kind::whitelisted ? "whitelisted" : "other"; }

// One message of the page, its texts through safeText.
struct ReportMessage {
    StoreStamp stamp{};
    bool haveStamp = false;
    int64_t time = 0;        // with a stamp
    uint32_t week = 0;       // index in the report's weeks
    std::string markers;     // "S-i", or "" when the line has none
    Kind kind = Kind::other;
    MessageStatus status = MessageStatus::unreadable;
    ReportReason reason;     // list unclear with an empty text for an unreadable line
    std::string fromName, fromAddress, subject, to;
    bool hasCopy = false;
    std::string copyPath;     // absolute, when hasCopy
    std::string copyShown;    // below the configuration folder, for messages
    uint64_t copySize = 0;    // as listed
    uint64_t detailBytes = 4; // the detail's JSON as measured ("null" when not embedded)
    bool detailIn = false;    // its detail is embedded (only with a copy)
    uint32_t where = 0;       // index in the report's log names
    uint64_t line = 0;
    uint64_t order = 0;       // in the walk
    int64_t copyIndex = -1;   // in the page's copies; -1: not embedded
};

struct ReportWeek {
    WeekName week{};
    std::string name;
};

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isMarker(char c, char yes, char no) { return c == yes || c == no; }

// The markers as stored after the stamp, when they are there.
std::string markersAfter(std::string_view line, size_t stampLength) {
    const size_t at = stampLength + 1;
    if (stampLength == 0 || line.size() < at + 3 || line[stampLength] != ' ') return std::string();
    if (!isMarker(line[at], 'S', '-') || !isMarker(line[at + 1], 'W', '-') || !isMarker(line[at + 2], '-', 'i'))
        return std::string();
    return std::string(line.substr(at, 3));
}

Kind kindOf(std::string_view markers) {
    if (!markers.empty() && markers[0] == 'S') return Kind::spam;
    if (markers.size() > 1 && markers[1] == 'W') return Kind::whitelisted;
    return Kind::other;
}

// The stamp's second: its two-digit year in the century of its week folder.
int64_t stampTime(const StoreStamp& s, const WeekName& week) {
    const int64_t year = week.year - week.year % 100 + s.year2;
    return daysFromCivil(year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 + s.second;
}

ReportReason safeReason(ReportReason r) {
    r.name = tools::safeText(r.name);
    r.address = tools::safeText(r.address);
    r.match = tools::safeText(r.match);
    r.text = tools::safeText(r.text);
    return r;
}

class Collector final : public RowVisitor {
public:
    explicit Collector(Run& run) : run_(run) {}

    TreeWalk* walk = nullptr;
    bool weekTaken = false;   // the week being walked is one the filters take
    uint32_t weekIndex = 0;
    WeekName week{};

    std::vector<ReportMessage> messages;
    std::vector<std::string> wheres;
    std::unordered_map<std::string, uint32_t> goodSenders;  // non-spam From addresses, lowercased
    uint64_t notSearched = 0;
    uint64_t unreadableCopies = 0;

    bool row(const MessageRow& row, std::string_view line, const ParsedLogLine& parsed,
             const CopyFile* copy) override {
        std::string name, address;
        // Outside the filters' weeks only the senders of non-spam lines are wanted.
        if (row.haveTexts && (weekTaken || !row.isSpam)) {
            splitFrom(row.status == LineStatus::ok ? std::string_view(row.storedFullFrom) : std::string_view(row.from),
                      run_.env.system.charsets(), &name, &address);
            name = tools::safeText(name);
            address = tools::safeText(address);
            if (!row.isSpam && !address.empty()) ++goodSenders[lowerAscii(address)];
        }
        if (!weekTaken) return true;
        if (!row.haveTexts && filterNeedsTexts(run_.options.filter)) {
            ++notSearched;
            return true;
        }
        if (!filterTakesRow(run_.options.filter, row)) return true;
        ReportMessage m = place(row);
        m.stamp = row.stamp;
        m.haveStamp = true;
        m.time = stampTime(row.stamp, week);
        m.markers = markersAfter(line, parsed.stampLength);
        m.kind = kindOf(m.markers);
        if (row.haveTexts) {
            m.status = row.status == LineStatus::ok ? MessageStatus::ok : MessageStatus::uncertain;
            std::string result;
            appendReadable(parsed.readings[0].result.of(line), run_.env.system.charsets(), &result);
            m.reason = safeReason(parseReason(result));
            m.fromName = std::move(name);
            m.fromAddress = std::move(address);
            m.subject = tools::safeText(row.subject);
            m.to = tools::safeText(row.to);
        } else {
            m.reason.list = ReportReason::List::unclear;
        }
        take(std::move(m), copy);
        return !run_.stopRequested();
    }

    bool unreadable(const MessageRow& where, const tools::Line& line, bool) override {
        if (!weekTaken) return true;
        // The stamp and markers may still be there (a NUL or a stray CR in the line).
        parseStampAndMarkers(line.text, parsed_);
        MessageRow probe;
        probe.week = where.week;
        probe.stamp = parsed_.stamp;
        probe.isSpam = parsed_.isSpam;
        probe.isWhitelisted = parsed_.isWhitelisted;
        probe.auxFlag = parsed_.auxFlag;
        const bool stamped = parsed_.stampLength > 0;
        if (filterNeedsTexts(run_.options.filter)) {
            ++notSearched;
            return true;
        }
        if (!stamped && !run_.options.filter.stamps.empty()) return true;
        if (!filterTakesRow(run_.options.filter, probe)) return true;
        ReportMessage m = place(where);
        m.haveStamp = stamped;
        if (stamped) {
            m.stamp = parsed_.stamp;
            m.time = stampTime(parsed_.stamp, week);
            m.markers = markersAfter(line.text, parsed_.stampLength);
        }
        m.kind = kindOf(m.markers);
        m.status = MessageStatus::unreadable;
        m.reason.list = ReportReason::List::unclear;
        take(std::move(m), stamped && walk != nullptr ? walk->copyFor(parsed_.stamp) : nullptr);
        return !run_.stopRequested();
    }

private:
    ReportMessage place(const MessageRow& row) {
        const std::string where = shownPath(row.directory + "\\" + row.logName);
        if (wheres.empty() || wheres.back() != where) wheres.push_back(where);
        ReportMessage m;
        m.week = weekIndex;
        m.where = static_cast<uint32_t>(wheres.size() - 1);
        m.line = row.line;
        m.order = messages.size();
        return m;
    }

    void take(ReportMessage m, const CopyFile* copy) {
        if (copy != nullptr) {
            m.hasCopy = true;
            m.copyPath = copy->path;
            m.copyShown = copy->shown;
            m.copySize = copy->size;
        }
        messages.push_back(std::move(m));
    }

    Run& run_;
    ParsedLogLine parsed_;
};

// The JSON of the reason object.
void appendReason(std::string& out, const ReportReason& r) {
    out += "{\"list\":\"";
    out += listName(r.list);
    out += "\",\"by\":\"";
    out += r.by == ReportReason::By::from ? "from" : r.by == ReportReason::By::address ? "address" : "";
    out += "\",\"name\":";
    appendJsonString(out, r.name);
    out += ",\"address\":";
    appendJsonString(out, r.address);
    out += ",\"body\":";
    out += r.body ? "true" : "false";
    out += ",\"match\":";
    if (r.hasMatch) appendJsonString(out, r.match);
    else out += "null";
    out += ",\"text\":";
    appendJsonString(out, r.list == ReportReason::List::unclear && r.text.empty() ? std::string() : r.text);
    out += '}';
}

void appendField(std::string& out, const char* name, std::string_view text) {
    out += ",\"";
    out += name;
    out += "\":";
    appendJsonString(out, text);
}

// The (key, name) pairs a reason counts for (DATA.md's reason count).
std::vector<std::pair<std::string, std::string>> reasonKeys(const ReportReason& r) {
    std::vector<std::pair<std::string, std::string>> keys;
    using L = ReportReason::List;
    if (r.list == L::blist || r.list == L::wlist || r.list == L::aWlist) {
        keys.push_back({std::string(listName(r.list)) + (r.by == ReportReason::By::from ? "-from" : "-address"), ""});
    } else if (r.list == L::named || r.list == L::text) {
        keys.push_back({listName(r.list), r.name});
    } else if (r.list == L::timeOut || r.list == L::unclear) {
        keys.push_back({listName(r.list), ""});
    }
    if (r.body) keys.push_back({"body", ""});
    if (r.hasMatch) keys.push_back({"match", ""});
    if (r.list == L::none && !r.body && !r.hasMatch) keys.push_back({"none", ""});
    return keys;
}

class ReportWriter {
public:
    ReportWriter(Run& run, Collector& c, std::vector<ReportWeek> weeks)
        : run_(run), c_(c), weeks_(std::move(weeks)), budget_(run.env.reportBudget) {}

    void prepare() {
        std::vector<ReportMessage>& ms = c_.messages;
        std::sort(ms.begin(), ms.end(), [](const ReportMessage& a, const ReportMessage& b) {
            if (a.haveStamp != b.haveStamp) return !a.haveStamp;
            if (a.haveStamp) {
                if (a.time != b.time) return a.time < b.time;
                if (a.stamp.sequence != b.stamp.sequence) return a.stamp.sequence < b.stamp.sequence;
            }
            return a.order < b.order;
        });
        chunk_.resize(run_.env.chunkSize == 0 ? 1 : run_.env.chunkSize);
        // The list rows always; then the details, newest first, up to the first that
        // would not fit (each is read to measure it, then dropped).
        planned_ = pageBytes() + kSlack;
        for (size_t k = ms.size(); k-- > 0;) {
            ReportMessage& m = ms[k];
            if (!m.hasCopy) continue;
            if (run_.stopRequested()) return;
            std::string detail;
            detailOf(m, &detail, true);
            // "detail":null,"detailLeftOut":true becomes "detail":{...},"detailLeftOut":false.
            const uint64_t cost = detail.size() + 1 - 4;
            if (planned_ + cost > budget_.page) break;
            planned_ += cost;
            m.detailBytes = detail.size();
            m.detailIn = true;
        }
    }

    // Chooses the copies: newest first, each that fits in what the budget leaves.
    void choose() {
        uint64_t used = planned_;
        int64_t next = 0;
        std::vector<ReportMessage>& ms = c_.messages;
        for (size_t k = ms.size(); k-- > 0;) {
            ReportMessage& m = ms[k];
            if (!m.hasCopy || m.copySize > budget_.copy) continue;
            const uint64_t cost = copyObjectBytes(m) + 1 + digits(next);
            if (used + cost > budget_.page) continue;
            used += cost;
            m.copyIndex = next++;
            embedded_.push_back(k);
        }
    }

    // The whole page into out; false when it stopped (Ctrl-C) or a copy could not be read.
    bool write(BufferedWriter& out) {
        out.append(std::string_view(reinterpret_cast<const char*>(report::kReportPageHead),
                                    report::kReportPageHeadSize));
        std::string text;
        appendTop(text);
        out.append(text);
        const std::vector<ReportMessage>& ms = c_.messages;
        for (size_t i = 0; i < ms.size(); ++i) {
            if (run_.stopRequested()) return false;
            text.clear();
            if (i > 0) text += ',';
            std::string detail;
            if (ms[i].detailIn) detailOf(ms[i], &detail, false);
            // A copy that grew since it was measured is left out, so the page keeps its bound.
            const bool in = ms[i].detailIn && detail.size() <= ms[i].detailBytes;
            appendMessage(text, ms[i], ms[i].copyIndex, in ? std::string_view(detail) : "null", ms[i].hasCopy && !in);
            out.append(text);
            if (!out.status().ok()) return true;  // the caller sees the status
        }
        out.append("],\"copies\":[");
        for (size_t n = 0; n < embedded_.size(); ++n) {
            if (n > 0) out.append(",");
            if (!writeCopy(out, ms[embedded_[n]])) return false;
        }
        text.clear();
        appendTail(text, used_);
        out.append(text);
        out.append(std::string_view(reinterpret_cast<const char*>(report::kReportPageTail),
                                    report::kReportPageTailSize));
        return true;
    }

    size_t embedded() const { return embedded_.size(); }
    uint64_t detailsLeftOut() const {
        uint64_t n = 0;
        for (const ReportMessage& m : c_.messages) n += m.hasCopy && !m.detailIn ? 1 : 0;
        return n;
    }
    uint64_t copies() const {
        uint64_t n = 0;
        for (const ReportMessage& m : c_.messages) n += m.hasCopy ? 1 : 0;
        return n;
    }
    uint64_t unreadableCopies = 0;
    std::string failure;  // why write() gave up on a copy

private:
    // Room kept for numbers whose digits the choice changes (counts, budget.used).
    static constexpr uint64_t kSlack = 64;

    static uint64_t digits(uint64_t v) {
        uint64_t n = 1;
        while (v >= 10) v /= 10, ++n;
        return n;
    }

    uint64_t copyObjectBytes(const ReportMessage& m) const {
        // {"stamp":"S","base64":"B","size":N}
        return 10 + formatStamp(m.stamp).size() + 12 + base64Length(m.copySize) + 9 + digits(m.copySize) + 1;
    }

    void detailOf(const ReportMessage& m, std::string* out, bool firstPass) {
        std::unique_ptr<tools::ReadableFile> file;
        tools::Status s = run_.env.fs.openRead(m.copyPath, &file);
        MessageDetail detail;
        if (s.ok()) s = readDetail(*file, chunk_.data(), chunk_.size(), budget_.headers,
                                   run_.env.system.previewCharsets(), &detail);
        if (!s.ok()) {
            if (detail.previewNote.empty()) detail.previewNote = "the copy cannot be read: " + tools::safeText(reason(s));
            if (firstPass) {
                ++unreadableCopies;
                run_.error(m.copyShown + " cannot be read: " + reason(s) + "; its view in the page says so");
            }
        }
        appendDetailJson(*out, detail);
    }

    // The page's size with no copy and no detail in it.
    uint64_t pageBytes() {
        std::string text;
        appendTop(text);
        uint64_t total = report::kReportPageHeadSize + report::kReportPageTailSize + text.size();
        std::string one;
        for (size_t i = 0; i < c_.messages.size(); ++i) {
            one.clear();
            appendMessage(one, c_.messages[i], -1, "null", c_.messages[i].hasCopy);
            total += one.size() + (i > 0 ? 1 : 0);
        }
        text.clear();
        appendTail(text, 0);
        return total + text.size();
    }

    void appendMessage(std::string& out, const ReportMessage& m, int64_t copyIndex, std::string_view detail,
                       bool detailLeftOut) const {
        out += "{\"stamp\":";
        appendJsonString(out, m.haveStamp ? formatStamp(m.stamp) : std::string());
        out += ",\"time\":";
        out += m.haveStamp ? std::to_string(m.time) : std::string("null");
        appendField(out, "week", weeks_[m.week].name);
        out += ",\"kind\":\"";
        out += kindName(m.kind);
        out += '"';
        appendField(out, "markers", m.markers);
        out += ",\"status\":\"";
        out += m.status == MessageStatus::ok ? "ok" : m.status == MessageStatus::uncertain ? "uncertain" : "unreadable";
        out += "\",\"reason\":";
        appendReason(out, m.reason);
        appendField(out, "fromName", m.fromName);
        appendField(out, "fromAddress", m.fromAddress);
        appendField(out, "subject", m.subject);
        appendField(out, "to", m.to);
        out += ",\"hasCopy\":";
        out += m.hasCopy ? "true" : "false";
        out += ",\"copy\":";
        out += copyIndex >= 0 ? std::to_string(copyIndex) : std::string("null");
        appendField(out, "where", c_.wheres[m.where]);
        out += ",\"line\":" + std::to_string(m.line);
        out += ",\"detail\":";
        out.append(detail);
        out += ",\"detailLeftOut\":";
        out += detailLeftOut ? "true" : "false";
        out += '}';
    }

    void appendTop(std::string& out) const {
        const std::vector<ReportMessage>& ms = c_.messages;
        out += "{\"format\":\"brindlow-report\",\"version\":1,\"generated\":" + std::to_string(run_.env.system.now());
        appendField(out, "tool", std::string("brindlow-store ") + BRINDLOW_VERSION_TEXT + " (build " +
                                     tools::buildId() + ")");
        appendField(out, "tree", shownPath(run_.root.full));
        out += ",\"filters\":[";
        const std::vector<std::string> filters = filterTexts();
        for (size_t i = 0; i < filters.size(); ++i) {
            if (i > 0) out += ',';
            appendJsonString(out, tools::safeText(filters[i]));
        }
        out += "],\"weeks\":[";
        for (size_t i = 0; i < weeks_.size(); ++i) {
            int64_t first = 0, last = 0;
            weekSpan(weeks_[i].week, first, last);
            if (i > 0) out += ',';
            out += "{\"name\":";
            appendJsonString(out, weeks_[i].name);
            out += ",\"first\":\"" + dateOfDay(first) + "\",\"last\":\"" + dateOfDay(last) + "\"}";
        }
        // counts
        uint64_t spam = 0, white = 0, other = 0, copies = 0, unreadable = 0;
        for (const ReportMessage& m : ms) {
            (m.kind == Kind::spam ? spam : m.kind == Kind::whitelisted ? white : other)++;
            copies += m.hasCopy ? 1 : 0;
            unreadable += m.status == MessageStatus::unreadable ? 1 : 0;
        }
        const uint64_t embedded = embedded_.size();
        out += "],\"counts\":{\"messages\":" + std::to_string(ms.size()) + ",\"spam\":" + std::to_string(spam) +
               ",\"whitelisted\":" + std::to_string(white) + ",\"other\":" + std::to_string(other) +
               ",\"copies\":" + std::to_string(copies) + ",\"embedded\":" + std::to_string(embedded) +
               ",\"leftOut\":" + std::to_string(copies - embedded) + ",\"unreadable\":" + std::to_string(unreadable) +
               "}";
        appendChart(out);
        appendReasons(out);
        appendDomains(out);
        appendCheckFirst(out);
        out += ",\"messages\":[";
    }

    void appendChart(std::string& out) const {
        struct Bar {
            std::string label;
            uint64_t n[3] = {0, 0, 0};
        };
        std::vector<Bar> bars;
        const std::vector<ReportMessage>& ms = c_.messages;
        const bool days = weeks_.size() == 1;
        if (days) {
            int64_t first = 0, last = 0;
            weekSpan(weeks_[0].week, first, last);
            for (int64_t d = first; d <= last; ++d) bars.push_back(Bar{dateOfDay(d)});
            for (const ReportMessage& m : ms) {
                if (!m.haveStamp) continue;
                const int64_t day = (m.time >= 0 ? m.time : m.time - 86399) / 86400;
                if (day >= first && day <= last) ++bars[static_cast<size_t>(day - first)].n[static_cast<int>(m.kind)];
            }
        } else {
            for (const ReportWeek& w : weeks_) bars.push_back(Bar{w.name});
            for (const ReportMessage& m : ms) ++bars[m.week].n[static_cast<int>(m.kind)];
        }
        out += ",\"chart\":{\"unit\":\"";
        out += days ? "day" : "week";
        out += "\",\"bars\":[";
        for (size_t i = 0; i < bars.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"label\":";
            appendJsonString(out, bars[i].label);
            out += ",\"spam\":" + std::to_string(bars[i].n[0]) + ",\"whitelisted\":" + std::to_string(bars[i].n[1]) +
                   ",\"other\":" + std::to_string(bars[i].n[2]) + "}";
        }
        out += "]}";
    }

    void appendReasons(std::string& out) const {
        std::map<std::pair<std::string, std::string>, uint64_t> counts;
        for (const ReportMessage& m : c_.messages)
            for (auto& key : reasonKeys(m.reason)) ++counts[key];
        std::vector<std::pair<std::pair<std::string, std::string>, uint64_t>> list(counts.begin(), counts.end());
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        out += ",\"reasons\":[";
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"key\":";
            appendJsonString(out, list[i].first.first);
            out += ",\"name\":";
            appendJsonString(out, list[i].first.second);
            out += ",\"count\":" + std::to_string(list[i].second) + "}";
        }
        out += ']';
    }

    void appendDomains(std::string& out) const {
        std::map<std::string, uint64_t> counts;
        for (const ReportMessage& m : c_.messages) {
            if (m.kind != Kind::spam) continue;
            const size_t at = m.fromAddress.rfind('@');
            if (at == std::string::npos) continue;
            ++counts[lowerAscii(std::string_view(m.fromAddress).substr(at + 1))];
        }
        std::vector<std::pair<std::string, uint64_t>> list(counts.begin(), counts.end());
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        if (list.size() > kTopDomains) list.resize(kTopDomains);
        out += ",\"spamDomains\":[";
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"domain\":";
            appendJsonString(out, list[i].first);
            out += ",\"count\":" + std::to_string(list[i].second) + "}";
        }
        out += ']';
    }

    void appendCheckFirst(std::string& out) const {
        const std::vector<ReportMessage>& ms = c_.messages;
        std::string seen, one;
        for (size_t k = ms.size(); k-- > 0;) {
            const ReportMessage& m = ms[k];
            if (m.kind != Kind::spam) continue;
            if (!m.fromAddress.empty()) {
                const auto found = c_.goodSenders.find(lowerAscii(m.fromAddress));
                if (found != c_.goodSenders.end()) {
                    if (!seen.empty()) seen += ',';
                    seen += "{\"message\":" + std::to_string(k) + ",\"goodLines\":" + std::to_string(found->second) +
                            "}";
                }
            }
            const ReportReason& r = m.reason;
            if ((r.list == ReportReason::List::named || r.list == ReportReason::List::text) && !r.body && !r.hasMatch) {
                if (!one.empty()) one += ',';
                one += std::to_string(k);
            }
        }
        out += ",\"checkFirst\":{\"seenInGood\":[" + seen + "],\"oneList\":[" + one + "]}";
    }

    void appendTail(std::string& out, uint64_t used) const {
        out += "],\"leftOut\":[";
        bool first = true;
        const std::vector<ReportMessage>& ms = c_.messages;
        for (size_t k = ms.size(); k-- > 0;) {
            if (!ms[k].hasCopy || ms[k].copyIndex >= 0) continue;
            if (!first) out += ',';
            first = false;
            appendJsonString(out, formatStamp(ms[k].stamp));
        }
        // Paths shown as search shows them: each name through safeText, separators kept.
        std::string before = "brindlow-store export " + cmdArgument(shownPath(run_.root.full));
        if (!run_.options.dll.empty()) {
            std::string dll = run_.options.dll;
            std::string full;
            if (run_.env.fs.fullPath(dll, &full).ok()) dll = full;
            before += " --dll " + cmdArgument(shownPath(dll));
        }
        before += " --stamp ";
        out += "],\"exportCommand\":{\"before\":";
        appendJsonString(out, before);
        out += ",\"after\":";
        appendJsonString(out, " --eml .");
        out += "},\"budget\":{\"page\":" + std::to_string(budget_.page) +
               ",\"headers\":" + std::to_string(budget_.headers) +
               ",\"preview\":" + std::to_string(report::kPreviewBytes) + ",\"copy\":" + std::to_string(budget_.copy) +
               ",\"used\":" + std::to_string(used) + "}}";
    }

    std::vector<std::string> filterTexts() const {
        const SearchFilter& f = run_.options.filter;
        std::vector<std::string> out;
        if (f.haveWeeks) {
            const auto week = [](int32_t key) { return formatWeek(WeekName{key / 100, key % 100}); };
            out.push_back("--weeks " + week(f.firstWeek) + (f.firstWeek == f.lastWeek ? "" : "-" + week(f.lastWeek)));
        }
        for (const StoreStamp& s : f.stamps) out.push_back("--stamp " + formatStamp(s));
        if (f.spam != Tristate::any) out.push_back(f.spam == Tristate::yes ? "--spam" : "--not-spam");
        if (f.whitelisted != Tristate::any)
            out.push_back(f.whitelisted == Tristate::yes ? "--whitelisted" : "--not-whitelisted");
        if (f.from) out.push_back("--from " + *f.from);
        if (f.to) out.push_back("--to " + *f.to);
        if (f.subject) out.push_back("--subject " + *f.subject);
        return out;
    }

    // {"stamp":"S","base64":"...","size":N}, the copy read in chunks as it is written.
    bool writeCopy(BufferedWriter& out, const ReportMessage& m) {
        out.append("{\"stamp\":\"" + formatStamp(m.stamp) + "\",\"base64\":\"");
        std::unique_ptr<tools::ReadableFile> file;
        tools::Status s = run_.env.fs.openRead(m.copyPath, &file);
        if (!s.ok()) {
            failure = m.copyShown + " cannot be read: " + reason(s);
            return false;
        }
        // Whole groups of three bytes go out at once; the one or two left wait for more.
        std::string carry, encoded;
        uint64_t size = 0;
        for (;;) {
            if (run_.stopRequested()) return false;
            size_t got = 0;
            s = file->read(chunk_.data(), chunk_.size(), &got);
            if (!s.ok()) {
                failure = m.copyShown + " could not be read to its end: " + reason(s);
                return false;
            }
            if (got == 0) break;
            size += got;
            carry.append(chunk_.data(), got);
            const size_t whole = carry.size() / 3 * 3;
            encoded.clear();
            appendBase64(encoded, std::string_view(carry).substr(0, whole));
            out.append(encoded);
            carry.erase(0, whole);
        }
        encoded.clear();
        appendBase64(encoded, carry);
        out.append(encoded);
        out.append("\",\"size\":" + std::to_string(size) + "}");
        used_ += size;
        return true;
    }

    static constexpr size_t kTopDomains = 10;

    Run& run_;
    Collector& c_;
    std::vector<ReportWeek> weeks_;
    ReportBudget budget_;
    std::vector<size_t> embedded_;  // message indices, in the order of the page's copies
    std::vector<char> chunk_;
    uint64_t planned_ = 0;  // the page's bytes with the details chosen, the slack included
    uint64_t used_ = 0;
};

// The first bytes of an existing file hold the generator element of an earlier report.
bool earlierReport(Run& run, const std::string& path) {
    std::unique_ptr<tools::ReadableFile> file;
    if (!run.env.fs.openRead(path, &file).ok()) return false;
    std::string head(kReportSignatureBytes, '\0');
    size_t have = 0;
    while (have < head.size()) {
        size_t got = 0;
        if (!file->read(&head[have], head.size() - have, &got).ok() || got == 0) break;
        have += got;
    }
    head.resize(have);
    return head.find(kReportGeneratorMeta) != std::string::npos;
}

}  // namespace

int runReport(Run& run) {
    if (!run.resolveRoot()) return tools::kExitProblems;
    run.loadSettings();
    std::vector<WeekFolder> weeks;
    if (!run.listWeeks(&weeks, nullptr)) return tools::kExitProblems;

    // Where the page goes: never inside the tree, never over a file that is not a report.
    tools::FileSystem& fs = run.env.fs;
    std::string target;
    tools::Status s = fs.fullPath(run.options.out, &target);
    if (!s.ok()) {
        run.error("\"" + run.options.out + "\" cannot be used as a file name: " + reason(s));
        return tools::kExitProblems;
    }
    if (insideTree(run, treeFolderIds(run), target)) {
        run.error(target + " lies inside the configuration folder " + run.root.full +
                  " (by its own name, a short name or a link into it): the report is written only outside the tree");
        return tools::kExitProblems;
    }
    tools::FileInfo info;
    s = fs.info(target, &info);
    const bool replace = s.ok();
    if (replace) {
        if (info.kind != tools::EntryKind::file) {
            run.error(target + (info.kind == tools::EntryKind::directory ? " is a folder" : " is a link or device") +
                      ": the report is written only to a file");
            return tools::kExitProblems;
        }
        if (!run.options.force && !earlierReport(run, target)) {
            run.error(target + " exists and is not a page that brindlow-store report wrote: it is not replaced "
                               "(--force replaces it)");
            return tools::kExitProblems;
        }
    } else if (!fs.isNotFound(s)) {
        run.error("cannot look at " + target + ": " + reason(s));
        return tools::kExitProblems;
    }

    std::vector<ReportWeek> shown;
    Collector collector(run);
    TreeWalk walk(run, collector);
    collector.walk = &walk;
    for (const WeekFolder& w : weeks) {
        if (walk.stopped) break;
        collector.weekTaken = filterTakesWeek(run.options.filter, w.week);
        collector.week = w.week;
        if (collector.weekTaken) {
            collector.weekIndex = static_cast<uint32_t>(shown.size());
            shown.push_back(ReportWeek{w.week, w.name});
        }
        walk.week(w);
    }
    if (walk.stopped && run.stopRequested()) {
        run.print("stopped by Ctrl-C: no page was written\n");
        return tools::kExitInterrupted;
    }

    ReportWriter writer(run, collector, std::move(shown));
    writer.prepare();
    if (run.stopRequested()) {
        run.print("stopped by Ctrl-C: no page was written\n");
        return tools::kExitInterrupted;
    }
    writer.choose();

    tools::PartialFile page(fs);
    s = page.create(target);
    if (!s.ok()) {
        if (page.leftOver())
            run.error(page.path() +
                      " exists (left by a report that was cut short?): remove it, or write to another file");
        else
            run.error("cannot create " + page.path() + ": " + reason(s));
        return tools::kExitProblems;
    }
    BufferedWriter out(page.file());
    const bool complete = writer.write(out);
    if (!complete && run.stopRequested()) {
        dropPartial(run, page, "stopped by Ctrl-C while writing the page", "page");
        return tools::kExitInterrupted;
    }
    if (!complete) {
        dropPartial(run, page, writer.failure, "page");
        return tools::kExitProblems;
    }
    s = out.flush();
    if (s.ok()) s = page.commit(replace ? tools::PartialFile::Existing::replace : tools::PartialFile::Existing::keep);
    if (!s.ok()) {
        switch (page.failed()) {
        case tools::PartialFile::Step::replace:
            run.error("the page is complete in " + page.path() + " but the earlier " + target +
                      " cannot be replaced: " + reason(s));
            break;
        case tools::PartialFile::Step::rename:
            run.error("the page is complete in " + page.path() + " but cannot be named " + target + ": " + reason(s));
            break;
        default: dropPartial(run, page, "cannot write " + page.path() + ": " + reason(s), "page"); break;
        }
        return tools::kExitProblems;
    }

    const uint64_t copies = writer.copies();
    run.print("wrote " + target + ": " + counted(collector.messages.size(), "message", "messages") + ", " +
              std::to_string(writer.embedded()) + " of " + counted(copies, "quarantine copy", "quarantine copies") +
              " in the page, " + std::to_string((out.bytesAppended() + 1023) / 1024) + " KiB\n");
    if (writer.detailsLeftOut() > 0)
        run.print("the header lines and text of the " + counted(writer.detailsLeftOut(), "oldest message", "oldest messages") +
                  " with a copy were left out to keep the page within its size\n");
    if (writer.embedded() < copies)
        run.print("the copies left out (the page lists them) are exported with brindlow-store export --stamp\n");
    run.print("open it in a browser; it holds mail addresses and subjects: do not put it on a public server\n");
    if (walk.unreadableLines > 0)
        run.error(counted(walk.unreadableLines, "log line", "log lines") +
                  " could not be read into columns; the page lists them as unreadable (see verify)");
    if (walk.unreadableFiles > 0)
        run.error(counted(walk.unreadableFiles, "folder or log", "folders or logs") + " could not be read");
    if (collector.notSearched > 0)
        run.error(counted(collector.notSearched, "log line", "log lines") +
                  " whose columns cannot be told were not searched by text");
    const bool partialInput = walk.unreadableFiles > 0 || collector.notSearched > 0 || writer.unreadableCopies > 0;
    return partialInput ? tools::kExitPartial : tools::kExitOk;
}

}  // namespace store
}  // namespace brindlow
