// The platform's charsets for the native tests and the fuzz targets, the one stand-in
// for the Windows code pages: three Cyrillic code pages by tables of their own (KOI8-R
// 20866, ISO-8859-5 28595, windows-1251 1251: ASCII and the letters А-я, Ё and ё; any
// other byte from 0x80 is one the fake does not define), and Latin-1 as the system's
// code page. It records what it is asked, and a test may give one reply for every
// conversion instead: what a platform could hand back (controls, bidirectional
// overrides, ill-formed UTF-8) must be escaped like any other text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text/charsets.h"

namespace brindlow {
namespace tools {

class FakeCharsets final : public Charsets {
public:
    bool converts(const Charset& charset) const override;
    // A byte the table does not define: refused, or U+FFFD.
    bool toUtf8(const Charset& charset, std::string_view bytes, OnInvalid onInvalid,
                std::string* out) const override;
    void localToUtf8(std::string_view bytes, std::string* out) const override;

    struct Call {
        unsigned codePage;
        std::string bytes;
        OnInvalid onInvalid;
        bool operator==(const Call& other) const {
            return codePage == other.codePage && bytes == other.bytes && onInvalid == other.onInvalid;
        }
    };
    // Every toUtf8, in order.
    mutable std::vector<Call> calls;
    // When set, what every toUtf8 appends (and returns true), whatever it was given.
    std::optional<std::string> reply;
};

}  // namespace tools
}  // namespace brindlow
