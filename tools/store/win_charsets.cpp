// Charsets through the code-page calls. Called for every run of encoded words that
// search, export and report show, and for each line of a report's previews; a charset the system does not have, or bytes it refuses,
// leave the words to be shown as stored.
#include "store/win_charsets.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <climits>

#include "common/safe_text.h"
#include "common/win/text.h"

namespace brindlow {
namespace store {
namespace {

struct CodePageName {
    const char* name;
    unsigned codePage;
};

const CodePageName kCodePages[] = {
    {"utf-8", 65001},       {"utf8", 65001},         {"us-ascii", 20127},     {"ascii", 20127},
    {"iso-8859-1", 28591},  {"latin1", 28591},       {"iso-8859-2", 28592},   {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},  {"iso-8859-5", 28595},   {"iso-8859-6", 28596},   {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},  {"iso-8859-8-i", 38598}, {"iso-8859-9", 28599},   {"iso-8859-13", 28603},
    {"iso-8859-15", 28605}, {"koi8-r", 20866},       {"koi8-u", 21866},       {"shift_jis", 932},
    {"sjis", 932},          {"windows-31j", 932},    {"euc-jp", 20932},       {"iso-2022-jp", 50220},
    {"gb2312", 936},        {"gbk", 936},            {"gb18030", 54936},      {"big5", 950},
    {"euc-kr", 949},        {"ks_c_5601-1987", 949}, {"tis-620", 874},        {"utf-7", 65000},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names compared without regard to case, '_' standing for '-' too ("iso_8859-1").
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = lower(a[i]) == '_' ? '-' : lower(a[i]), y = b[i] == '_' ? '-' : b[i];
        if (x != y) return false;
    }
    return true;
}

bool numberAfter(std::string_view name, std::string_view prefix, unsigned* out) {
    if (name.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(name[i]) != prefix[i]) return false;
    unsigned value = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || value > 99999) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    *out = value;
    return true;
}

// Code pages for which MultiByteToWideChar takes no flags at all.
bool takesNoFlags(unsigned cp) {
    return cp == 42 || cp == 65000 || (cp >= 50220 && cp <= 50229) || cp == 52936 || cp == 54936 ||
           (cp >= 57002 && cp <= 57011);
}

}  // namespace

bool codePageOfCharset(std::string_view charset, unsigned* codePage) {
    for (const CodePageName& c : kCodePages) {
        if (sameName(charset, c.name)) {
            *codePage = c.codePage;
            return true;
        }
    }
    return numberAfter(charset, "windows-", codePage) || numberAfter(charset, "cp", codePage) ||
           numberAfter(charset, "ibm", codePage) || numberAfter(charset, "x-cp", codePage);
}

bool WinCharsets::toUtf8(std::string_view charset, std::string_view bytes, std::string* out) {
    unsigned cp = 0;
    if (!codePageOfCharset(charset, &cp)) return false;
    if (cp == 65001) {
        // UTF-8 needs no code page, and some systems map bad UTF-8 without a word.
        if (!tools::isUtf8(bytes)) return false;
        out->append(bytes);
        return true;
    }
    if (!IsValidCodePage(cp)) return false;
    if (bytes.empty()) return true;
    if (bytes.size() > static_cast<size_t>(INT_MAX / 2)) return false;
    const int size = static_cast<int>(bytes.size());
    DWORD flags = takesNoFlags(cp) ? 0 : MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(cp, flags, bytes.data(), size, nullptr, 0);
    if (n <= 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS) {
        flags = 0;
        n = MultiByteToWideChar(cp, flags, bytes.data(), size, nullptr, 0);
    }
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(cp, flags, bytes.data(), size, &wide[0], n) != n) return false;
    out->append(tools::win::narrow(wide));
    return true;
}

bool WinPreviewCharsets::knows(std::string_view charset) const {
    const unsigned cp = report::windowsCodePage(charset);
    return cp != 0 && IsValidCodePage(cp);
}

void WinPreviewCharsets::toUtf8(std::string_view charset, std::string_view bytes, std::string* out) const {
    const unsigned cp = report::windowsCodePage(charset);
    if (cp == 0 || bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX / 2)) return;
    const int size = static_cast<int>(bytes.size());
    // No MB_ERR_INVALID_CHARS: a byte the code page lacks becomes U+FFFD, the rest is kept.
    const int n = MultiByteToWideChar(cp, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(cp, 0, bytes.data(), size, &wide[0], n) != n) return;
    out->append(tools::win::narrow(wide));
}

void WinCharsets::localToUtf8(std::string_view bytes, std::string* out) {
    out->append(tools::win::utf8FromAnsi(bytes));
}

}  // namespace store
}  // namespace brindlow
