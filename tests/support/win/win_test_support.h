// Set-up for the Windows side's tests, made with W calls of its own rather than with
// the code under test: a temporary folder, files written and read back whole.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/win/file_system.h"
#include "common/win/text.h"

namespace wintest {

using brindlow::tools::win::narrow;
using brindlow::tools::win::widen;

// "\\?\" + path: set-up that must not depend on the code under test's own prefixing.
inline std::wstring prefixed(const std::string& absolute) { return L"\\\\?\\" + widen(absolute); }

inline bool writeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool ok = bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                &wrote, nullptr) &&
                                      wrote == bytes.size());
    CloseHandle(h);
    return ok;
}

inline bool readFile(const std::wstring& path, std::string* bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes->clear();
    std::vector<char> chunk(65536);
    DWORD got = 0;
    while (ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
        bytes->append(chunk.data(), got);
    CloseHandle(h);
    return true;
}

inline bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Everything below dir, links as leaves (none is made in a temporary folder anyway).
inline void removeTree(brindlow::tools::FileSystem& fs, const std::string& dir) {
    std::vector<brindlow::tools::DirEntry> entries;
    if (fs.list(dir, &entries)) {
        for (const auto& e : entries) {
            const std::string path = dir + "\\" + e.name;
            if (e.kind == brindlow::tools::EntryKind::directory) removeTree(fs, path);
            else fs.remove(path);
        }
    }
    fs.remove(dir);
}

// A new folder below the user's temporary folder (no separator at its end), with a
// long name so that it has an 8.3 short name of its own; removed with all it holds.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag) {
        std::wstring base(MAX_PATH + 1, L'\0');
        const DWORD n = GetTempPathW(static_cast<DWORD>(base.size()), &base[0]);
        base.resize(n);
        for (unsigned attempt = 0; attempt < 1000; ++attempt) {
            const std::wstring name = base + L"brindlow-common-" + widen(tag) + L"-" +
                                      std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(attempt);
            if (CreateDirectoryW(name.c_str(), nullptr)) {
                path_ = narrow(name);
                break;
            }
        }
    }
    ~TempFolder() {
        if (!path_.empty()) {
            brindlow::tools::win::WinFileSystem fs;
            removeTree(fs, path_);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

// A Linux path from the environment in the form Wine's Windows side takes.
inline std::string windowsPathFromEnv(const char* name) {
    const wchar_t* value = _wgetenv(widen(name).c_str());
    if (value == nullptr) return std::string();
    std::string out = narrow(value);
    for (char& c : out)
        if (c == '/') c = '\\';
    if (!out.empty() && out[0] == '\\') out = "Z:" + out;
    return out;
}

}  // namespace wintest
