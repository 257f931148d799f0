// ASCII letters compared without regard to case: the one fold of the tools, for the
// names the plug-in gives files, options, MIME field and charset names and the store's
// text search. Every other byte, UTF-8 included, is compared as it is.
#pragma once

#include <string>
#include <string_view>

namespace brindlow {
namespace tools {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// text with its ASCII capitals made small letters.
std::string asciiLowered(std::string_view text);

bool equalsFolded(std::string_view a, std::string_view b);
bool startsWithFolded(std::string_view text, std::string_view prefix);
bool endsWithFolded(std::string_view text, std::string_view suffix);
// Whether haystack holds needle; an empty needle is found everywhere.
bool containsFolded(std::string_view haystack, std::string_view needle);

}  // namespace tools
}  // namespace brindlow
