#include "common/options.h"

#include <algorithm>
#include <cstddef>

#include "common/text/ascii.h"

namespace brindlow {
namespace tools {

namespace {

// Edit distance with adjacent transpositions (a typo's usual forms), ASCII case ignored.
size_t editDistance(std::string_view a, std::string_view b) {
    const size_t n = a.size(), m = b.size();
    std::vector<size_t> before(m + 1), previous(m + 1), current(m + 1);
    for (size_t j = 0; j <= m; ++j) previous[j] = j;
    for (size_t i = 1; i <= n; ++i) {
        current[0] = i;
        for (size_t j = 1; j <= m; ++j) {
            const bool same = asciiLower(a[i - 1]) == asciiLower(b[j - 1]);
            size_t d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && asciiLower(a[i - 1]) == asciiLower(b[j - 2]) &&
                asciiLower(a[i - 2]) == asciiLower(b[j - 1])) {
                d = std::min(d, before[j - 2] + 1);
            }
            current[j] = d;
        }
        before.swap(previous);
        previous.swap(current);
    }
    return previous[m];
}

bool isPrefixFolded(std::string_view prefix, std::string_view word) { return startsWithFolded(word, prefix); }

// What cmd hands over for "C:\dir\": the backslash escapes the closing quote, which
// then ends the argument, or swallows the arguments after it. intended is the text
// before the quote. The form that works is quoted (a path may hold blanks) and without
// the closing backslash; an option that names a file gets a file in that folder.
std::string quoteHint(std::string intended, const OptionDecl* decl = nullptr) {
    intended = intended.substr(0, intended.find('"'));
    while (!intended.empty() && intended.back() == ' ') intended.pop_back();
    while (!intended.empty() && intended.back() == '\\') intended.pop_back();
    if (intended.empty()) intended = "C:\\dir";
    // A drive's root keeps its backslash; it has no blank, so it needs no quotes.
    if (intended.size() == 2 && intended[1] == ':')
        return "drop the quotes: write " + intended + "\\";
    if (decl != nullptr && !decl->fileExample.empty()) {
        const size_t dot = decl->fileExample.rfind('.');
        const std::string ending = dot == std::string::npos ? std::string() : decl->fileExample.substr(dot);
        return "--" + decl->name + " names a file" + (ending.empty() ? "" : " ending in " + ending) +
               ", not a folder: write \"" + intended + "\\" + decl->fileExample + "\"";
    }
    return "drop the closing backslash: write \"" + intended + "\"";
}

class Parser {
public:
    // Only a reference to the table and a pointer to the result are kept, so both must outlive the
    // parser.
    Parser(const std::vector<OptionDecl>& decls, ParsedArgs* out) : specs_(decls), out_(out) {}

    const OptionDecl* byName(std::string_view name) const {
        for (const OptionDecl& s : specs_) {
            if (s.name == name) return &s;
        }
        return nullptr;
    }
    const OptionDecl* byShort(char c) const {
        for (const OptionDecl& s : specs_) {
            if (s.shortName != 0 && s.shortName == c) return &s;
        }
        return nullptr;
    }

    std::string suggestion(std::string_view name) const {
        std::vector<std::string> known;
        for (const OptionDecl& s : specs_) known.push_back(s.name);
        // run handles these two without the table, so they are added for --versoin to be answered
        // with --version.
        known.push_back("help");
        known.push_back("version");
        const std::string near = nearestWord(name, known);
        return near.empty() ? std::string() : " (did you mean --" + near + "?)";
    }

    // Records one value of decl; false when decl was given already and may not be again.
    bool add(const OptionDecl& decl, std::string value, const std::string& shownAs) {
        std::vector<std::string>& values = out_->values[decl.name];
        if (!values.empty() && !decl.repeatable) {
            fail("option " + shownAs + " given more than once");
            return false;
        }
        if (decl.value == ValueKind::path && value.find('"') != std::string::npos) {
            fail("the value of " + shownAs + (value.back() == '"' ? " ends in" : " holds") +
                 " a quote: " + quoteHint(value, &decl));
            return false;
        }
        values.push_back(std::move(value));
        return true;
    }

    void fail(std::string error) {
        if (error_.empty()) error_ = std::move(error);
    }

    bool run(const std::vector<std::string>& args) {
        bool optionsEnded = false;
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
                if (!optionsEnded && isHelpArgument(arg)) {
                    out_->help = true;
                } else {
                    positional(arg);
                }
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (isHelpArgument(arg)) {
                out_->help = true;
                continue;
            }
            if (arg == "--version") {
                out_->version = true;
                continue;
            }
            if (arg.back() == '"') {
                fail("option " + arg + " ends in a quote: " + quoteHint(valuePart(arg)));
                continue;
            }
            if (arg[1] == '-') {
                i = longOption(args, i);
            } else {
                i = shortOptions(args, i);
            }
        }
        return error_.empty();
    }

    const std::string& error() const { return error_; }

private:
    // The value an option argument carries ("--eml=DIR", "-cDIR"), or empty.
    std::string valuePart(const std::string& arg) const {
        if (arg[1] == '-') {
            const size_t eq = arg.find('=');
            return eq == std::string::npos ? std::string() : arg.substr(eq + 1);
        }
        const OptionDecl* decl = byShort(arg[1]);
        return decl != nullptr && decl->arg != ArgKind::none ? arg.substr(2) : std::string();
    }

    void positional(const std::string& arg) {
        if (arg.find('"') != std::string::npos) {
            fail("argument " + arg + (arg.back() == '"' ? " ends in" : " holds") + " a quote: " +
                 quoteHint(arg));
            return;
        }
        out_->positional.push_back(arg);
    }

    // The value of an option given without one attached, from the next argument: false
    // when there is none (the end, the next is plainly an option, or an optional value's
    // check refuses it). An optional value not given is the declared one.
    bool nextValue(const OptionDecl& decl, const std::vector<std::string>& args, size_t* i, std::string* value) {
        const bool there = *i + 1 < args.size();
        const std::string* next = there ? &args[*i + 1] : nullptr;
        const bool option =
            there && ((next->size() >= 2 && (*next)[0] == '-' && (*next)[1] == '-') || isHelpArgument(*next));
        if (decl.arg == ArgKind::optional) {
            if (there && !option && decl.takesNext && decl.takesNext(*next)) {
                *value = *next;
                ++*i;
            } else {
                *value = decl.valueWhenAlone;
            }
            return true;
        }
        if (!there || option) return false;
        *value = *next;
        ++*i;
        return true;
    }

    void missingValue(const OptionDecl& decl, const std::string& shown) {
        fail("option " + shown + " needs a value (" + shown + " " +
             (decl.valueName.empty() ? std::string("VALUE") : decl.valueName) + ")");
    }

    size_t longOption(const std::vector<std::string>& args, size_t i) {
        const std::string& arg = args[i];
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const OptionDecl* decl = byName(name);
        const std::string shown = "--" + name;
        if (decl == nullptr) {
            fail("unknown option " + shown + suggestion(name));
            return i;
        }
        if (decl->arg == ArgKind::none) {
            if (eq != std::string::npos) {
                fail("option " + shown + " takes no value");
            } else {
                add(*decl, std::string(), shown);
            }
            return i;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (!nextValue(*decl, args, &i, &value)) {
            missingValue(*decl, shown);
            return i;
        }
        add(*decl, std::move(value), shown);
        return i;
    }

    // "-x", "-xyz" (flags together), "-dVALUE" or "-d VALUE".
    size_t shortOptions(const std::vector<std::string>& args, size_t i) {
        const std::string& arg = args[i];
        // "-config": a long name given with one dash, never read as "-c onfig".
        const std::string asLong = arg.substr(1, arg.find('=') == std::string::npos ? std::string::npos
                                                                                    : arg.find('=') - 1);
        if (arg.size() > 2 && byName(asLong) != nullptr) {
            fail("unknown option -" + asLong + " (did you mean --" + asLong + "?)");
            return i;
        }
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionDecl* decl = byShort(arg[k]);
            if (decl == nullptr) {
                if (k == 1 && arg.size() > 2) {
                    // Perhaps a long name's typo with one dash.
                    fail("unknown option -" + asLong + suggestion(asLong));
                } else {
                    fail(std::string("unknown option -") + arg[k] + (k == 1 ? "" : " in " + arg));
                }
                return i;
            }
            const std::string shown = std::string("-") + arg[k];
            if (decl->arg == ArgKind::none) {
                add(*decl, std::string(), shown);
                continue;
            }
            std::string value;
            if (k + 1 < arg.size()) {
                value = arg.substr(k + 1);
            } else if (!nextValue(*decl, args, &i, &value)) {
                missingValue(*decl, shown);
                return i;
            }
            add(*decl, std::move(value), shown);
            return i;
        }
        return i;
    }

    const std::vector<OptionDecl>& specs_;
    ParsedArgs* out_;
    std::string error_;
};

}  // namespace

bool isHelpArgument(const std::string& arg) {
    return arg == "/?" || arg == "/help" || arg == "-?" || arg == "-h" || arg == "--help";
}

std::string ParsedArgs::value(const std::string& name, const std::string& fallback) const {
    const auto it = values.find(name);
    if (it == values.end() || it->second.empty()) return fallback;
    return it->second.back();
}

bool parseArgs(const std::vector<OptionDecl>& decls, const std::vector<std::string>& args,
               ParsedArgs* out, std::string* error) {
    *out = ParsedArgs();
    Parser parser(decls, out);
    const bool ok = parser.run(args);
    if (out->help) {
        // Help is given whatever else the line holds.
        error->clear();
        return true;
    }
    // On refusal out still holds whatever was read around the error, so it is meaningful only when
    // the result is true.
    if (!ok) {
        *error = parser.error();
        return false;
    }
    error->clear();
    return true;
}

std::string optionsHelp(const std::vector<OptionDecl>& decls) {
    // 79 columns, less the indent of an option's help.
    constexpr size_t kHelpTextWidth = 79 - 6;
    std::string out;
    const auto entry = [&out](const std::string& head, const std::string& help) {
        out += "  " + head + "\n";
        size_t start = 0;
        while (start <= help.size() && !help.empty()) {
            const size_t end = help.find('\n', start);
            std::string line = help.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A line too long for a console of 80 columns goes on at the same indent.
            while (line.size() > kHelpTextWidth) {
                size_t cut = line.rfind(' ', kHelpTextWidth);
                if (cut == std::string::npos || cut == 0) break;
                out += "      " + line.substr(0, cut) + "\n";
                line.erase(0, cut + 1);
            }
            out += "      " + line + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
    };
    for (const OptionDecl& s : decls) {
        std::string head;
        if (s.shortName != 0) head += std::string("-") + s.shortName + ", ";
        head += "--" + s.name;
        if (s.arg != ArgKind::none) head += " " + (s.valueName.empty() ? std::string("VALUE") : s.valueName);
        entry(head, s.help);
    }
    entry("-h, --help, /?", "show this help");
    entry("--version", "show the version of the tool and of brindlow.dll");
    return out;
}

std::string nearestWord(std::string_view word, const std::vector<std::string>& known) {
    // An empty word is a prefix of every candidate, so without this the shortest one would be
    // suggested.
    if (word.empty()) return std::string();
    // Words of up to 5 bytes may be one edit away, 6 to 8 two, 9 to 11 three.
    const size_t threshold = std::max<size_t>(1, word.size() / 3);
    std::string best;
    size_t bestDistance = static_cast<size_t>(-1);
    for (const std::string& candidate : known) {
        const size_t d = editDistance(word, candidate);
        // A prefix counts at any distance: sub is 4 edits from subject, above its limit of 1.
        const bool close = d <= threshold || isPrefixFolded(word, candidate);
        // Strictly less, so the earlier of two equally near words is kept.
        if (close && d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

bool parseInteger(std::string_view text, long long min, long long max, long long* out) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    // Accumulated as a negative number, which reaches LLONG_MIN too.
    long long value = 0;
    constexpr long long kLowest = -0x7FFFFFFFFFFFFFFFLL - 1;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const int digit = c - '0';
        // Tested before the multiplication, because signed overflow is undefined. Division rounds
        // toward zero: with value at -922337203685477580, digit 8 passes and reaches kLowest
        // exactly, while digit 9 raises the bound to -922337203685477579 and is refused.
        if (value < (kLowest + digit) / 10) return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        // kLowest has no positive counterpart, so 9223372036854775808 without a minus is refused
        // before the negation could overflow.
        if (value == kLowest) return false;
        value = -value;
    }
    if (value < min || value > max) return false;
    *out = value;
    return true;
}

}  // namespace tools
}  // namespace brindlow
