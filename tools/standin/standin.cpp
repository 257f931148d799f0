#include "standin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace standin {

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

void walk(const std::string& root, const std::string& relative, std::vector<std::string>* out,
          bool removing) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((withSlash(root) + relative + "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string rel = relative + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            walk(root, rel + "\\", out, removing);
            if (removing) RemoveDirectoryA((withSlash(root) + rel).c_str());
            else out->push_back(rel + "\\");
        } else if (removing) {
            DeleteFileA((withSlash(root) + rel).c_str());
        } else {
            out->push_back(rel);
        }
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

}  // namespace

std::vector<std::string> listTree(const std::string& dir) {
    std::vector<std::string> out;
    walk(dir, "", &out, false);
    std::sort(out.begin(), out.end());
    return out;
}

bool removeTree(const std::string& dir) {
    walk(dir, "", nullptr, true);
    return RemoveDirectoryA(dir.c_str()) != 0;
}

namespace {

std::wstring widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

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

// ---------------------------------------------------------------- PluginApi

bool PluginApi::load(const std::string& dllPath, bool byOrdinal) {
    unload();
    error.clear();
    module = LoadLibraryA(dllPath.c_str());
    if (module == nullptr) {
        error = "cannot load " + dllPath + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    struct Entry {
        const char* name;
        int ordinal;
        FARPROC* slot;
    };
    const Entry entries[] = {
        {"DllMain", 1, reinterpret_cast<FARPROC*>(&dllMain)},
        {"checkKorvaneVersion", 2, reinterpret_cast<FARPROC*>(&checkKorvaneVersion)},
        {"createInfoDialog", 3, reinterpret_cast<FARPROC*>(&createInfoDialog)},
        {"getPluginName", 4, reinterpret_cast<FARPROC*>(&getPluginName)},
        {"getPluginVersion", 5, reinterpret_cast<FARPROC*>(&getPluginVersion)},
        {"housekeeping", 6, reinterpret_cast<FARPROC*>(&housekeeping)},
        {"infoDialogProc", 7, reinterpret_cast<FARPROC*>(&infoDialogProc)},
        {"loadConfig", 8, reinterpret_cast<FARPROC*>(&loadConfig)},
        {"processedMessage", 9, reinterpret_cast<FARPROC*>(&processedMessage)},
        {"releaseConfig", 10, reinterpret_cast<FARPROC*>(&releaseConfig)},
        {"requireBodyFiltering", 11, reinterpret_cast<FARPROC*>(&requireBodyFiltering)},
        {"saveConfigFromDialog", 12, reinterpret_cast<FARPROC*>(&saveConfigFromDialog)},
    };
    for (const Entry& e : entries) {
        FARPROC f = byOrdinal ? GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal))
                              : GetProcAddress(module, e.name);
        if (f == nullptr) {
            error = std::string("export ") + e.name + " not found";
            unload();
            return false;
        }
        *e.slot = f;
    }
    return true;
}

void PluginApi::unload() {
    if (module != nullptr) FreeLibrary(module);
    *this = PluginApi{};
}

// ---------------------------------------------------------------- HostMessage

HostMessage::HostMessage() {
    setAccount("pop3server", "alice");
    info.aux = &aux;
    info.account = &account_;
}

HostMessage::~HostMessage() {
    if (ownsHandle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!bodyPath_.empty()) DeleteFileA(bodyPath_.c_str());
}

void HostMessage::setHeaders(const std::vector<std::string>& lines) {
    headers_ = lines;
    headerPointers_.clear();
    for (const std::string& line : headers_) headerPointers_.push_back(line.c_str());
}

void HostMessage::setAccount(const std::string& server, const std::string& user) {
    server_ = server;
    user_ = user;
    account_.serverName = server_.c_str();
    account_.userName = user_.c_str();
}

void HostMessage::setListName(const std::string& name) {
    listName_ = name;
    list_.listName = listName_.c_str();
    info.match.listRef.list = &list_;
}

bool HostMessage::setMatchText(const std::string& text) {
    if (text.size() + 1 > kMatchTextRoom) return false;
    std::memcpy(info.match.matchText, text.c_str(), text.size() + 1);
    return true;
}

bool HostMessage::setInlineListText(const std::string& text) {
    if (text.size() + 1 > kInlineListRoom) return false;
    // The text runs on from listRef over the address and the bytes after it.
    char* start = reinterpret_cast<char*>(&info) + offsetof(brindlow::MessageInfo, match) +
                  offsetof(brindlow::MatchInfo, listRef);
    std::memcpy(start, text.c_str(), text.size() + 1);
    return true;
}

bool HostMessage::setBody(const std::string& bytes) {
    if (ownsHandle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (bodyPath_.empty()) {
        char dir[MAX_PATH];
        char name[MAX_PATH];
        if (GetTempPathA(MAX_PATH, dir) == 0 || GetTempFileNameA(dir, "bdy", 0, name) == 0)
            return false;
        bodyPath_ = name;
    }
    if (!writeFile(bodyPath_, bytes)) return false;
    handle_ = CreateFileA(bodyPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ownsHandle_ = true;
    return handle_ != INVALID_HANDLE_VALUE;
}

void HostMessage::useHandle(HANDLE handle) {
    if (ownsHandle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = handle;
    ownsHandle_ = false;
}

void HostMessage::send(const PluginApi& api, int32_t configId) {
    if (handle_ == INVALID_HANDLE_VALUE) setBody(std::string());
    api.processedMessage(headerPointers_.empty() ? nullptr : headerPointers_.data(),
                         static_cast<int32_t>(headerPointers_.size()), handle_, 0xDEADBEEF,
                         &info, configId);
}

// ---------------------------------------------------------------- BoxWatcher

BoxWatcher::BoxWatcher() : thread_([this] { run(); }) {}

BoxWatcher::~BoxWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<SeenBox> BoxWatcher::seen() {
    brindlow::win::LockGuard guard(mutex_);
    return boxes_;
}

void BoxWatcher::clear() {
    brindlow::win::LockGuard guard(mutex_);
    boxes_.clear();
}

bool BoxWatcher::waitFor(size_t n, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        {
            brindlow::win::LockGuard guard(mutex_);
            size_t pressed = 0;
            for (const SeenBox& b : boxes_) pressed += b.pressed;
            if (pressed >= n) return true;
        }
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}

void BoxWatcher::run() {
    while (!stop_) {
        if (!paused_) scan();
        Sleep(15);
    }
}

namespace {

struct Candidates {
    DWORD process;
    std::vector<HWND> windows;
};

BOOL CALLBACK collectTopLevel(HWND hwnd, LPARAM param) {
    auto* c = reinterpret_cast<Candidates*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64];
    if (pid == c->process && IsWindowVisible(hwnd) && GetClassNameA(hwnd, cls, sizeof cls) &&
        std::strcmp(cls, "#32770") == 0)
        c->windows.push_back(hwnd);
    return TRUE;
}

struct Children {
    std::string text;
    HWND okButton = nullptr;
};

BOOL CALLBACK collectChildren(HWND hwnd, LPARAM param) {
    auto* c = reinterpret_cast<Children*>(param);
    char cls[64];
    char text[4096];
    if (!GetClassNameA(hwnd, cls, sizeof cls)) return TRUE;
    int n = GetWindowTextA(hwnd, text, sizeof text);
    // The text's control id differs between Windows and Wine: take the static child
    // that has text (the icon is a static without any).
    if (_stricmp(cls, "Static") == 0 && n > 0 && c->text.empty()) c->text.assign(text, n);
    if (_stricmp(cls, "Button") == 0 &&
        (GetDlgCtrlID(hwnd) == IDOK || std::strcmp(text, "OK") == 0))
        c->okButton = hwnd;
    return TRUE;
}

}  // namespace

void BoxWatcher::scan() {
    Candidates candidates{GetCurrentProcessId(), {}};
    EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&candidates));
    handled_.erase(std::remove_if(handled_.begin(), handled_.end(),
                                  [](HWND h) { return !IsWindow(h); }),
                   handled_.end());
    for (HWND box : candidates.windows) {
        if (std::find(handled_.begin(), handled_.end(), box) != handled_.end()) continue;
        SeenBox seen;
        char caption[1024];
        int n = GetWindowTextA(box, caption, sizeof caption);
        seen.caption.assign(caption, n > 0 ? n : 0);
        seen.hasOwner = GetWindow(box, GW_OWNER) != nullptr;
        Children children;
        EnumChildWindows(box, collectChildren, reinterpret_cast<LPARAM>(&children));
        seen.text = children.text;
        if (echo_)
            std::fprintf(stderr, "box \"%s\": %s\n", seen.caption.c_str(), seen.text.c_str());
        seen.pressed = children.okButton != nullptr;
        handled_.push_back(box);
        {
            // Recorded before the press: the call that showed the box returns as soon
            // as the click lands, and its caller may look at once.
            brindlow::win::LockGuard guard(mutex_);
            boxes_.push_back(seen);
        }
        if (children.okButton != nullptr) SendMessageA(children.okButton, BM_CLICK, 0, 0);
    }
}

}  // namespace standin
