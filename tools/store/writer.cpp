// The export's buffered output. Called for every piece of every exported copy; holds
// at most its capacity in memory whatever is appended.
#include "store/writer.h"

#include <algorithm>

namespace brindlow {
namespace store {

// Gathers small appends in one buffer and hands it to the file when it is full. A capacity of 0
// becomes 1, because the append loops need room to advance. Bytes short of a full buffer stay in
// memory until the caller calls flush().
BufferedWriter::BufferedWriter(tools::WritableFile& file, size_t capacity)
    : file_(file), capacity_(capacity == 0 ? 1 : capacity) {
    buffer_.reserve(capacity_);
}

void BufferedWriter::spill() {
    // Emptying a full buffer at once leaves room for at least one byte at the next append.
    if (buffer_.size() >= capacity_) flush();
}

void BufferedWriter::append(std::string_view bytes) {
    // Counted before the status test, so bytes dropped after a failure are included.
    appended_ += bytes.size();
    if (!status_.ok()) return;
    while (!bytes.empty()) {
        const size_t room = capacity_ - buffer_.size();
        const size_t n = std::min(room, bytes.size());
        buffer_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        spill();
        if (!status_.ok()) return;
    }
}

void BufferedWriter::append(uint64_t count, char c) {
    appended_ += count;
    if (!status_.ok()) return;
    while (count > 0) {
        const size_t room = capacity_ - buffer_.size();
        // With a capacity of 64 and an empty buffer, a count of 150 goes in as 64, 64 and 22.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(room, count));
        buffer_.append(n, c);
        count -= n;
        spill();
        if (!status_.ok()) return;
    }
}

tools::Status BufferedWriter::flush() {
    if (!status_.ok() || buffer_.empty()) {
        buffer_.clear();
        return status_;
    }
    status_ = file_.write(buffer_);
    // Emptied even when the write failed, so the same bytes are not sent again.
    buffer_.clear();
    return status_;
}

}  // namespace store
}  // namespace brindlow
