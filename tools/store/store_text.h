// Texts the store tool shows: header values made readable (RFC 2047 encoded words
// decoded, 8-bit text turned into UTF-8), CSV fields (RFC 4180) and text search. Called
// by the search and export commands; input that cannot be decoded is shown as stored,
// never dropped, and every output goes into a bounded TextBuilder or a sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "os/text.h"

namespace brindlow {
namespace store {

// Where bytes of output go: a file, the console, a test's string.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void put(const char* bytes, size_t size) = 0;
    void put(const char* text);
};

// Turns bytes of a named character set into UTF-8. On Windows the charset names a code
// page (MultiByteToWideChar, WideCharToMultiByte); tests give a small table of their own.
class Charsets {
public:
    virtual ~Charsets() = default;
    // Appends the UTF-8 form of bytes and returns true; returns false, appending nothing,
    // when the charset is unknown or the bytes are not valid in it. charset is the name
    // from an encoded word, any RFC 2231 language suffix ("*en") already removed.
    virtual bool toUtf8(const char* charset, const unsigned char* bytes, size_t size,
                        TextBuilder& out) = 0;
    // 8-bit header text that is not UTF-8, in the system's own code page.
    virtual void localToUtf8(const unsigned char* bytes, size_t size, TextBuilder& out) = 0;
};

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isUtf8(const unsigned char* bytes, size_t size);

// Appends text as UTF-8: unchanged when it is UTF-8 already, else through localToUtf8.
void appendReadable(const char* text, size_t size, Charsets& charsets, TextBuilder& out);

// Decodes the encoded words ("=?charset?Q?...?=" and "?B?") of a header value into
// UTF-8: the blanks between two encoded words are dropped, the bytes of neighbouring
// words in the same charset are joined before conversion (so a character split between
// two words survives), and the rest is appended as by appendReadable. A word that does
// not decode, or whose bytes the charset refuses, is appended as stored.
// scratch holds the bytes of one run of words; a longer run is shown as stored.
void decodeHeaderText(const char* text, size_t size, Charsets& charsets, unsigned char* scratch,
                      size_t scratchCapacity, TextBuilder& out);

// Whether haystack holds needle, ASCII letters compared without regard to case and every
// other byte as it is; an empty needle is found everywhere.
bool containsFolded(const char* haystack, size_t haystackSize, const char* needle, size_t needleSize);

// One CSV field as RFC 4180 writes it: in double quotes (each quote doubled) when it holds
// a comma, a quote, a carriage return or a line feed, else as it is.
void putCsvField(ByteSink& sink, const char* text, size_t size);

// At most maxCodePoints code points of UTF-8 text, never cutting a sequence; the byte
// count of that prefix.
size_t utf8Prefix(const char* text, size_t size, size_t maxCodePoints);
size_t utf8Length(const char* text, size_t size);

}  // namespace store
}  // namespace brindlow
