// The Windows test support: paths in Wine's Windows form, temporary folders, whole
// files, trees (links are leaves), and child programs. Names are ANSI bytes, as the
// tests give them.
#include "support/win/test_files.h"

#include "recording/stamp.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/win/text.h"

namespace wintest {

std::string windowsPath(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '/', '\\');
    if (!out.empty() && out[0] == '\\') out = "Z:" + out;
    return out;
}

std::string dllUnderTest() {
    const char* env = std::getenv("BRINDLOW_DLL");
    return env ? windowsPath(env) : std::string("brindlow.dll");
}

std::string makeTempDir(const std::string& tag) {
    char base[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, base);
    if (n == 0 || n >= MAX_PATH) return std::string();
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%sbrindlow-%s-%lu-%u\\", base, tag.c_str(),
                      static_cast<unsigned long>(GetCurrentProcessId()), counter++);
        if (CreateDirectoryA(name, nullptr)) return name;
    }
    return std::string();
}

bool writeFile(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD wrote = 0;
        ok = WriteFile(h, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
        done += wrote;
    }
    CloseHandle(h);
    return ok;
}

bool readFile(const std::string& path, std::string* bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes->clear();
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes->append(buffer, got);
    CloseHandle(h);
    return true;
}

bool fileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool directoryExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

std::string withSlash(const std::string& dir) {
    return (!dir.empty() && dir.back() == '\\') ? dir : dir + "\\";
}

// A link (any entry with the reparse-point attribute: a symbolic link, a junction, or
// whatever Wine reports with tag 0) is a leaf: listed, never entered, and removed as
// itself, so that a loop costs nothing and nothing is deleted through a link.
void walk(const std::string& root, const std::string& relative, std::vector<std::string>* out,
          bool removing, bool* ok) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((withSlash(root) + relative + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string rel = relative + name;
        const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (removing) {
            if (directory && !link) walk(root, rel + "\\", out, removing, ok);
            // RemoveDirectory on a folder link removes the link, never its target.
            const std::string full = withSlash(root) + rel;
            if (!(directory ? RemoveDirectoryA(full.c_str()) : DeleteFileA(full.c_str()))) *ok = false;
        } else if (directory) {
            if (!link) walk(root, rel + "\\", out, removing, ok);
            out->push_back(rel + "\\");
        } else {
            out->push_back(rel);
        }
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

}  // namespace

std::vector<std::string> listTree(const std::string& dir) {
    std::vector<std::string> out;
    bool ok = true;
    walk(dir, "", &out, false, &ok);
    std::sort(out.begin(), out.end());
    return out;
}

bool removeTree(const std::string& dir) {
    bool ok = true;
    walk(dir, "", nullptr, true, &ok);
    return RemoveDirectoryA(dir.c_str()) != 0 && ok;
}

namespace {

using brindlow::tools::win::widen;

HANDLE inheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::string quotedArgument(const std::string& arg) {
    // In quotes, with the backslashes before a quote (and before the closing one) doubled.
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

ProgramRun runProgram(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& scratchDir, DWORD timeoutMs) {
    static std::atomic<unsigned> counter{0};
    const std::string n = std::to_string(counter++);
    const std::string outPath = scratchDir + "run" + n + ".out";
    const std::string errPath = scratchDir + "run" + n + ".err";
    std::string line = quotedArgument(exe);
    for (const std::string& a : args) line += " " + quotedArgument(a);
    std::wstring wide = widen(line);
    HANDLE out = inheritableFile(outPath);
    HANDLE err = inheritableFile(errPath);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    ProgramRun run;
    if (!wide.empty() &&
        CreateProcessW(nullptr, &wide[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        run.started = true;
        if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
            run.finished = true;
            GetExitCodeProcess(pi.hProcess, &run.exitCode);
        } else {
            TerminateProcess(pi.hProcess, 0xDEAD);
            WaitForSingleObject(pi.hProcess, 5000);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    readFile(outPath, &run.out);
    readFile(errPath, &run.err);
    DeleteFileA(outPath.c_str());
    DeleteFileA(errPath.c_str());
    return run;
}

bool hasAnsiForm(const std::string& utf8) {
    if (GetACP() == CP_UTF8) return true;
    const std::wstring wide = widen(utf8);
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, &usedDefault);
    return n > 0 && !usedDefault;
}

std::string periodOfDate(int year, int month, int day) {
    brindlow::StampTexts texts;
    brindlow::makeStampTexts(brindlow::daysFromCivil(year, month, day) * 86400, 0, texts);
    return texts.periodName;
}

std::string periodNow() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    return periodOfDate(t.wYear, t.wMonth, t.wDay);
}

std::string periodOfStamp(const std::string& stamp) {
    brindlow::StampFields fields{};
    if (!brindlow::readMessageStamp(stamp, fields)) return std::string();
    return periodOfDate(2000 + fields.year2, fields.month, fields.day);
}

}  // namespace wintest
