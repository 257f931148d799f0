// The one door between the portable core and the world: files, directories, the
// message handle, the clock, warning boxes, the module's file name and the lock.
// The Windows side lives in src/host/win_os.cpp; native tests use tests/support/fake_os.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brindlow {

// A stream opened through Os::openFile; its contents belong to the implementation.
struct OsFile;

// The host's open file handle for the rest of a message (a Win32 HANDLE).
using MessageHandle = void*;

class Os {
public:
    virtual ~Os() = default;

    // fopen(path, mode) with a C-runtime mode ("r", "a+", "a+b"); null when it fails.
    virtual OsFile* openFile(const char* path, const char* mode) = 0;
    // fgets: at most capacity - 1 bytes and a NUL into buffer; false at end of file
    // or on a read error, with nothing delivered.
    virtual bool readLine(OsFile* file, char* buffer, int capacity) = 0;
    // fwrite of size bytes; the result is not looked at.
    virtual void write(OsFile* file, const void* data, size_t size) = 0;
    // setvbuf(file, buffer, _IOFBF, size); buffer must outlive the stream.
    virtual void setBuffer(OsFile* file, char* buffer, size_t size) = 0;
    // fclose; flushes what the stream still holds.
    virtual void closeFile(OsFile* file) = 0;
    // One single-level _mkdir; the result is ignored by every caller.
    virtual void makeDirectory(const char* path) = 0;
    // One synchronous ReadFile of at most size bytes; *delivered gets the count read.
    // False when the read reported a failure.
    virtual bool readMessage(MessageHandle handle, void* buffer, uint32_t size,
                             uint32_t* delivered) = 0;
    // time(): whole seconds since 1970-01-01 00:00:00 UTC.
    virtual int64_t now() = 0;
    // A warning box with no owner (MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    // returns when the user has closed it.
    virtual void warn(const char* text, const char* caption) = 0;
    // The module's own full path, NUL-terminated; false when it cannot be had whole.
    virtual bool moduleFileName(char* buffer, size_t capacity) = 0;
    // The module lock, re-entrant for the thread that holds it.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// Holds the module lock for a scope.
class OsLock {
public:
    explicit OsLock(Os& os) : os_(os) { os_.lock(); }
    ~OsLock() { os_.unlock(); }
    OsLock(const OsLock&) = delete;
    OsLock& operator=(const OsLock&) = delete;

private:
    Os& os_;
};

}  // namespace brindlow
