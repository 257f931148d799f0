// What a quarantine copy's own header lines tell, for a copy that no log line describes:
// the From, Subject and To values as the plug-in captures them from the lines it wrote
// first into the copy, decoded like a log line's columns. Called by the tree walk for
// each copy without a line; reads at most kCopyHeaderBound bytes of the copy.
#pragma once

#include <cstddef>
#include <string>

#include "common/status.h"
#include "store/run.h"
#include "store/search.h"

namespace brindlow {
namespace store {

// The header lines of a copy end at its first empty line; a header block longer than
// this is read this far (the plug-in's log line takes at most 4095 bytes of a value).
constexpr size_t kCopyHeaderBound = 64 * 1024;

// Fills row's texts (from, fullFrom, to, subject and their stored forms; haveTexts) from
// the copy at path. The open's or a read's status; row is left without texts then.
tools::Status readCopyHeaders(Run& run, const std::string& path, MessageRow& row);

}  // namespace store
}  // namespace brindlow
