// The output directory's plan, the making of its directories, and the name map. Planned
// by planMessageStamp; made by the writers' open, with the lock held. The whole path is
// built and checked before any directory is made, so a refused path leaves no half-made
// tree behind.
#include "recording/output_dir.h"

#include <cstring>

#include "os/text.h"

namespace brindlow {

// Control bytes and the seven bytes Windows refuses in a name (" / : < > \ |) are 0x5F.
const unsigned char nameCharMap[256] = {
    0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,  // 0x00
    0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F, 0x5F,  // 0x10
    0x20, 0x21, 0x5F, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x5F,  // 0x20
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x5F, 0x3B, 0x5F, 0x3D, 0x5F, 0x3F,  // 0x30
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,  // 0x40
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5F, 0x5D, 0x5E, 0x5F,  // 0x50
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,  // 0x60
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x5F, 0x7D, 0x7E, 0x7F,  // 0x70
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,  // 0x80
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 0x90
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,  // 0xA0
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,  // 0xB0
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,  // 0xC0
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // 0xD0
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,  // 0xE0
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,  // 0xF0
};

namespace {

// Replaces byte for byte, so a component keeps its length.
void mapName(char* name, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        name[i] = static_cast<char>(nameCharMap[static_cast<unsigned char>(name[i])]);
    }
}

struct Components {
    char server[kNameCapacity];
    char user[kNameCapacity];
};

// Copies and splits the account's names; false when one does not fit its component.
bool makeComponents(const AccountInfo& account, Components& out) {
    const size_t serverLength = strnlen(account.serverName, kNameCapacity);
    const size_t userLength = strnlen(account.userName, kNameCapacity);
    if (serverLength >= kNameCapacity || userLength >= kNameCapacity) return false;

    TextBuilder server(out.server, kNameCapacity);
    TextBuilder user(out.user, kNameCapacity);
    const char* at = static_cast<const char*>(std::memchr(account.userName, '@', userLength));
    if (at != nullptr && at + 1 < account.userName + userLength) {
        const size_t beforeAt = static_cast<size_t>(at - account.userName);
        server.append(at + 1, userLength - beforeAt - 1);
        user.append(account.userName, beforeAt);
    } else {
        server.append(account.serverName, serverLength);
        user.append(account.userName, userLength);
    }
    mapName(out.server, server.length());
    mapName(out.user, user.length());
    return true;
}

}  // namespace

bool planOutputDir(const MessageInfo& info, const ConfigRecord& config, const char* periodName,
                   OutputDir& out) {
    out.path[0] = '\0';
    out.length = 0;
    out.levelCount = 0;
    const AccountInfo* account = info.account;
    if (account == nullptr || account->serverName == nullptr || account->userName == nullptr)
        return false;
    Components components;
    if (!makeComponents(*account, components)) return false;

    TextBuilder path(out.path, kPathCapacity);
    if (config.directory != nullptr) path.append(config.directory);
    path.append(periodName);
    out.levelEnds[out.levelCount++] = path.length();
    if (config.serverLogging != 0) {
        path.append('\\');
        path.append(components.server);
        out.levelEnds[out.levelCount++] = path.length();
    }
    if (config.userLogging != 0) {
        path.append('\\');
        path.append(components.user);
        out.levelEnds[out.levelCount++] = path.length();
    }
    if (path.overflowed()) {
        out.path[0] = '\0';
        out.levelCount = 0;
        return false;
    }
    out.length = path.length();
    return true;
}

void makeOutputDirs(Os& os, const OutputDir& dir) {
    // Each level is made on its own prefix of the path, cut off by a NUL in a copy.
    char prefix[kPathCapacity];
    std::memcpy(prefix, dir.path, dir.length + 1);
    for (int i = 0; i < dir.levelCount; ++i) {
        const size_t end = dir.levelEnds[i];
        const char kept = prefix[end];
        prefix[end] = '\0';
        os.makeDirectory(prefix);
        prefix[end] = kept;
    }
}

bool buildOutputDir(const MessageInfo& info, const ConfigRecord& config, const char* periodName,
                    bool createMissing, Os& os, char (&path)[kPathCapacity]) {
    OutputDir dir;
    const bool planned = planOutputDir(info, config, periodName, dir);
    std::memcpy(path, dir.path, dir.length + 1);
    if (planned && createMissing) makeOutputDirs(os, dir);
    return planned;
}

OsFile* openInOutputDir(Os& os, const OutputDir& dir, const char* path, const char* mode) {
    OsFile* file = os.openFile(path, mode);
    if (file != nullptr) return file;
    // Only the first message of a week, server or user gets here, so the directories are
    // made only when they are missing.
    makeOutputDirs(os, dir);
    return os.openFile(path, mode);
}

}  // namespace brindlow
