// Small text helpers shared by the native tests: printable renderings of bytes for
// failure messages, and test names made from table rows.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace brindlow {
namespace testing_support {

// Shows control and high bytes so that a failing row says what it held.
inline std::string show(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    if (out.size() > 120) out = out.substr(0, 100) + "...(" + std::to_string(bytes.size()) + " bytes)";
    return out + "\"";
}

// A GoogleTest parameter name from a row's description.
inline std::string caseName(const char* name) {
    std::string n = name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// Seconds since 1970 for a UTC calendar time (the C library's own conversion).
inline int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

}  // namespace testing_support
}  // namespace brindlow
