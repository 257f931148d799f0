// Fuzz target: the tools' charset names and UTF-8 reading, from any bytes (a name, a NUL,
// a text). Properties: a name finds what its normalized, capitalised and quoted forms
// find, and a row found by one of its names is found by its own; normalizing twice
// changes nothing. The text's sequences read whole and a byte at a time (as the preview
// reads them) agree, a well-formed one written again gives its bytes, isUtf8 holds when
// every sequence is well formed, counts and cuts agree and never split a sequence, and
// UTF-8 refused by the built-in decoder is exactly what isUtf8 refuses.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/text/charsets.h"
#include "common/text/utf8.h"
#include "fuzz_support.h"

namespace brindlow {
namespace {

bool same(const std::optional<tools::Charset>& a, const std::optional<tools::Charset>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (std::string(a->name) == b->name && a->codePage == b->codePage && a->builtIn == b->builtIn);
}

void checkName(const std::string& name) {
    const std::optional<tools::Charset> found = tools::lookUpCharset(name);
    const std::string normalized = tools::normalizeCharsetName(name);
    FUZZ_CHECK(tools::normalizeCharsetName(normalized) == normalized, "normalizing again changed " + fuzz::show(name));
    FUZZ_CHECK(same(tools::lookUpCharset(normalized), found), "the normalized name finds another: " + fuzz::show(name));
    std::string capitals = name;
    for (char& c : capitals)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    FUZZ_CHECK(same(tools::lookUpCharset(capitals), found), "capitals find another: " + fuzz::show(name));
    FUZZ_CHECK(same(tools::lookUpCharset("\"" + name + "\" "), found), "quotes find another: " + fuzz::show(name));
    if (found && found->name[0] != '\0') {
        FUZZ_CHECK(same(tools::lookUpCharset(found->name), found), "a row's own name finds another: " + fuzz::show(name));
    }
}

void checkUtf8(const std::string& text) {
    size_t i = 0;
    bool allValid = true;
    std::vector<size_t> starts;  // where each character begins, as the counts count them
    while (i < text.size()) {
        const tools::Utf8Unit u = tools::utf8At(text, i);
        FUZZ_CHECK(u.length >= 1 && u.length <= 4 && i + u.length <= text.size(), "a unit past the text");
        // A byte at a time, as the preview reads: the lead's length, then each byte.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = tools::utf8SequenceLength(lead);
        size_t taken = length == 0 ? 0 : 1;
        while (taken > 0 && taken < length && i + taken < text.size() &&
               tools::utf8Continues(lead, taken, static_cast<unsigned char>(text[i + taken])))
            ++taken;
        const bool whole = length > 0 && taken == length;
        FUZZ_CHECK(whole == u.valid, "read whole and a byte at a time disagree at " + std::to_string(i) + " of " +
                                         fuzz::show(text));
        FUZZ_CHECK(u.length == (taken == 0 ? 1 : taken), "the longest valid beginning differs at " + std::to_string(i));
        if (u.valid) {
            std::string again;
            tools::appendUtf8(again, u.codePoint);
            FUZZ_CHECK(again == text.substr(i, u.length), "a sequence written again differs: " + fuzz::show(text));
            FUZZ_CHECK(u.codePoint < 0xD800 || u.codePoint > 0xDFFF, "a surrogate read as valid");
            starts.push_back(i);
        } else {
            for (size_t k = 0; k < u.length; ++k) starts.push_back(i + k);  // each byte a character
        }
        allValid = allValid && u.valid;
        i += u.length;
    }
    const size_t characters = starts.size();
    starts.push_back(text.size());
    FUZZ_CHECK(tools::isUtf8(text) == allValid, "isUtf8 disagrees with its sequences: " + fuzz::show(text));
    FUZZ_CHECK(tools::utf8Length(text) == characters, "utf8Length miscounts " + fuzz::show(text));
    // Cuts at a few places (each is read from the start): at a character's beginning.
    for (const size_t n : {size_t{0}, size_t{1}, characters / 3, characters / 2, characters - characters / 3,
                           characters > 0 ? characters - 1 : 0, characters, characters + 1}) {
        const size_t want = starts[std::min(n, characters)];
        FUZZ_CHECK(tools::utf8Prefix(text, n) == want,
                   "a cut at " + std::to_string(n) + " characters of " + fuzz::show(text));
    }
    tools::Charset utf8;
    utf8.builtIn = tools::BuiltInCharset::utf8;
    std::string out;
    const tools::Decoded d = tools::decodeCharset(utf8, text, tools::OnInvalid::refuse, nullptr, &out);
    FUZZ_CHECK((d == tools::Decoded::ok) == allValid, "the UTF-8 decoder and isUtf8 disagree");
    FUZZ_CHECK(out == (allValid ? text : std::string()), "the UTF-8 decoder changed the text");
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brindlow::fuzz::Fields fields(data, size);
    const std::string name = fields.text();
    const std::string text(reinterpret_cast<const char*>(data), size);
    brindlow::checkName(name);
    brindlow::checkUtf8(text);
    return 0;
}
