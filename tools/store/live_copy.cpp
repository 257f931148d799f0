// The look at a copy the plug-in may be writing (live_copy.h). Called by export for each
// copy it reads, by search and verify for each copy they list.
#include "store/live_copy.h"

namespace brindlow {
namespace store {

bool LiveCopy::settled(const tools::FileInfo& now, uint64_t listedSize) const {
    if (now.size != listedSize) return false;
    const int64_t age = run_.env.machine.now() - now.modified;
    // A last write ahead of the clock by more than the settling time is another
    // machine's clock, not a write in progress.
    return age >= kCopySettleSeconds || age < -kCopySettleSeconds;
}

tools::Status LiveCopy::open(const std::string& path, uint64_t listedSize, bool* beingWritten) {
    *beingWritten = false;
    for (int look = 1;; ++look) {
        tools::Status s = run_.env.fs.openRead(path, &file_);
        if (!s.ok()) return s;
        known_ = file_->look(&first_);
        if (!known_) return tools::Status();  // read as it comes; nothing to compare
        if (settled(first_, listedSize)) return tools::Status();
        file_.reset();
        if (look == kCopyLooks) break;
        if (run_.env.pause) run_.env.pause(kCopyLookPauseMilliseconds);
        listedSize = first_.size;  // the next look compares with this one
    }
    *beingWritten = true;
    return tools::Status();
}

bool LiveCopy::unchanged(uint64_t bytesRead) {
    if (!known_) return true;
    tools::FileInfo now;
    if (!file_->look(&now)) return false;
    return now.size == first_.size && now.modified == first_.modified && bytesRead == first_.size;
}

bool copyBeingWritten(Run& run, const std::string& path, uint64_t listedSize) {
    LiveCopy copy(run);
    bool beingWritten = false;
    if (!copy.open(path, listedSize, &beingWritten).ok()) return false;
    return beingWritten;
}

}  // namespace store
}  // namespace brindlow
