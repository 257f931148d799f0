// Base64 decoding for mail: a body's Content-Transfer-Encoding (RFC 2045, read by the
// report's preview in pieces) and the B encoding of header words (RFC 2047, read by the
// store's header decoding). One character at a time, so a text cut anywhere decodes
// the same; the state is one quantum.
#pragma once

#include <cstdint>
#include <string>

namespace brindlow {
namespace tools {

class Base64Decoder {
public:
    enum class Form {
        // RFC 2045: white space skipped; a quantum that ends in padding may be followed by
        // more (parts that were encoded one after another); missing padding forgiven.
        body,
        // RFC 2047's B: padding ends the text, and then only as the whole last quantum;
        // missing padding forgiven.
        encodedWord,
    };

    explicit Base64Decoder(Form form) : form_(form) {}

    // Takes c and appends the bytes of the quantum it completes. False when c breaks the
    // text (a byte that is neither base64 nor white space, padding where none may be,
    // anything after the padding of a word): then nothing more is taken.
    bool take(char c, std::string* out);
    // The end of the text: appends what the quantum in hand holds. False when the text
    // is broken or cannot end there (a single character of a quantum; in a word, a
    // padded quantum not whole).
    bool finish(std::string* out);

    // A character or the end broke the text.
    bool broken() const { return broken_; }
    // Characters of the quantum in hand, its padding included (0 to 3).
    int held() const { return have_; }

private:
    Form form_;
    uint32_t bits_ = 0;
    int have_ = 0;
    int padding_ = 0;
    bool ended_ = false;  // a word's padding has been read whole
    bool broken_ = false;
};

}  // namespace tools
}  // namespace brindlow
