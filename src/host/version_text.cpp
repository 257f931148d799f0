#include "host/version_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace brindlow {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Digits kept for the conversion: more than a double can tell apart, so rounding
// stays correct, while the scan itself still runs over every digit of the text.
constexpr int kKeptDigits = 780;

}  // namespace

double leadingDecimal(const char* text) {
    const char* p = text;
    while (isSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    // Gather the mantissa's significant digits and the decimal exponent they carry.
    char digits[kKeptDigits + 32];
    int kept = 0;
    long long exponent = 0;  // value = 0.digits... * 10^exponent, before the e part
    bool sawDigit = false;
    bool nonZeroDropped = false;
    for (; isDigit(*p); ++p) {
        sawDigit = true;
        if (kept == 0 && *p == '0') continue;
        if (kept < kKeptDigits) digits[kept++] = *p;
        else if (*p != '0') nonZeroDropped = true;
        ++exponent;
    }
    if (*p == '.' && (sawDigit || isDigit(p[1]))) {
        for (++p; isDigit(*p); ++p) {
            sawDigit = true;
            if (kept == 0 && *p == '0') {
                --exponent;
                continue;
            }
            if (kept < kKeptDigits) digits[kept++] = *p;
            else if (*p != '0') nonZeroDropped = true;
        }
    }
    if (!sawDigit) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool expNegative = false;
        if (*q == '+' || *q == '-') expNegative = *q++ == '-';
        if (isDigit(*q)) {
            long long e = 0;
            for (; isDigit(*q); ++q)
                if (e < 100000000) e = e * 10 + (*q - '0');
            exponent += expNegative ? -e : e;
        }
    }
    if (kept == 0) return negative ? -0.0 : 0.0;
    if (exponent > 400) return negative ? -HUGE_VAL : HUGE_VAL;
    if (exponent < -400) return negative ? -0.0 : 0.0;
    // A dropped non-zero digit only matters for a tie; a final 1 breaks it upwards.
    if (nonZeroDropped) digits[kept++] = '1';

    // Canonical form "0.DIGITSe<exponent>", which from_chars converts exactly and
    // without regard to the process's locale.
    char canonical[sizeof digits + 32];
    int n = 0;
    canonical[n++] = '0';
    canonical[n++] = '.';
    std::memcpy(canonical + n, digits, kept);
    n += kept;
    canonical[n++] = 'e';
    auto tail = std::to_chars(canonical + n, canonical + sizeof canonical, exponent);
    double value = 0.0;
    auto result = std::from_chars(canonical, tail.ptr, value);
    if (result.ec == std::errc::result_out_of_range) value = exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -value : value;
}

}  // namespace brindlow
