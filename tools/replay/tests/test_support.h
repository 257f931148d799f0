// What brindlow-replay's unit tests share: a readable file over bytes (read in pieces
// as small as a test asks, or failing after some bytes), and a file opened at an offset.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/file_system.h"
#include "replay/mail_source.h"
#include "common/status.h"

namespace brindlow {
namespace replay {
namespace testing {

// The bytes from offset on, at most maxRead at a time; with failAt, a read that would
// go past that many bytes fails with an OS code.
class BytesFile final : public tools::ReadableFile {
public:
    explicit BytesFile(std::string bytes, size_t offset = 0, size_t maxRead = 1u << 20,
                       size_t failAt = std::string::npos)
        : bytes_(std::move(bytes)), at_(offset), maxRead_(maxRead), failAt_(failAt) {}
    tools::Status read(char* buffer, size_t capacity, size_t* got) override {
        if (failAt_ != std::string::npos && at_ >= failAt_) {
            *got = 0;
            return tools::Status::error("cannot be read", "", 23, "Data error (cyclic redundancy check)");
        }
        size_t n = std::min({capacity, maxRead_, bytes_.size() - std::min(at_, bytes_.size())});
        if (failAt_ != std::string::npos) n = std::min(n, failAt_ - at_);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        *got = n;
        return tools::Status();
    }

private:
    std::string bytes_;
    size_t at_;
    size_t maxRead_;
    size_t failAt_;
};

// The file at path opened and read up to offset, as the Windows side seeks.
inline tools::Status openAt(tools::FileSystem& fs, const std::string& path, uint64_t offset,
                            std::unique_ptr<tools::ReadableFile>* out) {
    tools::Status s = fs.openRead(path, out);
    char skip[4096];
    while (s.ok() && offset > 0) {
        size_t got = 0;
        s = (*out)->read(skip, static_cast<size_t>(std::min<uint64_t>(offset, sizeof skip)), &got);
        if (got == 0) break;
        offset -= got;
    }
    return s;
}

}  // namespace testing
}  // namespace replay
}  // namespace brindlow
