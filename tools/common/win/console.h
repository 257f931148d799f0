// The Console of a Windows tool: standard output and error, each a console (written
// with WriteConsoleW, code page untouched) or a pipe or file (UTF-8, CR LF).
#pragma once

#include "common/console.h"

namespace brindlow {
namespace tools {
namespace win {

class WinConsole final : public Console {
public:
    WinConsole();  // looks at the standard handles once
    void write(Stream stream, std::string_view text) override;
    bool isTerminal(Stream stream) const override;
    void status(std::string_view line) override;
    void endStatus() override;

private:
    void* handles_[2];
    bool console_[2];
    bool statusShown_ = false;
    size_t statusWidth_ = 0;
};

}  // namespace win
}  // namespace tools
}  // namespace brindlow
