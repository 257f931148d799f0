#include "common/memory_machine.h"

#include "support/fake_os.h"

namespace brindlow {
namespace tools {

namespace {

// The core's fake OS table, whose files are those of the memory file system: a file the
// core opens is read through it then (links followed, injected failures and all), as
// _wfopen would open it, under its UTF-8 name.
class MemorySettingsOs final : public FakeOs {
public:
    MemorySettingsOs(MemoryMachine& machine, MemoryFileSystem& fs) : machine_(machine), fs_(fs) {}

    OsFile* openFile(const char* path, const char* mode) override {
        files.erase(path);
        std::unique_ptr<ReadableFile> file;
        if (fs_.openRead(machine_.utf8FromAnsi(path), &file).ok()) {
            std::string bytes;
            char chunk[4096];
            size_t got = 0;
            while (file->read(chunk, sizeof chunk, &got).ok() && got > 0) bytes.append(chunk, got);
            files[path] = bytes;
        }
        return FakeOs::openFile(path, mode);
    }

private:
    MemoryMachine& machine_;
    MemoryFileSystem& fs_;
};

}  // namespace

std::string MemoryMachine::fileVersion(const std::string& path) {
    versionsAsked.push_back(path);
    const auto it = versions.find(path);
    return it == versions.end() ? std::string() : it->second;
}

std::optional<std::string> MemoryMachine::ansiName(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                   (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string MemoryMachine::utf8FromAnsi(std::string_view ansi) {
    std::string out;
    for (unsigned char c : ansi) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void MemoryMachine::sleepMilliseconds(unsigned milliseconds) {
    sleeps.push_back(milliseconds);
    const uint64_t total = uint64_t{clockMilliseconds} + milliseconds;
    clock += static_cast<int64_t>(total / 1000);
    clockMilliseconds = static_cast<unsigned>(total % 1000);
    if (onSleep) onSleep();
}

bool MemoryMachine::processRunning(const ProcessName& process) {
    if (process == self) return true;
    for (const ProcessName& p : running)
        if (p == process) return true;
    return false;
}

std::unique_ptr<Os> MemoryMachine::settingsOs(const std::string& modulePath) {
    settingsModules.push_back(modulePath);
    auto os = std::make_unique<MemorySettingsOs>(*this, fs_);
    const std::optional<std::string> module = ansiName(modulePath);
    os->moduleFileAvailable = module.has_value();
    os->moduleFile = module.value_or(std::string());
    return os;
}

}  // namespace tools
}  // namespace brindlow
