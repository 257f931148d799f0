// Errors as values: what failed, on which path, and the OS's code and text. Made where
// the failure happens; turned into words once, by describe(), at the edge.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace brindlow {
namespace tools {

class Status {
public:
    Status() = default;  // success

    // message: what could not be done ("cannot open", "not a folder"), in the tool's
    // words. path: the file or folder concerned (UTF-8), or empty. osCode: the OS
    // error number (GetLastError), 0 when the failure is not the OS's; osText its text.
    static Status error(std::string message, std::string path = std::string(),
                        uint32_t osCode = 0, std::string osText = std::string()) {
        Status s;
        s.failed_ = true;
        s.message_ = std::move(message);
        s.path_ = std::move(path);
        s.osCode_ = osCode;
        s.osText_ = std::move(osText);
        return s;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    const std::string& message() const { return message_; }
    const std::string& path() const { return path_; }
    uint32_t osCode() const { return osCode_; }
    const std::string& osText() const { return osText_; }

private:
    bool failed_ = false;
    std::string message_, path_, osText_;
    uint32_t osCode_ = 0;
};

// "PATH: MESSAGE (OS text, error N)" with the parts that are present; the path goes
// through safeText only when it came from a file's contents, which callers decide:
// describe() itself leaves it as it is (a tool's own paths are not escaped).
std::string describe(const Status& status);

}  // namespace tools
}  // namespace brindlow
