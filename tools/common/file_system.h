// Every file access of the tools goes through FileSystem: the Windows implementation in
// win/win_file_system.h, an in-memory one for tests in memory_file_system.h. Paths are
// UTF-8; a folder path may end in a separator or not. Reads fill buffers their caller
// owns. Links (any reparse point, symbolic link or junction) are leaves: listed as
// links, never entered by a walk, removed as themselves, never through to the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace brindlow {
namespace tools {

enum class EntryKind { file, directory, link, other };

struct DirEntry {
    std::string name;  // the name alone, UTF-8
    EntryKind kind = EntryKind::file;
    uint64_t size = 0;  // files only
};

struct FileInfo {
    EntryKind kind = EntryKind::file;  // of the path itself: a link is a link
    uint64_t size = 0;
    int64_t modified = 0;  // the last write, seconds since 1970 UTC; 0 when not known
};

// What makes two paths the same file or folder, whatever their text (short names,
// links, case, "..", a relative path): the volume and the file's index on it.
struct FileId {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
    bool operator!=(const FileId& o) const { return !(*this == o); }
};

class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // Reads up to capacity bytes into buffer; *got 0 at the end of the file.
    virtual Status read(char* buffer, size_t capacity, size_t* got) = 0;
    // The open file as it is now (its size and last write), for a reader that must tell
    // whether another program is still writing it; false when that cannot be told.
    virtual bool look(FileInfo* out) {
        (void)out;
        return false;
    }
};

class WritableFile {
public:
    virtual ~WritableFile() = default;
    virtual Status write(std::string_view bytes) = 0;
    // Flushes and closes; a file destroyed without close() is closed without a report.
    virtual Status close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The entries of a folder, "." and ".." left out, sorted by name (byte order).
    virtual Status list(const std::string& dir, std::vector<DirEntry>* out) = 0;
    // What path is, not following a link at its end. A path that does not exist is an
    // error whose isNotFound() says so (as is every call's on a missing path).
    virtual Status info(const std::string& path, FileInfo* out) = 0;
    // The identity of what path names, following links (the folder a link points to).
    virtual Status identity(const std::string& path, FileId* out) = 0;
    virtual Status openRead(const std::string& path, std::unique_ptr<ReadableFile>* out) = 0;
    // Creates a new file; fails when anything exists at path.
    virtual Status createNew(const std::string& path, std::unique_ptr<WritableFile>* out) = 0;
    // Removes a file, an empty folder or a link (the link itself).
    virtual Status remove(const std::string& path) = 0;
    // Renames a file; fails when the target exists.
    virtual Status rename(const std::string& from, const std::string& to) = 0;
    // One folder; its parent must exist.
    virtual Status makeDirectory(const std::string& path) = 0;
    // The absolute form of path (relative to the current folder), "." and ".." resolved
    // by text, with the system's separator; no link is looked at.
    virtual Status fullPath(const std::string& path, std::string* out) = 0;
};

// path + separator + name, with one separator between (the system's: '\' on Windows,
// which the in-memory file system uses too).
std::string joinPath(std::string_view dir, std::string_view name);

// The folder part of a path, up to and including its last backslash or slash; "" when
// it has none ("C:\dir\brindlow.dll" gives "C:\dir\").
std::string folderOf(std::string_view path);

}  // namespace tools
}  // namespace brindlow
