// writeQuarantineCopy. Called by the message's writer with the lock held. The body goes
// through one fixed chunk and the stream's fixed buffer, whatever the message's size;
// a failed read ends the copy and keeps what was written.
#include "recording/quarantine.h"

#include <cstring>

#include "os/text.h"

namespace brindlow {

void writeQuarantineCopy(Os& os, const OutputDir& dir, const char* messageStamp,
                         const char* const* headerLines, int32_t headerCount,
                         MessageHandle messageFile) {
    char copyPath[kPathCapacity];
    TextBuilder path(copyPath, kPathCapacity);
    path.append(dir.path, dir.length);
    path.append('\\');
    path.append(messageStamp);
    path.append(kQuarantineSuffix);
    if (path.overflowed()) return;

    OsFile* file = openInOutputDir(os, dir, copyPath, "a+b");
    if (file == nullptr) return;
    // Both buffers must live until the close, which flushes the stream's one.
    char streamBuffer[kCopyStreamBuffer];
    char chunk[kCopyChunkSize];
    os.setBuffer(file, streamBuffer, kCopyStreamBuffer);

    if (headerLines != nullptr) {
        for (int32_t i = 0; i < headerCount; ++i) {
            const char* line = headerLines[i];
            if (line != nullptr) os.write(file, line, std::strlen(line));
        }
    }

    // Every delivered byte is written, NUL bytes too: a chunk is data, not a text.
    for (;;) {
        uint32_t delivered = 0;
        const bool readOk = os.readMessage(messageFile, chunk, kCopyChunkSize, &delivered);
        if (delivered > kCopyChunkSize) delivered = 0;  // a count the buffer cannot hold is not trusted
        if (delivered != 0) os.write(file, chunk, delivered);
        if (delivered == 0 || !readOk) break;
    }
    os.closeFile(file);
}

}  // namespace brindlow
