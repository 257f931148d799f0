// One configuration: its id, its directory text and the settings that choose what is
// recorded. Created and owned by ConfigRegistry; read-only once registered.
#pragma once

#include <cstdint>

namespace brindlow {

struct ConfigRecord {
    static constexpr int32_t kDefaultWidthFrom = 35;
    static constexpr int32_t kDefaultWidthTo = 50;
    static constexpr int32_t kDefaultWidthSubject = 50;
    static constexpr int32_t kDefaultWidthFullFrom = 256;
    static constexpr int32_t kDefaultWidthFullSubject = 256;

    int32_t id;
    char* directory;  // owned copy; a prefix that names are appended to directly
    int32_t logSpam;
    int32_t logNonSpam;
    int32_t splitLogs;
    int32_t quarantineSpam;
    int32_t quarantineNonSpam;
    int32_t userLogging;
    int32_t serverLogging;
    int32_t dontLogWlistFrom;
    int32_t dontQuarantineWlistFrom;
    int32_t logReceivedLine;
    int32_t widthFrom;
    int32_t widthTo;
    int32_t widthSubject;
    int32_t widthFullFrom;
    int32_t widthFullSubject;
};

}  // namespace brindlow
