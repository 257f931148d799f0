// Threads and a lock for the Windows programs (tools, test programs, the bench), on
// plain Win32: the Windows build uses the win32 thread model, whose C++ library has
// no std::thread or std::mutex, so that no threads library is linked into anything.
// Header-only; the plug-in itself never starts a thread and does not use this.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <process.h>

#include <functional>
#include <memory>
#include <utility>

namespace brindlow::win {

// A critical section; usable with LockGuard.
class Lock {
public:
    Lock() { InitializeCriticalSection(&section_); }
    ~Lock() { DeleteCriticalSection(&section_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void lock() { EnterCriticalSection(&section_); }
    void unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_;
};

class LockGuard {
public:
    explicit LockGuard(Lock& lock) : lock_(lock) { lock_.lock(); }
    ~LockGuard() { lock_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& lock_;
};

// A manual-reset event: set once, every waiter goes on.
class Event {
public:
    Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    bool valid() const { return handle_ != nullptr; }
    void set() { SetEvent(handle_); }
    void wait() { WaitForSingleObject(handle_, INFINITE); }

private:
    HANDLE handle_;
};

// One thread running a function; joined by join() or, at the latest, by the
// destructor. Started with _beginthreadex so the C runtime's per-thread state is set
// up for it. A thread that could not be started runs nothing: started() says so.
class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body) {
        auto owned = std::make_unique<std::function<void()>>(std::move(body));
        const uintptr_t h = _beginthreadex(nullptr, 0, &Thread::entry, owned.get(), 0, nullptr);
        if (h != 0) {
            handle_ = reinterpret_cast<HANDLE>(h);
            owned.release();  // the thread owns it now
        }
    }
    Thread(Thread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Thread& operator=(Thread&& other) noexcept {
        if (this != &other) {
            join();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { join(); }

    bool started() const { return handle_ != nullptr; }
    bool joinable() const { return handle_ != nullptr; }
    void join() {
        if (handle_ == nullptr) return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    static unsigned __stdcall entry(void* param) {
        std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(param));
        (*body)();
        return 0;
    }
    HANDLE handle_ = nullptr;
};

}  // namespace brindlow::win
