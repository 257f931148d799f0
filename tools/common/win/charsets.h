// The platform's charsets on Windows: a charset's code page through
// MultiByteToWideChar, and 8-bit text that names no charset in the ANSI code page, as
// the host that the plug-in runs in has it. The store tool's one Charsets, for its
// header texts and its report's previews alike.
#pragma once

#include <string>
#include <string_view>

#include "common/text/charsets.h"

namespace brindlow {
namespace tools {
namespace win {

class WinCharsets final : public Charsets {
public:
    // Whether the system has the charset's code page.
    bool converts(const Charset& charset) const override;
    // With refuse, MB_ERR_INVALID_CHARS where the code page takes it; with bestEffort, a
    // byte the code page does not map becomes the code page's default character (U+FFFD,
    // U+30FB for Shift_JIS) or, on some systems, nothing.
    bool toUtf8(const Charset& charset, std::string_view bytes, OnInvalid onInvalid,
                std::string* out) const override;
    void localToUtf8(std::string_view bytes, std::string* out) const override;
};

}  // namespace win
}  // namespace tools
}  // namespace brindlow
