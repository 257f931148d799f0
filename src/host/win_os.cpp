#include "host/win_os.h"

#include <direct.h>
#include <cstdio>

namespace brindlow {

static_assert(kWarningBoxStyle == 0x10030, "warning box style");

namespace {
FILE* stream(OsFile* file) { return reinterpret_cast<FILE*>(file); }
}  // namespace

OsFile* WinOs::openFile(const char* path, const char* mode) {
    return reinterpret_cast<OsFile*>(std::fopen(path, mode));
}

bool WinOs::readLine(OsFile* file, char* buffer, int capacity) {
    return std::fgets(buffer, capacity, stream(file)) != nullptr;
}

void WinOs::write(OsFile* file, const void* data, size_t size) {
    std::fwrite(data, 1, size, stream(file));
}

void WinOs::setBuffer(OsFile* file, char* buffer, size_t size) {
    std::setvbuf(stream(file), buffer, _IOFBF, size);
}

void WinOs::closeFile(OsFile* file) { std::fclose(stream(file)); }

void WinOs::makeDirectory(const char* path) { _mkdir(path); }

bool WinOs::readMessage(MessageHandle handle, void* buffer, uint32_t size,
                        uint32_t* delivered) {
    DWORD read = 0;
    BOOL ok = ReadFile(static_cast<HANDLE>(handle), buffer, size, &read, nullptr);
    *delivered = read;
    return ok != FALSE;
}

int64_t WinOs::now() {
    // Not the C runtime's time(): that one goes through the time zone on every call and
    // cost some 6 us of a 200 us log line under Wine; the system time gives the same
    // whole UTC seconds in a fraction of a microsecond.
    constexpr uint64_t kTicksPerSecond = 10000000;       // FILETIME counts 100 ns ticks
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
}

void WinOs::warn(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, kWarningBoxStyle);
}

bool WinOs::moduleFileName(char* buffer, size_t capacity) {
    // A name that does not fit comes back cut (and unterminated on old systems) with
    // the full count: only a count below the capacity is a whole name.
    DWORD n = GetModuleFileNameA(module_, buffer, static_cast<DWORD>(capacity));
    return n != 0 && n < capacity;
}

}  // namespace brindlow
