// Fuzz target: the start of a copy's text, from any bytes. Whatever the input: the
// preview is valid UTF-8 within its cap, holds no control character but line feed and
// tab and no bidirectional control, has no blank at a line's end and no run of blank
// lines; the note is one line of the same kind; what the previewer holds stays within
// its bounds; and the same bytes fed whole, byte by byte and in uneven chunks give the
// same preview.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "report/mime/preview.h"
#include "common/safe_text.h"
#include "common/text/fake_charsets.h"

namespace brindlow {
namespace {

using report::Preview;

// The platform's charsets answer every line of a charset the platform converts (koi8-r,
// windows-1251, ...) with bytes of the input and a C1 control: what a Charsets returns
// must be escaped like the rest.
tools::FakeCharsets hostileCharsets(const std::string& input) {
    tools::FakeCharsets charsets;
    charsets.reply = input.substr(input.size() / 2, 16) + "\xC2\x85";
    return charsets;
}

constexpr size_t kHeld = report::kMaxHeaderBlockBytes + report::kLineHeadBytes + 8 * report::kPieceBytes +
                         4 * report::kPreviewBytes;

// Chunk sizes 1..64 from a simple generator seeded by the input.
Preview preview(const std::string& input, int mode) {
    const tools::FakeCharsets charsets = hostileCharsets(input);
    report::MimePreviewer p(&charsets);
    uint32_t state = 2166136261u;
    for (const char c : input) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    size_t i = 0;
    while (i < input.size() && p.wantsMore()) {
        size_t n = input.size() - i;
        if (mode == 1) n = 1;
        if (mode == 2) {
            state = state * 1103515245u + 12345u;
            n = std::min<size_t>(n, 1 + (state >> 16) % 64);
        }
        p.feed(std::string_view(input).substr(i, n));
        i += n;
        FUZZ_CHECK(p.retainedBytes() <= kHeld, "holds " + std::to_string(p.retainedBytes()) + " bytes");
    }
    return p.finish();
}

// Decodes valid UTF-8 (checked before).
uint32_t codePointAt(const std::string& s, size_t* i) {
    const unsigned char b = static_cast<unsigned char>(s[*i]);
    const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
    *i += length;
    return cp;
}

bool isHidden(uint32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F || cp == 0x2028 ||
           cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// What safeText lets through, and lineFeeds where allowed; returns the code points.
size_t checkShown(const std::string& s, bool lineFeeds, const char* what) {
    FUZZ_CHECK(tools::isUtf8(s), std::string(what) + " is not UTF-8: " + fuzz::show(s));
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const uint32_t cp = codePointAt(s, &i);
        const bool allowed = cp == '\t' || (lineFeeds && cp == '\n');
        FUZZ_CHECK(allowed || (cp >= 0x20 && cp != 0x7F && !isHidden(cp)),
                   std::string(what) + " holds U+" + std::to_string(cp) + ": " + fuzz::show(s));
    }
    return count;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const report::Preview p = preview(input, 0);

    const size_t characters = checkShown(p.text, true, "the preview");
    FUZZ_CHECK(characters <= report::kPreviewCharacters, "the preview has " + std::to_string(characters) + " characters");
    FUZZ_CHECK(p.text.size() <= report::kPreviewBytes, "the preview has " + std::to_string(p.text.size()) + " bytes");
    FUZZ_CHECK(p.text.find("\n\n\n") == std::string::npos, "a run of blank lines: " + fuzz::show(p.text));
    FUZZ_CHECK(p.text.find(" \n") == std::string::npos && p.text.find("\t\n") == std::string::npos,
               "a blank at a line's end: " + fuzz::show(p.text));
    if (!p.text.empty()) {
        FUZZ_CHECK(p.text.front() != '\n', "a line break first: " + fuzz::show(p.text));
        const char last = p.text.back();
        FUZZ_CHECK(last != '\n' && last != ' ' && last != '\t', "white space last: " + fuzz::show(p.text));
    }
    FUZZ_CHECK(p.text.empty() == (p.kind == report::PreviewKind::none), "text and kind disagree");
    checkShown(p.note, false, "the note");
    FUZZ_CHECK(!p.note.empty(), "no note");

    for (const int mode : {1, 2}) {
        const report::Preview q = preview(input, mode);
        FUZZ_CHECK(q.text == p.text, "chunking " + std::to_string(mode) + " gives text " + fuzz::gotWant(q.text, p.text));
        FUZZ_CHECK(q.note == p.note, "chunking " + std::to_string(mode) + " gives note " + fuzz::gotWant(q.note, p.note));
        FUZZ_CHECK(q.kind == p.kind && q.cut == p.cut, "chunking " + std::to_string(mode) + " gives another kind");
    }
    return 0;
}
