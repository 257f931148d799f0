// An in-memory stand-in for the OS table: files and directories in maps, a settable
// clock, recorded warning boxes, a re-entrant lock that counts its depth, a log of
// every call, and the ability to fail the Nth failable call (open, read line, write,
// make directory, read message, module file name) so a test can move a failure
// through every step of a pipeline. Text modes behave as the Windows C runtime's:
// "r" turns CR LF into LF and ends the file at Ctrl-Z; "a+" writes LF as CR LF.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/os.h"

namespace brindlow {

// The message handle a test passes in: its bytes, read from pos, with an optional
// failure after failAfter bytes have been delivered.
struct FakeMessage {
    std::string bytes;
    size_t pos = 0;
    size_t failAfter = static_cast<size_t>(-1);
    bool recoversAfterFailure = false;  // after its failure, later reads deliver the rest
    int reads = 0;
};

class FakeOs : public Os {
public:
    // Directories with no backslash in their name (drive roots) always exist.
    void addDirectory(const std::string& path) { directories.insert(path); }
    void addFile(const std::string& path, const std::string& bytes) { files[path] = bytes; }
    bool hasFile(const std::string& path) const { return files.count(path) != 0; }
    bool hasDirectory(const std::string& path) const;

    OsFile* openFile(const char* path, const char* mode) override;
    bool readLine(OsFile* file, char* buffer, int capacity) override;
    void write(OsFile* file, const void* data, size_t size) override;
    void setBuffer(OsFile* file, char* buffer, size_t size) override;
    void closeFile(OsFile* file) override;
    void makeDirectory(const char* path) override;
    bool readMessage(MessageHandle handle, void* buffer, uint32_t size,
                     uint32_t* delivered) override;
    int64_t now() override;
    void warn(const char* text, const char* caption) override;
    bool moduleFileName(char* buffer, size_t capacity) override;
    void lock() override;
    void unlock() override;

    struct Box {
        std::string text;
        std::string caption;
    };

    std::map<std::string, std::string> files;
    std::set<std::string> directories;
    std::vector<std::string> calls;  // "open a+ C:\\x\\f", "mkdir C:\\x", "write 12", ...
    std::vector<Box> boxes;
    std::vector<int64_t> clock;      // successive now() answers; the last one repeats
    size_t clockReads = 0;
    std::string moduleFile = "C:\\plugins\\brindlow.dll";
    bool moduleFileAvailable = true;
    int failCall = 0;       // 1-based index of the failable call that fails; 0: none
    int failableCalls = 0;  // failable calls so far
    bool diskFull = false;  // every write stores nothing
    int lockDepth = 0;
    int maxLockDepth = 0;
    int writesOutsideLock = 0;
    int openStreams = 0;
    size_t maxWrite = 0;

private:
    bool failsNow();
};

}  // namespace brindlow
