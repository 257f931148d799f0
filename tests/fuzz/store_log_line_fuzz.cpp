// Fuzz target: the store tool reading a log line back into its columns. Input: five
// widths, a mode, then either the line's bytes (mode "raw") or the header texts and
// result of a message whose line the plug-in's own composer writes. Properties: no read
// outside the line; every reading it reports has the columns at the places and widths
// the widths give, in order, ending at the line's end; the status agrees with the
// readings; a stamp it reads is the line's first bytes; and a line the plug-in wrote is
// never called damaged and reads back to what was written: its one reading (or, when
// the line can be cut more than one way, one of its readings) holds the result text and
// each column exactly as the composer was given them (the full From and the full
// Subject together, as the blank between them may belong to either).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "support/log_line_text.h"
#include "recording/header_capture.h"
#include "recording/log_line.h"
#include "store/log_line.h"

namespace brindlow {
namespace {

using store::LineStatus;
using store::LogReading;
using store::LogWidths;
using store::ParsedLogLine;

// Widths kept small enough that composed lines stay short, but any sign.
int32_t width(fuzz::Fields& fields) {
    const int64_t n = fields.number();
    return static_cast<int32_t>(n % 300);
}

void checkReadings(const std::string& line, const LogWidths& w, const ParsedLogLine& p) {
    FUZZ_CHECK((p.status == LineStatus::bad) == (p.problem != nullptr), "problem set exactly when bad");
    FUZZ_CHECK(p.readings.size() <= ParsedLogLine::kMaxReadings, "too many readings kept");
    FUZZ_CHECK(p.readingCount >= p.readings.size(), "count below the readings kept");
    if (p.status == LineStatus::ok) FUZZ_CHECK(p.readingCount == 1, "ok with more than one reading");
    if (p.status == LineStatus::ok || p.status == LineStatus::splitUnclear || p.status == LineStatus::unclear)
        FUZZ_CHECK(!p.readings.empty(), "a reading status without readings");
    if (p.stampLength > 0) {
        FUZZ_CHECK(p.stampLength <= line.size(), "stamp past the line");
        FUZZ_CHECK(store::formatStamp(p.stamp) == line.substr(0, p.stampLength),
                   "the stamp read is not the line's first bytes: " + fuzz::show(line));
    }
    const bool negative = w.from < 0 || w.subject < 0 || w.to < 0 || w.fullFrom < 0 || w.fullSubject < 0;
    if (negative) FUZZ_CHECK(p.readings.empty(), "readings for negative widths");
    for (const LogReading& r : p.readings) {
        const size_t offset = p.stampLength + 4;
        FUZZ_CHECK(r.resultField >= store::kResultFieldWidth && r.resultField <= store::kResultTextMax,
                   "result field out of range");
        FUZZ_CHECK(r.result.start == offset && r.result.length <= r.resultField, "result text misplaced");
        FUZZ_CHECK(r.from.start == offset + r.resultField, "From column misplaced");
        FUZZ_CHECK(r.from.length == static_cast<size_t>(w.from), "From column of the wrong width");
        FUZZ_CHECK(r.subject.start == r.from.start + r.from.length + 1, "Subject column misplaced");
        FUZZ_CHECK(r.subject.length == static_cast<size_t>(w.subject), "Subject column of the wrong width");
        FUZZ_CHECK(r.to.start == r.subject.start + r.subject.length + 1, "To column misplaced");
        FUZZ_CHECK(r.to.length == static_cast<size_t>(w.to), "To column of the wrong width");
        FUZZ_CHECK(r.fullFrom.start == r.to.start + r.to.length + 1, "full From misplaced");
        FUZZ_CHECK(r.fullFrom.length <= static_cast<size_t>(w.fullFrom), "full From wider than its width");
        FUZZ_CHECK(r.fullSubject.start == r.fullFrom.start + r.fullFrom.length + 1, "full Subject misplaced");
        FUZZ_CHECK(r.fullSubject.length <= static_cast<size_t>(w.fullSubject), "full Subject wider than its width");
        FUZZ_CHECK(r.fullSubject.start + r.fullSubject.length == line.size(), "the reading does not end the line");
        for (size_t blank : {r.subject.start - 1, r.to.start - 1, r.fullFrom.start - 1, r.fullSubject.start - 1})
            FUZZ_CHECK(line[blank] == ' ', "a separator that is no blank");
    }
}

// A column as "%-*.*s" (padded) or "%.*s" (not) writes text at a width w >= 0.
std::string column(const char* text, int32_t w, bool padded) {
    std::string out(text, std::min<size_t>(std::strlen(text), static_cast<size_t>(w)));
    if (padded && out.size() < static_cast<size_t>(w)) out.append(static_cast<size_t>(w) - out.size(), ' ');
    return out;
}

std::string withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// Whether a reading gives back the fields the composer wrote the line from.
bool readsBack(const std::string& line, const LogReading& r, const LogLineFields& f) {
    const std::string result(r.result.of(line));
    // In a field of the least width the result's own trailing blanks cannot be told from
    // the padding, and the reading cuts them all.
    const bool resultSame = r.resultField == store::kResultFieldWidth
                                ? withoutTrailingBlanks(result) == withoutTrailingBlanks(f.resultText)
                                : result == f.resultText;
    return resultSame && r.from.of(line) == column(f.texts.fromText, f.widthFrom, true) &&
           r.subject.of(line) == column(f.texts.subjectText, f.widthSubject, true) &&
           r.to.of(line) == column(f.texts.toText, f.widthTo, true) &&
           // Where the blank between the full From and the full Subject belongs cannot
           // always be told (either may end or begin with blanks): the two read as one.
           std::string(r.fullFrom.of(line)) + " " + std::string(r.fullSubject.of(line)) ==
               column(f.texts.fullFromText, f.widthFullFrom, false) + " " +
                   column(f.texts.fullSubjectText, f.widthFullSubject, false);
}

// The readings found and the columns wanted, for a failed property's message.
std::string described(const std::string& line, const ParsedLogLine& p, const LogLineFields& f) {
    auto span = [&](const store::TextSpan& t) { return fuzz::show(std::string(t.of(line))); };
    std::string out = fuzz::show(line) + " read as:";
    for (const LogReading& r : p.readings)
        out += " [result " + span(r.result) + " from " + span(r.from) + " subject " + span(r.subject) + " to " +
               span(r.to) + " full " + span(r.fullFrom) + " / " + span(r.fullSubject) + "]";
    return out + "; written from result " + fuzz::show(f.resultText) + " from " +
           fuzz::show(column(f.texts.fromText, f.widthFrom, true)) + " subject " +
           fuzz::show(column(f.texts.subjectText, f.widthSubject, true)) + " to " +
           fuzz::show(column(f.texts.toText, f.widthTo, true)) + " full " +
           fuzz::show(column(f.texts.fullFromText, f.widthFullFrom, false)) + " / " +
           fuzz::show(column(f.texts.fullSubjectText, f.widthFullSubject, false));
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const LogWidths w{width(fields), width(fields), width(fields), width(fields), width(fields)};
    const std::string mode = fields.text();
    std::string line;
    bool composed = false;
    LogLineFields f{};
    std::string subject, from, to, result;
    CapturedHeaders headers;
    if (mode == "raw") {
        line = fields.text();
    } else {
        // A message's headers and result, written by the plug-in's own composer.
        subject = "Subject:" + fields.text() + "\r\n";
        from = "From:" + fields.text() + "\r\n";
        to = "To:" + fields.text() + "\r\n";
        result = fields.text();
        if (result.size() > 258) result.resize(258);
        if (!result.empty()) result.insert(result.begin(), ' ');  // result texts start with a blank
        const char* lines[] = {subject.c_str(), from.c_str(), to.c_str()};
        captureHeaders(lines, 3, headers);
        f.messageStamp = "030415-14250107";
        f.isSpam = mode.size() % 2 == 1;
        f.isWhitelisted = mode.size() % 3 == 1;
        f.resultText = result.c_str();
        f.texts = deriveLogTexts(headers);
        f.widthFrom = w.from;
        f.widthSubject = w.subject;
        f.widthTo = w.to;
        f.widthFullFrom = w.fullFrom;
        f.widthFullSubject = w.fullSubject;
        LogLineSegments segments;
        composeLogLine(f, segments);
        line = testing_support::lineBytes(segments);
        line.pop_back();  // its line feed
        // A line feed in a text makes two lines of the file: only whole lines are read back.
        composed = line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    }
    std::unique_ptr<char[]> exact = fuzz::exactCopy(line);
    store::ParsedLogLine parsed;
    store::parseLogLine(std::string_view(exact.get(), line.size()), w, parsed);
    checkReadings(line, w, parsed);
    if (composed) {
        FUZZ_CHECK(parsed.status != store::LineStatus::bad,
                   std::string("a line the plug-in wrote is called damaged: ") + parsed.problem + " " + fuzz::show(line));
        const bool negative = w.from < 0 || w.subject < 0 || w.to < 0 || w.fullFrom < 0 || w.fullSubject < 0;
        if (!negative && parsed.readingCount <= store::ParsedLogLine::kMaxReadings) {
            bool found = false;
            for (const LogReading& r : parsed.readings) found = found || readsBack(line, r, f);
            FUZZ_CHECK(found, "no reading gives back what the plug-in wrote: " + described(line, parsed, f));
            if (parsed.status == store::LineStatus::ok)
                FUZZ_CHECK(readsBack(line, parsed.readings[0], f),
                           "the one reading is not what was written: " + described(line, parsed, f));
        }
    }
    store::ParsedLogLine stampOnly;
    store::parseStampAndMarkers(std::string_view(exact.get(), line.size()), stampOnly);
    FUZZ_CHECK(stampOnly.readings.empty(), "stamp and markers only, yet readings");
    if (parsed.status != store::LineStatus::bad)
        FUZZ_CHECK(stampOnly.status == store::LineStatus::unchecked, "a read line whose stamp and markers are refused");
    return 0;
}
