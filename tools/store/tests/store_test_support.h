// Helpers shared by the store tool's native tests: log lines made by the plug-in's own
// capture and line composer, a string sink, and a small table of charsets standing in
// for the Windows code pages.
#pragma once

#include <cctype>
#include <string>

#include "recording/header_capture.h"
#include "log_line_text.h"
#include "recording/log_line.h"
#include "store_log_line.h"
#include "store_text.h"

namespace brindlow {
namespace store {
namespace test {

// A message's header remainders (after "Subject:", "From:", "To:") and classification.
struct Message {
    std::string subject, from, to;
    std::string result;
    bool spam = true, whitelisted = false, aux = false;
};

struct Composed {
    std::string line;                   // without its line end
    std::string fullFrom, fullSubject;  // as the full columns show them
};

// The line the plug-in writes for the message at these widths.
inline Composed compose(const Message& m, const LogWidths& w, const char* stamp = "030415-14250100") {
    std::string subject = "Subject:" + m.subject + "\r\n", from = "From:" + m.from + "\r\n", to = "To:" + m.to + "\r\n";
    const char* lines[] = {subject.c_str(), from.c_str(), to.c_str()};
    CapturedHeaders headers;
    captureHeaders(lines, 3, headers);
    LogTexts texts = deriveLogTexts(headers);
    LogLineFields f{};
    f.messageStamp = stamp;
    f.isSpam = m.spam;
    f.isWhitelisted = m.whitelisted;
    f.auxFlag = m.aux;
    f.resultText = m.result.c_str();
    f.texts = texts;
    f.widthFrom = w.from;
    f.widthSubject = w.subject;
    f.widthTo = w.to;
    f.widthFullFrom = w.fullFrom;
    f.widthFullSubject = w.fullSubject;
    LogLineSegments segments;
    composeLogLine(f, segments);
    Composed c;
    c.line = testing_support::lineBytes(segments);
    c.line.pop_back();  // the line feed
    auto shown = [](const char* text, int32_t width) {
        std::string s = text;
        return width >= 0 && s.size() > static_cast<size_t>(width) ? s.substr(0, static_cast<size_t>(width)) : s;
    };
    c.fullFrom = shown(texts.fullFromText, w.fullFrom);
    c.fullSubject = shown(texts.fullSubjectText, w.fullSubject);
    return c;
}

class StringSink : public ByteSink {
public:
    void put(const char* bytes, size_t size) override { text.append(bytes, size); }
    using ByteSink::put;
    std::string text;
};

inline void appendLatin1(const unsigned char* bytes, size_t size, TextBuilder& out) {
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] < 0x80) {
            out.append(static_cast<char>(bytes[i]));
        } else {
            out.append(static_cast<char>(0xC0 | (bytes[i] >> 6)));
            out.append(static_cast<char>(0x80 | (bytes[i] & 0x3F)));
        }
    }
}

// UTF-8, ISO-8859-1 and US-ASCII by name; every other name is unknown. The local code
// page is Latin-1.
class TableCharsets : public Charsets {
public:
    bool toUtf8(const char* charset, const unsigned char* bytes, size_t size, TextBuilder& out) override {
        if (named(charset, "utf-8")) {
            if (!isUtf8(bytes, size)) return false;
            out.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        }
        if (named(charset, "iso-8859-1")) {
            appendLatin1(bytes, size, out);
            return true;
        }
        if (named(charset, "us-ascii")) {
            for (size_t i = 0; i < size; ++i)
                if (bytes[i] >= 0x80) return false;
            out.append(reinterpret_cast<const char*>(bytes), size);
            return true;
        }
        return false;
    }
    void localToUtf8(const unsigned char* bytes, size_t size, TextBuilder& out) override {
        appendLatin1(bytes, size, out);
    }

private:
    static bool named(const char* a, const char* b) {
        for (; *a && *b; ++a, ++b)
            if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
                return false;
        return *a == *b;
    }
};

}  // namespace test
}  // namespace store
}  // namespace brindlow
