// The store tool's Windows calls: settings through the plug-in's code, code pages,
// output, listings and file reads. Called by win_main.cpp; a path that would not fit
// MAX_PATH is refused before any call, and every failure comes back with its code.
#include "win_platform.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace brindlow {
namespace store {

// ------------------------------------------------------------------ settings

SettingsOs::SettingsOs(const char* dllPath) {
    // Starts as an empty string with haveModule_ false, so the early returns below leave an object
    // whose moduleFileName fails.
    module_[0] = '\0';
    if (dllPath != nullptr) {
        TextBuilder b(module_, sizeof module_);
        b.append(dllPath);
        haveModule_ = !b.overflowed();
        return;
    }
    // The plug-in that would be loaded from beside this program.
    char self[kPathCapacity];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A result equal to the buffer size means the path was cut short, so it is refused like an
    // outright failure.
    if (n == 0 || n >= sizeof self) return;
    char* slash = std::strrchr(self, '\\');
    if (slash == nullptr) return;
    // Cuts after the last backslash and keeps it, so "C:\tools\store.exe" becomes "C:\tools\" and
    // the DLL name can be appended directly.
    slash[1] = '\0';
    TextBuilder b(module_, sizeof module_);
    b.append(self);
    b.append("brindlow.dll");
    haveModule_ = !b.overflowed();
}

int64_t SettingsOs::now() { return static_cast<int64_t>(std::time(nullptr)); }

// Fails both when the constructor found no usable path and when the caller's buffer is too small;
// loadSettings answers either case with an empty modulePath.
bool SettingsOs::moduleFileName(char* buffer, size_t capacity) {
    if (!haveModule_) return false;
    TextBuilder b(buffer, capacity);
    b.append(module_);
    return !b.overflowed();
}

namespace {

// Callback that loadSettings hands to readSettingsLines. The context must be the LoadedSettings
// being filled, because it is cast back without a check; pieces with any other verdict are passed
// over.
void keepUnknown(void* context, const SettingsPiece& piece) {
    if (piece.verdict.kind != SettingsLineVerdict::unknown) return;
    UnknownSetting u{};
    u.lineNumber = piece.lineNumber;
    TextBuilder b(u.text, sizeof u.text);
    b.append(piece.text);
    static_cast<LoadedSettings*>(context)->unknown.push(u);
}

}  // namespace

// Defaults go in before any file is opened, so when openSettingsFile returns null the record still
// holds usable values, and a file only has to override some of them.
void loadSettings(const char* directory, const char* dllPath, LoadedSettings& out) {
    out.record = ConfigRecord{};
    setDefaults(out.record);
    SettingsOs os(dllPath);
    if (!os.moduleFileName(out.modulePath, sizeof out.modulePath)) out.modulePath[0] = '\0';
    OsFile* file = openSettingsFile(os, directory, out.path);
    if (file != nullptr) readSettingsLines(os, file, out.record, keepUnknown, &out);
}

// ------------------------------------------------------------------ charsets

namespace {

// One shared pair of scratch buffers serves both conversions: bytes are widened into gWide, then
// appendWide encodes them into gUtf8. Only one conversion can run at a time. A UTF-16 unit needs
// at most 3 bytes of UTF-8 (a surrogate pair takes 4 for two units), so three times the wide
// capacity is always enough.
constexpr size_t kWideCapacity = 65536;
wchar_t gWide[kWideCapacity];
char gUtf8[3 * kWideCapacity];

struct CodePageName {
    const char* name;
    UINT codePage;
};

// Names must be in lower case here, since sameName folds only its first argument. "windows-31j"
// needs its own row because the number parser in numberAfter stops at the "j".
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
bool sameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char x = lower(*a) == '_' ? '-' : lower(*a), y = *b == '_' ? '-' : *b;
        if (x != y) return false;
    }
    // True only if both names ended together, so "latin" does not match "latin1".
    return *a == *b;
}

// Parses names made of a prefix and decimal digits, such as "windows-1252" giving 1252. The prefix
// must be in lower case. *out is written only on success, so codePageOf can try several prefixes
// in turn.
bool numberAfter(const char* name, const char* prefix, UINT* out) {
    size_t n = std::strlen(prefix);
    // A name shorter than the prefix fails at its terminator, so nothing past its end is read.
    for (size_t i = 0; i < n; ++i)
        if (lower(name[i]) != prefix[i]) return false;
    const char* digits = name + n;
    if (*digits == '\0') return false;
    UINT value = 0;
    for (; *digits != '\0'; ++digits) {
        // The limit is tested before multiplying: 99999 may still take one more digit and reach
        // 999999, but nothing larger grows further, so value cannot wrap.
        if (*digits < '0' || *digits > '9' || value > 99999) return false;
        value = value * 10 + static_cast<UINT>(*digits - '0');
    }
    *out = value;
    return true;
}

// The table is searched first, then the numbered forms. A number found that way may name no real
// code page, which is why toUtf8 also asks IsValidCodePage.
bool codePageOf(const char* charset, UINT* codePage) {
    for (const CodePageName& c : kCodePages) {
        if (sameName(charset, c.name)) {
            *codePage = c.codePage;
            return true;
        }
    }
    return numberAfter(charset, "windows-", codePage) || numberAfter(charset, "cp", codePage) ||
           numberAfter(charset, "ibm", codePage) || numberAfter(charset, "x-cp", codePage);
}

// Code pages for which MultiByteToWideChar takes no flags at all.
bool takesNoFlags(UINT cp) {
    return cp == 42 || cp == 65000 || (cp >= 50220 && cp <= 50229) || cp == 52936 || cp == 54936 ||
           (cp >= 57002 && cp <= 57011);
}

// Wide text to UTF-8 appended to out; false when it cannot be converted.
bool appendWide(const wchar_t* wide, int count, TextBuilder& out) {
    // An empty text counts as success here, because WideCharToMultiByte rejects a zero length and
    // would look like a failure.
    if (count == 0) return true;
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, count, gUtf8, static_cast<int>(sizeof gUtf8), nullptr, nullptr);
    if (n <= 0) return false;
    out.append(gUtf8, static_cast<size_t>(n));
    return true;
}

}  // namespace

bool WinCharsets::toUtf8(const char* charset, const unsigned char* bytes, size_t size, TextBuilder& out) {
    UINT cp;
    if (!codePageOf(charset, &cp) || !IsValidCodePage(cp)) return false;
    // Comes after the charset check, so an unknown charset is refused even for empty input, while
    // a known one succeeds without calling the API, which rejects zero length.
    if (size == 0) return true;
    // Keeps the input within the wide buffer's unit count and makes the casts to int below
    // lossless.
    if (size > kWideCapacity) return false;
    const char* in = reinterpret_cast<const char*>(bytes);
    if (cp == 65001 && !isUtf8(bytes, size)) return false;  // some systems map bad UTF-8 silently
    // With this flag malformed bytes make the call fail instead of being replaced silently, so the
    // caller learns that the named charset did not fit.
    DWORD flags = takesNoFlags(cp) ? 0 : MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(cp, flags, in, static_cast<int>(size), gWide, static_cast<int>(kWideCapacity));
    // Catches code pages outside takesNoFlags that also refuse the flag. The second try passes
    // none, so bad bytes are not reported there.
    if (n <= 0 && flags != 0 && GetLastError() == ERROR_INVALID_FLAGS)
        n = MultiByteToWideChar(cp, 0, in, static_cast<int>(size), gWide, static_cast<int>(kWideCapacity));
    if (n <= 0) return false;
    return appendWide(gWide, n, out);
}

// Has no failure result: oversized input or a failed conversion ends in the raw bytes being
// appended.
void WinCharsets::localToUtf8(const unsigned char* bytes, size_t size, TextBuilder& out) {
    const char* in = reinterpret_cast<const char*>(bytes);
    int n = size <= kWideCapacity
                ? MultiByteToWideChar(CP_ACP, 0, in, static_cast<int>(size), gWide, static_cast<int>(kWideCapacity))
                : 0;
    if (n <= 0 || !appendWide(gWide, n, out)) out.append(in, size);  // as stored: never dropped
}

// ------------------------------------------------------------------ output

void HandleSink::put(const char* bytes, size_t size) {
    // WriteFile may take fewer bytes than asked, so the loop advances by what was written. 2.5 MiB
    // goes out as 1, 1 and 0.5 MiB if each write is complete. Once failed_ is set, later calls
    // write nothing.
    while (size > 0 && !failed_) {
        DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size), wrote = 0;
        // Success with zero bytes written is treated as failure too, since the loop would
        // otherwise make no progress and might not end.
        if (!WriteFile(handle_, bytes, chunk, &wrote, nullptr) || wrote == 0) {
            failed_ = true;
            return;
        }
        bytes += wrote;
        size -= wrote;
    }
}

ByteSink& standardOut() {
    // The handle is fetched on the first call and kept, so a later change of the standard handle
    // is not noticed.
    static HandleSink sink(GetStdHandle(STD_OUTPUT_HANDLE));
    return sink;
}

ByteSink& standardError() {
    static HandleSink sink(GetStdHandle(STD_ERROR_HANDLE));
    return sink;
}

namespace {
// Zero means that the console was not switched, and restoreConsole then does nothing.
UINT gConsoleCodePage = 0;
}  // namespace

void setUpConsole() {
    DWORD mode;
    // Either stream being a console is enough: with output redirected to a file, errors may still
    // go to the screen. GetConsoleMode fails for files and pipes.
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) || GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
        // Must be read before the switch below, or the restore would set UTF-8 again.
        gConsoleCodePage = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
}

void restoreConsole() {
    if (gConsoleCodePage != 0) SetConsoleOutputCP(gConsoleCodePage);
}

void putReadable(ByteSink& sink, const char* text) {
    // Static because nearly 200 KB is too much to put on the stack; calls must therefore not
    // overlap.
    static char buffer[3 * kWideCapacity + 1];
    static WinCharsets charsets;
    TextBuilder b(buffer, sizeof buffer);
    appendReadable(text, std::strlen(text), charsets, b);
    sink.put(b.text(), b.length());
}

// ------------------------------------------------------------------ files

bool joinPath(const char* directory, const char* name, char (&out)[kPathCapacity]) {
    // The separator is always added, so directory must not end in one. With 260 bytes including
    // the terminator, a 250-character directory leaves room for a name of 8.
    TextBuilder b(out, kPathCapacity);
    b.append(directory);
    b.append('\\');
    b.append(name);
    return !b.overflowed();
}

// On failure after the listing has begun, out still holds the entries read so far, sorted, so
// callers must go by the result and not by whether out is empty.
bool listDirectory(const char* directory, GrowArray<Entry>& out, DWORD* error) {
    out.clear();
    char pattern[kPathCapacity];
    if (!joinPath(directory, "*", pattern)) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        // The code is stored in *error even when this returns true, so error means something only
        // after a false result.
        return *error == ERROR_FILE_NOT_FOUND;  // an empty directory (no "." on some drives)
    }
    bool ok = true;
    do {
        // In a do-while loop, continue goes on to the FindNextFileA condition, so skipping an
        // entry still advances the search.
        if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
        Entry e{};
        TextBuilder b(e.name, sizeof e.name);
        b.append(data.cFileName);
        e.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Links are only marked here and stay in the list; leaving them unfollowed is up to the
        // caller.
        e.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Windows gives the size in two 32-bit halves. The high one is widened before the shift:
        // high 1 and low 5 give 4294967301.
        e.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        if (!out.push(e)) {
            *error = ERROR_NOT_ENOUGH_MEMORY;
            ok = false;
            break;
        }
    } while (FindNextFileA(find, &data));
    // FindNextFileA returns false both at the end and on an error, and only the last error tells
    // them apart. It has to be read before FindClose can change it, and is skipped after a failed
    // push, where it would not describe the cause.
    if (ok && GetLastError() != ERROR_NO_MORE_FILES) {
        *error = GetLastError();
        ok = false;
    }
    FindClose(find);
    // Order is by byte value, so "B" comes before "a".
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) < 0; });
    return ok;
}

constexpr DWORD kReadChunk = 65536;

bool readWholeFile(const char* path, ChunkVisit visit, void* context, DWORD* error) {
    // Shared for writing too: the plug-in may be appending while we read.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    // Each read reuses this static buffer, so visit must copy what it wants to keep and must not
    // call readWholeFile itself.
    static char chunk[kReadChunk];
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr)) {
            *error = GetLastError();
            ok = false;
            break;
        }
        // A successful read of zero bytes is the end of the file. A 150000-byte file typically
        // arrives as 65536, 65536 and 18928 bytes; for an empty one visit is not called.
        if (got == 0) break;
        visit(context, chunk, got);
    }
    CloseHandle(h);
    return ok;
}

// ------------------------------------------------------------------ arguments

bool utf8Arguments(int* argc, const char* const** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return false;
    // The extra zeroed slot leaves a null pointer after the last argument, as in the argv that
    // main receives.
    char** texts = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (texts == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        // A first call without a buffer returns the size needed; the length -1 makes it include
        // the terminator.
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        texts[i] = n > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(n))) : nullptr;
        if (texts[i] == nullptr || WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, texts[i], n, nullptr, nullptr) <= 0)
            return false;
    }
    // CommandLineToArgvW returns the pointers and strings as one block, so a single LocalFree
    // releases them all.
    LocalFree(wide);
    *argc = count;
    *argv = texts;
    return true;
}

bool ansiPath(const char* utf8, char (&out)[kPathCapacity]) {
    wchar_t wide[kPathCapacity];
    // Malformed UTF-8 and a path too long for the buffer both give 0 here. The -1 counts the
    // terminator, so out ends up terminated as well.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, kPathCapacity);
    if (n <= 0) return false;
    BOOL usedDefault = FALSE;
    // Without this flag a letter missing from the code page could turn into a similar one and the
    // path would name a different file. Characters with no exact form now set usedDefault, and the
    // path is refused.
    int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, out, kPathCapacity, nullptr, &usedDefault);
    return m > 0 && !usedDefault;
}

const char* describeError(DWORD error, char* buffer, size_t capacity) {
    // At most 223 characters of text plus " (error 4294967295)" come to 242, which fits a buffer
    // of kErrorTextCapacity.
    char text[kErrorTextCapacity - 32];  // room for the number after it
    // System messages may contain inserts such as %1; no arguments are passed for them, so they
    // must be left unexpanded.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    // Also covers a code without a message: n is 0, and the number alone is printed. On an English
    // system code 2 gives "The system cannot find the file specified (error 2)".
    text[n] = '\0';
    if (n > 0) std::snprintf(buffer, capacity, "%s (error %lu)", text, static_cast<unsigned long>(error));
    else std::snprintf(buffer, capacity, "error %lu", static_cast<unsigned long>(error));
    return buffer;
}

}  // namespace store
}  // namespace brindlow
