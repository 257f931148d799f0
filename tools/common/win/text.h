// Text at the Windows edge: UTF-8 inside, UTF-16 for every W call, and the ANSI code
// page only where a tool must name a file exactly as the plug-in does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlow {
namespace tools {
namespace win {

std::wstring widen(std::string_view utf8);   // invalid bytes become U+FFFD
std::string narrow(std::wstring_view utf16); // lone surrogates become U+FFFD

// A path for a W file call: absolute and with the "\\?\" prefix (or "\\?\UNC\"), so that
// any name a folder can hold is that file, a device's name too ("aux.eml"), at any
// length. Not for LoadLibrary, which takes the plain path.
std::wstring widenPath(const std::string& utf8Path);

// The plug-in names its files with the ANSI code page's bytes (it runs inside Korvane,
// an ANSI program). The same name as those bytes, or nothing when some character of
// the UTF-8 name has no form in the ANSI code page (a best-fit stand-in never counts).
std::optional<std::string> ansiNameForPlugin(const std::string& utf8);
// The other way: bytes in the ANSI code page as UTF-8.
std::string utf8FromAnsi(std::string_view ansi);

}  // namespace win
}  // namespace tools
}  // namespace brindlow
