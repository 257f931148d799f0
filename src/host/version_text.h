// Reads Korvane's version text as atof would, but by its own grammar: leading white
// space, then the longest prefix of the form [sign] digits [. digits] [e [sign] digits].
// No locale (the decimal point is always '.'), no inf, nan or hexadecimal forms.
#pragma once

namespace brindlow {

// The number that starts the text, 0 when there is none; out-of-range values become
// HUGE_VAL or 0 with the number's sign, as the C library's conversion gives them.
double leadingDecimal(const char* text);

constexpr double kRequiredKorvaneVersion = 1.07;

// True when the version text reads as at least 1.07.
inline bool korvaneVersionSuffices(const char* text) {
    return !(leadingDecimal(text) < kRequiredKorvaneVersion);
}

}  // namespace brindlow
