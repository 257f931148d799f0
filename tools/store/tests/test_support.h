// Helpers shared by the store tool's native tests: log lines made by the plug-in's own
// capture and line composer, a system whose charsets are the tools' stand-in for the
// Windows code pages (tools::FakeCharsets, whose "ANSI code page" is Latin-1), and a
// fixture that builds small record trees on the in-memory file system and runs the tool
// over them.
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
#include "support/fake_os.h"
#include "support/log_line_text.h"
#include "common/memory_file_system.h"
#include "recording/header_capture.h"
#include "recording/log_line.h"
#include "common/safe_text.h"
#include "common/stop.h"
#include "common/text/ascii.h"
#include "common/text/fake_charsets.h"
#include "store/commands.h"
#include "store/log_line.h"
#include "store/system.h"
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

// UTF-8 as Latin-1 bytes, or nothing when a character lies past U+00FF (or the text is
// not UTF-8): the "ANSI code page" of these tests.
inline std::optional<std::string> latin1Of(const std::string& utf8) {
    if (!tools::isUtf8(utf8)) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The machine of the native tests: Latin-1 for the plug-in's names, the settings read
// by the plug-in's own code through the fake OS table (holding the tree's config.dat
// and default_config.dat files under their Latin-1 names), a clock that stands still.
class TestSystem : public StoreSystem {
public:
    explicit TestSystem(tools::MemoryFileSystem& fs) : fs_(fs) {}

    const tools::Charsets& charsets() override { return charsets_; }
    std::optional<std::string> pluginName(const std::string& utf8) override { return latin1Of(utf8); }
    std::string fromPluginName(std::string_view ansi) override {
        std::string out;
        charsets_.localToUtf8(ansi, &out);
        return out;
    }
    std::unique_ptr<Os> settingsOs(const std::string& modulePath) override {
        auto os = std::make_unique<FakeOs>();
        const std::optional<std::string> module = latin1Of(modulePath);
        os->moduleFileAvailable = module.has_value();
        if (module) os->moduleFile = *module;
        for (const std::string& path : fs_.paths()) {
            const std::string name = path.substr(path.rfind('\\') + 1);
            if (!tools::equalsFolded(name, "config.dat") && !tools::equalsFolded(name, "default_config.dat")) continue;
            const std::optional<std::string> ansi = latin1Of(path);
            if (ansi) os->addFile(*ansi, fs_.contents(path));
        }
        settingsModules.push_back(modulePath);
        return os;
    }
    int64_t now() override { return nowSeconds; }
    std::string defaultDllPath() override { return "C:\\plugin\\brindlow.dll"; }
    std::string dllVersion(const std::string& path) override {
        const auto it = dllVersions.find(path);
        return it == dllVersions.end() ? std::string() : it->second;
    }

    int64_t nowSeconds = 1050416701;  // 2003-04-15 14:25:01 UTC, a day of week 200315
    std::map<std::string, std::string> dllVersions;
    std::vector<std::string> settingsModules;  // the module of each settingsOs asked for

private:
    tools::MemoryFileSystem& fs_;
    tools::FakeCharsets charsets_;
};

// A configuration folder on the in-memory file system, and the tool run over it.
class StoreFixture : public ::testing::Test {
protected:
    tools::MemoryFileSystem fs;
    tools::StringConsole console;
    tools::StopFlag stop;
    TestSystem system{fs};
    StoreEnv env{fs, console, system, stop};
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
