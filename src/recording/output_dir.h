// The directory a message's records go to: configuration directory, week, then server
// and user when switched on, with names made safe by nameCharMap. Planned once per
// message by planMessageStamp; the writers open their files in it and make its
// directories only when an open fails. A name or path beyond its capacity is refused.
#pragma once

#include <cstddef>

#include "config/config_record.h"
#include "host/records.h"
#include "os/os.h"

namespace brindlow {

constexpr size_t kPathCapacity = 260;  // at most 259 characters
constexpr size_t kNameCapacity = 256;  // a server or user component: at most 255

// For each byte value, the byte that stands for it in a directory name: control bytes
// and " / : < > \ | become '_', every other byte stays itself (0x00 too is '_').
extern const unsigned char nameCharMap[256];

// One message's output directory as a path, and where in it each directory that the
// records may need ends: the period's, then the server's and the user's when switched on.
struct OutputDir {
    static constexpr int kMaxLevels = 3;

    char path[kPathCapacity];
    size_t length;
    size_t levelEnds[kMaxLevels];  // ascending; the last one is length
    int levelCount;                // 1 .. kMaxLevels
};

// Builds directory + periodName [+ "\" server] [+ "\" user] into out, making nothing.
// The server and user components start as the account's names; a user name with an at
// sign that has something after it gives the server component (the text after the first
// at sign) and the user component (the text before it).
// Returns false, with out.path empty, when the message has no account names, a name is
// longer than 255 characters, or the path would be longer than 259.
bool planOutputDir(const MessageInfo& info, const ConfigRecord& config, const char* periodName,
                   OutputDir& out);

// Makes dir's period, server and user directories in that order, one level each (never
// the configuration directory), results ignored.
void makeOutputDirs(Os& os, const OutputDir& dir);

// planOutputDir into path, then, with createMissing and a path that was not refused,
// makeOutputDirs. On false path is empty and nothing is made.
bool buildOutputDir(const MessageInfo& info, const ConfigRecord& config, const char* periodName,
                    bool createMissing, Os& os, char (&path)[kPathCapacity]);

// The writers' open: path (a file in dir) in mode, and when that fails, dir's
// directories made and path opened once more. Null when both fail.
OsFile* openInOutputDir(Os& os, const OutputDir& dir, const char* path, const char* mode);

}  // namespace brindlow
