// A composed log line as the bytes it writes, for tests that compare lines whole.
#pragma once

#include <string>

#include "recording/log_line.h"

namespace brindlow {
namespace testing_support {

inline std::string lineBytes(const LogLineSegments& line) {
    std::string out;
    for (int i = 0; i < line.count; ++i) {
        const LogSegment& s = line.segments[i];
        if (s.text != nullptr) out.append(s.text, static_cast<size_t>(s.length));
        else out.append(static_cast<size_t>(s.length), ' ');
    }
    return out;
}

}  // namespace testing_support
}  // namespace brindlow
