// The values of single digits in the encodings that mail uses: hexadecimal (quoted-
// printable, %-escapes) and base64. Shared by the header decoding and the MIME preview.
#pragma once

namespace brindlow {
namespace tools {

// 0-15 for 0-9, A-F and a-f; -1 for anything else.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 0-63 for the base64 alphabet (RFC 2045); -1 for anything else, the '=' pad included.
inline int base64DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace tools
}  // namespace brindlow
