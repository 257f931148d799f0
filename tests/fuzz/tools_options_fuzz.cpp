// Fuzz target: the tools' option parser, over NUL-separated arguments. It never fails
// to answer; what it accepts holds declared options only, each given as often as it
// may be, flags without values and no argument with a quote where a path is meant; an
// accepted line written out again in canonical form is read the same (an optional
// value too). nearestWord answers with a known word or nothing; parseInteger agrees
// with a plain model.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "common/options.h"

namespace brindlow {
namespace {

using fuzz::show;

// Empty text is refused before the loop, which by itself would find no wrong character in it and
// say yes.
bool isDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The rows cover required, optional and absent values, repeatable and single options, and a path
// value. The table is static, so the pointers that find gives into it stay valid.
const std::vector<tools::OptionDecl>& decls() {
    static const std::vector<tools::OptionDecl> table = {
        {"config", 'c', tools::ArgKind::required, "DIR", "the configuration folder", false, tools::ValueKind::path},
        {"subject", 's', tools::ArgKind::required, "TEXT", "subject text", true},
        {"spam", 0, tools::ArgKind::none, "", "spam only", false},
        {"verbose", 'v', tools::ArgKind::none, "", "say more", true},
        {"width", 'w', tools::ArgKind::required, "N", "a number", false},
        {"level", 'l', tools::ArgKind::optional, "[N]", "a level; alone: 1", true, tools::ValueKind::text,
         [](const std::string& next) { return isDigits(next); }, "1"},
    };
    return table;
}

const tools::OptionDecl* find(const std::string& name) {
    for (const tools::OptionDecl& s : decls()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

// Whole decimal numbers, the long way.
bool modelInteger(const std::string& text, long long min, long long max, long long* out) {
    // i is 1 after a minus sign and 0 otherwise, and stands for the sign from here on. Both "" and
    // "-" leave no digits after i and are refused; a plus sign fails in the digit loop.
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
    }
    // Compare magnitudes as digit strings, leading zeros dropped.
    size_t first = i;
    while (first + 1 < text.size() && text[first] == '0') ++first;
    // The last digit is kept even when it is a zero: "-007" gives "7" and "000" gives "0", so
    // digits is not empty here.
    const std::string digits = text.substr(first);
    const std::string limit = i == 1 ? "9223372036854775808" : "9223372036854775807";
    // Without leading zeros the longer number is the greater, and at equal length comparing the
    // strings compares the numbers. This has to come before the arithmetic below, which could
    // otherwise overflow.
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit)) return false;
    long long value = 0;
    // Built up below zero, because 9223372036854775808 fits a long long only as a negative: "12"
    // goes 0, -1, -12. Turning the sign when i is 0 cannot overflow, as the limit there is one
    // lower.
    for (char c : digits) value = value * 10 - (c - '0');
    if (i == 0) value = -value;
    if (value < min || value > max) return false;
    *out = value;
    return true;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    // At most 64 arguments are taken from the input; what is left after them is not parsed.
    std::vector<std::string> args;
    while (fields.more() && args.size() < 64) args.push_back(fields.text());

    tools::ParsedArgs parsed;
    std::string error;
    const bool ok = tools::parseArgs(decls(), args, &parsed, &error);
    FUZZ_CHECK(ok == error.empty(), "ok and the error disagree: " + show(error));
    if (ok && !parsed.help) {
        for (const auto& entry : parsed.values) {
            const tools::OptionDecl* decl = find(entry.first);
            FUZZ_CHECK(decl != nullptr, "an undeclared option was accepted: " + show(entry.first));
            FUZZ_CHECK(!entry.second.empty(), "an option with no value entry: " + entry.first);
            FUZZ_CHECK(decl->repeatable || entry.second.size() == 1, "given twice: " + entry.first);
            for (const std::string& value : entry.second) {
                // A flag's entry must hold one empty string for each time it was given, so that
                // the size test above counts flags as it counts values.
                if (decl->arg == tools::ArgKind::none) FUZZ_CHECK(value.empty(), "a flag with a value: " + entry.first);
                if (decl->value == tools::ValueKind::path)
                    FUZZ_CHECK(value.find('"') == std::string::npos, "a quote in a path");
            }
        }
        for (const std::string& p : parsed.positional) {
            FUZZ_CHECK(p.find('"') == std::string::npos, "a positional argument with a quote: " + show(p));
        }

        // Written out again: each value as --name=value (or --name value where that
        // form would end in a quote), then -- and the positional arguments.
        std::vector<std::string> again;
        // Turns false when some value has no form that can be relied on to read back; the
        // rereading is then skipped, not failed.
        bool writable = true;
        if (parsed.version) again.push_back("--version");
        for (const auto& entry : parsed.values) {
            for (const std::string& value : entry.second) {
                const tools::ArgKind arg = find(entry.first)->arg;
                if (arg == tools::ArgKind::none) {
                    again.push_back("--" + entry.first);
                } else if (value.empty() || value.back() != '"') {
                    again.push_back("--" + entry.first + "=" + value);
                } else if (arg == tools::ArgKind::optional) {
                    writable = false;  // only "=" gives it a value that is not its check's
                } else if (value.rfind("--", 0) != 0 && value != "/?") {
                    // Only a required value that ends in a quote comes here: the subject a"
                    // becomes the two arguments --subject and a".
                    again.push_back("--" + entry.first);
                    again.push_back(value);
                } else {
                    writable = false;
                }
            }
        }
        // Without this a positional argument that begins with dashes could be read as an option.
        again.push_back("--");
        again.insert(again.end(), parsed.positional.begin(), parsed.positional.end());
        if (writable) {
            tools::ParsedArgs reread;
            std::string rereadError;
            FUZZ_CHECK(tools::parseArgs(decls(), again, &reread, &rereadError),
                       "refused when written out: " + rereadError);
            FUZZ_CHECK(reread.values == parsed.values && reread.positional == parsed.positional &&
                           reread.version == parsed.version && !reread.help,
                       "read differently when written out");
        }
    }
    if (parsed.help) FUZZ_CHECK(ok, "help asked for but refused");

    const std::string word = args.empty() ? std::string() : args[0];
    const std::vector<std::string> known = {"config", "subject", "spam", "verbose", "width", "level", "help",
                                            "version"};
    const std::string near = tools::nearestWord(word, known);
    bool isKnown = near.empty();
    for (const std::string& k : known) isKnown = isKnown || k == near;
    FUZZ_CHECK(isKnown, "nearestWord made up " + show(near));
    // An empty answer is accepted only for a word that is not itself known; for a misspelt one the
    // test takes either a known word or nothing.
    if (near.empty()) {
        for (const std::string& k : known) FUZZ_CHECK(k != word, "an exact word not found: " + show(word));
    }

    long long got = 0, want = 0;
    // The second argument's length moves the lower bound: length 0 gives -8, length 8 gives 0, and
    // a longer one gives a bound above zero. hi lies about 10^18 higher, well within a long long.
    const long long lo = args.size() > 1 ? static_cast<long long>(args[1].size()) - 8 : -5;
    const long long hi = lo + 1000000007LL * 1000000007LL;
    const bool gotOk = tools::parseInteger(word, lo, hi, &got);
    const bool wantOk = modelInteger(word, lo, hi, &want);
    FUZZ_CHECK(gotOk == wantOk && (!gotOk || got == want), "parseInteger disagrees on " + show(word));
    // The smallest value is written as a subtraction because its magnitude does not fit a long
    // long literal. With these bounds only the type limits the answer.
    const bool wideOk = tools::parseInteger(word, -0x7FFFFFFFFFFFFFFFLL - 1, 0x7FFFFFFFFFFFFFFFLL, &got);
    FUZZ_CHECK(wideOk == modelInteger(word, -0x7FFFFFFFFFFFFFFFLL - 1, 0x7FFFFFFFFFFFFFFFLL, &want) &&
                   (!wideOk || got == want),
               "parseInteger disagrees on the whole range: " + show(word));

    (void)tools::optionsHelp(decls());
    return 0;
}
