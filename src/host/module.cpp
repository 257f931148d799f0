// Module frame: DllMain and the module's process-wide state, the constant texts, the
// version check, and the exports that forward to the registry and the message
// pipeline. Nothing here throws: the core is built without exceptions.
#include "host/exports.h"

#include "config/registry.h"
#include "host/version.h"
#include "host/version_text.h"
#include "host/win_os.h"
#include "recording/message.h"
#include "recording/stamp_clock.h"

namespace brindlow {
namespace {

constexpr char kPluginName[] = "Brindlow plugin";
constexpr char kPluginVersion[] = BRINDLOW_VERSION_TEXT;
constexpr char kVersionWarning[] =
    "The Brindlow plugin requires Korvane v1.07 or later to get the filterOnRawDnsbl hook it needs.";
constexpr char kVersionCaption[] = "Cannot use Brindlow plugin";

int32_t attachCount = 0;
StampClock stampClock;
WinOs windowsOs;
ConfigRegistry registry(windowsOs);

}  // namespace

HMODULE moduleHandle() { return windowsOs.module(); }

}  // namespace brindlow

using namespace brindlow;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    // Under the loader lock: create or delete the lock and read the clock, no more.
    if (reason == DLL_PROCESS_ATTACH) {
        windowsOs.setModule(module);
        if (attachCount == 0) {
            windowsOs.createLock();
            stampClock.lastStampTime = windowsOs.now();
        }
        ++attachCount;
    } else if (reason == DLL_PROCESS_DETACH) {
        if (--attachCount == 0) windowsOs.deleteLock();
    }
    return TRUE;
}

extern "C" int32_t __cdecl checkKorvaneVersion(const char* version) {
    if (korvaneVersionSuffices(version)) return 1;
    windowsOs.warn(kVersionWarning, kVersionCaption);
    return 0;
}

extern "C" const char* __cdecl getPluginName(void) { return kPluginName; }
extern "C" const char* __cdecl getPluginVersion(void) { return kPluginVersion; }
extern "C" int32_t __cdecl requireBodyFiltering(void) { return 0; }

// Also exported as saveConfigFromDialog: one function, one address.
extern "C" void __cdecl housekeeping(void) {}

extern "C" int32_t __cdecl loadConfig(const char* directory) {
    return registry.loadConfig(directory);
}

extern "C" void __cdecl releaseConfig(int32_t id) { registry.releaseConfig(id); }

extern "C" void __cdecl processedMessage(const char* const* headerLines, int32_t headerCount,
                                         HANDLE messageFile, uint32_t,
                                         const MessageInfo* info, int32_t configId) {
    // The host only passes ids it was given; a stale one is ignored rather than trusted.
    const ConfigRecord* config = registry.findConfig(configId);
    if (config == nullptr) return;
    recordMessage(windowsOs, stampClock, *config, headerLines, headerCount, messageFile, *info);
}
