/*
 * Keeps files, folders, messages and the clock in memory, so that tests can run code against an
 * operating system they control. Each operation is logged in calls, and those that ask failsNow()
 * share one counter, which lets a test fail a chosen call. A stream from openFile belongs to the
 * caller until closeFile deletes it. Readers work on a copy taken at opening, while writes go
 * straight to the stored file.
 */
#include "fake_os.h"

#include <cstring>
#include <memory>

namespace brindlow {

struct OsFile {
    std::string path;
    bool reading = false;
    bool textMode = false;
    std::string content;  // for reading: the translated bytes
    // Counts translated bytes, not stored ones, when the file is open in text mode.
    size_t pos = 0;
};

namespace {

// C:\logs\a.txt gives C:\logs; a path without a backslash gives an empty string, which
// hasDirectory accepts.
std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// What the Windows C runtime's text mode makes of a file for reading.
std::string textModeView(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1a') break;
        // Only a CR directly before a LF is dropped; a lone CR stays.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += c;
    }
    return out;
}

}  // namespace

// Only the call whose number equals failCall fails; later ones work again. Callers ask before
// their other checks, so a call that would fail anyway still uses up a number.
bool FakeOs::failsNow() {
    ++failableCalls;
    return failableCalls == failCall;
}

bool FakeOs::hasDirectory(const std::string& path) const {
    return path.find('\\') == std::string::npos || directories.count(path) != 0;
}

OsFile* FakeOs::openFile(const char* path, const char* mode) {
    calls.push_back(std::string("open ") + mode + " " + path);
    if (failsNow()) return nullptr;
    std::string p = path;
    auto file = std::make_unique<OsFile>();
    file->path = p;
    file->textMode = std::strchr(mode, 'b') == nullptr;
    if (mode[0] == 'r') {
        auto it = files.find(p);
        if (it == files.end()) return nullptr;
        file->reading = true;
        file->content = file->textMode ? textModeView(it->second) : it->second;
    } else {
        if (directories.count(p) != 0 || !hasDirectory(parentOf(p))) return nullptr;
        // Existing bytes are left alone, and a new file is there, empty, before the first write.
        files[p];  // "a" modes create the file
    }
    ++openStreams;
    return file.release();
}

bool FakeOs::readLine(OsFile* file, char* buffer, int capacity) {
    calls.push_back("readline");
    if (failsNow()) return false;
    // A buffer needs room for at least one character and the terminator.
    if (file->pos >= file->content.size() || capacity < 2) return false;
    int n = 0;
    // A long line comes back in pieces: with capacity 4, "abcde\n" is read as "abc" and then
    // "de\n".
    while (n < capacity - 1 && file->pos < file->content.size()) {
        char c = file->content[file->pos++];
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = '\0';
    return true;
}

void FakeOs::write(OsFile* file, const void* data, size_t size) {
    calls.push_back("write " + std::to_string(size));
    // Counted before the failure check, so a failed write outside the lock shows up too.
    if (lockDepth == 0) ++writesOutsideLock;
    if (size > maxWrite) maxWrite = size;
    if (failsNow() || diskFull) return;
    const char* bytes = static_cast<const char*>(data);
    std::string& target = files[file->path];
    for (size_t i = 0; i < size; ++i) {
        // Text mode stores "a\n" as three bytes, though the size logged is 2.
        if (file->textMode && bytes[i] == '\n') target += '\r';
        target += bytes[i];
    }
}

void FakeOs::setBuffer(OsFile*, char*, size_t size) {
    calls.push_back("setbuffer " + std::to_string(size));
}

void FakeOs::closeFile(OsFile* file) {
    calls.push_back("close");
    --openStreams;
    delete file;
}

void FakeOs::makeDirectory(const char* path) {
    calls.push_back(std::string("mkdir ") + path);
    if (failsNow()) return;
    std::string p = path;
    // Parents are not created along the way; a missing one makes the call do nothing.
    if (files.count(p) != 0 || !hasDirectory(parentOf(p))) return;
    directories.insert(p);
}

bool FakeOs::readMessage(MessageHandle handle, void* buffer, uint32_t size,
                         uint32_t* delivered) {
    calls.push_back("readmessage " + std::to_string(size));
    *delivered = 0;
    if (failsNow()) return false;
    auto* message = static_cast<FakeMessage*>(handle);
    ++message->reads;
    size_t left = message->bytes.size() - message->pos;
    size_t n = left < size ? left : size;
    bool fails = false;
    // failAfter is a position in the message, not a count per read. With failAfter 10, a first
    // read of 16 from 30 bytes delivers 10 and returns false.
    if (message->pos + n > message->failAfter) {
        n = message->failAfter > message->pos ? message->failAfter - message->pos : 0;
        fails = true;
    }
    std::memcpy(buffer, message->bytes.data() + message->pos, n);
    message->pos += n;
    *delivered = static_cast<uint32_t>(n);
    // Lifts the limit, so the next read goes on from where this one stopped.
    if (fails && message->recoversAfterFailure) message->failAfter = static_cast<size_t>(-1);
    return !fails;
}

int64_t FakeOs::now() {
    calls.push_back("now");
    if (clock.empty()) return 0;
    // The last time repeats once the list is used up: 5, 9 gives 5, 9, 9.
    size_t i = clockReads < clock.size() ? clockReads : clock.size() - 1;
    ++clockReads;
    return clock[i];
}

void FakeOs::warn(const char* text, const char* caption) {
    calls.push_back(std::string("warn ") + caption);
    boxes.push_back({text, caption});
}

bool FakeOs::moduleFileName(char* buffer, size_t capacity) {
    calls.push_back("modulefilename");
    // The terminator must fit as well, so a name of 10 characters needs a capacity of 11.
    if (failsNow() || !moduleFileAvailable || moduleFile.size() + 1 > capacity) return false;
    std::memcpy(buffer, moduleFile.c_str(), moduleFile.size() + 1);
    return true;
}

void FakeOs::lock() {
    calls.push_back("lock");
    ++lockDepth;
    if (lockDepth > maxLockDepth) maxLockDepth = lockDepth;
}

void FakeOs::unlock() {
    calls.push_back("unlock");
    --lockDepth;
}

}  // namespace brindlow
