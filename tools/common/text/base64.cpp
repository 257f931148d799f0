// Base64 (base64.h). Called per character of a B word or of a base64 body's lines; a
// break is reported once and the decoder then takes nothing more.
#include "common/text/base64.h"

#include "common/digit_values.h"

namespace brindlow {
namespace tools {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

// Each digit shifts six bits into bits_, and four make 24 bits, or three bytes: "TWFu" gives
// "Man". Padding counts in have_ but adds no bits, so "TQ==" leaves 12 bits, 1232, and 1232 >> 4
// is 77, "M".
bool Base64Decoder::take(char c, std::string* out) {
    if (broken_) return false;
    if (isSpace(c)) return true;
    if (ended_) {
        broken_ = true;
        return false;
    }
    if (c == '=') {
        // One digit holds six bits, too few for a byte, so padding needs at least two digits
        // before it.
        if (have_ < 2) {
            broken_ = true;
            return false;
        }
        ++padding_;
        if (++have_ == 4) {
            // "xx==" holds one byte, "xxx=" two.
            if (padding_ == 2) {
                out->push_back(static_cast<char>((bits_ >> 4) & 0xFF));
            } else {
                out->push_back(static_cast<char>((bits_ >> 10) & 0xFF));
                out->push_back(static_cast<char>((bits_ >> 2) & 0xFF));
            }
            bits_ = 0;
            have_ = padding_ = 0;
            // In a body ended_ stays false and the next character starts a new quantum.
            ended_ = form_ == Form::encodedWord;
        }
        return true;
    }
    const int v = base64DigitValue(c);
    // A digit after padding within the same quantum, as in "TQ=x", also breaks the text.
    if (v < 0 || padding_ > 0) {
        broken_ = true;
        return false;
    }
    bits_ = (bits_ << 6) | static_cast<uint32_t>(v);
    if (++have_ == 4) {
        out->push_back(static_cast<char>((bits_ >> 16) & 0xFF));
        out->push_back(static_cast<char>((bits_ >> 8) & 0xFF));
        out->push_back(static_cast<char>(bits_ & 0xFF));
        bits_ = 0;
        have_ = 0;
    }
    return true;
}

bool Base64Decoder::finish(std::string* out) {
    if (broken_) return false;
    // have_ counts the padding too, so a body cut at "TQ=" has two digits and still yields its one
    // byte.
    const int data = have_ - padding_;
    if (data == 1 || (form_ == Form::encodedWord && padding_ > 0)) {
        broken_ = true;
        return false;
    }
    if (data == 2) {
        out->push_back(static_cast<char>((bits_ >> 4) & 0xFF));
    } else if (data == 3) {
        out->push_back(static_cast<char>((bits_ >> 10) & 0xFF));
        out->push_back(static_cast<char>((bits_ >> 2) & 0xFF));
    }
    // With the state cleared, a second call appends nothing more.
    bits_ = 0;
    have_ = padding_ = 0;
    return true;
}

}  // namespace tools
}  // namespace brindlow
