// The directory a message's records go to: configuration directory, week, then server
// and user when switched on, with names made safe by nameCharMap. Called by writeLogLine
// and writeQuarantineCopy under the lock; a name or path beyond its capacity is refused.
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

// Builds directory + periodName [+ "\" server] [+ "\" user] into path. The server and
// user components start as the account's names; a user name with an at sign that has
// something after it gives the server component (the text after the first at sign) and
// the user component (the text before it). With createMissing, the period, server and
// user directories are made in that order, one level each (never the configuration
// directory), results ignored.
// Returns false, with path empty and nothing made, when the message has no account
// names, a name is longer than 255 characters, or the path would be longer than 259.
bool buildOutputDir(const MessageInfo& info, const ConfigRecord& config, const char* periodName,
                    bool createMissing, Os& os, char (&path)[kPathCapacity]);

// The writers' open: path in mode, and when that fails, the message's directories made
// (buildOutputDir with createMissing) and path opened once more. Null when both fail.
OsFile* openInOutputDir(Os& os, const MessageInfo& info, const ConfigRecord& config,
                        const char* periodName, const char* path, const char* mode);

}  // namespace brindlow
