// Quoted-printable (quoted_printable.h). Called per piece of a body's lines and per Q
// word; a body's bad escapes are text, a word's break it.
#include "common/text/quoted_printable.h"

#include "common/digit_values.h"

namespace brindlow {
namespace tools {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void QuotedPrintableDecoder::flushSpace(std::string* out) {
    out->append(pendingSpace_);
    pendingSpace_.clear();
}

bool QuotedPrintableDecoder::take(std::string_view piece, std::string* out) {
    if (broken_) return false;
    const bool word = form_ == Form::encodedWord;
    for (const char c : piece) {
        if (equals_ == 1) {
            if (pendingSpace_.empty() && hexDigitValue(c) >= 0) {
                hex_ = c;
                equals_ = 2;
                continue;
            }
            if (word) {
                broken_ = true;
                return false;
            }
            // "=" and blanks: a soft line break when the line ends after them.
            if (isBlank(c) && pendingSpace_.size() < kMaxPendingSpace) {
                pendingSpace_ += c;
                continue;
            }
            out->push_back('=');  // a lone "=" is kept as it is
            flushSpace(out);
            equals_ = 0;
        } else if (equals_ == 2) {
            equals_ = 0;
            const int low = hexDigitValue(c);
            if (low >= 0) {
                out->push_back(static_cast<char>(hexDigitValue(hex_) * 16 + low));
                continue;
            }
            if (word) {
                broken_ = true;
                return false;
            }
            out->push_back('=');
            out->push_back(hex_);
        }
        if (c == '=') {
            flushSpace(out);
            equals_ = 1;
        } else if (word) {
            out->push_back(c == '_' ? ' ' : c);
        } else if (isBlank(c)) {
            if (pendingSpace_.size() >= kMaxPendingSpace) flushSpace(out);
            pendingSpace_ += c;
        } else {
            flushSpace(out);
            out->push_back(c);
        }
    }
    return true;
}

void QuotedPrintableDecoder::lineBreak(std::string* out) {
    if (equals_ == 1) {  // a soft line break
        equals_ = 0;
        pendingSpace_.clear();
        return;
    }
    if (equals_ == 2) {
        out->push_back('=');
        out->push_back(hex_);
        equals_ = 0;
    }
    pendingSpace_.clear();  // trailing white space was added in transport
    out->push_back('\n');
}

bool QuotedPrintableDecoder::finish(std::string* out) {
    if (form_ == Form::encodedWord) {
        const bool ok = !broken_ && equals_ == 0;
        broken_ = !ok;
        return ok;
    }
    if (equals_ == 2) {
        out->push_back('=');
        out->push_back(hex_);
    }
    equals_ = 0;
    pendingSpace_.clear();
    return true;
}

}  // namespace tools
}  // namespace brindlow
