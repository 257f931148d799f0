// Configurations on real Windows files: the settings pipeline driven through the
// Windows OS table (real fopen text mode, real boxes), and the registry and the
// warning box through the real DLL.
#include "support/win/test_files.h"
#include <cstring>
#include <string>
#include <vector>

#include "config/registry.h"
#include "config/settings.h"
#include "host/win_os.h"
#include "plugin_fixture.h"

namespace {

using brindlow::ConfigRecord;

// Runs the settings code linked into the test through its own WinOs. The DLL is loaded only to
// give that table a module whose folder can be searched; `api` stays unused.
class SettingsOnWindows : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        os.createLock();
        // The default file is looked for beside the module that the OS table names.
        module = LoadLibraryA(dllPath.c_str());
        ASSERT_NE(module, nullptr);
        os.setModule(module);
    }
    // The module is freed before the base class removes the folder, since Windows does not delete
    // a DLL that is still loaded. TearDown also runs after a failed SetUp, hence the null check.
    void TearDown() override {
        if (module) FreeLibrary(module);
        os.deleteLock();
        PluginTest::TearDown();
    }
    // Defaults go in first and the file is laid over them, so a setting that the file doesn't name
    // keeps its default. An unknown line puts up a real box and blocks here until it is pressed,
    // so tests with such lines need a BoxWatcher.
    ConfigRecord read(const std::string& dir) {
        ConfigRecord record{};
        brindlow::setDefaults(record);
        brindlow::readSettingsFile(os, record, dir.c_str());
        return record;
    }
    brindlow::WinOs os;
    HMODULE module = nullptr;
};

TEST_F(SettingsOnWindows, CrLfFileReadsLikeLfFile) {
    standin::BoxWatcher watcher;
    // Covers a lower-case name, a comment, an empty line, an indented line and a word after a
    // switch; none of them may draw a box.
    const char* lines[] = {"LOG_SPAM", "width_from 12", "WIDTH_TO=60", "# comment", "",
                           "   indented", "SERVER_LOGGING on"};
    std::string lf, crlf;
    for (const char* l : lines) {
        lf += std::string(l) + "\n";
        crlf += std::string(l) + "\r\n";
    }
    ConfigRecord a = read(makeConfigDir("lf", lf.c_str()));
    ConfigRecord b = read(makeConfigDir("crlf", crlf.c_str()));
    EXPECT_EQ(a.logSpam, 1);
    EXPECT_EQ(a.widthFrom, 12);
    // "WIDTH_TO=60" is recognised, but its value reads as 0, not 60 and not the default.
    EXPECT_EQ(a.widthTo, 0);
    EXPECT_EQ(a.serverLogging, 1);
    // Compares 15 consecutive int32_t fields, 60 bytes from logSpam on; this relies on them lying
    // together in ConfigRecord without gaps.
    EXPECT_EQ(std::memcmp(&a.logSpam, &b.logSpam, sizeof(int32_t) * 15), 0);
    EXPECT_TRUE(watcher.seen().empty());
}

TEST_F(SettingsOnWindows, CtrlZEndsTheFileInTextMode) {
    // Text mode takes the byte 0x1A as the end of the file. "bogus" would otherwise put up a box,
    // and no watcher is running here to press it.
    ConfigRecord r = read(makeConfigDir("z", "LOG_SPAM\r\n\x1aLOG_NON_SPAM\r\nbogus\r\n"));
    EXPECT_EQ(r.logSpam, 1);
    EXPECT_EQ(r.logNonSpam, 0);
}

// The real fgets writes only what it read and its NUL, so a NUL byte of the file leaves
// the line numbering alone; the verdicts are those of the text before the NUL.
TEST_F(SettingsOnWindows, ANulByteKeepsTheLineNumbers) {
    // No settings are passed, because makeConfigDir takes a C string and would stop at the first
    // NUL. The file is written below with its length given: 15 + 10 + 3 + 12 = 40 bytes.
    const std::string dir = makeConfigDir("nul");
    ASSERT_TRUE(wintest::writeFile(dir + "config.dat",
                                   std::string("LOG_SPAM\0junk\r\nLOG_SAPM\r\n\0\r\nWIDTH_TO 3\r\n", 40)));
    char path[brindlow::kSettingsPathCapacity];
    brindlow::OsFile* file = brindlow::openSettingsFile(os, dir.c_str(), path);
    ASSERT_NE(file, nullptr);
    struct Seen {
        int line;
        bool continues;
        std::string bytes;
    };
    std::vector<Seen> seen;
    ConfigRecord record{};
    brindlow::setDefaults(record);
    brindlow::readSettingsLines(
        os, file, record,
        [](void* context, const brindlow::SettingsPiece& piece) {
            // Built from pointer and length, as a C string would lose what follows a NUL. The
            // callback gets recognised and unknown lines alike.
            static_cast<std::vector<Seen>*>(context)->push_back(
                {piece.lineNumber, piece.continuesLine, std::string(piece.text, piece.length)});
        },
        &seen);
    ASSERT_EQ(seen.size(), 4u);
    // Text mode drops each CR, so the first line is 8 + 1 + 4 + 1 = 14 bytes, and the line holding
    // just a NUL is 2.
    const Seen want[] = {{1, false, std::string("LOG_SPAM\0junk\n", 14)},
                         {2, false, "LOG_SAPM\n"},
                         {3, false, std::string("\0\n", 2)},
                         {4, false, "WIDTH_TO 3\n"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].line, want[i].line) << i;
        EXPECT_EQ(seen[i].continues, want[i].continues) << i;
        EXPECT_EQ(seen[i].bytes, want[i].bytes) << i;
    }
    // The first line counts as "LOG_SPAM", the text before its NUL. The 3 shows that reading went
    // on past the line that starts with one.
    EXPECT_EQ(record.logSpam, 1);
    EXPECT_EQ(record.widthTo, 3);
}

TEST_F(SettingsOnWindows, FileFindingOrder) {
    wintest::writeFile(pluginDir + "default_config.dat", "LOG_NON_SPAM\nWIDTH_SUBJECT 7\n");
    // config.dat wins, even when empty.
    ConfigRecord empty = read(makeConfigDir("empty", ""));
    EXPECT_EQ(empty.logNonSpam, 0);
    // 50 is the built-in default, not the 7 of the other file: the two files are never merged.
    EXPECT_EQ(empty.widthSubject, 50);
    // Without one, the default beside the module is read.
    ConfigRecord fallback = read(makeConfigDir("none"));
    // makeConfigDir without settings writes no config.dat at all, unlike the "" above, which
    // writes an empty one.
    EXPECT_EQ(fallback.logNonSpam, 1);
    EXPECT_EQ(fallback.widthSubject, 7);
    // With neither, every default holds and nothing is shown.
    DeleteFileA((pluginDir + "default_config.dat").c_str());
    standin::BoxWatcher watcher;
    ConfigRecord defaults = read(makeConfigDir("neither"));
    EXPECT_EQ(defaults.logNonSpam, 0);
    EXPECT_EQ(defaults.widthFrom, 35);
    EXPECT_EQ(defaults.widthFullSubject, 256);
    EXPECT_TRUE(watcher.seen().empty());
}

TEST_F(SettingsOnWindows, UnknownLinesDrawOneRealBoxEachAndLaterLinesApply) {
    standin::BoxWatcher watcher;
    ConfigRecord r = read(makeConfigDir("u", "LOG_SPAM\r\nLOG_SPAN\r\nfoo bar\r\nQUARANTINE_SPAM\r\n"));
    EXPECT_EQ(r.logSpam, 1);
    EXPECT_EQ(r.quarantineSpam, 1);
    std::vector<standin::SeenBox> boxes = watcher.seen();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Unknown plugin setting");
    // The text is the line as read in text mode: the CR is gone, the LF is still there.
    EXPECT_EQ(boxes[0].text, "LOG_SPAN\n");
    EXPECT_EQ(boxes[1].text, "foo bar\n");
    EXPECT_FALSE(boxes[0].hasOwner);
}

TEST_F(SettingsOnWindows, LongLinesAreJudgedInPieces) {
    standin::BoxWatcher watcher;
    // A comment of 1023 + 5 characters: its second piece starts at character 1023.
    std::string comment = "#" + std::string(1022, 'c') + "xyzzy";
    // 8 + 1015 = 1023 characters fill the first piece, so LOG_NON_SPAM starts the second. The
    // first still counts as LOG_SPAM, since a name followed by more letters is accepted.
    std::string tail = "LOG_SPAM" + std::string(1015, 'x') + "LOG_NON_SPAM";
    ConfigRecord r = read(makeConfigDir("long", (comment + "\r\n" + tail + "\r\n").c_str()));
    EXPECT_EQ(r.logSpam, 1);
    EXPECT_EQ(r.logNonSpam, 1) << "the second piece of a long line is judged by itself";
    std::vector<standin::SeenBox> boxes = watcher.seen();
    // The one box comes from the comment: its second piece, "xyzzy", no longer begins with '#' and
    // is judged as a setting.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "xyzzy\n");
}

// ------------------------------------------------------------------ through the DLL

class ConfigsThroughDll : public PluginTest {};

TEST_F(ConfigsThroughDll, UnknownLinePutsUpExactlyOneBox) {
    loadPlugin();
    standin::BoxWatcher watcher;
    std::string dir = makeConfigDir("cfg", "LOG_SPAM\r\nLOG_SPAMM\r\nNOT_A_SETTING = 1\r\n# fine\r\n");
    int32_t id = api.loadConfig(dir.c_str());
    // The box is only a warning: the load still succeeds and hands out an id.
    EXPECT_EQ(id, 1);
    std::vector<standin::SeenBox> boxes = watcher.seen();
    ASSERT_EQ(boxes.size(), 1u) << "LOG_SPAMM names LOG_SPAM and is no warning";
    EXPECT_EQ(boxes[0].caption, "Unknown plugin setting");
    EXPECT_EQ(boxes[0].text, "NOT_A_SETTING = 1\n");
    EXPECT_FALSE(boxes[0].hasOwner);
}

TEST_F(ConfigsThroughDll, IdsCountUpAndAreNeverReused) {
    loadPlugin();
    std::string dir = makeConfigDir("cfg");
    struct Step {
        const char* what;
        int32_t release;     // 0: load instead
        int32_t wantId;      // for a load
    };
    // Releasing 2 does not free its number: the next load gives 4. Unknown, repeated and zero
    // releases change nothing, and even with every configuration released the count goes on to 5.
    const Step steps[] = {
        {"first load", 0, 1}, {"second load, same directory", 0, 2}, {"third", 0, 3},
        {"release the middle", 2, 0}, {"load after a release", 0, 4},
        {"release the first", 1, 0}, {"release unknown", 99, 0}, {"release again", 1, 0},
        {"release 0", 0, 0}, {"release the rest", 3, 0}, {"and 4", 4, 0},
        {"empty registry loads on", 0, 5},
    };
    for (const Step& step : steps) {
        // wantId decides what a row does, not release: the row "release 0" has 0 in both and does
        // call releaseConfig(0).
        if (step.wantId != 0) EXPECT_EQ(api.loadConfig(dir.c_str()), step.wantId) << step.what;
        else api.releaseConfig(step.release);
    }
}

}  // namespace
