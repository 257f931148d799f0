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

// The absolute form of path, as fullPathName makes it, except that the last name is
// kept as it is, never taken for a device: 0, or the error code.
uint32_t absolutePath(const std::wstring& path, std::wstring* out);

}  // namespace detail
}  // namespace win
}  // namespace tools
}  // namespace brindlow
