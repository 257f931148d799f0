// The short text that says why Korvane classified a message as it did, shown in the
// log's result column. Called by recordMessage for every message; Korvane's texts are
// read only as far as room remains, and a text that does not fit is cut, never overrun.
#pragma once

#include <cstddef>

#include "host/records.h"

namespace brindlow {

constexpr size_t kResultTextCapacity = 260;
// The longest result text: what a log line's result column can hold before the From column.
constexpr size_t kResultTextMaxLength = kResultTextCapacity - 1;

// Fills resultText with the list, match and kind pieces of match (each beginning with a
// blank), or leaves it empty when nothing is recognised; a time-out gives its own piece
// alone. Stops at capacity - 1 characters. REQUIRES: capacity >= 1.
void describeResult(const MatchInfo& match, char* resultText, size_t capacity);

}  // namespace brindlow
