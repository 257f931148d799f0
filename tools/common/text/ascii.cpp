// The ASCII fold (ascii.h). Called wherever a tool compares names or searches texts;
// bytes past ASCII never fold, so no locale and no UTF-8 decoding is involved.
#include "common/text/ascii.h"

namespace brindlow {
namespace tools {

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

bool equalsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

bool startsWithFolded(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsFolded(text.substr(0, prefix.size()), prefix);
}

bool endsWithFolded(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && equalsFolded(text.substr(text.size() - suffix.size()), suffix);
}

bool containsFolded(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
        if (equalsFolded(haystack.substr(i, needle.size()), needle)) return true;
    return false;
}

}  // namespace tools
}  // namespace brindlow
