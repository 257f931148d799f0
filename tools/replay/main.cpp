// brindlow-replay's Windows entry: the tools' Windows entry (the machine's file system,
// console, machine, Ctrl-C and arguments from GetCommandLineW), and the plug-in driven
// through the host stand-in as Korvane drives it. Every file is opened with a W call;
// the one ANSI text is the configuration folder handed to loadConfig, as Korvane hands
// it. The run itself is run.cpp, which the unit tests drive natively.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/win/threads.h"
#include "replay/mail_source.h"
#include "replay/run.h"
#include "standin/standin.h"
#include "common/win/system.h"
#include "common/win/text.h"
#include "common/win/tool_main.h"

namespace brindlow {
namespace replay {
namespace {

namespace win = tools::win;
using tools::Status;

static_assert(standin::HostMessage::kMatchTextRoom == kMatchTextRoom, "match text room");
static_assert(standin::HostMessage::kInlineListRoom == kInlineListRoom, "inline list room");

using win::osError;

// An open handle, closed when the owner goes.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    void reset(HANDLE h) {
        if (valid()) CloseHandle(h_);
        h_ = h;
    }

private:
    HANDLE h_;
};

// A ReadableFile over a handle the caller owns (reads move the handle's file pointer).
class HandleReader final : public tools::ReadableFile {
public:
    HandleReader(HANDLE h, const std::string& path) : h_(h), path_(path) {}
    Status read(char* buffer, size_t capacity, size_t* got) override {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(capacity, 1u << 30));
        if (!ReadFile(h_, buffer, want, &n, nullptr)) {
            *got = 0;
            return osError("cannot be read", path_, GetLastError());
        }
        *got = n;
        return Status();
    }

private:
    HANDLE h_;
    const std::string& path_;
};

bool seek(HANDLE h, uint64_t offset) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) != 0;
}

// A temporary file that goes away when its handle is closed: the rest of one mbox
// message, which the plug-in reads to its end.
Status makeBodyFile(Handle* out) {
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD n = GetTempPathW(static_cast<DWORD>(folder.size()), &folder[0]);
    if (n == 0 || n > folder.size()) return osError("cannot find the temporary folder", "", GetLastError());
    folder.resize(n);
    std::wstring name(MAX_PATH + 1, L'\0');
    if (GetTempFileNameW(folder.c_str(), L"brp", 0, &name[0]) == 0)
        return osError("cannot make a temporary file", win::narrow(folder), GetLastError());
    name.resize(std::wcslen(name.c_str()));
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        DeleteFileW(name.c_str());
        return osError("cannot make a temporary file", win::narrow(name), code);
    }
    out->reset(h);
    return Status();
}

Status writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        DWORD wrote = 0;
        if (!WriteFile(h, bytes.data(), chunk, &wrote, nullptr) || wrote != chunk)
            return osError("cannot write the message's rest to a temporary file", "", GetLastError());
        bytes.remove_prefix(chunk);
    }
    return Status();
}

void applyClassification(const Classification& c, standin::HostMessage* m) {
    m->info.isSpam = c.isSpam;
    m->info.isWhitelisted = c.isWhitelisted;
    m->info.match.matchKind = c.matchKind;
    m->info.match.listType = c.listType;
    std::memcpy(m->info.match.address, c.address, sizeof c.address);
    m->aux.auxFlag = c.auxFlag;
    m->setAccount(c.server, c.user);
    // Sizes were checked when the manifest and options were read.
    m->setMatchText(c.matchText);
    switch (m->info.match.listRefKind()) {
        case ListRefKind::inlineText: m->setInlineListText(c.listText); break;  // over address
        case ListRefKind::listInfo: m->setListName(c.listText); break;
        case ListRefKind::none: break;
    }
}

// The plug-in as Korvane drives it, through the stand-in; its settings boxes are real
// boxes, which the watcher reads and presses.
class WinHost final : public PluginHost {
public:
    Status load(const std::string& dllPath) override {
        if (api_.load(win::widen(dllPath))) return Status();
        // A DLL that loads but lacks an export is not the plug-in; one that does not
        // load says why in the system's words.
        if (api_.error.rfind("export ", 0) == 0)
            return Status::error("not the plug-in: " + api_.error, dllPath);
        return osError("cannot load the plug-in", dllPath, api_.errorCode);
    }
    bool acceptsVersion(const std::string& version) override {
        const std::string ansi = win::ansiNameForPlugin(version).value_or(version);
        return api_.checkKorvaneVersion(ansi.c_str()) != 0;
    }
    std::string pluginName() override {
        const char* name = api_.getPluginName();
        const char* version = api_.getPluginVersion();
        return win::utf8FromAnsi(name ? name : "") + " " + win::utf8FromAnsi(version ? version : "");
    }
    int32_t loadConfig(const std::string& ansiFolder) override {
        return api_.loadConfig(ansiFolder.c_str());
    }
    Status handOver(const HandOver& m, int32_t configId) override {
        Handle file(CreateFileW(win::widenPath(m.path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file.valid()) return osError("cannot be opened", m.path, GetLastError());
        if (!seek(file.get(), m.span.start)) return osError("cannot be read", m.path, GetLastError());
        HandleReader reader(file.get(), m.path);
        SplitMessage split;
        Handle body;
        HANDLE rest;
        if (m.fromMbox) {
            Status made = makeBodyFile(&body);
            if (!made.ok()) return made;
            const HANDLE h = body.get();
            const BodySink sink = [h](std::string_view bytes) { return writeAll(h, bytes); };
            Status read = readMessage(reader, m.path, m.span, true, &split, &sink);
            if (!read.ok()) return read;
            if (!seek(h, 0)) return osError("cannot rewind a temporary file", "", GetLastError());
            rest = h;
        } else {
            Status read = readMessage(reader, m.path, m.span, false, &split, nullptr);
            if (!read.ok()) return read;
            // The handle Korvane gives stands at the blank line that ends the header.
            if (!seek(file.get(), split.bodyOffset)) return osError("cannot be read", m.path, GetLastError());
            rest = file.get();
        }
        standin::HostMessage message;
        applyClassification(m.classification, &message);
        message.setHeaders(split.headerLines);
        message.useHandle(rest);
        message.send(api_, configId);
        return Status();
    }
    void releaseConfig(int32_t configId) override { api_.releaseConfig(configId); }
    void unload() override { api_.unload(); }
    std::vector<Box> boxes() override {
        std::vector<Box> out;
        for (const standin::SeenBox& b : watcher_.seen())
            out.push_back({win::utf8FromAnsi(b.caption), win::utf8FromAnsi(b.text)});
        return out;
    }

private:
    standin::PluginApi api_;
    standin::BoxWatcher watcher_;
};

// The hand-over on win32 threads; ticks every tenth of a second until all are done.
void runParallel(int threads, const std::function<void(int)>& body, const std::function<void()>& tick) {
    std::atomic<int> running{threads};
    std::vector<brindlow::win::Thread> started;
    int count = 0;
    for (int t = 0; t < threads; ++t) {
        started.emplace_back([&body, &running, t] {
            body(t);
            running.fetch_sub(1);
        });
        // A thread that could not start runs nothing: the others take its messages.
        if (started.back().started()) {
            ++count;
        } else {
            running.fetch_sub(1);
        }
    }
    if (count == 0) body(0);  // no thread at all: the messages go over from this one
    for (int waited = 0; running.load() > 0; ++waited) {
        if (waited % 10 == 0) tick();
        Sleep(10);
    }
    for (brindlow::win::Thread& t : started) t.join();
}

}  // namespace
}  // namespace replay
}  // namespace brindlow

int main() {
    using namespace brindlow;
    return tools::win::runToolMain("brindlow-replay", [](const std::vector<std::string>& args, tools::ToolEnv& tool) {
        replay::WinHost host;
        replay::ReplayEnv env{tool, host, replay::runParallel};
        return replay::runReplay(args, env);
    });
}
