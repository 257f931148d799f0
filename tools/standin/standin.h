// The host stand-in: plays Korvane for brindlow-replay and the tests. Loads brindlow.dll,
// resolves its exports by name or by ordinal, builds the records Korvane passes with a
// message, and watches for the plug-in's message boxes, reading and dismissing them as a
// user would. Windows only; holds nothing that only tests need.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/win/threads.h"
#include "host/records.h"

namespace standin {

// The plug-in's exports as the host calls them.
struct PluginApi {
    using CheckVersion = int32_t(__cdecl*)(const char*);
    using CreateInfoDialog = HWND(__cdecl*)(HWND);
    using GetText = const char*(__cdecl*)(void);
    using NoArgs = void(__cdecl*)(void);
    using DialogProc = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
    using LoadConfig = int32_t(__cdecl*)(const char*);
    using ProcessedMessage = void(__cdecl*)(const char* const*, int32_t, HANDLE, uint32_t,
                                            const brindlow::MessageInfo*, int32_t);
    using ReleaseConfig = void(__cdecl*)(int32_t);
    using RequireBodyFiltering = int32_t(__cdecl*)(void);
    using EntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

    HMODULE module = nullptr;
    EntryPoint dllMain = nullptr;
    CheckVersion checkKorvaneVersion = nullptr;
    CreateInfoDialog createInfoDialog = nullptr;
    GetText getPluginName = nullptr;
    GetText getPluginVersion = nullptr;
    NoArgs housekeeping = nullptr;
    DialogProc infoDialogProc = nullptr;
    LoadConfig loadConfig = nullptr;
    ProcessedMessage processedMessage = nullptr;
    ReleaseConfig releaseConfig = nullptr;
    RequireBodyFiltering requireBodyFiltering = nullptr;
    NoArgs saveConfigFromDialog = nullptr;
    std::string error;
    DWORD errorCode = 0;  // GetLastError of the failure, when the OS gave one

    // Loads the DLL and resolves all twelve exports, by name or by ordinal. On any
    // failure returns false with error set, and nothing stays loaded. The path is
    // ANSI bytes, as Korvane gives it; the wide form takes any name.
    bool load(const std::string& dllPath, bool byOrdinal = false);
    bool load(const std::wstring& dllPath, bool byOrdinal = false);
    void unload();

private:
    bool resolve(bool byOrdinal);
};

// One message as Korvane hands it over: the records, the header line array and the
// file handle for the rest. Inline texts have the room Korvane's records give them.
class HostMessage {
public:
    static constexpr size_t kMatchTextRoom = 8;    // matchText, up to listRef
    static constexpr size_t kInlineListRoom = 24;  // listRef's inline text, up to account

    HostMessage();
    HostMessage(const HostMessage&) = delete;
    HostMessage& operator=(const HostMessage&) = delete;
    ~HostMessage();

    void setHeaders(const std::vector<std::string>& lines);
    void setAccount(const std::string& server, const std::string& user);
    void setListName(const std::string& name);  // for list type 7
    // False when the text (with its NUL) does not fit its room; nothing is written then.
    bool setMatchText(const std::string& text);
    bool setInlineListText(const std::string& text);
    // The rest of the message: written to a temporary file and opened for reading.
    bool setBody(const std::string& bytes);
    // Uses a handle the caller owns (a pipe, a file opened elsewhere).
    void useHandle(HANDLE handle);

    brindlow::MessageInfo info{};
    brindlow::AuxInfo aux{};

    void send(const PluginApi& api, int32_t configId);

private:
    brindlow::AccountInfo account_{};
    brindlow::ListInfo list_{};
    std::string server_, user_, listName_;
    std::vector<std::string> headers_;
    std::vector<const char*> headerPointers_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool ownsHandle_ = false;
    std::wstring bodyPath_;
};

// A message box the watcher saw before it pressed OK.
struct SeenBox {
    std::string caption;
    std::string text;
    bool hasOwner = false;
    bool pressed = false;
};

// Watches this process's top-level dialog windows (the message box class) from a
// thread of its own, reads caption and text, and presses OK with BM_CLICK.
class BoxWatcher {
public:
    BoxWatcher();
    ~BoxWatcher();
    // Boxes seen so far, in order.
    std::vector<SeenBox> seen();
    // Waits until at least n boxes were seen and dismissed, or timeoutMs passed.
    bool waitFor(size_t n, DWORD timeoutMs);
    void clear();
    // While paused, boxes are left open (a test that holds a box open on purpose).
    void pause(bool paused) { paused_ = paused; }

private:
    void run();
    void scan();
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{false};
    brindlow::win::Lock mutex_;
    std::vector<SeenBox> boxes_;
    std::vector<HWND> handled_;
    brindlow::win::Thread thread_;
};

}  // namespace standin
