// Errors as values: what failed, on which path, the OS's code and text, and whether it
// means that nothing is there. Made where the failure happens (the OS's codes are mapped
// once, by the file system that met them); turned into words once, by describe().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
    // The same, for a failure that means nothing is at the path (or at a folder on the
    // way to it), as the OS's "file not found" and "path not found" do.
    static Status notFound(std::string message, std::string path = std::string(),
                           uint32_t osCode = 0, std::string osText = std::string()) {
        Status s = error(std::move(message), std::move(path), osCode, std::move(osText));
        s.notFound_ = true;
        return s;
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    // Whether the failure means "nothing is there"; false for success.
    bool isNotFound() const { return notFound_; }
    const std::string& message() const { return message_; }
    const std::string& path() const { return path_; }
    uint32_t osCode() const { return osCode_; }
    const std::string& osText() const { return osText_; }

    // The same failure (its code, text and kind kept) in other words, or with the path
    // as a message shows it.
    Status withMessage(std::string message) const {
        Status s = *this;
        s.message_ = std::move(message);
        return s;
    }
    Status withPath(std::string path) const {
        Status s = *this;
        s.path_ = std::move(path);
        return s;
    }

private:
    bool failed_ = false;
    bool notFound_ = false;
    std::string message_, path_, osText_;
    uint32_t osCode_ = 0;
};

// How much of a failure describe() puts into words.
enum class Detail {
    // "PATH: MESSAGE (OS text, error N)", with the parts that are present.
    whole,
    // The cause alone, for a sentence of the caller's that names the path and what was
    // tried: "OS text (error N)", "error N" when the OS gave no text, and the message
    // when the failure is not the OS's.
    cause,
};

// The one place where a failure becomes words. The path is shown as it is: a tool's own
// paths are not escaped, and a caller that shows a path from a file's contents or a
// folder's listing escapes it first (withPath) or names it itself (Detail::cause).
std::string describe(const Status& status, Detail detail = Detail::whole);

// An OS's error text as part of a sentence: its line breaks and runs of blanks made one
// blank, the blanks around it and the full stop at its end dropped, and the inserts
// that FormatMessage leaves in place under FORMAT_MESSAGE_IGNORE_INSERTS filled or
// dropped, so that no "%1" reaches a person: "Bad EXE format for %1." -> "Bad EXE
// format"; "%1 is not a valid Win32 application." -> "The file is not a valid Win32
// application". describe() and the Windows error texts pass every OS text through it.
std::string osTextForPeople(std::string_view text);

}  // namespace tools
}  // namespace brindlow
