// UTF-8 and UTF-16 are converted here by hand rather than by the code-page calls: what
// becomes of an invalid byte or a lone surrogate then does not depend on the Windows
// version (Windows XP drops what later versions replace with U+FFFD). The ANSI code
// page goes through WideCharToMultiByte and MultiByteToWideChar, as only they know it.
#include "common/win/text.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <utility>

#include "common/text/utf8.h"
#include "common/win/detail.h"

namespace brindlow {
namespace tools {
namespace win {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring widen(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        // An ill-formed sequence gives one U+FFFD for its longest valid beginning, as
        // the W calls of later Windows versions do.
        const Utf8Unit u = utf8At(utf8, pos);
        const char32_t c = u.valid ? u.codePoint : kReplacement;
        pos += u.length;
        if (c < 0x10000) {
            out += static_cast<wchar_t>(c);
        } else {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string narrow(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char32_t c = static_cast<char16_t>(utf16[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size()) {
            const char32_t next = static_cast<char16_t>(utf16[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? kReplacement : c);
    }
    return out;
}

namespace detail {

uint32_t fullPathName(const std::wstring& path, std::wstring* out) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()),
                                         &buffer[0], nullptr);
        if (n == 0) {
            const DWORD code = GetLastError();
            return code != 0 ? code : ERROR_INVALID_NAME;
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            *out = std::move(buffer);
            return 0;
        }
        buffer.resize(n);  // n counts the terminating NUL when the answer did not fit
    }
}

uint32_t absolutePath(const std::wstring& path, std::wstring* out) {
    // GetFullPathNameW takes a device name in the last component ("aux.eml", "C:\m\com1.eml",
    // "nul") for the device itself ("\\.\aux"), as DOS did, and only there: the folder
    // part goes through the call, and the last name is added to it as it is.
    size_t cut = path.size();
    while (cut > 0 && !isSeparator(path[cut - 1])) --cut;
    if (cut == 0 && path.size() >= 2 && path[1] == L':') cut = 2;  // "C:name"
    const std::wstring last = path.substr(cut);
    if (last.empty() || last == L"." || last == L"..") return fullPathName(path, out);
    std::wstring folder;
    if (const uint32_t code = fullPathName(cut == 0 ? std::wstring(L".") : path.substr(0, cut), &folder))
        return code;
    if (!isSeparator(folder.back())) folder += L'\\';
    *out = folder + last;
    return 0;
}

}  // namespace detail

std::wstring widenPath(const std::string& utf8Path) {
    std::wstring path = widen(utf8Path);
    // Already in the form that no call rewrites ("\\?\") or a device ("\\.\").
    if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) &&
        (path[2] == L'?' || path[2] == L'.') && isSeparator(path[3]))
        return path;
    std::wstring full;
    if (detail::absolutePath(path, &full) != 0) return path;  // the call made with it reports it
    // Every path gets the prefix, whatever its length: without it a name such as
    // "aux.eml" or "com1.eml" opens a device, and with it every call takes 32767
    // characters. The system then rewrites nothing, so the separators are made its own.
    for (wchar_t& c : full)
        if (c == L'/') c = L'\\';
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\')
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::optional<std::string> ansiNameForPlugin(const std::string& utf8) {
    const std::wstring wide = widen(utf8);
    if (wide.empty()) return std::string();
    const int wideCount = static_cast<int>(wide.size());
    // Under a UTF-8 ANSI code page every character has its form, but the call takes
    // neither the flag nor the flag of a default character used.
    const bool utf8Ansi = GetACP() == CP_UTF8;
    const DWORD flags = utf8Ansi ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8Ansi ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), wideCount, nullptr, 0,
                                      nullptr, usedDefaultOut);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string ansi(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, wide.data(), wideCount, &ansi[0], n, nullptr,
                            usedDefaultOut) != n ||
        usedDefault)
        return std::nullopt;
    // A code page may still map a character to a different one without calling it a
    // default: only a name that reads back as the same text is the same name.
    const int back = MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, nullptr, 0);
    if (back != wideCount) return std::nullopt;
    std::wstring again(static_cast<size_t>(back), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), n, &again[0], back);
    if (again != wide) return std::nullopt;
    return ansi;
}

std::string utf8FromAnsi(std::string_view ansi) {
    if (ansi.empty()) return std::string();
    const int count = static_cast<int>(ansi.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), count, nullptr, 0);
    if (n <= 0) return std::string();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), count, &wide[0], n);
    return narrow(wide);
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
