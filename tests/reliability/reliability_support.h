// Shared by the concurrency, fault and soak programs: a message that can be told apart
// from every other by its Subject, the exact log line and copy it must leave, and the
// week directory a stamp belongs to. Test-only; texts are built, never parsed loosely.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "standin/standin.h"
#include "support/win/test_files.h"

namespace reliability {

using wintest::periodNow;
using wintest::periodOfStamp;

// One message of a run: what Korvane hands over and what the plug-in must make of it.
struct Sample {
    std::string subject;  // unique within a run
    std::string from = "Sender <sender@example.org>";
    std::string to = "member";
    int32_t isSpam = 1;
    int32_t auxFlag = 0;
    uint8_t address[4] = {192, 0, 2, 10};
    std::string body;

    std::vector<std::string> headers() const {
        return {"Received: from mx.example.org\r\n", "Subject: " + subject + "\r\n", "From: " + from + "\r\n",
                "To: " + to + "\r\n", "\r\n"};
    }
    std::string copy() const {
        std::string all;
        for (const std::string& h : headers()) all += h;
        return all + body;
    }
    // The log line without its stamp, at the default widths, CR LF included. The
    // values are captured with their leading blank; the short texts drop it.
    std::string lineAfterStamp() const {
        char result[64];
        std::snprintf(result, sizeof result, " blist %u.%u.%u.%u", address[0], address[1], address[2],
                      address[3]);
        const std::string fullFrom = " " + from, fullSubject = " " + subject;
        const size_t angle = from.find('<');
        const std::string fromText = angle == std::string::npos ? from : from.substr(angle);
        std::vector<char> line(fullFrom.size() + fullSubject.size() + 600);
        const int n = std::snprintf(line.data(), line.size(), "%.99s %c%c%c%-27s%-*.*s %-*.*s %-*.*s %.*s %.*s\r\n",
                                    "", isSpam ? 'S' : '-', '-', auxFlag ? '-' : 'i', result, 35,
                                    static_cast<int>(fromText.size() < 35 ? fromText.size() : 35), fromText.c_str(), 50,
                                    static_cast<int>(subject.size() < 50 ? subject.size() : 50), subject.c_str(), 50,
                                    static_cast<int>(to.size() < 50 ? to.size() : 50), to.c_str(),
                                    static_cast<int>(fullFrom.size() < 256 ? fullFrom.size() : 256), fullFrom.c_str(),
                                    static_cast<int>(fullSubject.size() < 256 ? fullSubject.size() : 256),
                                    fullSubject.c_str());
        return std::string(line.data(), n > 0 ? static_cast<size_t>(n) : 0);
    }
    void fill(standin::HostMessage& m) const {
        m.info.isSpam = isSpam;
        m.info.isWhitelisted = 0;
        m.info.match = brindlow::MatchInfo{};
        m.info.match.listType = 2;
        std::memcpy(m.info.match.address, address, 4);
        m.aux.auxFlag = auxFlag;
        m.setHeaders(headers());
    }
};

// A log's lines, each with its CR LF; whole is false when the text does not end in one.
inline std::vector<std::string> logLines(const std::string& log, bool* whole) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(log.substr(at, end + 2 - at));
    *whole = at == log.size();
    return lines;
}

inline std::string stampOf(const std::string& line) { return line.substr(0, line.find(' ')); }

inline std::string fileText(const std::string& path) {
    std::string text;
    return wintest::readFile(path, &text) ? text : std::string("<no file>");
}

// The copies (stamp.txt) in one directory, by name.
inline std::vector<std::string> copiesIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const std::string& name : wintest::listTree(dir)) {
        if (name.find('\\') == std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".txt")
            out.push_back(name);
    }
    return out;
}

}  // namespace reliability
