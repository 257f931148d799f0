// The plug-in's settings code run inside a tool: an Os of the tool's own. The core
// names files with ANSI bytes, as the plug-in does inside Korvane; each is turned into
// UTF-16 (from the ANSI code page) and opened with a W call. A line that would draw a
// warning box is kept for the tool to report instead; no box is ever shown.
#pragma once

#include <string>
#include <vector>

#include "os/os.h"

namespace brindlow {
namespace tools {
namespace win {

struct WarnedLine {
    std::string text;     // the box's text as the plug-in made it (ANSI bytes)
    std::string caption;
};

class SettingsOs final : public Os {
public:
    // modulePath: the plug-in (UTF-8) whose folder holds default_config.dat. When it
    // has no ANSI form, moduleFileName() fails, as it would for the plug-in.
    explicit SettingsOs(const std::string& modulePath);

    OsFile* openFile(const char* path, const char* mode) override;
    bool readLine(OsFile* file, char* buffer, int capacity) override;
    void write(OsFile*, const void*, size_t) override {}
    void setBuffer(OsFile*, char*, size_t) override {}
    void closeFile(OsFile* file) override;
    void makeDirectory(const char*) override {}
    bool readMessage(MessageHandle, void*, uint32_t, uint32_t* delivered) override;
    int64_t now() override;
    void warn(const char* text, const char* caption) override;
    bool moduleFileName(char* buffer, size_t capacity) override;
    void lock() override {}
    void unlock() override {}

    const std::vector<WarnedLine>& warnings() const { return warnings_; }
    // The files that openFile was asked for, in order (ANSI bytes as the core gave them).
    const std::vector<std::string>& openedPaths() const { return opened_; }

private:
    std::string moduleAnsi_;
    bool haveModule_;
    std::vector<WarnedLine> warnings_;
    std::vector<std::string> opened_;
};

}  // namespace win
}  // namespace tools
}  // namespace brindlow
