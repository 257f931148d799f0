// Charsets through the code-page calls (charsets.h). Called for every run of encoded
// words that search, export and report show, and for each line of a report's previews
// in a charset the portable code does not decode itself; a code page the system does
// not have, or bytes it refuses, leave the caller to show the text as stored.
#include "common/win/charsets.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>

#include "common/win/text.h"

namespace brindlow {
namespace tools {
namespace win {

namespace {

// Code pages for which MultiByteToWideChar takes no flags at all.
bool takesNoFlags(unsigned cp) {
    return cp == 42 || cp == 65000 || (cp >= 50220 && cp <= 50229) || cp == 52936 || cp == 54936 ||
           (cp >= 57002 && cp <= 57011);
}

}  // namespace

bool WinCharsets::converts(const Charset& charset) const {
    return charset.codePage != 0 && IsValidCodePage(charset.codePage);
}

bool WinCharsets::toUtf8(const Charset& charset, std::string_view bytes, OnInvalid onInvalid,
                         std::string* out) const {
    const unsigned cp = charset.codePage;
    if (!converts(charset)) return false;
    const bool refuse = onInvalid == OnInvalid::refuse;
    if (bytes.empty()) return true;
    if (bytes.size() > static_cast<size_t>(INT_MAX / 2)) return !refuse;
    const int size = static_cast<int>(bytes.size());
    DWORD flags = refuse && !takesNoFlags(cp) ? MB_ERR_INVALID_CHARS : 0;
    int n = MultiByteToWideChar(cp, flags, bytes.data(), size, nullptr, 0);
    if (n <= 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
        n = MultiByteToWideChar(cp, flags, bytes.data(), size, nullptr, 0);
    }
    if (n <= 0) return !refuse;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(cp, flags, bytes.data(), size, &wide[0], n) != n) return !refuse;
    out->append(narrow(wide));
    return true;
}

void WinCharsets::localToUtf8(std::string_view bytes, std::string* out) const {
    out->append(utf8FromAnsi(bytes));
}

}  // namespace win
}  // namespace tools
}  // namespace brindlow
