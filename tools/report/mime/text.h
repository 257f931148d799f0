// The stages that turn one text part's body into preview text, each a small state
// machine that takes its input in pieces of any size and keeps a bounded state, so the
// same bytes give the same output however they are cut:
//   TransferDecoder  base64 / quoted-printable / 7bit, 8bit, binary, line by line
//   CharsetDecoder   the part's charset to UTF-8 (built-in tables, or a Charsets)
//   HtmlText         HTML as plain text: tags dropped, entities decoded, never rendered
//   PreviewSink      the capped, escaped preview: LF kept, CR dropped, safeText per line
// The decoding itself is the tools' (common/text/): base64, quoted-printable, the
// charsets and UTF-8. Internal to the report's preview (preview.cpp); declared here for
// its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text/base64.h"
#include "common/text/charsets.h"
#include "common/text/quoted_printable.h"
#include "report/mime/preview.h"

namespace brindlow {
namespace report {
namespace mime {

// ---- Content-Transfer-Encoding ----------------------------------------------------

enum class Transfer { identity, quotedPrintable, base64 };

// Decodes a body given as the lines it has in the copy, without their line ends: each
// line as one or more pieces (data), and the line end between two lines (lineBreak).
class TransferDecoder {
public:
    explicit TransferDecoder(Transfer transfer) : transfer_(transfer) {}

    // piece: bytes of the body that start at offset in the copy. Appends to out.
    void data(std::string_view piece, uint64_t offset, std::string* out);
    void lineBreak(std::string* out);
    void finish(std::string* out);

    // base64 only: a byte that is not base64 (nor white space), or padding where none
    // may be; nothing after it is decoded. brokenAt() is its offset in the copy.
    bool broken() const { return broken_; }
    uint64_t brokenAt() const { return brokenAt_; }

    Transfer transfer() const { return transfer_; }
    size_t retainedBytes() const { return quotedPrintable_.retainedBytes(); }

private:
    void base64(std::string_view piece, uint64_t offset, std::string* out);

    Transfer transfer_;
    tools::QuotedPrintableDecoder quotedPrintable_{tools::QuotedPrintableDecoder::Form::body};
    tools::Base64Decoder base64_{tools::Base64Decoder::Form::body};
    uint64_t quantumAt_ = 0;  // base64: the offset of the quantum in hand
    bool broken_ = false;
    uint64_t brokenAt_ = 0;
};

// ---- charsets ----------------------------------------------------------------------

class CharsetDecoder {
public:
    enum class Mode {
        utf8,        // utf-8 and us-ascii: the bytes are taken as UTF-8 as they are
        singleByte,  // a built-in table: windows-1252 (also for iso-8859-1), iso-8859-15
        foreign,     // through the platform's Charsets, a line at a time
        unknown,     // no table knows it: taken as UTF-8, other bytes shown as escapes
    };

    // charset: the name as given (the note shows it); empty means us-ascii. charsets
    // may be null. Decoded as tools::decodeCharset decodes it, with OnInvalid::bestEffort.
    CharsetDecoder(const std::string& charset, const tools::Charsets* charsets);

    // Appends the UTF-8 form of bytes to out (which need not be valid UTF-8: the sink
    // shows any invalid byte as an escape).
    void decode(std::string_view bytes, std::string* out);
    void finish(std::string* out);

    Mode mode() const { return mode_; }
    const std::string& charset() const { return charset_; }
    size_t retainedBytes() const { return line_.capacity(); }

private:
    void flushLine(std::string* out);

    std::string charset_;
    const tools::Charsets* charsets_;
    tools::Charset found_;  // what the name stands for
    Mode mode_;
    std::string line_;  // foreign: the line in hand
};

// ---- HTML as text ------------------------------------------------------------------

// Reads HTML (as UTF-8) and writes its text: tags and comments dropped, the contents of
// script, style and title dropped, the common entities decoded, runs of white space
// made one space, and line breaks where br and block elements are. A link's target is
// written as text after the link's own text, in brackets ("Pay now [https://...]"), so
// that where a link leads can be read; it never becomes a link. Nothing is ever
// interpreted beyond that.
class HtmlText {
public:
    void feed(std::string_view html, std::string* out);
    void finish(std::string* out);

private:
    enum class State {
        text, tagOpen, endTagOpen, tagName, inTag, beforeValue, quoted, unquoted,
        markup, markupDash, comment, bogus, entity, rawText,
    };
    void byte(char c, std::string* out);
    void visible(std::string_view text, std::string* out);
    enum class Break { line, block, paragraph };  // br; a block; a paragraph's blank line
    void space();
    void lineBreaks(Break kind, std::string* out);
    void endOfTag(std::string* out);
    void entityDone(bool semicolon, std::string* out);
    void hrefByte(char c);

    State state_ = State::text;
    std::string name_;   // tag name, lower case, at most kTagNameBytes (longer: cut)
    bool endTag_ = false;
    char quote_ = 0;
    int dashes_ = 0;
    std::string entity_;  // after "&", at most kEntityBytes
    std::string attribute_;  // the name of the attribute in hand, lower case, cut short
    bool attributeEnded_ = false;  // white space followed the name: the next byte begins another
    bool takingHref_ = false;  // the value in hand is an a element's href
    std::string href_;         // that value as read, at most kHrefBytes (longer: cut, marked)
    bool hrefCut_ = false;
    std::string linkTarget_;   // the href of the open a element, written at its end tag
    std::string raw_;     // the element whose contents are dropped ("script", ...)
    size_t rawMatched_ = 0;  // of "</" + raw_ seen in its contents
    enum class Last { start, text, lineBreak } last_ = Last::start;
    int breaks_ = 0;  // line breaks written since the last text
    bool pendingSpace_ = false;
};

// ---- the preview ---------------------------------------------------------------------

// The preview text being made. Takes UTF-8 (or meant to be) in pieces; keeps LF as the
// line separator and drops CR; every other character goes through tools::safeText. At
// most two line breaks in a row, no white space at the end of a line, none before the
// first visible character's line or after the last. Stops at kPreviewCharacters.
class PreviewSink {
public:
    void append(std::string_view text);
    void finish();

    // Visible text was left out for lack of room: nothing more is taken.
    bool cut() const { return cut_; }
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }
    std::string& text() { return text_; }
    size_t retainedBytes() const {
        return text_.capacity() + pendingSpace_.capacity() + escaped_.capacity();
    }

private:
    void character(std::string_view unit);  // one code point, or one byte that is not UTF-8
    void invalidSequence();

    std::string text_;
    size_t characters_ = 0;  // code points in text_
    std::string pendingSpace_;  // "\n"{0,2} then blanks, not yet written
    bool spaceOverflow_ = false;
    std::string sequence_;  // a UTF-8 sequence begun in an earlier piece
    size_t sequenceLength_ = 0;
    std::string escaped_;   // scratch for one escaped character
    bool cut_ = false;
};

}  // namespace mime
}  // namespace report
}  // namespace brindlow
