// Fuzz target: the store tool's reading of header texts: RFC 2047 encoded words (Q and
// B, runs of words joined), the From's display name, and the CSV field made of the
// result. The tools' stand-in for the platform's charsets takes the code pages' place. Properties: no crash;
// after safeText the text is valid UTF-8 with no control character, line end or
// bidirectional override left; a text without "=?" comes out as it went in (made UTF-8);
// the input's own bytes sent as two B words, split anywhere, come back whole when they
// are UTF-8 and are shown as stored when they are not; a word that cannot be decoded is
// shown as stored; a From's address is never changed; the CSV field is one quoted field
// with its quotes doubled and no formula character first.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "common/safe_text.h"
#include "common/text/fake_charsets.h"
#include "store/text.h"

namespace brindlow {
namespace {

std::string base64(std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                           (uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    if (i + 1 == bytes.size()) {
        const uint32_t v = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                           (uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8);
        for (int shift : {18, 12, 6}) out += kAlphabet[(v >> shift) & 63];
        out += '=';
    }
    return out;
}

// No C0 control but tab, no DEL, no C1 control, no bidi control or line separator:
// what safeText promises.
void checkShown(const std::string& shown, const std::string& from) {
    FUZZ_CHECK(tools::isUtf8(shown), "safeText gave invalid UTF-8 for " + fuzz::show(from));
    for (size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(shown[i]);
        FUZZ_CHECK(c == '\t' || (c >= 0x20 && c != 0x7F), "a control byte shown raw: " + fuzz::show(shown));
        if (c == 0xC2 && i + 1 < shown.size()) {
            const unsigned char d = static_cast<unsigned char>(shown[i + 1]);
            FUZZ_CHECK(d < 0x80 || d > 0x9F, "a C1 control shown raw: " + fuzz::show(shown));
        }
        if (c == 0xE2 && i + 2 < shown.size()) {
            const unsigned char d = static_cast<unsigned char>(shown[i + 1]),
                                e = static_cast<unsigned char>(shown[i + 2]);
            const bool bidi = (d == 0x80 && ((e >= 0x8E && e <= 0x8F) || (e >= 0xA8 && e <= 0xAE))) ||
                              (d == 0x81 && e >= 0xA6 && e <= 0xA9);
            FUZZ_CHECK(!bidi, "a bidirectional control shown raw: " + fuzz::show(shown));
        }
    }
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    const std::string text(reinterpret_cast<const char*>(data), size);
    tools::FakeCharsets charsets;

    std::string decoded;
    store::decodeHeaderText(text, charsets, &decoded);
    checkShown(tools::safeText(decoded), text);

    std::string readable;
    store::appendReadable(text, charsets, &readable);
    if (text.find("=?") == std::string::npos)
        FUZZ_CHECK(decoded == readable, "a text without encoded words changed: " + fuzz::gotWant(decoded, readable));
    // The input's bytes as B words, split between two words anywhere (inside a
    // character too): they decode to the bytes when those are UTF-8, and are shown as
    // stored when they are not.
    const size_t cut = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % (text.size() + 1);
    const std::string words =
        "=?utf-8?B?" + base64(text.substr(0, cut)) + "?= =?UTF-8?b?" + base64(text.substr(cut)) + "?=";
    std::string fromWords;
    store::decodeHeaderText(words, charsets, &fromWords);
    FUZZ_CHECK(fromWords == (tools::isUtf8(text) ? text : words),
               "B words of the input: " + fuzz::gotWant(fromWords, tools::isUtf8(text) ? text : words));
    // One word that cannot decode (an unknown charset) is shown exactly as stored.
    const std::string bogus = "=?x-unknown?Q?" + std::string(text.size() % 7, 'a') + "?=";
    std::string shownBogus;
    store::decodeHeaderText(bogus, charsets, &shownBogus);
    FUZZ_CHECK(shownBogus == bogus, "an undecodable word was not shown as stored");

    std::string from;
    store::decodeFromText(text, charsets, &from);
    checkShown(tools::safeText(from), text);
    const size_t angle = text.find('<');
    if (angle != std::string::npos) {
        std::string address;
        store::appendReadable(text.substr(angle), charsets, &address);
        const bool endsInIt = from.size() >= address.size() &&
                              from.compare(from.size() - address.size(), address.size(), address) == 0;
        FUZZ_CHECK(endsInIt, "the address of a From was changed: " + fuzz::show(from));
    }

    std::string field;
    store::appendCsvField(field, decoded, true);
    FUZZ_CHECK(field.size() >= 2 && field.front() == '"' && field.back() == '"', "a CSV field not in quotes");
    const std::string inner = field.substr(1, field.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '"') continue;
        FUZZ_CHECK(i + 1 < inner.size() && inner[i + 1] == '"', "a lone quote inside a CSV field: " + fuzz::show(field));
        ++i;
    }
    FUZZ_CHECK(inner.empty() || (inner[0] != '=' && inner[0] != '+' && inner[0] != '-' && inner[0] != '@' &&
                                 inner[0] != '\t' && inner[0] != '\r'),
               "a CSV field from the tree that a spreadsheet takes for a formula: " + fuzz::show(field));
    checkShown(inner, decoded);
    return 0;
}
