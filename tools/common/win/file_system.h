// The FileSystem of the machine: W calls only, "\\?\" paths past 259 characters, any
// entry with FILE_ATTRIBUTE_REPARSE_POINT taken for a link whatever its tag (Wine
// reports tag 0), judged by its own attributes and removed or renamed as itself; while
// that happens its target is held open without delete sharing, since Wine otherwise
// deletes or moves the target, so nothing goes through a link to its target.
#pragma once

#include "common/file_system.h"

namespace brindlow {
namespace tools {
namespace win {

class WinFileSystem final : public FileSystem {
public:
    Status list(const std::string& dir, std::vector<DirEntry>* out) override;
    Status info(const std::string& path, FileInfo* out) override;
    Status identity(const std::string& path, FileId* out) override;
    Status openRead(const std::string& path, std::unique_ptr<ReadableFile>* out) override;
    Status createNew(const std::string& path, std::unique_ptr<WritableFile>* out) override;
    Status remove(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status makeDirectory(const std::string& path) override;
    Status fullPath(const std::string& path, std::string* out) override;
};

}  // namespace win
}  // namespace tools
}  // namespace brindlow
