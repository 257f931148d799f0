// The process's side: arguments and the program's path as a child receives them,
// error texts, the clock, version records read without loading, what
// brindlow_tool_exe() puts in an exe, and Ctrl-C on a console of a child's own.
#include "common/win/system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "standin/standin.h"
#include "support/win/test_files.h"
#include "support/win/win_test_support.h"
#include "common/win/clock.h"
#include "common/win/file_system.h"

namespace {

using brindlow::tools::Status;
using brindlow::tools::describe;
using brindlow::tools::win::errorText;
using brindlow::tools::win::osError;
using brindlow::tools::win::fileVersion;
using brindlow::tools::win::programPath;
using brindlow::tools::win::secondsSince1970;
using wintest::TempFolder;
using wintest::widen;

const std::string kCyrillic = "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0";  // Почта
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";      // 日本語

// Most tests here start the helper program named by the environment, whose first argument chooses
// what it does: "args", "path" or "stop". The others inspect its file or call the library in this
// process.
class WinSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        child = wintest::windowsPathFromEnv("BRINDLOW_TEST_CHILD");
        // A missing helper is a failure and not a skip, so a wrongly set up run cannot pass
        // unnoticed.
        ASSERT_FALSE(child.empty()) << "BRINDLOW_TEST_CHILD names no program";
    }
    wintest::ProgramRun run(const std::string& exe, const std::vector<std::string>& args) {
        return wintest::runProgram(exe, args, tmp.path() + "\\", 30000);
    }
    TempFolder tmp{"system"};
    std::string child;
};

TEST(WinClock, SecondsSince1970AreTheCRuntimesToo) {
    // The C runtime counts from 1970 on its own; the two may differ by the second that
    // passes between the calls.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    // The reading is held between two of the runtime's own, which allows for a turning second
    // without a fixed tolerance.
    const int64_t now = secondsSince1970();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST_F(WinSystemTest, ArgumentsArriveAsUtf8WhateverTheCodePage) {
    // Windows hands a process one UTF-16 command line and not a list, so each of these has to
    // survive quoting and splitting. The empty one vanishes if it is not quoted, and the last
    // needs a surrogate pair.
    const std::vector<std::string> args = {
        "plain",
        kJapanese + ".eml",
        "C:\\" + kCyrillic + "\\with space",
        "caf\xC3\xA9",
        "quote\"inside",
        "C:\\dir\\",  // a separator at the end, given properly quoted
        "",
        "\xF0\x9F\x93\xA7",
    };
    // The first word selects the helper's command and is not among the arguments it prints back.
    std::vector<std::string> command = {"args"};
    command.insert(command.end(), args.begin(), args.end());
    const wintest::ProgramRun r = run(child, command);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    std::string expected;
    // The brackets make the ends of each argument visible: the empty one is expected as "[]", and
    // a lost or added blank would show.
    for (const std::string& a : args) expected += "[" + a + "]\r\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(WinSystemTest, TheProgramKnowsItsOwnPathOutsideTheCodePage) {
    const std::string folder = tmp / kCyrillic;
    ASSERT_TRUE(CreateDirectoryW(widen(folder).c_str(), nullptr));
    const std::string copy = folder + "\\" + kJapanese + ".exe";
    // TRUE makes the copy fail if the target exists, so the program that runs is surely the one
    // copied here.
    ASSERT_TRUE(CopyFileW(widen(child).c_str(), widen(copy).c_str(), TRUE));
    const wintest::ProgramRun r = run(copy, {"path"});
    ASSERT_TRUE(r.started);
    ASSERT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.out, copy + "\r\n");

    // And this program's own.
    const std::string self = programPath();
    ASSERT_FALSE(self.empty());
    // Only the end is compared, since the folder depends on where the tests were built.
    EXPECT_EQ(self.substr(self.size() - std::strlen("wine_tools_common.exe")), "wine_tools_common.exe");
    brindlow::tools::win::WinFileSystem fs;
    brindlow::tools::FileInfo info;
    // Looking the path up shows that it names a real file and is not merely text with the right
    // ending.
    EXPECT_TRUE(fs.info(self, &info));
}

TEST_F(WinSystemTest, ErrorTextsAreTheSystemsWithoutTheirLineEnd) {
    for (uint32_t code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                          ERROR_SHARING_VIOLATION, ERROR_FILE_EXISTS, ERROR_DIR_NOT_EMPTY}) {
        // The empty check that follows must stay ahead of back(), which is undefined on an empty
        // string.
        const std::string text = errorText(code);
        ASSERT_FALSE(text.empty()) << code;
        // A code without a system text gives "error" and its number, so a difference from that
        // form proves that a real message was found.
        EXPECT_NE(text, "error " + std::to_string(code));
        const char last = text.back();
        EXPECT_TRUE(last != '\r' && last != '\n' && last != '.' && last != ' ') << code << ": " << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << code << ": " << text;
    }
    // The number is printed in decimal: 0x2FFFFFFF is 805306367. This is the fallback for a code
    // the system has no text for.
    EXPECT_EQ(errorText(0x2FFFFFFFu), "error 805306367");
}

// Texts with an insert ("Bad EXE format for %1." under Wine, "%1 is not a valid Win32
// application." under Windows): the insert never reaches a person.
TEST_F(WinSystemTest, ErrorTextsLeaveNoInsert) {
    // ERROR_FILE_NOT_FOUND is the control, a message looked at above with the other plain ones; it
    // must come through the same treatment intact.
    for (uint32_t code : {ERROR_BAD_EXE_FORMAT, ERROR_MOD_NOT_FOUND, ERROR_DLL_NOT_FOUND, ERROR_EXE_MACHINE_TYPE_MISMATCH,
                          ERROR_FILE_NOT_FOUND}) {
        const std::string text = errorText(code);
        EXPECT_EQ(text.find('%'), std::string::npos) << code << ": " << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << code << ": " << text;
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text.back(), '.') << code << ": " << text;
    }
    // Returning the fallback would also leave no insert, so this rules out passing the checks
    // above by giving up on the message.
    EXPECT_NE(errorText(ERROR_BAD_EXE_FORMAT), "error 193") << "the system has a text for it";
    // Neither the action nor the path holds a percent sign, so one in the description could only
    // come from the system's text.
    const Status s = osError("cannot load the plug-in", "C:\\x.dll", ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(describe(s).find('%'), std::string::npos) << describe(s);
}

TEST_F(WinSystemTest, FileVersionsAreReadFromTheRecordAlone) {
    EXPECT_EQ(fileVersion(wintest::dllUnderTest()), "0.0.0.9");
    EXPECT_EQ(fileVersion(child), "0.0.0.9");
    // A file that is absent and one that has no version record give the same answer, an empty
    // string.
    EXPECT_EQ(fileVersion(tmp / "missing.dll"), "");
    // The two first letters are those of an executable, so a check of them alone would not be
    // enough to refuse this file.
    ASSERT_TRUE(wintest::writeFile(widen(tmp / "text.dll"), "MZ but not a module at all"));
    EXPECT_EQ(fileVersion(tmp / "text.dll"), "");
    // Beside a name outside the code page, and past 260 characters.
    std::string folder = tmp / kCyrillic;
    ASSERT_TRUE(CreateDirectoryW(wintest::prefixed(folder).c_str(), nullptr));
    // The length is spread over two folders because a single name may have at most 255 characters.
    // Each adds 121 with its separator, 242 together, and the temporary folder, the Cyrillic one
    // and the file name bring the path past 260.
    for (char c : {'v', 'w'}) {
        folder += "\\" + std::string(120, c);
        ASSERT_TRUE(CreateDirectoryW(wintest::prefixed(folder).c_str(), nullptr));
    }
    const std::string copy = folder + "\\" + kJapanese + ".dll";
    // The target needs the prefixed form, as a plain W path of this length would be refused.
    ASSERT_TRUE(CopyFileW(widen(wintest::dllUnderTest()).c_str(), wintest::prefixed(copy).c_str(), TRUE));
    EXPECT_EQ(fileVersion(copy), "0.0.0.9");
    // The DLL was never loaded to read it.
    EXPECT_EQ(GetModuleHandleW(widen(kJapanese + ".dll").c_str()), nullptr);
    // GetModuleHandleW looks only among modules already loaded and loads nothing itself, so the
    // check cannot cause what it tests for. Both names are tried, the copy's and the original's.
    EXPECT_EQ(GetModuleHandleW(L"brindlow.dll"), nullptr);
}

// What brindlow_tool_exe() gives an exe, read from the child, which it was given to.
TEST_F(WinSystemTest, AToolExeHasItsRecordManifestAndImageFlags) {
    // The size is 0 for a file without a version record, which leaves the vector empty and stops
    // the test at the next line.
    std::vector<unsigned char> record(GetFileVersionInfoSizeW(widen(child).c_str(), nullptr));
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(GetFileVersionInfoW(widen(child).c_str(), 0, static_cast<DWORD>(record.size()),
                                    record.data()));
    // Reads one string of the version record and gives an empty string when it is absent. The
    // pointer it gets leads into the record's buffer, so the text is copied out.
    auto value = [&](const char* name) {
        void* p = nullptr;
        UINT length = 0;
        // The eight hex digits name the block by language and code page, 0409 and 04b0. Strings
        // stored under another pair would not be found.
        const std::wstring key = L"\\StringFileInfo\\040904b0\\" + widen(name);
        // For a string the length counts characters with the terminating NUL, hence the length - 1
        // below. A length of 0 has to leave here, or that subtraction would wrap.
        if (!VerQueryValueW(record.data(), key.c_str(), &p, &length) || length == 0) return std::string();
        return wintest::narrow(std::wstring(static_cast<const wchar_t*>(p), length - 1));
    };
    EXPECT_EQ(value("CompanyName"), "Brindlow");
    EXPECT_EQ(value("ProductName"), "Brindlow");
    EXPECT_EQ(value("FileDescription"), "Brindlow tools' test child");
    EXPECT_EQ(value("FileVersion"), "0.0.0.9");
    EXPECT_EQ(value("ProductVersion"), "0.0.9");
    EXPECT_EQ(value("InternalName"), "wine_tools_common_child");
    EXPECT_EQ(value("OriginalFilename"), "wine_tools_common_child.exe");
    EXPECT_EQ(value("LegalCopyright"), "(C) 2026 Brindlow");

    // As a data file the image is mapped for its resources only: no code of it runs and its
    // imports are not resolved.
    HMODULE image = LoadLibraryExW(widen(child).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    // The pointer leads into the mapped image, so the text is copied before FreeLibrary takes the
    // mapping away.
    const std::string manifest(bytes, SizeofResource(image, found));
    FreeLibrary(image);
    // The tool starts with the rights of whoever runs it and asks for no elevation.
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
    // An activeCodePage entry could make UTF-8 the process's ANSI code page, and ANSI names made
    // in the tool would then no longer be in the system's.
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos) << manifest;

    std::string file;
    ASSERT_TRUE(wintest::readFile(widen(child), &file));
    // The fixed offset 0x3C is read next, so the file must be long enough to have it.
    ASSERT_GT(file.size(), 0x200u);
    uint32_t pe = 0;
    // The four bytes at 0x3C give the file offset of the PE signature. They are copied with
    // memcpy, as the buffer promises no alignment.
    std::memcpy(&pe, file.data() + 0x3C, 4);
    // The signature ends in two NUL bytes. The length is given on both sides because a plain C
    // string would be compared as "PE" alone.
    ASSERT_EQ(file.compare(pe, 4, std::string("PE\0\0", 4)), 0);
    uint32_t symbolTable = 0, symbols = 0;
    uint16_t characteristics = 0;
    // The file header follows the four bytes of the signature. Its symbol table pointer is at 8,
    // the symbol count at 12 and the characteristics at 18, which makes 12, 16 and 22 from the
    // signature.
    std::memcpy(&symbolTable, file.data() + pe + 12, 4);
    std::memcpy(&symbols, file.data() + pe + 16, 4);
    std::memcpy(&characteristics, file.data() + pe + 22, 2);
    // With this flag a 32-bit process may be given addresses above 2 GB.
    EXPECT_TRUE(characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
    EXPECT_EQ(symbolTable, 0u) << "not stripped";
    EXPECT_EQ(symbols, 0u) << "not stripped";
}

// Ctrl-C on a console of the child's own: the flag is set, and the process goes on to
// its own end after a second one. (With pipes there is no console and no event.)
TEST_F(WinSystemTest, CtrlCSetsTheStopFlagAndTheProgramGoesOn) {
    const wintest::ProgramRun r = run(child, {"stop"});
    ASSERT_TRUE(r.finished);
    // This comes before the exit code is looked at, because a child without a console has shown
    // nothing about Ctrl-C either way.
    if (r.out == "no console\r\n") GTEST_SKIP() << "Wine made no console (it needs a display)";
    EXPECT_EQ(r.exitCode, 0u);
    // Without a handler that claims the event, the system's default would end the process at the
    // first Ctrl-C. The second line is therefore the proof that the child lived on.
    EXPECT_EQ(r.out, "first: stop\r\nstill running\r\n");
}

}  // namespace
