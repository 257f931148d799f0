// The charsets of encoded words on Windows: a charset's name taken for a code page
// (MultiByteToWideChar), 8-bit text without a charset taken in the ANSI code page, as
// the host that the plug-in runs in has it; and the charsets of previews. Used by
// store_main.cpp only.
#pragma once

#include <string>
#include <string_view>

#include "report/mime/preview.h"
#include "store/text.h"

namespace brindlow {
namespace store {

class WinCharsets final : public Charsets {
public:
    bool toUtf8(std::string_view charset, std::string_view bytes, std::string* out) override;
    void localToUtf8(std::string_view bytes, std::string* out) override;
};

// The charsets of a copy's preview beyond the previewer's built-in ones: the code page
// that report::windowsCodePage names, through MultiByteToWideChar (bytes it does not
// map become U+FFFD).
class WinPreviewCharsets final : public report::Charsets {
public:
    bool knows(std::string_view charset) const override;
    void toUtf8(std::string_view charset, std::string_view bytes, std::string* out) const override;
};

// The code page a charset name stands for ("utf-8", "iso-8859-1", "windows-1252",
// "cp850", "shift_jis", ...); false for a name it does not know.
bool codePageOfCharset(std::string_view charset, unsigned* codePage);

}  // namespace store
}  // namespace brindlow
