// One console sink per tool: standard output and standard error as UTF-8 text. On a
// console the Windows side writes with WriteConsoleW (the console's code page is never
// changed); to a pipe or a file it writes UTF-8 bytes with CR LF line ends. A status
// line (progress) is redrawn in place on a terminal and left out elsewhere.
// Text handed in here is the tool's own or has been through safeText already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brindlow {
namespace tools {

enum class Stream { out, err };

class Console {
public:
    virtual ~Console() = default;
    // text uses "\n" for line ends.
    virtual void write(Stream stream, std::string_view text) = 0;
    // Whether the stream is a console (a person is probably watching).
    virtual bool isTerminal(Stream stream) const = 0;
    // Replaces the status line on standard error (a terminal only; ignored elsewhere).
    virtual void status(std::string_view line) = 0;
    // Ends the status line so that further output starts on a line of its own.
    virtual void endStatus() = 0;

    void out(std::string_view text) { write(Stream::out, text); }
    void err(std::string_view text) { write(Stream::err, text); }
};

// For tests: everything written, as it was given ("\n" line ends); status lines are
// recorded in statusLines, and isTerminal answers as configured.
class StringConsole final : public Console {
public:
    explicit StringConsole(bool terminal = false) : terminal_(terminal) {}
    void write(Stream stream, std::string_view text) override {
        (stream == Stream::out ? outText : errText).append(text);
    }
    bool isTerminal(Stream) const override { return terminal_; }
    void status(std::string_view line) override { statusLines.emplace_back(line); }
    void endStatus() override {}

    std::string outText, errText;
    std::vector<std::string> statusLines;

private:
    bool terminal_;
};

}  // namespace tools
}  // namespace brindlow
