// Output files of the export command written through a buffer of their own, so that
// the many small pieces of the mbox quoting cost one write call per 64 KiB. The first
// failure is kept; later appends are dropped, and the caller asks status() at the end
// of each message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/status.h"

namespace brindlow {
namespace store {

class BufferedWriter {
public:
    static constexpr size_t kDefaultCapacity = 64u << 10;

    explicit BufferedWriter(tools::WritableFile& file, size_t capacity = kDefaultCapacity);

    void append(std::string_view bytes);
    void append(uint64_t count, char c);  // count copies of c, in pieces of the buffer's size
    // Writes what the buffer holds.
    tools::Status flush();
    const tools::Status& status() const { return status_; }
    uint64_t bytesAppended() const { return appended_; }

private:
    void spill();

    tools::WritableFile& file_;
    size_t capacity_;
    std::string buffer_;
    tools::Status status_;
    uint64_t appended_ = 0;
};

}  // namespace store
}  // namespace brindlow
