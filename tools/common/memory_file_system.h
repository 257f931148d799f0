// An in-memory FileSystem for tests: folders, files, links (to any path, loops
// allowed) and a record of what was read, made and removed. Paths use '\' and start
// with a drive ("C:\tree\..."); relative paths are taken from the current folder.
// A test can make any call on a path fail with a given OS code.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace brindlow {
namespace tools {

class MemoryFileSystem final : public FileSystem {
public:
    static constexpr uint32_t kNotFound = 2;       // ERROR_FILE_NOT_FOUND
    static constexpr uint32_t kPathNotFound = 3;   // ERROR_PATH_NOT_FOUND
    static constexpr uint32_t kExists = 80;        // ERROR_FILE_EXISTS
    static constexpr uint32_t kNotEmpty = 145;     // ERROR_DIR_NOT_EMPTY
    static constexpr uint32_t kDirectory = 267;    // ERROR_DIRECTORY (not a folder)

    MemoryFileSystem();  // holds "C:\" and current folder "C:\"

    // Set-up, making parent folders as needed.
    void addDirectory(const std::string& path);
    void addFile(const std::string& path, const std::string& bytes);
    // A link at path whose target is target (a folder link when target is a folder or
    // does not exist yet, as a junction or directory symlink would be).
    void addLink(const std::string& path, const std::string& target);
    void setCurrentDirectory(const std::string& path);
    // Every later call of operation ("list", "info", "identity", "openRead", "read",
    // "createNew", "write", "close", "remove", "rename", "makeDirectory") on path fails
    // with osCode.
    void failOn(const std::string& operation, const std::string& path, uint32_t osCode);
    // A second name for the same folder or file (as an 8.3 short name is).
    void addAlias(const std::string& alias, const std::string& path);
    // A file's last write (seconds since 1970 UTC; 0 unless set), as a reader's look()
    // sees it; files made by createNew get 0 too.
    void setModified(const std::string& path, int64_t seconds);
    // Another writer at work: after every read of the file at path, whileRead is called
    // with the number of reads so far (it may append, replace or stamp the file).
    void onRead(const std::string& path, std::function<void(int reads)> whileRead);

    bool exists(const std::string& path) const;
    std::string contents(const std::string& path) const;  // a file's bytes
    std::vector<std::string> paths() const;               // everything, sorted
    std::vector<std::string> removed;                     // in the order removed
    std::vector<std::string> opened;                      // paths opened for reading

    Status list(const std::string& dir, std::vector<DirEntry>* out) override;
    Status info(const std::string& path, FileInfo* out) override;
    Status identity(const std::string& path, FileId* out) override;
    Status openRead(const std::string& path, std::unique_ptr<ReadableFile>* out) override;
    Status createNew(const std::string& path, std::unique_ptr<WritableFile>* out) override;
    Status remove(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status makeDirectory(const std::string& path) override;
    Status fullPath(const std::string& path, std::string* out) override;

private:
    struct Node;
    struct Resolved;
    friend class MemoryReadableFile;
    friend class MemoryWritableFile;

    // The drive and the names of an absolute path, "." and ".." resolved by text.
    struct Parts {
        std::string drive;  // "C:"
        std::vector<std::string> names;
    };
    Parts split(const std::string& path) const;
    static std::string join(const Parts& parts);
    // Walks parts through links and aliases (the last name's link only when followLast).
    Status resolve(const std::string& path, bool followLast, Resolved* out) const;
    std::shared_ptr<Node> makeFolders(const Parts& parts, size_t count);
    Status injected(const std::string& operation, const std::string& fullPath) const;
    static std::string fold(const std::string& text);

    std::map<std::string, std::shared_ptr<Node>> drives_;  // by folded drive ("c:")
    std::map<std::string, std::string> aliases_;           // folded alias path -> path
    std::map<std::string, uint32_t> failures_;             // operation '|' folded path
    std::map<std::string, std::function<void(int)>> onRead_;  // by folded full path
    std::string current_;
    uint64_t nextIndex_ = 1;
};

}  // namespace tools
}  // namespace brindlow
