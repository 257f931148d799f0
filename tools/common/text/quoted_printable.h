// Quoted-printable decoding for mail: a body's Content-Transfer-Encoding (RFC 2045, read
// by the report's preview line by line, in pieces) and the Q encoding of header words
// (RFC 2047, read by the store's header decoding). A text cut anywhere decodes the
// same; what is held is an escape begun and, in a body, a bounded run of blanks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindlow {
namespace tools {

class QuotedPrintableDecoder {
public:
    enum class Form {
        // RFC 2045: "=" at a line's end is a soft line break, white space at a line's end
        // was added in transport and is dropped, an "=" that is no escape is kept as it is.
        body,
        // RFC 2047's Q: "_" stands for a blank, and an "=" that is no escape breaks the word.
        encodedWord,
    };
    // Blanks of a body held back to see whether they end their line; a longer run is let
    // through at once.
    static constexpr size_t kMaxPendingSpace = 256;

    explicit QuotedPrintableDecoder(Form form) : form_(form) {}

    // Takes the next bytes of a line (without its line end), appending what they decode
    // to. False once a word is broken; a body never is.
    bool take(std::string_view piece, std::string* out);
    // A body's line end between two lines.
    void lineBreak(std::string* out);
    // The end of the text. False when a word is broken or ends inside an escape.
    bool finish(std::string* out);

    size_t retainedBytes() const { return pendingSpace_.capacity(); }

private:
    void flushSpace(std::string* out);

    Form form_;
    std::string pendingSpace_;  // a body's blanks not yet known to be trailing
    int equals_ = 0;            // 0, 1 ("="), 2 ("=X", X in hex_)
    char hex_ = 0;
    bool broken_ = false;
};

}  // namespace tools
}  // namespace brindlow
