// Command lines: each tool declares its options once, as a table, and the parser reads
// a list of UTF-8 arguments against it. Runs natively in tests. "--name VALUE",
// "--name=VALUE", short "-x"; "--" ends the options; "/?", "/help", "-?", "-h" and
// "--help" ask for help, "--version" for the version. An unknown option is refused with the nearest
// known name ("did you mean --subject?"). Each declaration says what its value is, and
// the parser alone decides from it how the arguments are read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brindlow {
namespace tools {

// Whether an option takes a value.
enum class ArgKind {
    none,      // a flag: "--name" alone (its value ""); "--name=VALUE" is refused
    required,  // "--name VALUE" or "--name=VALUE"; without one it is refused
    optional,  // "--name=VALUE"; "--name NEXT" when takesNext says NEXT is one; alone:
               // valueWhenAlone
};

// What a value is.
enum class ValueKind {
    text,
    path,  // names a file or folder: a Windows path never holds a double quote, so one
           // there is what cmd makes of "C:\dir\", and is refused with a hint
};

struct OptionDecl {
    std::string name;        // without the dashes: "config"
    char shortName = 0;      // 'c' for "-c", or 0
    ArgKind arg = ArgKind::none;
    std::string valueName;   // "DIR", for the help text
    std::string help;        // one line or more, "\n" between
    bool repeatable = false; // may be given more than once (values kept in order)
    ValueKind value = ValueKind::text;
    // ArgKind::optional: whether the argument after the option is its value (an
    // argument that is plainly an option, "--x" or "/?", never is).
    std::function<bool(const std::string&)> takesNext = nullptr;
    std::string valueWhenAlone = "";  // ArgKind::optional: the value of the option alone
    // ValueKind::path naming a file: a file name that fits ("report.html"), which the
    // hint for a folder given in its place (cmd's "C:\dir\") puts in that folder.
    std::string fileExample = "";
};

struct ParsedArgs {
    bool help = false;
    bool version = false;
    std::map<std::string, std::vector<std::string>> values;  // option name -> its values
                                                              // (a flag gets one "")
    std::vector<std::string> positional;

    bool has(const std::string& name) const { return values.count(name) != 0; }
    // The last value of name, or fallback when it was not given.
    std::string value(const std::string& name, const std::string& fallback = std::string()) const;
};

// False with *error filled (one line, no tool name) when the command line is refused:
// an unknown option (with a suggestion), a missing value, a value to a flag, an option
// given twice that is not repeatable. A positional argument or a path value that holds
// a double quote (what cmd makes of "C:\dir\": the closing backslash escapes the
// quote) is refused with the form that works: "C:\dir", quoted, without the closing
// backslash (or, for an option that names a file, a file in that folder).
bool parseArgs(const std::vector<OptionDecl>& decls, const std::vector<std::string>& args,
               ParsedArgs* out, std::string* error);

// Whether arg asks for help: "/?", "/help", "-?", "-h" or "--help".
bool isHelpArgument(const std::string& arg);

// The option list for --help: one entry per option, its value name and help indented,
// each help line that would pass 79 columns wrapped at a blank.
std::string optionsHelp(const std::vector<OptionDecl>& decls);

// The known word nearest to word by edit distance (ASCII case ignored), or empty when
// none is close enough to be a likely typo.
std::string nearestWord(std::string_view word, const std::vector<std::string>& known);

// Whole decimal numbers in [min, max]; false for anything else ("", "+1", "1x", " 1").
bool parseInteger(std::string_view text, long long min, long long max, long long* out);

}  // namespace tools
}  // namespace brindlow
