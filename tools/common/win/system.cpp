#include "common/win/system.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <type_traits>

#include "common/win/detail.h"
#include "common/win/text.h"

namespace brindlow {
namespace tools {
namespace win {

namespace {

struct LocalFreeDeleter {
    void operator()(void* p) const { LocalFree(p); }
};

// The flag the console handler sets. The handler runs on a thread of its own that the
// system starts, at any time until the process ends, so the flag is made before any
// code runs (constant initialization) and is never destroyed.
StopFlag gStopFlag;
static_assert(std::is_trivially_destructible<StopFlag>::value, "the stop flag outlives every handler call");

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    gStopFlag.request();
    return TRUE;
}

}  // namespace

std::vector<std::string> commandLineArguments() {
    std::vector<std::string> args;
    int count = 0;
    std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.push_back(narrow(argv.get()[i]));
    return args;
}

std::string programPath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::string();
        // A name that does not fit comes back cut with the full count (and without its
        // NUL on Windows XP): only a count below the room is the whole name.
        if (n < buffer.size()) {
            buffer.resize(n);
            return narrow(buffer);
        }
        if (buffer.size() >= 32768) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string errorText(uint32_t code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::unique_ptr<wchar_t, LocalFreeDeleter> owned(text);
    const std::string message =
        osTextForPeople(narrow(std::wstring_view(text != nullptr ? text : L"", text != nullptr ? n : 0)));
    if (message.empty()) return "error " + std::to_string(code);
    return message;
}

const StopFlag& installStopHandler() {
    // Installed again, it is the first in the list twice: the first call that returns
    // TRUE ends the list, so it still runs once per event.
    SetConsoleCtrlHandler(&onConsoleControl, TRUE);
    return gStopFlag;
}

std::string fileVersion(const std::string& path) {
    const std::wstring wide = widenPath(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
    if (size == 0) return std::string();
    std::vector<unsigned char> record(size);
    if (!GetFileVersionInfoW(wide.c_str(), 0, size, record.data())) return std::string();
    void* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), L"\\", &fixed, &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return std::string();
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    if (info->dwSignature != 0xFEEF04BD) return std::string();
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

Status osError(std::string message, std::string path, uint32_t code) {
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return Status::notFound(std::move(message), std::move(path), code, errorText(code));
    return Status::error(std::move(message), std::move(path), code, errorText(code));
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
