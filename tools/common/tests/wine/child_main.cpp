// A child program for the Windows side's test: what a process of its own gets from the
// base. Modes:
//   args A B...  each argument as the process received it, "[A]" one per line
//   path         the program's own path
//   console      a console of its own, written through WinConsole; then the screen's
//                rows, the console's code pages before and after, on the first stdout
//   stop         a console of its own, the stop handler, and two Ctrl-C events; then
//                whether the first set the flag and whether the process lived on
// Everything but the screen test is written through WinConsole to a pipe or file, so
// the test sees that too.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "common/stop.h"
#include "common/win/console.h"
#include "common/win/system.h"
#include "common/win/text.h"

namespace {

using namespace brindlow::tools;

// The first standard output (the test's file), written to directly, CR LF as is.
void report(HANDLE h, const std::string& text) {
    DWORD wrote = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
}

// A console of the child's own, in place of whatever it inherited. Wine makes a
// working one only when it has a display.
// The standard handles are made the console's: the test gave the child files, and
// AllocConsole leaves given handles alone.
bool ownConsole() {
    FreeConsole();
    if (!AllocConsole()) return false;
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleMode(screen, &mode)) return false;
    SetStdHandle(STD_OUTPUT_HANDLE, screen);
    SetStdHandle(STD_ERROR_HANDLE, screen);
    return true;
}

int consoleMode(HANDLE first) {
    if (!ownConsole()) {
        report(first, "no console\r\n");
        return 3;
    }
    const UINT inputCp = GetConsoleCP(), outputCp = GetConsoleOutputCP();
    win::WinConsole console;
    console.out("one\n");
    console.status("progress 1 of 100");
    console.status("p 2");  // the longer line before it is blanked out
    console.endStatus();
    console.status("a status line that text replaces");
    console.err("warn\n");  // takes the status line's place
    console.status("p 3");
    console.endStatus();
    console.endStatus();  // no status line: nothing more
    console.out("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0\n");
    console.status(std::string(500, 'w'));  // wider than the window: cut, never wrapped
    console.endStatus();
    console.out("last\n");

    HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info)) {
        report(first, "no screen\r\n");
        return 3;
    }
    std::string text = std::string("terminal ") + (console.isTerminal(Stream::out) ? "yes" : "no") +
                       " " + (console.isTerminal(Stream::err) ? "yes" : "no") + "\r\n";
    text += "columns " + std::to_string(info.srWindow.Right - info.srWindow.Left + 1) + "\r\n";
    for (SHORT row = 0; row < info.dwCursorPosition.Y; ++row) {
        std::wstring cells(static_cast<size_t>(info.dwSize.X), L' ');
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen, &cells[0], static_cast<DWORD>(cells.size()),
                                    COORD{0, row}, &got);
        cells.resize(got);
        while (!cells.empty() && cells.back() == L' ') cells.pop_back();
        text += "row " + win::narrow(cells) + "\r\n";
    }
    text += std::string("code pages ") +
            (GetConsoleCP() == inputCp && GetConsoleOutputCP() == outputCp ? "kept" : "changed") +
            "\r\n";
    report(first, text);
    return 0;
}

int stopMode(HANDLE first) {
    if (!ownConsole()) {
        report(first, "no console\r\n");
        return 3;
    }
    const StopFlag& stop = win::installStopHandler();
    std::string text;
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        report(first, "no event\r\n");
        return 3;
    }
    // The handler runs on a thread the system starts for it.
    for (int wait = 0; wait < 500 && !stop.requested(); ++wait) Sleep(10);
    text += std::string("first: ") + (stop.requested() ? "stop" : "none") + "\r\n";
    // A second one is taken too: the process is not ended by it.
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    Sleep(200);
    text += "still running\r\n";
    report(first, text);
    return 0;
}

}  // namespace

int main() {
    HANDLE first = GetStdHandle(STD_OUTPUT_HANDLE);
    const std::vector<std::string> args = win::commandLineArguments();
    if (!args.empty() && args[0] == "console") return consoleMode(first);
    if (!args.empty() && args[0] == "stop") return stopMode(first);

    win::WinConsole console;
    if (!args.empty() && args[0] == "args") {
        for (size_t i = 1; i < args.size(); ++i) console.out("[" + args[i] + "]\n");
        return 0;
    }
    if (!args.empty() && args[0] == "path") {
        console.out(win::programPath() + "\n");
        return 0;
    }
    console.err("usage: wine_tools_common_child (args ARG... | path | console | stop)\n");
    return 2;
}
