// The process-wide stamp clock: the second of the latest stamp and its sequence in
// that second. Guarded by the module lock; set at the first process attach.
#pragma once

#include <cstdint>

namespace brindlow {

struct StampClock {
    int64_t lastStampTime = 0;
    int32_t sameSecondCount = 0;
};

}  // namespace brindlow
