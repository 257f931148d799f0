#include "common/win/settings_os.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "common/win/clock.h"
#include "common/win/system.h"
#include "common/win/text.h"

namespace brindlow {
namespace tools {
namespace win {

namespace {
FILE* stream(OsFile* file) { return reinterpret_cast<FILE*>(file); }
}  // namespace

SettingsOs::SettingsOs(const std::string& modulePath) {
    std::optional<std::string> ansi = ansiNameForPlugin(modulePath);
    haveModule_ = ansi.has_value() && !ansi->empty();
    if (haveModule_) moduleAnsi_ = std::move(*ansi);
}

OsFile* SettingsOs::openFile(const char* path, const char* mode) {
    opened_.emplace_back(path);
    // The same C runtime stream as the plug-in's fopen, text mode and all; only the
    // name goes through UTF-16 (from the ANSI code page, as fopen would read it).
    const std::wstring widePath = widen(utf8FromAnsi(path));
    const std::wstring wideMode = widen(mode);
    return reinterpret_cast<OsFile*>(_wfopen(widePath.c_str(), wideMode.c_str()));
}

bool SettingsOs::readLine(OsFile* file, char* buffer, int capacity) {
    return std::fgets(buffer, capacity, stream(file)) != nullptr;
}

void SettingsOs::closeFile(OsFile* file) { std::fclose(stream(file)); }

bool SettingsOs::readMessage(MessageHandle, void*, uint32_t, uint32_t* delivered) {
    *delivered = 0;
    return false;
}

int64_t SettingsOs::now() { return secondsSince1970(); }

void SettingsOs::warn(const char* text, const char* caption) {
    warnings_.push_back(WarnedLine{text != nullptr ? text : "", caption != nullptr ? caption : ""});
}

bool SettingsOs::moduleFileName(char* buffer, size_t capacity) {
    // Whole or not at all, as GetModuleFileNameA is for the plug-in.
    if (!haveModule_ || moduleAnsi_.size() >= capacity) return false;
    std::memcpy(buffer, moduleAnsi_.c_str(), moduleAnsi_.size() + 1);
    return true;
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
