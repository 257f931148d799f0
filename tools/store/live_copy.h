// A quarantine copy looked at while the plug-in may still be writing it: a copy written
// in the last few seconds (by the machine's clock), or whose size or last write changes
// while it is read, is being written and never taken for whole. Export, search and
// verify ask here before they hand out or judge a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_system.h"
#include "common/status.h"
#include "store/run.h"

namespace brindlow {
namespace store {

// A copy last written less than this long ago may still grow: the plug-in writes a
// message in one go, and appends to the copy of a stamp it hands out again.
constexpr int64_t kCopySettleSeconds = 2;
// A log line whose stamp is at most this many seconds old (or up to kCopySettleSeconds
// ahead of the clock) may still wait for its copy: the plug-in writes the copy right
// after the line, and a loaded machine can hold it between the two for a while.
constexpr int64_t kLineInHandSeconds = 5;
static_assert(kLineInHandSeconds >= kCopySettleSeconds, "a line is in hand at least as long as its copy");
// How often a copy is looked at, a pause (StoreEnv::pause) between, before it is
// called being written: a copy the plug-in has just finished settles by the last look.
constexpr int kCopyLooks = 3;
constexpr unsigned kCopyLookPauseMilliseconds = 1000;
static_assert((kCopyLooks - 1) * kCopyLookPauseMilliseconds >= kCopySettleSeconds * 1000,
              "a copy written just before the first look must settle by the last");

class LiveCopy {
public:
    explicit LiveCopy(Run& run) : run_(run) {}

    // Opens path and looks at it until it has settled, at most kCopyLooks times;
    // listedSize is the folder listing's size (a copy that grew since is not settled).
    // *beingWritten when it never settled (the file is closed then). The open's status.
    tools::Status open(const std::string& path, uint64_t listedSize, bool* beingWritten);
    // REQUIRES: open() succeeded and the copy settled.
    tools::ReadableFile& file() { return *file_; }
    // After the copy was read to its end: whether it is still as it was when it settled
    // and bytesRead is all of it.
    bool unchanged(uint64_t bytesRead);
    void close() { file_.reset(); }

private:
    bool settled(const tools::FileInfo& now, uint64_t listedSize) const;

    Run& run_;
    std::unique_ptr<tools::ReadableFile> file_;
    bool known_ = false;  // whether the file system could tell (look())
    tools::FileInfo first_;
};

// The copy at path is being written (LiveCopy's judgement, the file opened and closed
// again): for search and verify, which do not read it. False when it cannot be opened.
bool copyBeingWritten(Run& run, const std::string& path, uint64_t listedSize);

}  // namespace store
}  // namespace brindlow
