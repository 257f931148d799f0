// Helpers shared by the store tool's native tests: log lines made by the plug-in's own
// capture and line composer, the tools' stand-in for the Windows code pages
// (tools::FakeCharsets, whose "ANSI code page" is Latin-1), and a fixture that builds
// small record trees on the in-memory file system and runs the tool over them on the
// in-memory machine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "common/console.h"
#include "support/log_line_text.h"
#include "common/memory_file_system.h"
#include "common/memory_machine.h"
#include "recording/header_capture.h"
#include "recording/log_line.h"
#include "common/safe_text.h"
#include "common/stop.h"
#include "common/text/ascii.h"
#include "common/text/fake_charsets.h"
#include "store/commands.h"
#include "store/log_line.h"
#include "store/text.h"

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

// A settings record from settings lines, as the plug-in's rules apply them.
inline ConfigRecord settingsRecord(const std::string& text) {
    ConfigRecord r{};
    setDefaults(r);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        applySettingsVerdict(r, judgeSettingsLine(line.c_str()));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return r;
}

inline LogWidths widthsOf(const ConfigRecord& r) {
    return LogWidths{r.widthFrom, r.widthSubject, r.widthTo, r.widthFullFrom, r.widthFullSubject};
}

// A configuration folder on the in-memory file system, and the tool run over it.
// The machine is the tools' in-memory one: Latin-1 for the plug-in's names, the settings
// read by the plug-in's own code, the program (and so the default brindlow.dll) in
// C:\plugin, and a clock that stands still on 2003-04-15 14:25:01 UTC, a day of week
// 200315.
class StoreFixture : public ::testing::Test {
protected:
    StoreFixture() {
        machine.program = "C:\\plugin\\brindlow-store.exe";
        machine.clock = 1050416701;
    }

    tools::MemoryFileSystem fs;
    tools::StringConsole console;
    tools::StopFlag stop;
    tools::MemoryMachine machine{fs};
    tools::FakeCharsets charsets;
    StoreEnv env{{fs, console, stop, machine}, charsets};
    std::string root = "C:\\cfg";
    ConfigRecord config{};

    // Writes config.dat and keeps its record for composing lines.
    void useSettings(const std::string& text) {
        fs.addFile(root + "\\config.dat", text);
        config = settingsRecord(text);
    }

    // Writes a message as the plug-in would: its line appended to the log of folder
    // (below the configuration folder: "200315" or "200315\pop\alice") and, when copy
    // is given, its copy <stamp>.txt. Returns the line without its CR LF.
    std::string addMessage(const std::string& folder, const std::string& stamp, const Message& m,
                           const std::optional<std::string>& copy = std::nullopt) {
        const std::string dir = root + "\\" + folder;
        fs.addDirectory(dir);
        const std::string line = compose(m, widthsOf(config), stamp.c_str()).line;
        const std::string log = dir + (config.splitLogs && !m.spam ? "\\maillog.log" : "\\spamlog.log");
        fs.addFile(log, fs.contents(log) + line + "\r\n");
        if (copy) fs.addFile(dir + "\\" + stamp + ".txt", *copy);
        return line;
    }

    // Runs the tool with these arguments; the console holds only this run's output.
    int run(const std::vector<std::string>& args) {
        console.outText.clear();
        console.errText.clear();
        return runStore(args, env);
    }

    std::string shown() const { return "exit output:\n" + console.outText + "\nerrors:\n" + console.errText; }
};

// A copy's bytes as Korvane hands them over: header lines, a blank line and a body of
// lines of fill, size bytes in all (more only when the headers alone are longer).
inline std::string copyBytes(const std::string& subject, size_t size, char fill = 'x') {
    std::string copy = "Received: from mx.example.org\r\nFrom: Ann <ann@example.org>\r\nSubject: " + subject +
                       "\r\n\r\n";
    while (copy.size() < size) {
        const size_t rest = size - copy.size();
        if (rest <= 2) {
            copy.append(rest, fill);
            break;
        }
        copy.append(std::min<size_t>(70, rest - 2), fill);
        copy += "\r\n";
    }
    return copy;
}

}  // namespace test
}  // namespace store
}  // namespace brindlow
