// Shared set-up for the tests that run under Wine: a private copy of brindlow.dll in a
// fresh temporary folder (so each test controls the default settings file beside it),
// loaded through the host stand-in, and a box watcher that presses OK.
#pragma once

#include <gtest/gtest.h>

#include "standin/standin.h"
#include "support/win/test_files.h"

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = wintest::makeTempDir("t");
        ASSERT_FALSE(folder.empty());
        pluginDir = folder + "plugin\\";
        ASSERT_TRUE(CreateDirectoryA(pluginDir.c_str(), nullptr));
        dllPath = pluginDir + "brindlow.dll";
        ASSERT_TRUE(CopyFileA(wintest::dllUnderTest().c_str(), dllPath.c_str(), FALSE))
            << "copy " << wintest::dllUnderTest();
    }
    void TearDown() override {
        api.unload();
        wintest::removeTree(folder);
    }
    void loadPlugin(bool byOrdinal = false) { ASSERT_TRUE(api.load(dllPath, byOrdinal)) << api.error; }
    // A configuration directory below the test's folder, with its closing backslash.
    std::string makeConfigDir(const std::string& name, const char* settings = nullptr) {
        std::string dir = folder + name + "\\";
        CreateDirectoryA(dir.c_str(), nullptr);
        if (settings != nullptr) wintest::writeFile(dir + "config.dat", settings);
        return dir;
    }

    std::string folder;
    std::string pluginDir;
    std::string dllPath;
    standin::PluginApi api;
};
