// What keeps a replay from making the plug-in append a message to an existing copy: the
// lock that lets one replay at a time into a configuration folder, the check that no
// one else (Korvane) wrote there in the last minute, and the wait for the clock to pass
// the newest stamp of the week the plug-in writes now. Called by runReplay at the start
// of its run (start) and after the hand-over (handedOver); native tests drive it over
// the memory file system and machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/machine.h"
#include "common/status.h"

namespace brindlow {
namespace replay {

// The newest stamp may lie this far ahead of the clock (a clock that is read in another
// moment, or set a little back); further means that the clock stepped back.
constexpr int64_t kStampAheadAllowed = 2;
// Records from this many seconds before now that no replay wrote: someone writes there.
constexpr int64_t kLiveWindow = 60;

// A stamp found in the tree: its UTC second (the century from its week folder), its
// sequence, the text, and where it stands relative to the configuration folder.
struct TreeStamp {
    int64_t second = 0;
    uint32_t sequence = 0;
    std::string text;
    std::string where;  // "202610\260302-14250100.txt": each name through tools::safeText
};

// <0, 0, >0 as a is before, the same as, or after b.
int compareTreeStamps(const TreeStamp& a, const TreeStamp& b);

// The newest stamp of the copies and log lines in the week folders from the week of
// now - kLiveWindow on (and in any later one: the clock may have stepped back), server
// and user folders included, links never entered. Read with the plug-in's own reader;
// a name or line it refuses is no stamp. Nothing when there is none; a failure to list
// config itself is returned, folders and logs below that cannot be read are passed over.
tools::Status findNewestStamp(tools::FileSystem& fs, const std::string& config, int64_t now,
                              std::optional<TreeStamp>* out);

class StampGuard {
public:
    // config: the configuration folder, absolute, with its closing backslash.
    StampGuard(tools::ToolEnv& env, std::string config);
    // release().
    ~StampGuard();
    StampGuard(const StampGuard&) = delete;
    StampGuard& operator=(const StampGuard&) = delete;

    enum class Start { go, refused, stopped };
    // Takes the lock (a lock whose process has ended is taken over, with a notice),
    // refuses a tree with a stamp ahead of the clock, or, unless liveFolder, with
    // records of the last minute newer than the last stamp a replay handed over; then
    // waits until the clock has passed the newest stamp's second. The plug-in starts its
    // clock at its load second, counting that second as used (its first stamp there is
    // 01): loaded after the wait, every stamp it gives is past every stamp there.
    // refused: *reason says why (one sentence, no tool name); stopped: Ctrl-C.
    Start start(bool liveFolder, std::string* reason);
    // After the plug-in is unloaded: the newest stamp in the tree is the replay's own,
    // written to kLastName by release().
    void handedOver();
    // Writes the last stamp (after handedOver) and removes the lock when it is still
    // this replay's; failures are warnings on the console. Called once; later calls
    // do nothing.
    void release();

private:
    bool takeLock(std::string* reason);
    std::optional<TreeStamp> readLast();
    void writeLast(const TreeStamp& stamp);

    tools::ToolEnv& env_;
    std::string config_, lockPath_, lockText_;
    bool locked_ = false;
    std::optional<TreeStamp> handed_;
};

}  // namespace replay
}  // namespace brindlow
