// The Windows side of the OS table: the C runtime's streams in the modes the core
// asks for, _mkdir, ReadFile on the host's handle, the system clock, MessageBoxA,
// GetModuleFileNameA and the module's critical section. Used by the module edge only.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "os/os.h"

namespace brindlow {

class WinOs final : public Os {
public:
    // The critical section exists from the first process attach to the last detach.
    void createLock() { InitializeCriticalSection(&lock_); }
    void deleteLock() { DeleteCriticalSection(&lock_); }
    void setModule(HMODULE module) { module_ = module; }
    HMODULE module() const { return module_; }

    OsFile* openFile(const char* path, const char* mode) override;
    bool readLine(OsFile* file, char* buffer, int capacity) override;
    void write(OsFile* file, const void* data, size_t size) override;
    void setBuffer(OsFile* file, char* buffer, size_t size) override;
    void closeFile(OsFile* file) override;
    void makeDirectory(const char* path) override;
    bool readMessage(MessageHandle handle, void* buffer, uint32_t size,
                     uint32_t* delivered) override;
    int64_t now() override;
    void warn(const char* text, const char* caption) override;
    bool moduleFileName(char* buffer, size_t capacity) override;
    void lock() override { EnterCriticalSection(&lock_); }
    void unlock() override { LeaveCriticalSection(&lock_); }

private:
    CRITICAL_SECTION lock_{};
    HMODULE module_ = nullptr;
};

// MB_OK | MB_ICONWARNING | MB_SETFOREGROUND, the style of every box the plug-in shows.
constexpr UINT kWarningBoxStyle = MB_OK | MB_ICONWARNING | MB_SETFOREGROUND;

}  // namespace brindlow
