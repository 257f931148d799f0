#include "common/win/file_system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/win/clock.h"
#include "common/win/detail.h"
#include "common/win/system.h"
#include "common/win/text.h"

namespace brindlow {
namespace tools {
namespace win {

namespace {

// One ReadFile or WriteFile call moves at most this much.
constexpr DWORD kMaxTransfer = 1u << 30;
// Bytes a new file gathers before they go to WriteFile: a copy is written in many
// small pieces, and each call into the system is dear (under Wine above all).
constexpr size_t kWriteBufferSize = 64 * 1024;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Past the separator that ends "\\server\share\" (from: where the server name starts).
size_t uncRootLength(const std::string& path, size_t from) {
    size_t seen = 0;
    for (size_t i = from; i < path.size(); ++i) {
        if (isSeparator(path[i]) && ++seen == 2) return i + 1;
    }
    return path.size();
}

// How much of path is its root: "C:\", "\", "\\server\share\", the same after "\\?\".
size_t rootLength(const std::string& path) {
    size_t start = 0;
    if (path.compare(0, 4, "\\\\?\\") == 0) {
        if (path.compare(4, 4, "UNC\\") == 0) return uncRootLength(path, 8);
        start = 4;
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        return uncRootLength(path, 2);
    }
    if (path.size() >= start + 2 && path[start + 1] == ':')
        return start + 2 + (path.size() > start + 2 && isSeparator(path[start + 2]) ? 1 : 0);
    return start + (path.size() > start && isSeparator(path[start]) ? 1 : 0);
}

// The path without separators at its end, so that a call names the entry itself (a
// trailing separator makes the system look through a link); a root keeps its own.
std::string entryPath(const std::string& path) {
    const size_t root = rootLength(path);
    size_t end = path.size();
    while (end > root && isSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

EntryKind kindOf(DWORD attributes) {
    // Any reparse point: a symbolic link, a junction, a mount point or whatever else
    // a tag may mean (Wine reports tag 0 for a link). None is ever entered.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::other;
    return EntryKind::file;
}

uint64_t joined(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            if (valid()) CloseHandle(h_);
            h_ = std::exchange(other.h_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // Closes now; the close's own result.
    bool close() {
        const bool ok = CloseHandle(h_) != FALSE;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

class FindHandle {
public:
    explicit FindHandle(HANDLE h) : h_(h) {}
    ~FindHandle() {
        if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// The attributes of the entry at path itself; 0 or the error code.
uint32_t entryAttributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    if (!GetFileAttributesExW(widenPath(entryPath(path)).c_str(), GetFileExInfoStandard, data))
        return GetLastError();
    return 0;
}

// Holds what the link at wide points to, without delete sharing, while the link itself
// is removed or renamed. Windows does that to the link, a file of its own, whatever
// holds the target; a system that would resolve the link and remove or move the target
// instead (Wine does so with a link to a folder) is refused with a sharing violation.
// A link that leads nowhere (its target missing, out of reach, or the link itself
// again) has no target to keep.
Status holdTarget(const std::wstring& wide, const std::string& path, Handle* target) {
    *target = Handle(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (target->valid()) return Status();
    switch (const DWORD code = GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
        return Status();
    default:
        return osError("cannot hold what the link points to", path, code);
    }
}

class WinReadableFile final : public ReadableFile {
public:
    WinReadableFile(HANDLE h, std::string path) : handle_(h), path_(std::move(path)) {}
    Status read(char* buffer, size_t capacity, size_t* got) override {
        *got = 0;
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(capacity, kMaxTransfer));
        if (!ReadFile(handle_.get(), buffer, want, &n, nullptr)) {
            const DWORD code = GetLastError();
            return osError("cannot read", path_, code);
        }
        *got = n;
        return Status();
    }
    bool look(FileInfo* out) override {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(handle_.get(), &info)) return false;
        out->kind = EntryKind::file;
        out->size = joined(info.nFileSizeHigh, info.nFileSizeLow);
        out->modified = secondsSince1970(joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
        return true;
    }

private:
    Handle handle_;
    std::string path_;
};

class WinWritableFile final : public WritableFile {
public:
    WinWritableFile(HANDLE h, std::string path) : handle_(h), path_(std::move(path)) {
        pending_.reserve(kWriteBufferSize);
    }
    ~WinWritableFile() override {
        if (handle_.valid()) flush();
    }
    Status write(std::string_view bytes) override {
        if (!handle_.valid()) return Status::error("cannot write to a closed file", path_);
        if (pending_.size() + bytes.size() <= kWriteBufferSize) {
            pending_.append(bytes);
            return Status();
        }
        Status s = flush();
        if (!s) return s;
        if (bytes.size() < kWriteBufferSize) {
            pending_.append(bytes);
            return Status();
        }
        return writeThrough(bytes);
    }
    Status close() override {
        if (!handle_.valid()) return Status();
        Status s = flush();
        if (!handle_.close()) {
            const DWORD code = GetLastError();
            if (s) s = osError("cannot close", path_, code);
        }
        return s;
    }

private:
    Status flush() {
        Status s = writeThrough(pending_);
        pending_.clear();
        return s;
    }
    Status writeThrough(std::string_view bytes) {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), kMaxTransfer));
            DWORD wrote = 0;
            if (!WriteFile(handle_.get(), bytes.data(), chunk, &wrote, nullptr)) {
                const DWORD code = GetLastError();
                return osError("cannot write", path_, code);
            }
            if (wrote == 0) return osError("cannot write", path_, ERROR_WRITE_FAULT);
            bytes.remove_prefix(wrote);
        }
        return Status();
    }

    Handle handle_;
    std::string path_;
    std::string pending_;
};

}  // namespace

Status WinFileSystem::list(const std::string& dir, std::vector<DirEntry>* out) {
    out->clear();
    std::string pattern = dir.empty() ? std::string(".") : dir;
    if (!isSeparator(pattern.back())) pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW data;
    FindHandle find(FindFirstFileW(widenPath(pattern).c_str(), &data));
    if (find.get() == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Only a drive's empty root has no entry at all ("." and ".." are in every
        // other folder); a file given as the folder answers the same way on some
        // systems, which the attributes tell apart.
        if (code == ERROR_FILE_NOT_FOUND) {
            WIN32_FILE_ATTRIBUTE_DATA attributes;
            const uint32_t infoCode = entryAttributes(dir.empty() ? "." : dir, &attributes);
            if (infoCode != 0) return osError("cannot list the folder", dir, infoCode);
            if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Status();
            return osError("cannot list the folder", dir, ERROR_DIRECTORY);
        }
        return osError("cannot list the folder", dir, code);
    }
    for (;;) {
        const std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..") {
            DirEntry entry;
            entry.name = narrow(name);
            entry.kind = kindOf(data.dwFileAttributes);
            if (entry.kind == EntryKind::file)
                entry.size = joined(data.nFileSizeHigh, data.nFileSizeLow);
            out->push_back(std::move(entry));
        }
        if (!FindNextFileW(find.get(), &data)) {
            const DWORD code = GetLastError();
            if (code == ERROR_NO_MORE_FILES) break;
            out->clear();
            return osError("cannot list the folder", dir, code);
        }
    }
    std::sort(out->begin(), out->end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return Status();
}

Status WinFileSystem::info(const std::string& path, FileInfo* out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (const uint32_t code = entryAttributes(path, &data))
        return osError("cannot read the attributes of", path, code);
    out->kind = kindOf(data.dwFileAttributes);
    out->size = out->kind == EntryKind::file ? joined(data.nFileSizeHigh, data.nFileSizeLow) : 0;
    return Status();
}

Status WinFileSystem::identity(const std::string& path, FileId* out) {
    // Opened through any link, folders too (backup semantics), with no right that
    // another program's sharing could refuse.
    Handle h(CreateFileW(widenPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid()) {
        const DWORD code = GetLastError();
        return osError("cannot open", path, code);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info)) {
        const DWORD code = GetLastError();
        return osError("cannot read the identity of", path, code);
    }
    out->volume = info.dwVolumeSerialNumber;
    out->index = joined(info.nFileIndexHigh, info.nFileIndexLow);
    return Status();
}

Status WinFileSystem::openRead(const std::string& path, std::unique_ptr<ReadableFile>* out) {
    // Every sharing, so that no open of the plug-in's fails while a tool reads: it
    // appends to its logs and copies, and a user may move or delete a week meanwhile.
    HANDLE h = CreateFileW(widenPath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (code == ERROR_ACCESS_DENIED && entryAttributes(path, &data) == 0 &&
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return osError("cannot open a folder as a file", path, code);
        return osError("cannot open", path, code);
    }
    *out = std::make_unique<WinReadableFile>(h, path);
    return Status();
}

Status WinFileSystem::createNew(const std::string& path, std::unique_ptr<WritableFile>* out) {
    HANDLE h = CreateFileW(widenPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        return osError("cannot create", path, code);
    }
    *out = std::make_unique<WinWritableFile>(h, path);
    return Status();
}

Status WinFileSystem::remove(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (const uint32_t code = entryAttributes(path, &data))
        return osError("cannot remove", path, code);
    // A link goes as itself, by the call for its own kind: RemoveDirectoryW removes a
    // folder link or junction and never what it points to; nothing here recurses.
    const std::wstring wide = widenPath(entryPath(path));
    Handle target(INVALID_HANDLE_VALUE);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        Status held = holdTarget(wide, path, &target);
        if (!held) return held;
    }
    const BOOL ok = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                        ? RemoveDirectoryW(wide.c_str())
                        : DeleteFileW(wide.c_str());
    if (!ok) {
        const DWORD code = GetLastError();
        return osError(target.valid() ? "cannot remove the link" : "cannot remove", path, code);
    }
    return Status();
}

Status WinFileSystem::rename(const std::string& from, const std::string& to) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (const uint32_t code = entryAttributes(from, &data))
        return osError("cannot rename to " + to, from, code);
    const std::wstring wide = widenPath(entryPath(from));
    Handle target(INVALID_HANDLE_VALUE);  // a link is renamed as itself, as it is removed
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        Status held = holdTarget(wide, from, &target);
        if (!held) return held;
    }
    // No MOVEFILE_REPLACE_EXISTING: an existing target makes the call fail.
    if (!MoveFileExW(wide.c_str(), widenPath(entryPath(to)).c_str(), 0)) {
        const DWORD code = GetLastError();
        return osError("cannot rename to " + to, from, code);
    }
    return Status();
}

Status WinFileSystem::makeDirectory(const std::string& path) {
    const std::wstring wide = widenPath(entryPath(path));
    if (!CreateDirectoryW(wide.c_str(), nullptr)) {
        const DWORD code = GetLastError();
        return osError("cannot make the folder", path, code);
    }
    return Status();
}

Status WinFileSystem::fullPath(const std::string& path, std::string* out) {
    std::wstring full;
    if (const uint32_t code = detail::absolutePath(widen(path), &full))
        return osError("cannot make a full path of", path, code);
    *out = narrow(full);
    return Status();
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
