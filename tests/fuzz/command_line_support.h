// The fuzz targets of the tools' command lines: the input read as arguments, which
// reach a tool as UTF-8, and the check that a refusal names what was given. Used by
// store_options_fuzz.cpp and replay_options_fuzz.cpp.
#pragma once

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "common/text/utf8.h"

namespace brindlow {
namespace fuzz {

// The input's fields as arguments: every byte that is not part of well-formed UTF-8 made a '?'.
inline std::vector<std::string> utf8Arguments(Fields& fields) {
    std::vector<std::string> args;
    while (fields.more()) {
        std::string arg = fields.text();
        for (size_t at = 0; at < arg.size();) {
            const tools::Utf8Unit u = tools::utf8At(arg, at);
            if (!u.valid) {
                arg[at++] = '?';
            } else {
                at += u.length;
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

// Whether a refusal names something that was given: an argument, an option's name as
// given ("--x" of "--x=1"), a short option's two characters ("-x" of "-xyz"), or an
// empty argument as "".
inline bool namesAnArgument(const std::string& text, const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        std::vector<std::string> names = {a.empty() ? "\"\"" : a, a.substr(0, a.find('='))};
        if (a.size() >= 2 && a[0] == '-') names.push_back(a.substr(0, 2));
        for (const std::string& n : names)
            if (!n.empty() && text.find(n) != std::string::npos) return true;
    }
    return false;
}

}  // namespace fuzz
}  // namespace brindlow

namespace brindlow {
namespace fuzz {

// A refusal is one line, unless an argument it quotes brought a line break of its own
// (the parsers show arguments as given).
inline bool oneLine(const std::string& text, const std::vector<std::string>& args) {
    if (text.find_first_of("\r\n") == std::string::npos) return true;
    for (const std::string& a : args)
        if (a.find_first_of("\r\n") != std::string::npos) return true;
    return false;
}

}  // namespace fuzz
}  // namespace brindlow
