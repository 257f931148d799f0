// The store tool's Windows side: the settings file read through the plug-in's own code
// with an OS table that never shows a box, charsets through the code-page API, console
// and file output, directory listings and file reading. Used by win_main.cpp only;
// every path is built in a MAX_PATH buffer, and one that does not fit is refused.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "config/config_record.h"
#include "config/settings.h"
#include "host/win_os.h"
#include "store_array.h"
#include "store_text.h"

namespace brindlow {
namespace store {

constexpr size_t kPathCapacity = MAX_PATH;  // at most 259 characters, as the plug-in's paths

// Reads settings files as the plug-in does, through the plug-in's C runtime calls, but
// a line that would draw a warning box is kept for the report instead.
class SettingsOs final : public Os {
public:
    // dllPath: the brindlow.dll whose folder holds default_config.dat, or null for the
    // one beside this program.
    explicit SettingsOs(const char* dllPath);

    OsFile* openFile(const char* path, const char* mode) override { return os_.openFile(path, mode); }
    bool readLine(OsFile* file, char* buffer, int capacity) override { return os_.readLine(file, buffer, capacity); }
    void write(OsFile*, const void*, size_t) override {}
    void setBuffer(OsFile*, char*, size_t) override {}
    void closeFile(OsFile* file) override { os_.closeFile(file); }
    void makeDirectory(const char*) override {}
    bool readMessage(MessageHandle, void*, uint32_t, uint32_t* delivered) override {
        *delivered = 0;
        return false;
    }
    int64_t now() override;
    void warn(const char*, const char*) override {}
    bool moduleFileName(char* buffer, size_t capacity) override;
    void lock() override {}
    void unlock() override {}

private:
    WinOs os_;
    char module_[kPathCapacity];
    bool haveModule_ = false;
};

// A settings line that the plug-in would show in a warning box.
struct UnknownSetting {
    int lineNumber;
    char text[kSettingsLineCapacity];
};

struct LoadedSettings {
    ConfigRecord record;
    char path[kSettingsPathCapacity];  // the file read, or empty when none opened
    char modulePath[kPathCapacity];    // the plug-in whose default file was looked for
    GrowArray<UnknownSetting> unknown;
};

// Defaults, then the first settings file that opens, as loadConfig reads it.
void loadSettings(const char* directory, const char* dllPath, LoadedSettings& out);

// Encoded words' charsets by name through MultiByteToWideChar and WideCharToMultiByte;
// 8-bit text without a charset is taken in the system's ANSI code page.
class WinCharsets final : public Charsets {
public:
    bool toUtf8(const char* charset, const unsigned char* bytes, size_t size, TextBuilder& out) override;
    void localToUtf8(const unsigned char* bytes, size_t size, TextBuilder& out) override;
};

// Output to a standard handle, or to a file created for it.
class HandleSink final : public ByteSink {
public:
    explicit HandleSink(HANDLE handle) : handle_(handle) {}
    void put(const char* bytes, size_t size) override;
    using ByteSink::put;
    bool failed() const { return failed_; }

private:
    HANDLE handle_;
    bool failed_ = false;
};

// Standard output and error, in UTF-8: a console is switched to UTF-8 output while the
// program runs, and given its own code page back at the end.
ByteSink& standardOut();
ByteSink& standardError();
void setUpConsole();
void restoreConsole();
// Writes text (ANSI or UTF-8 bytes) to sink as UTF-8.
void putReadable(ByteSink& sink, const char* text);

// One directory entry as a listing gives it.
struct Entry {
    char name[kPathCapacity];
    bool isDirectory;
    bool isLink;  // a reparse point: never followed, never part of the tree
    uint64_t size;
};

// The entries of directory (a path without a closing backslash), sorted by name, "."
// and ".." left out. False when the directory cannot be listed; error gets the code.
bool listDirectory(const char* directory, GrowArray<Entry>& out, DWORD* error);

// directory + "\" + name, refused (false) when it would exceed 259 characters.
bool joinPath(const char* directory, const char* name, char (&out)[kPathCapacity]);

// Reads a file from its start in chunks, handing each to visit. False, with error set,
// when it cannot be opened or a read fails.
using ChunkVisit = void (*)(void* context, const char* data, size_t size);
bool readWholeFile(const char* path, ChunkVisit visit, void* context, DWORD* error);

// The command line as UTF-8 texts, parsed from GetCommandLineW. The texts live as long
// as the process.
bool utf8Arguments(int* argc, const char* const** argv);

// A UTF-8 path as the system's ANSI code page has it, for the A functions (which is how
// the plug-in names its files too). False when a character has no ANSI form or it does
// not fit.
bool ansiPath(const char* utf8, char (&out)[kPathCapacity]);

// A short description of a Win32 error code, its number included.
constexpr size_t kErrorTextCapacity = 256;
const char* describeError(DWORD error, char* buffer, size_t capacity);

}  // namespace store
}  // namespace brindlow
