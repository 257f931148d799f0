// The files brindlow-replay keeps in a configuration folder beside the record tree: its
// lock and the newest stamp it handed over. Named here so that brindlow-store, which
// calls isReplayFileName for the folder's own entries, knows them as replay's.
#pragma once

#include <string_view>

#include "common/text/ascii.h"

namespace brindlow {
namespace replay {

constexpr char kReplayFilePrefix[] = "brindlow-replay.";
constexpr char kLockName[] = "brindlow-replay.lock";  // the replay that runs
constexpr char kLastName[] = "brindlow-replay.last";  // the newest stamp handed over

// The lock, the last stamp, and what a cut-short write of either leaves behind
// ("brindlow-replay.lock.1234.partial").
inline bool isReplayFileName(std::string_view name) {
    constexpr size_t n = sizeof kReplayFilePrefix - 1;
    return name.size() > n && tools::equalsFolded(name.substr(0, n), kReplayFilePrefix);
}

}  // namespace replay
}  // namespace brindlow
