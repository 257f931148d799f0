// The quarantine copy of one message: its header lines and then every byte that can be
// read from its message handle, in a file named after its stamp. Called by the message's
// writer under the lock; an overlong path or a file that cannot be opened skips the copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/os.h"
#include "recording/output_dir.h"

namespace brindlow {

constexpr char kQuarantineSuffix[] = ".txt";
constexpr size_t kCopyChunkSize = 16384;     // one read of the message handle
constexpr size_t kCopyStreamBuffer = 16384;  // the output stream's own buffer

// Appends to <output dir>\<messageStamp>.txt ("a+b", so bytes pass untranslated): the
// header lines 0 .. headerCount - 1 up to their NULs, nothing between them (null entries
// are passed over), then each chunk that the handle delivers, NUL bytes included, until
// a read delivers nothing or reports a failure. Retries the open once after making the
// directories; a second failure, or a path longer than 259 characters, writes nothing
// and reads nothing. REQUIRES: the lock is held.
void writeQuarantineCopy(Os& os, const OutputDir& dir, const char* messageStamp,
                         const char* const* headerLines, int32_t headerCount,
                         MessageHandle messageFile);

}  // namespace brindlow
