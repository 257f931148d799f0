// The machine of the native tests, as the tools' tests lean on it: its ANSI code page
// (names with and without a form there), the plug-in beside the program, and the
// plug-in's own settings code reading the memory file system's files the way the C
// runtime opens them on Windows.
#include "common/memory_machine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/settings.h"

namespace brindlow {
namespace tools {
namespace {

TEST(MemoryMachine, TheAnsiCodePageIsLatin1) {
    MemoryFileSystem fs;
    MemoryMachine machine(fs);
    struct Case {
        const char* utf8;
        bool hasForm;
        const char* ansi;
    };
    const Case cases[] = {
        {"C:\\cfg", true, "C:\\cfg"},
        {"C:\\caf\xC3\xA9", true, "C:\\caf\xE9"},
        {"\xC2\xA0\xC3\xBF", true, "\xA0\xFF"},
        {"C:\\\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0", false, ""},  // Cyrillic
        {"\xE2\x82\xAC", false, ""},                                    // the euro sign: cp1252 has it, Latin-1 not
        {"\xC3", false, ""},                                            // cut short
        {"\xC3(", false, ""},                                           // not UTF-8
    };
    for (const Case& c : cases) {
        const std::optional<std::string> ansi = machine.ansiName(c.utf8);
        ASSERT_EQ(ansi.has_value(), c.hasForm) << c.utf8;
        if (!c.hasForm) continue;
        EXPECT_EQ(*ansi, c.ansi) << c.utf8;
        EXPECT_EQ(machine.utf8FromAnsi(*ansi), c.utf8);
    }
    EXPECT_EQ(machine.ansiCodePage(), 28591u);
}

TEST(MemoryMachine, ThePluginBesideTheProgram) {
    MemoryFileSystem fs;
    MemoryMachine machine(fs);
    const struct {
        const char* program;
        const char* plugin;
    } cases[] = {
        {"C:\\tools\\brindlow-check.exe", "C:\\tools\\brindlow.dll"},
        {"D:/x/y/brindlow-store.exe", "D:/x/y/brindlow.dll"},
        {"brindlow-replay.exe", "brindlow.dll"},
        {"", "brindlow.dll"},
    };
    for (const auto& c : cases) {
        machine.program = c.program;
        EXPECT_EQ(pluginBesideProgram(machine), c.plugin) << c.program;
    }
    machine.versions["C:\\tools\\brindlow.dll"] = "0.0.9.0";
    EXPECT_EQ(machine.fileVersion("C:\\tools\\brindlow.dll"), "0.0.9.0");
    EXPECT_EQ(machine.fileVersion("C:\\other\\brindlow.dll"), "");
    EXPECT_EQ(machine.versionsAsked, (std::vector<std::string>{"C:\\tools\\brindlow.dll", "C:\\other\\brindlow.dll"}));
}

// The lines the plug-in's settings code reads for the folder (ANSI, with its separator),
// and the file it used.
struct Read {
    std::string used;
    std::vector<std::string> lines;
};

Read readSettings(Os& os, const std::string& folder) {
    Read r;
    char used[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, folder.c_str(), used);
    r.used = used;
    if (file == nullptr) return r;
    ConfigRecord record{};
    readSettingsLines(os, file, record,
                      [](void* lines, const SettingsPiece& piece) {
                          static_cast<std::vector<std::string>*>(lines)->emplace_back(piece.text);
                      },
                      &r.lines);
    return r;
}

TEST(MemoryMachine, TheSettingsCodeReadsTheFilesAsTheCRuntimeOpensThem) {
    MemoryFileSystem fs;
    MemoryMachine machine(fs);
    fs.addFile("C:\\caf\xC3\xA9\\config.dat", "LOG_SPAM\r\nWIDTH_TO 9\r\n\x1aLOG_NON_SPAM\r\n");
    fs.addFile("C:\\plugins\\default_config.dat", "SPLIT_LOGS\n");
    std::unique_ptr<Os> os = machine.settingsOs("C:\\plugins\\brindlow.dll");
    EXPECT_EQ(machine.settingsModules, std::vector<std::string>{"C:\\plugins\\brindlow.dll"});

    // Text mode: CR LF read as LF, and Ctrl-Z ends the file.
    Read r = readSettings(*os, "C:\\caf\xE9\\");
    EXPECT_EQ(r.used, "C:\\caf\xE9\\config.dat");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"LOG_SPAM\n", "WIDTH_TO 9\n"}));

    // Each file as it is when the core opens it: made, changed or gone after the table.
    fs.addFile("C:\\new\\config.dat", "USER_LOGGING\n");
    EXPECT_EQ(readSettings(*os, "C:\\new\\").lines, std::vector<std::string>{"USER_LOGGING\n"});
    fs.addFile("C:\\new\\config.dat", "SERVER_LOGGING\n");
    EXPECT_EQ(readSettings(*os, "C:\\new\\").lines, std::vector<std::string>{"SERVER_LOGGING\n"});
    ASSERT_TRUE(fs.remove("C:\\new\\config.dat").ok());
    r = readSettings(*os, "C:\\new\\");
    EXPECT_EQ(r.used, "C:\\plugins\\default_config.dat");
    EXPECT_EQ(r.lines, std::vector<std::string>{"SPLIT_LOGS\n"});

    // Opened as the memory file system opens it: a folder or an injected failure does
    // not open, and the next candidate is read.
    fs.addDirectory("C:\\folder\\config.dat");
    EXPECT_EQ(readSettings(*os, "C:\\folder\\").used, "C:\\plugins\\default_config.dat");
    fs.failOn("openRead", "C:\\plugins\\default_config.dat", 32);
    r = readSettings(*os, "C:\\folder\\");
    EXPECT_EQ(r.used, "");
    EXPECT_TRUE(r.lines.empty());
}

TEST(MemoryMachine, AModuleWithoutAnAnsiNameHasNoDefaultFile) {
    MemoryFileSystem fs;
    MemoryMachine machine(fs);
    fs.addFile("C:\\\xD0\x9F\\default_config.dat", "LOG_SPAM\n");
    std::unique_ptr<Os> os = machine.settingsOs("C:\\\xD0\x9F\\brindlow.dll");
    char module[kSettingsPathCapacity];
    EXPECT_FALSE(os->moduleFileName(module, sizeof module));
    EXPECT_EQ(readSettings(*os, "C:\\cfg\\").used, "");
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
