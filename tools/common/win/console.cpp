#include "common/win/console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "common/win/text.h"

namespace brindlow {
namespace tools {
namespace win {

namespace {

// UTF-16 units per WriteConsoleW call: the consoles of older Windows versions refuse
// a single call much past 64 KiB of text.
constexpr size_t kConsoleChunk = 8192;

size_t indexOf(Stream stream) { return stream == Stream::out ? 0 : 1; }

bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void writeConsole(HANDLE h, std::wstring_view text) {
    while (!text.empty()) {
        size_t n = std::min(text.size(), kConsoleChunk);
        // A surrogate pair stays in one call.
        if (n < text.size() && n > 1 && isLowSurrogate(text[n])) --n;
        DWORD wrote = 0;
        if (!WriteConsoleW(h, text.data(), static_cast<DWORD>(n), &wrote, nullptr) || wrote == 0)
            return;
        text.remove_prefix(std::min<size_t>(wrote, text.size()));
    }
}

void writeBytes(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD wrote = 0;
        const DWORD n = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        // A reader that went away (a closed pipe) ends the output; nothing to tell.
        if (!WriteFile(h, bytes.data(), n, &wrote, nullptr) || wrote == 0) return;
        bytes.remove_prefix(wrote);
    }
}

// The text with every LF that has no CR before it turned into CR LF.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Characters as a person counts them on the screen (a surrogate pair is one).
size_t widthOf(std::wstring_view text) {
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](wchar_t c) { return !isLowSurrogate(c); }));
}

// The text cut to at most width characters, never inside a surrogate pair.
std::wstring_view cutTo(std::wstring_view text, size_t width) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isLowSurrogate(text[i])) continue;
        if (seen == width) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace

WinConsole::WinConsole() {
    const DWORD ids[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (size_t i = 0; i < 2; ++i) {
        HANDLE h = GetStdHandle(ids[i]);
        if (h == INVALID_HANDLE_VALUE) h = nullptr;
        handles_[i] = h;
        DWORD mode = 0;
        console_[i] = h != nullptr && GetConsoleMode(h, &mode) != FALSE;
    }
}

void WinConsole::write(Stream stream, std::string_view text) {
    const size_t i = indexOf(stream);
    HANDLE h = handles_[i];
    if (h == nullptr || text.empty()) return;
    if (!console_[i]) {
        writeBytes(h, withCrLf(text));
        return;
    }
    // The status line and this text share the screen: the status line goes first
    // (the next status() draws it again below the text).
    if (statusShown_) {
        std::wstring blank = L"\r";
        blank.append(statusWidth_, L' ');
        blank += L'\r';
        writeConsole(handles_[1], blank);
        statusShown_ = false;
        statusWidth_ = 0;
    }
    // The console itself turns LF into a new line; its code page is not involved.
    writeConsole(h, widen(text));
}

bool WinConsole::isTerminal(Stream stream) const { return console_[indexOf(stream)]; }

void WinConsole::status(std::string_view line) {
    if (!console_[1]) return;
    HANDLE h = handles_[1];
    std::wstring wide = widen(line);
    // A line as wide as the window would wrap, and "\r" would then go back to the
    // start of its last row only: the line is cut to one character less.
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (GetConsoleScreenBufferInfo(h, &screen)) {
        const int columns = screen.srWindow.Right - screen.srWindow.Left + 1;
        if (columns > 1) wide = std::wstring(cutTo(wide, static_cast<size_t>(columns - 1)));
    }
    const size_t width = widthOf(wide);
    std::wstring text = L"\r" + wide;
    if (width < statusWidth_) text.append(statusWidth_ - width, L' ');
    writeConsole(h, text);
    statusShown_ = true;
    statusWidth_ = width;
}

void WinConsole::endStatus() {
    if (!console_[1] || !statusShown_) return;
    writeConsole(handles_[1], L"\r\n");
    statusShown_ = false;
    statusWidth_ = 0;
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
