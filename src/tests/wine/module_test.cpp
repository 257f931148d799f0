// The module as the host and the loader see it: exports by name and by ordinal, the
// version check with its real warning boxes, the constant texts, attach and detach,
// and the no-op entries called with junk arguments.
#include <cstring>

#include "plugin_fixture.h"

namespace {

class ModuleTest : public PluginTest {};

DWORD WINAPI idleThread(LPVOID) { return 0; }

// The host may call the no-ops with anything; with the C convention the caller
// cleans up the stack, so extra arguments are harmless.
using Junk = int32_t(__cdecl*)(int, const char*, void*, int);
template <typename F>
Junk withJunkArguments(F f) {
    return reinterpret_cast<Junk>(reinterpret_cast<void*>(f));
}

TEST_F(ModuleTest, ExportsByNameAndByOrdinalAreTheSameFunctions) {
    loadPlugin(false);
    standin::PluginApi byOrdinal;
    ASSERT_TRUE(byOrdinal.load(dllPath, true)) << byOrdinal.error;
    EXPECT_EQ(byOrdinal.module, api.module);
    EXPECT_EQ((void*)byOrdinal.dllMain, (void*)api.dllMain);
    EXPECT_EQ((void*)byOrdinal.checkKorvaneVersion, (void*)api.checkKorvaneVersion);
    EXPECT_EQ((void*)byOrdinal.createInfoDialog, (void*)api.createInfoDialog);
    EXPECT_EQ((void*)byOrdinal.getPluginName, (void*)api.getPluginName);
    EXPECT_EQ((void*)byOrdinal.getPluginVersion, (void*)api.getPluginVersion);
    EXPECT_EQ((void*)byOrdinal.housekeeping, (void*)api.housekeeping);
    EXPECT_EQ((void*)byOrdinal.infoDialogProc, (void*)api.infoDialogProc);
    EXPECT_EQ((void*)byOrdinal.loadConfig, (void*)api.loadConfig);
    EXPECT_EQ((void*)byOrdinal.processedMessage, (void*)api.processedMessage);
    EXPECT_EQ((void*)byOrdinal.releaseConfig, (void*)api.releaseConfig);
    EXPECT_EQ((void*)byOrdinal.requireBodyFiltering, (void*)api.requireBodyFiltering);
    EXPECT_EQ((void*)byOrdinal.saveConfigFromDialog, (void*)api.saveConfigFromDialog);
    EXPECT_EQ((void*)api.saveConfigFromDialog, (void*)api.housekeeping);
    // The ordinal lookup holds its own reference; dropping it leaves ours working.
    byOrdinal.unload();
    EXPECT_STREQ(api.getPluginName(), "Brindlow plugin");
}

struct VersionRow {
    const char* text;
    int32_t result;
};

TEST_F(ModuleTest, VersionCheckAnswersAndWarnsWithARealBox) {
    const VersionRow rows[] = {
        {"1.07", 1}, {"1.06", 0}, {"1.069", 0}, {"1.08", 1}, {"1.1", 1}, {"1.7", 1},
        {"2", 1}, {" 1.08", 1}, {"1.07abc", 1}, {"1.007", 0}, {"", 0}, {"abc", 0},
        {"x1.07", 0}, {"1,08", 0}, {"inf", 0}, {"0x10", 0}, {"107e-2", 1},
    };
    loadPlugin();
    standin::BoxWatcher watcher;
    size_t expectedBoxes = 0;
    for (const VersionRow& row : rows) {
        int32_t got = api.checkKorvaneVersion(row.text);
        EXPECT_EQ(got, row.result) << "version \"" << row.text << "\"";
        if (got == 0) ++expectedBoxes;
        // The call returns only once its box was dismissed, so the count is exact here.
        EXPECT_EQ(watcher.seen().size(), expectedBoxes) << "after \"" << row.text << "\"";
    }
    for (const standin::SeenBox& box : watcher.seen()) {
        EXPECT_EQ(box.caption, "Cannot use Brindlow plugin");
        EXPECT_EQ(box.text,
                  "The Brindlow plugin requires Korvane v1.07 or later to get the "
                  "filterOnRawDnsbl hook it needs.");
        EXPECT_FALSE(box.hasOwner);
        EXPECT_TRUE(box.pressed);
    }
}

TEST_F(ModuleTest, VersionCheckIgnoresTheHostsLocale) {
    loadPlugin();
    standin::BoxWatcher watcher;
    // A host may have switched its C runtime to a locale whose decimal point is a comma.
    setlocale(LC_ALL, "German_Germany.1252");
    EXPECT_EQ(api.checkKorvaneVersion("1.08"), 1);
    EXPECT_EQ(api.checkKorvaneVersion("1.069"), 0);
    setlocale(LC_ALL, "C");
    EXPECT_EQ(watcher.seen().size(), 1u);
}

TEST_F(ModuleTest, NameAndVersionAreConstantTexts) {
    loadPlugin();
    const char* name = api.getPluginName();
    const char* version = api.getPluginVersion();
    EXPECT_STREQ(name, "Brindlow plugin");
    EXPECT_STREQ(version, "0.0.9");
    int32_t id = api.loadConfig(makeConfigDir("cfg").c_str());
    EXPECT_EQ(api.getPluginName(), name);
    EXPECT_EQ(api.getPluginVersion(), version);
    api.releaseConfig(id);
    EXPECT_EQ(api.getPluginName(), name);
    EXPECT_EQ(api.getPluginVersion(), version);
}

TEST_F(ModuleTest, NoOpsTakeAnyArgumentsAndChangeNothing) {
    loadPlugin();
    withJunkArguments(api.housekeeping)(-1, "junk", (void*)0x1234, 99);
    withJunkArguments(api.saveConfigFromDialog)(0, nullptr, nullptr, 0);
    EXPECT_EQ(withJunkArguments(api.requireBodyFiltering)(7, "x", nullptr, -5), 0);
    api.housekeeping();
    api.saveConfigFromDialog();
    EXPECT_EQ(api.requireBodyFiltering(), 0);
    // Nothing changed: ids continue from 1.
    int32_t id = api.loadConfig(makeConfigDir("cfg").c_str());
    EXPECT_EQ(id, 1);
}

TEST_F(ModuleTest, AttachAndDetachKeepOneStatePerLoad) {
    loadPlugin();
    HMODULE again = LoadLibraryA(dllPath.c_str());
    EXPECT_EQ(again, api.module);
    std::string dir = makeConfigDir("cfg");
    EXPECT_EQ(api.loadConfig(dir.c_str()), 1);
    FreeLibrary(again);  // a second reference dropped: the module and its state stay
    EXPECT_EQ(api.loadConfig(dir.c_str()), 2);

    // Thread attach and detach leave the module's state alone.
    for (int i = 0; i < 4; ++i) {
        HANDLE t = CreateThread(nullptr, 0, idleThread, nullptr, 0, nullptr);
        WaitForSingleObject(t, 5000);
        CloseHandle(t);
    }
    EXPECT_EQ(api.dllMain(api.module, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(api.dllMain(api.module, DLL_THREAD_DETACH, nullptr), TRUE);
    EXPECT_EQ(api.loadConfig(dir.c_str()), 3);

    // A fresh load starts a fresh state.
    api.unload();
    loadPlugin();
    EXPECT_EQ(api.loadConfig(dir.c_str()), 1);
}

}  // namespace
