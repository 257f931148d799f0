// The tests' platform charsets (fake_charsets.h). Tables of their own, so that a test
// that passes through them shows the platform was asked, not a built-in table.
#include "common/text/fake_charsets.h"

#include "common/text/utf8.h"

namespace brindlow {
namespace tools {

namespace {

// Zero can stand for an undefined byte because no table here yields U+0000, and a NUL in the text
// never reaches a table: toUtf8 takes bytes below 0x80 as they are.
constexpr char32_t kNone = 0;

// KOI8-R's small letters from 0xC0; its capitals from 0xE0 are the same letters 0x20 lower.
constexpr char32_t kKoi8rSmall[32] = {
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439,
    0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443,
    0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,
};

// The capitals come from the same table: 0xC1 gives U+0430 and 0xE1 gives U+0430 - 0x20 = U+0410.
// U+0451 and U+0401 lie 0x50 apart, so they need cases of their own.
char32_t koi8r(unsigned char b) {
    if (b >= 0xC0 && b < 0xE0) return kKoi8rSmall[b - 0xC0];
    if (b >= 0xE0) return kKoi8rSmall[b - 0xE0] - 0x20;
    if (b == 0xA3) return 0x0451;
    if (b == 0xB3) return 0x0401;
    return kNone;
}

// 0xB0 to 0xEF run in code point order, U+0410 to U+044F. The upper bound matters: without it 0xF0
// would come out as U+0450.
char32_t iso88595(unsigned char b) {
    if (b >= 0xB0 && b < 0xF0) return 0x0410 + (b - 0xB0);
    if (b == 0xA1) return 0x0401;
    if (b == 0xF1) return 0x0451;
    return kNone;
}

char32_t windows1251(unsigned char b) {
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    if (b == 0xA8) return 0x0401;
    if (b == 0xB8) return 0x0451;
    return kNone;
}

using Table = char32_t (*)(unsigned char);

Table tableOf(unsigned codePage) {
    switch (codePage) {
    case 20866: return koi8r;
    case 28595: return iso88595;
    case 1251: return windows1251;
    default: return nullptr;
    }
}

}  // namespace

bool FakeCharsets::converts(const Charset& charset) const { return tableOf(charset.codePage) != nullptr; }

bool FakeCharsets::toUtf8(const Charset& charset, std::string_view bytes, OnInvalid onInvalid,
                          std::string* out) const {
    // Recorded before any return, so refused calls and unknown code pages are in the list too.
    calls.push_back(Call{charset.codePage, std::string(bytes), onInvalid});
    if (reply) {
        out->append(*reply);
        return true;
    }
    const Table table = tableOf(charset.codePage);
    if (table == nullptr) return false;
    // Built aside so that a refusal halfway through leaves out untouched.
    std::string converted;
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        const char32_t cp = b < 0x80 ? b : table(b);
        // The test of b keeps a NUL byte, whose code point equals kNone, from being taken as
        // undefined.
        if (b >= 0x80 && cp == kNone) {
            if (onInvalid == OnInvalid::refuse) return false;
            appendUtf8(converted, 0xFFFD);
        } else {
            appendUtf8(converted, cp);
        }
    }
    out->append(converted);
    return true;
}

void FakeCharsets::localToUtf8(std::string_view bytes, std::string* out) const {
    // Latin-1 bytes equal their code points. The cast keeps a signed char such as 0xE9 from
    // widening to a huge value.
    for (const char c : bytes) appendUtf8(*out, static_cast<unsigned char>(c));
}

}  // namespace tools
}  // namespace brindlow
