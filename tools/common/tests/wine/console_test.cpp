// The console sink: to a file or pipe, UTF-8 with CR LF line ends and no status line;
// to a console (a child's own, read back from the screen), WriteConsoleW with the
// console's code page left alone.
#include "common/win/console.h"

#include <gtest/gtest.h>

#include "standin/standin.h"
#include "support/win/test_files.h"
#include "support/win/win_test_support.h"

namespace {

using brindlow::tools::Stream;
using brindlow::tools::win::WinConsole;
using wintest::TempFolder;
using wintest::widen;

// Standard output and error sent to two files for the life of the object.
class RedirectedStd {
public:
    // The old handles are read in the initializer list, before SetStdHandle replaces them in the
    // body. A file that could not be opened is still installed as INVALID_HANDLE_VALUE, so a test
    // asks valid() before it makes a console.
    RedirectedStd(const std::string& outPath, const std::string& errPath)
        : oldOut_(GetStdHandle(STD_OUTPUT_HANDLE)), oldErr_(GetStdHandle(STD_ERROR_HANDLE)) {
        out_ = CreateFileW(widen(outPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        err_ = CreateFileW(widen(errPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        SetStdHandle(STD_OUTPUT_HANDLE, out_);
        SetStdHandle(STD_ERROR_HANDLE, err_);
    }
    ~RedirectedStd() { restore(); }
    bool valid() const { return out_ != INVALID_HANDLE_VALUE && err_ != INVALID_HANDLE_VALUE; }
    // Runs at most once: a null out_ marks it as done, so the destructor may follow an explicit
    // call. The old handles go back before the files are closed, so the standard handles never
    // name closed ones.
    void restore() {
        if (out_ == nullptr) return;
        SetStdHandle(STD_OUTPUT_HANDLE, oldOut_);
        SetStdHandle(STD_ERROR_HANDLE, oldErr_);
        CloseHandle(out_);
        CloseHandle(err_);
        out_ = err_ = nullptr;
    }

private:
    HANDLE oldOut_, oldErr_, out_, err_;
};

TEST(WinConsoleTest, AFileGetsUtf8WithCrLfAndNoStatusLine) {
    TempFolder tmp("console");
    ASSERT_FALSE(tmp.path().empty());
    RedirectedStd redirect(tmp / "out.txt", tmp / "err.txt");
    ASSERT_TRUE(redirect.valid());
    {
        // The inner block ends the console's life while the two files are still the standard
        // handles, so whatever it does at its end goes to them too.
        WinConsole console;
        EXPECT_FALSE(console.isTerminal(Stream::out));
        EXPECT_FALSE(console.isTerminal(Stream::err));
        // A bare LF gains a CR and a CR LF stays as it is, not CR CR LF. The text stops inside a
        // line, so the next call's two LFs end that line and add one empty line.
        console.out("one\ntwo\r\nthree");
        console.out("\n\n");
        console.out("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xA7\n");
        console.status("progress 1 of 2");
        console.err("warning: x\n");
        console.status("progress 2 of 2");
        console.endStatus();
        console.out(std::string(100000, 'L') + "\n");
        // Gives CR LF, CR LF, CR: the pair is kept, the bare LF is widened, and a CR with nothing
        // after it is written alone.
        console.err("\r\n\n\r");
    }
    redirect.restore();
    std::string out, err;
    ASSERT_TRUE(wintest::readFile(widen(tmp / "out.txt"), &out));
    ASSERT_TRUE(wintest::readFile(widen(tmp / "err.txt"), &err));
    // Compared inside EXPECT_TRUE so that a failure prints 200 bytes and not both 100,000-byte
    // texts.
    EXPECT_TRUE(out == "one\r\ntwo\r\nthree\r\n\r\ncaf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xA7\r\n" +
                           std::string(100000, 'L') + "\r\n")
        << out.substr(0, 200);
    EXPECT_EQ(err, "warning: x\r\n\r\n\r\n\r");
}

TEST(WinConsoleTest, AConsoleGetsTheTextAndAStatusLineRedrawnInPlace) {
    TempFolder tmp("console-child");
    ASSERT_FALSE(tmp.path().empty());
    const std::string child = wintest::windowsPathFromEnv("BRINDLOW_TEST_CHILD");
    ASSERT_FALSE(child.empty()) << "BRINDLOW_TEST_CHILD names no program";
    const wintest::ProgramRun run = wintest::runProgram(child, {"console"}, tmp.path() + "\\", 30000);
    ASSERT_TRUE(run.finished);
    if (run.out == "no console\r\n") GTEST_SKIP() << "Wine made no console (it needs a display)";
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;

    // The 8 is the length of "columns "; stoul stops at the first character that is no digit, so
    // the rest of the output does no harm. With 80 columns, width is 79.
    const std::string columns = run.out.substr(run.out.find("columns ") + 8);
    const size_t width = std::stoul(columns) - 1;
    // The whole output is compared, so a stray row, such as a status line left standing instead of
    // redrawn, fails the test.
    EXPECT_EQ(run.out, "terminal yes yes\r\n"
                       "columns " + std::to_string(width + 1) + "\r\n"
                       "row one\r\n"
                       "row p 2\r\n"
                       "row warn\r\n"
                       "row p 3\r\n"
                       "row caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0\r\n"
                       "row " + std::string(width, 'w') + "\r\n"
                       "row last\r\n"
                       "code pages kept\r\n");
}

}  // namespace
