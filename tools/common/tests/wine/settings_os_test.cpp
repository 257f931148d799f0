// The plug-in's settings reader run on the tools' own OS table: ANSI names from the
// core opened through W calls, the C runtime's text mode as the plug-in has it, the
// default file beside a module named in UTF-8, and warnings kept instead of boxes.
#include "common/win/settings_os.h"

#include <gtest/gtest.h>

#include <ctime>

#include "config/settings.h"
#include "support/win/win_test_support.h"

namespace {

using brindlow::ConfigRecord;
using brindlow::tools::win::ansiNameForPlugin;
using brindlow::tools::win::SettingsOs;
using wintest::TempFolder;
using wintest::widen;

// UTF-8 writes é as the two bytes C3 A9 and code page 1252 as the single byte E9, so the two forms
// of one path differ and a mix-up between them shows.
const std::string kCafe = "Caf\xC3\xA9";                         // in code page 1252
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // in no Western one

// Each test gets a fresh folder holding a configuration folder and a module folder. SetUp writes
// the default file but no config.dat, so a test that writes none itself exercises the fallback.
class SettingsOsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        // The skip has to come before anything calls ansiConfigDir(): its value() throws when the
        // code page has no form for the name.
        if (GetACP() != 1252) GTEST_SKIP() << "the names are for ANSI code page 1252";
        ASSERT_TRUE(CreateDirectoryW(widen(configDir).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(widen(moduleDir).c_str(), nullptr));
        // This file sets logNonSpam, while the config.dat files of the tests set logSpam, so the
        // record alone tells which of the two was read.
        ASSERT_TRUE(wintest::writeFile(widen(moduleDir + "\\default_config.dat"), "LOG_NON_SPAM\r\n"));
    }
    // The configuration folder as the core has it: ANSI bytes ending in a separator.
    std::string ansiConfigDir() const { return ansiNameForPlugin(configDir + "\\").value(); }
    // The defaults go in before the file is read, so a field that no line names is expected at its
    // default. The temporary string behind c_str() lives until the call returns.
    ConfigRecord read(SettingsOs& os) {
        ConfigRecord record{};
        brindlow::setDefaults(record);
        brindlow::readSettingsFile(os, record, ansiConfigDir().c_str());
        return record;
    }

    // The order of these members matters: they are initialized from top to bottom, each path from
    // the ones above it.
    TempFolder tmp{"settings"};
    std::string configDir = tmp / (kCafe + " config");
    // The literal is split because the "d" of "dulo" is a hex digit and would otherwise be taken
    // into the escape before it.
    std::string moduleDir = tmp / ("M\xC3\xB3" "dulo");
    std::string module = moduleDir + "\\brindlow.dll";
};

TEST_F(SettingsOsTest, TheConfigurationIsReadThroughItsAnsiNameAndWarningsAreKept) {
    // The unknown line stands between two good ones, so width_from arriving as 12 shows that a bad
    // line is reported and the reading goes on.
    ASSERT_TRUE(wintest::writeFile(widen(configDir + "\\config.dat"),
                                   "LOG_SPAM\r\nbogus line\r\nwidth_from 12\r\n"));
    SettingsOs os(module);
    const ConfigRecord r = read(os);
    EXPECT_EQ(r.logSpam, 1);
    EXPECT_EQ(r.widthFrom, 12);
    EXPECT_EQ(r.logNonSpam, 0);  // the default file was not needed
    // An assertion rather than an expectation, as the next line indexes the list. A single entry
    // also shows that the default file was not even tried.
    ASSERT_EQ(os.openedPaths(), std::vector<std::string>{ansiConfigDir() + "config.dat"});
    // A path kept in UTF-8 would hold C3 A9 and no E9, and the two positions would differ.
    EXPECT_EQ(os.openedPaths()[0].find('\xE9'), ansiConfigDir().find('\xE9'));  // ANSI é
    ASSERT_EQ(os.warnings().size(), 1u);
    EXPECT_EQ(os.warnings()[0].text, "bogus line\n");  // text mode: CR LF read as LF
    EXPECT_EQ(os.warnings()[0].caption, "Unknown plugin setting");
}

TEST_F(SettingsOsTest, TheDefaultFileIsTheOneBesideTheModule) {
    // No config.dat exists here. The list of opened paths still begins with it, since failed
    // attempts are recorded too, and so it proves the order: configuration folder first, module
    // folder second.
    SettingsOs os(module);
    const ConfigRecord r = read(os);
    EXPECT_EQ(r.logNonSpam, 1);
    EXPECT_EQ(os.openedPaths(),
              (std::vector<std::string>{ansiConfigDir() + "config.dat",
                                        ansiNameForPlugin(moduleDir + "\\default_config.dat").value()}));
    // A missing config.dat is an ordinary case and gives the user no warning.
    EXPECT_TRUE(os.warnings().empty());
}

TEST_F(SettingsOsTest, AModuleWithoutAnAnsiNameHasNoDefaultFile) {
    const std::string otherDir = tmp / kJapanese;
    ASSERT_TRUE(CreateDirectoryW(widen(otherDir).c_str(), nullptr));
    // The default file does exist in this folder, so logNonSpam staying 0 comes from the name and
    // not from an absent file.
    ASSERT_TRUE(wintest::writeFile(widen(otherDir + "\\default_config.dat"), "LOG_NON_SPAM\r\n"));
    SettingsOs os(otherDir + "\\brindlow.dll");
    char buffer[260];
    // The module's path has no form in code page 1252, so the call fails instead of giving a name
    // with substituted characters.
    EXPECT_FALSE(os.moduleFileName(buffer, sizeof buffer));
    const ConfigRecord r = read(os);
    EXPECT_EQ(r.logNonSpam, 0);
    // Without a module name there is no default path to build, and config.dat remains the only
    // attempt.
    EXPECT_EQ(os.openedPaths(), std::vector<std::string>{ansiConfigDir() + "config.dat"});
}

TEST_F(SettingsOsTest, LinesAreReadInTheRuntimesTextModeAsThePluginReadsThem) {
    // Ctrl-Z ends the file; a NUL byte hides the rest of its line and no more.
    const char bytes[] = "LOG_SPAM\r\nx\0y\r\nbogus\r\n\x1a" "LOG_NON_SPAM\r\n";
    // The explicit length keeps the NUL inside the second line and drops only the one that ends
    // the literal. Built from the pointer alone, the string would stop after "x".
    ASSERT_TRUE(wintest::writeFile(widen(configDir + "\\config.dat"), std::string(bytes, sizeof bytes - 1)));
    SettingsOs os(module);
    std::vector<std::pair<int, std::string>> pieces;
    // The lambda captures nothing; the list it fills reaches it through the context pointer,
    // passed as the last argument of readSettingsLines.
    auto keep = [](void* context, const brindlow::SettingsPiece& piece) {
        static_cast<std::vector<std::pair<int, std::string>>*>(context)->emplace_back(
            piece.lineNumber, piece.text);
    };
    ConfigRecord record{};
    brindlow::setDefaults(record);
    char path[brindlow::kSettingsPathCapacity];
    // The reader's two steps are called separately here, so that the test can put its own callback
    // in to see each piece with its line number.
    brindlow::OsFile* file = brindlow::openSettingsFile(os, ansiConfigDir().c_str(), path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(path), ansiConfigDir() + "config.dat");
    brindlow::readSettingsLines(os, file, record, keep, &pieces);
    // The second line is read as "x", NUL, "y", LF, and as a C string it ends at the NUL, so its
    // line end is lost as well. The third line still counts as 3, and nothing after the Ctrl-Z
    // becomes a piece.
    EXPECT_EQ(pieces, (std::vector<std::pair<int, std::string>>{
                          {1, "LOG_SPAM\n"}, {2, "x"}, {3, "bogus\n"}}));
    EXPECT_EQ(record.logSpam, 1);
    // LOG_NON_SPAM stands after the Ctrl-Z. A binary read would have gone on to it and set this to
    // 1.
    EXPECT_EQ(record.logNonSpam, 0);
}

TEST_F(SettingsOsTest, TheModuleNameIsGivenWholeOrNotAtAll) {
    SettingsOs os(module);
    const std::string ansi = ansiNameForPlugin(module).value();
    std::vector<char> buffer(ansi.size() + 1, 'x');
    // The size given has room for every character but not for the terminating NUL. The call must
    // fail here rather than cut the name, as a cut path would name another file; one byte more is
    // enough.
    EXPECT_FALSE(os.moduleFileName(buffer.data(), ansi.size()));
    ASSERT_TRUE(os.moduleFileName(buffer.data(), buffer.size()));
    EXPECT_EQ(std::string(buffer.data()), ansi);
}

TEST_F(SettingsOsTest, TheClockAndTheMessageHandleAreThePluginsOnes) {
    SettingsOs os(module);
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = os.now();
    EXPECT_GE(now, before);
    // The two seconds allow for the clock turning between the two calls.
    EXPECT_LE(now, before + 2);
    char buffer[16];
    // The odd start value shows that the call itself writes the 0, even though it fails.
    uint32_t delivered = 99;
    EXPECT_FALSE(os.readMessage(nullptr, buffer, sizeof buffer, &delivered));
    EXPECT_EQ(delivered, 0u);
}

}  // namespace
