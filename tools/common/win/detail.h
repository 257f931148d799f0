// What the Windows side of the tools' base shares between its own files; not for the
// tools themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace brindlow {
namespace tools {
namespace win {
namespace detail {

// GetFullPathNameW of path into *out, however long; 0, or the error code.
uint32_t fullPathName(const std::wstring& path, std::wstring* out);

// widenPath with the prefix used past limit characters: CreateDirectoryW takes only
// 247 without it (room is kept for an 8.3 name), the other calls 259.
std::wstring widenPathWithin(const std::string& utf8Path, size_t limit);

}  // namespace detail
}  // namespace win
}  // namespace tools
}  // namespace brindlow
