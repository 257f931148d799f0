// The stand-in's host side: the plug-in's exports resolved as Korvane resolves them, the
// records and header array of one message, and the watcher that reads and presses the
// plug-in's boxes. brindlow-replay ships it; the tests' own helpers (temporary folders,
// child programs) live in tests/support/win/, never here.
#include "standin/standin.h"

#include <algorithm>
#include <cstring>

namespace standin {

// ---------------------------------------------------------------- PluginApi

bool PluginApi::load(const std::string& dllPath, bool byOrdinal) {
    // Dropping the earlier module first also clears the pointers and the last error, so after a
    // successful load error is empty and errorCode is 0.
    unload();
    module = LoadLibraryA(dllPath.c_str());
    if (module == nullptr) {
        errorCode = GetLastError();
        error = "cannot load " + dllPath + " (error " + std::to_string(errorCode) + ")";
        return false;
    }
    return resolve(byOrdinal);
}

bool PluginApi::load(const std::wstring& dllPath, bool byOrdinal) {
    unload();
    module = LoadLibraryW(dllPath.c_str());
    if (module == nullptr) {
        errorCode = GetLastError();
        error = "cannot load the plug-in (error " + std::to_string(errorCode) + ")";
        return false;
    }
    return resolve(byOrdinal);
}

bool PluginApi::resolve(bool byOrdinal) {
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
        // MAKEINTRESOURCEA puts the ordinal where the name pointer goes; GetProcAddress takes a
        // value whose high part is zero as an ordinal.
        FARPROC f = byOrdinal ? GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal))
                              : GetProcAddress(module, e.name);
        if (f == nullptr) {
            // unload resets the whole object and FreeLibrary may change the last error, so the
            // code is saved first and both fields are set afterwards. Slots filled before the
            // missing export go back to null too.
            const DWORD code = GetLastError();
            unload();
            errorCode = code;
            error = std::string("export ") + e.name + " not found";
            return false;
        }
        *e.slot = f;
    }
    return true;
}

// There is no destructor that does this: whoever loaded the DLL must call it. Resetting the whole
// object leaves no pointer into the freed module, and wipes error and errorCode as well.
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
    // The body handle is opened without delete sharing, so it has to be closed before the file can
    // be deleted. The path is kept apart from the handle: a body file that useHandle put aside is
    // deleted here as well.
    if (ownsHandle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (!bodyPath_.empty()) DeleteFileW(bodyPath_.c_str());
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
    // The room of 8 bytes includes the NUL: 7 characters fit, 8 make 9 bytes and are refused.
    if (text.size() + 1 > kMatchTextRoom) return false;
    std::memcpy(info.match.matchText, text.c_str(), text.size() + 1);
    return true;
}

bool HostMessage::setInlineListText(const std::string& text) {
    // These bytes also cover the list address that setListName stores, so of the two calls the
    // later one wins. 23 characters and the NUL fill the 24 bytes.
    if (text.size() + 1 > kInlineListRoom) return false;
    // The text runs on from listRef over the address and the bytes after it.
    char* start = reinterpret_cast<char*>(&info) + offsetof(brindlow::MessageInfo, match) +
                  offsetof(brindlow::MatchInfo, listRef);
    std::memcpy(start, text.c_str(), text.size() + 1);
    return true;
}

bool HostMessage::setBody(const std::string& bytes) {
    // The read handle shares reading only, so the file could not be opened for writing while it is
    // open. Clearing handle_ at once means an early return leaves no closed handle behind.
    if (ownsHandle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (bodyPath_.empty()) {
        wchar_t dir[MAX_PATH + 1];
        wchar_t name[MAX_PATH + 1];
        // With 0 as its number GetTempFileNameW creates the file to reserve the name; later bodies
        // reuse it.
        if (GetTempPathW(MAX_PATH + 1, dir) == 0 || GetTempFileNameW(dir, L"bdy", 0, name) == 0)
            return false;
        bodyPath_ = name;
    }
    HANDLE out = CreateFileW(bodyPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        // At most 1 MiB a call, which also fits a DWORD: 2.5 MiB go out as 1, 1 and 0.5. A short
        // write counts as a failure.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD wrote = 0;
        ok = WriteFile(out, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
        done += wrote;
    }
    CloseHandle(out);
    if (!ok) return false;
    handle_ = CreateFileW(bodyPath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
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
    // Without a body the plug-in is given an empty file. The handle is not rewound between sends:
    // a second send passes it at the position the first left.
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
            // A box without an OK button is in seen() but does not count here.
            for (const SeenBox& b : boxes_) pressed += b.pressed;
            if (pressed >= n) return true;
        }
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}

void BoxWatcher::run() {
    while (!stop_) {
        // A box shown during a pause is neither recorded nor marked as handled, so the first scan
        // after the pause picks it up if it is still open.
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
    // #32770 is the system's dialog class, which message boxes share with other dialogs. A box
    // that is not visible yet is left for a later scan.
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
    // The id alone is not enough: the OK button of a box may carry another id, so its caption
    // counts too.
    if (_stricmp(cls, "Button") == 0 &&
        (GetDlgCtrlID(hwnd) == IDOK || std::strcmp(text, "OK") == 0))
        c->okButton = hwnd;
    return TRUE;
}

}  // namespace

void BoxWatcher::scan() {
    Candidates candidates{GetCurrentProcessId(), {}};
    EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&candidates));
    // Windows can give a closed box's handle to a new window; without this the new box would be
    // taken for one already handled. Only the watcher's thread uses handled_, so it needs no lock,
    // and clear leaves it alone: a box still open is not recorded twice.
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
        seen.pressed = children.okButton != nullptr;
        handled_.push_back(box);
        {
            // Recorded before the press: the call that showed the box returns as soon
            // as the click lands, and its caller may look at once.
            brindlow::win::LockGuard guard(mutex_);
            boxes_.push_back(seen);
        }
        // Sent outside the lock: SendMessageA waits until the box's thread has handled the click,
        // and seen or waitFor must not be blocked meanwhile.
        if (children.okButton != nullptr) SendMessageA(children.okButton, BM_CLICK, 0, 0);
    }
}

}  // namespace standin
