#include "host/win_os.h"

#include <direct.h>
#include <cstdio>
#include <ctime>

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

int64_t WinOs::now() { return static_cast<int64_t>(std::time(nullptr)); }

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
