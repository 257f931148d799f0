// The stages of a text part's preview (text.h), over the tools' decoders. Called by
// preview.cpp for every piece of the part in hand; no input is refused, and what is
// held stays within the bounds text.h and preview.h name.
#include "report/mime/text.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/digit_values.h"
#include "common/safe_text.h"
#include "common/text/ascii.h"
#include "common/text/utf8.h"

namespace brindlow {
namespace report {
namespace mime {

namespace {

// HTML: a tag name longer than any that matters here is cut (and then matches none);
// an entity longer than any known is not one.
constexpr size_t kTagNameBytes = 16;
// When entity_ reaches this length, the next letter or digit ends it as if there were no ";". A
// name of 40 letters is therefore shown in full: "&" and 32 letters as a literal, then the other 8
// as ordinary text.
constexpr size_t kEntityBytes = 32;
constexpr size_t kAttributeNameBytes = 8;  // enough for "href"
constexpr size_t kHrefBytes = 2048;        // of a link's target shown after its text

using tools::asciiLower;
using tools::hexDigitValue;

// ASCII letters alone, whatever the locale. A byte of a multi-byte UTF-8 character is not one, so
// a "<" before such a character stays text and opens no tag.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The white space that is merged into one space. A no-break space is not in it: as an entity it
// goes through entityDone, which writes it at once.
bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The named entities known: the common ones by name, and the Latin-1 range in order.
struct NamedEntity {
    const char* name;
    char32_t codePoint;
};

constexpr NamedEntity kEntities[] = {
    {"amp", 0x26},      {"lt", 0x3C},       {"gt", 0x3E},       {"quot", 0x22},
    {"apos", 0x27},     {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},    {"circ", 0x2C6},
    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
    {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},
    {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},   {"hellip", 0x2026},
    {"permil", 0x2030}, {"prime", 0x2032},  {"Prime", 0x2033},  {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"euro", 0x20AC},   {"trade", 0x2122},  {"larr", 0x2190},
    {"rarr", 0x2192},
};

// U+00A0 to U+00FF.
constexpr const char* kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Exact, case-sensitive match: "dagger" and "Dagger" are different characters. Leaves *cp alone
// when the name is unknown.
bool lookUpEntity(const std::string& name, char32_t* cp) {
    for (const NamedEntity& e : kEntities) {
        if (name == e.name) {
            *cp = e.codePoint;
            return true;
        }
    }
    // The table has no code points of its own, so its order is the data: "copy" is at index 9 and
    // gives 0xA0 + 9 = U+00A9. Inserting or moving a name shifts the meaning of those after it.
    for (size_t i = 0; i < 96; ++i) {
        if (name == kLatin1Entities[i]) {
            *cp = static_cast<char32_t>(0xA0 + i);
            return true;
        }
    }
    return false;
}

// "#65", "#x41": the code point as a browser takes it (0, surrogates and values past
// U+10FFFF become U+FFFD; 0x80-0x9F are read as windows-1252).
bool numericEntity(const std::string& e, char32_t* cp) {
    if (e.size() < 2 || e[0] != '#') return false;
    const bool hex = e[1] == 'x' || e[1] == 'X';
    size_t i = hex ? 2 : 1;
    // "#" or "#x" with no digit after it is no entity; entityDone then shows it as it was written.
    if (i == e.size()) return false;
    uint32_t value = 0;
    for (; i < e.size(); ++i) {
        const int d = hex ? hexDigitValue(e[i]) : (isDigit(e[i]) ? e[i] - '0' : -1);
        if (d < 0) return false;
        // Once past U+10FFFF the value stops growing, so a long run of digits cannot wrap round to
        // a valid code point: the largest result is 0x10FFFF * 16 + 15, which fits in 32 bits. The
        // remaining digits are still checked.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        value = 0xFFFD;
    } else if (value >= 0x80 && value <= 0x9F) {
        value = tools::singleByteCodePoint(tools::BuiltInCharset::windows1252, static_cast<unsigned char>(value));
    }
    *cp = value;
    return true;
}

// What an element's tag means for the text around it.
enum class TagKind { none, lineBreak, block, paragraph, cell, raw };

// Expects the name in lower case, as byte() stores it. A name not listed gives none: the tag
// vanishes and the text on both sides stays joined, so "<b>bo</b>ld" reads "bold".
TagKind tagKind(std::string_view name) {
    struct Entry {
        std::string_view name;
        TagKind kind;
    };
    // The longest names here have 10 letters, below kTagNameBytes. A name added here must stay
    // shorter than that limit, or a longer tag cut to the limit could match it.
    static constexpr Entry kTags[] = {
        {"br", TagKind::lineBreak},       {"p", TagKind::paragraph},        {"h1", TagKind::paragraph},
        {"h2", TagKind::paragraph},       {"h3", TagKind::paragraph},       {"h4", TagKind::paragraph},
        {"h5", TagKind::paragraph},       {"h6", TagKind::paragraph},       {"table", TagKind::paragraph},
        {"ul", TagKind::paragraph},       {"ol", TagKind::paragraph},       {"dl", TagKind::paragraph},
        {"blockquote", TagKind::paragraph}, {"pre", TagKind::paragraph},    {"hr", TagKind::paragraph},
        {"form", TagKind::paragraph},     {"fieldset", TagKind::paragraph}, {"address", TagKind::paragraph},
        {"div", TagKind::block},          {"li", TagKind::block},           {"tr", TagKind::block},
        {"dt", TagKind::block},           {"dd", TagKind::block},           {"section", TagKind::block},
        {"article", TagKind::block},      {"header", TagKind::block},       {"footer", TagKind::block},
        {"nav", TagKind::block},          {"aside", TagKind::block},        {"main", TagKind::block},
        {"figure", TagKind::block},       {"figcaption", TagKind::block},   {"center", TagKind::block},
        {"caption", TagKind::block},      {"body", TagKind::block},         {"html", TagKind::block},
        {"head", TagKind::block},         {"td", TagKind::cell},            {"th", TagKind::cell},
        {"script", TagKind::raw},         {"style", TagKind::raw},          {"title", TagKind::raw},
    };
    for (const Entry& e : kTags) {
        if (e.name == name) return e.kind;
    }
    return TagKind::none;
}

}  // namespace

// ---- TransferDecoder ---------------------------------------------------------------

void TransferDecoder::data(std::string_view piece, uint64_t offset, std::string* out) {
    switch (transfer_) {
    case Transfer::identity:
        out->append(piece);
        break;
    case Transfer::quotedPrintable:
        quotedPrintable_.take(piece, out);
        break;
    case Transfer::base64:
        base64(piece, offset, out);
        break;
    }
}

// Stops for good at the first bad byte: what was decoded before it stays in out, and later pieces
// are ignored, so brokenAt_ keeps the first offset. With a piece at offset 1000, a bad third byte
// gives 1002.
void TransferDecoder::base64(std::string_view piece, uint64_t offset, std::string* out) {
    if (broken_) return;
    for (size_t i = 0; i < piece.size(); ++i) {
        // With nothing held, this byte may begin a new quantum, so its place is noted before it is
        // taken. finish() needs it, because the end of the data has no offending byte to point at.
        if (base64_.held() == 0) quantumAt_ = offset + i;
        if (!base64_.take(piece[i], out)) {
            broken_ = true;
            brokenAt_ = offset + i;
            return;
        }
    }
}

void TransferDecoder::lineBreak(std::string* out) {
    switch (transfer_) {
    case Transfer::identity:
        out->push_back('\n');
        break;
    case Transfer::base64:
        break;  // line ends are not part of the data
    case Transfer::quotedPrintable:
        // The decoder has to see the line end itself, since a "=" at the end of a quoted-printable
        // line joins it to the next.
        quotedPrintable_.lineBreak(out);
        break;
    }
}

void TransferDecoder::finish(std::string* out) {
    if (transfer_ == Transfer::quotedPrintable) {
        quotedPrintable_.finish(out);
    } else if (transfer_ == Transfer::base64 && !broken_ && !base64_.finish(out)) {
        // Missing padding is forgiven; a single character cannot be a byte.
        broken_ = true;
        // The fault is reported at the start of the incomplete quantum, the last place that take()
        // accepted a character into an empty one.
        brokenAt_ = quantumAt_;
    }
}

// ---- CharsetDecoder ----------------------------------------------------------------

CharsetDecoder::CharsetDecoder(const std::string& charset, const tools::Charsets* charsets)
    : charset_(charset.empty() ? std::string("us-ascii") : charset), charsets_(charsets) {
    // Looked up under the stored name, so an empty charset is treated just as a declared us-ascii
    // is.
    const std::optional<tools::Charset> found = tools::lookUpCharset(charset_);
    if (found) found_ = *found;
    switch (found_.builtIn) {
    case tools::BuiltInCharset::utf8:
        mode_ = Mode::utf8;
        break;
    case tools::BuiltInCharset::windows1252:
    case tools::BuiltInCharset::iso885915:
        mode_ = Mode::singleByte;
        break;
    case tools::BuiltInCharset::none:
        // Foreign needs all three: a name that the lookup knows, a platform converter, and that
        // converter's word that it handles this charset. Otherwise the bytes go on undecoded and
        // the sink escapes what is not UTF-8.
        mode_ = found && charsets_ != nullptr && charsets_->converts(found_) ? Mode::foreign : Mode::unknown;
        break;
    }
}

void CharsetDecoder::decode(std::string_view bytes, std::string* out) {
    switch (mode_) {
    case Mode::utf8:
    case Mode::singleByte:
        // Pieces are decoded as they come, with nothing held here. A UTF-8 character split between
        // two pieces is put together again by PreviewSink::append.
        tools::decodeCharset(found_, bytes, tools::OnInvalid::bestEffort, charsets_, out);
        break;
    case Mode::unknown:
        out->append(bytes);
        break;
    case Mode::foreign: {
        size_t i = 0;
        while (i < bytes.size()) {
            // Never zero on entry, because a full line_ is flushed at once below. With 4000 bytes
            // held and 300 new ones without LF, 96 are added, the 4096 are flushed, and the other
            // 204 start the next piece.
            const size_t room = kCharsetLineBytes - line_.size();
            const size_t window = std::min(room, bytes.size() - i);
            const void* lf = std::memchr(bytes.data() + i, '\n', window);
            if (lf != nullptr) {
                // The LF is counted in and converted with its line. The cuts thus depend on the
                // bytes alone, not on how the input was divided among calls.
                const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - (bytes.data() + i)) + 1;
                line_.append(bytes.data() + i, n);
                i += n;
                flushLine(out);
            } else {
                line_.append(bytes.data() + i, window);
                i += window;
                if (line_.size() == kCharsetLineBytes) flushLine(out);
            }
        }
        break;
    }
    }
}

void CharsetDecoder::flushLine(std::string* out) {
    if (line_.empty()) return;
    tools::decodeCharset(found_, line_, tools::OnInvalid::bestEffort, charsets_, out);
    line_.clear();
}

void CharsetDecoder::finish(std::string* out) {
    // The last line may have no LF and would still be waiting in line_. The other modes hold
    // nothing back.
    if (mode_ == Mode::foreign) flushLine(out);
}

// ---- HtmlText ----------------------------------------------------------------------

void HtmlText::feed(std::string_view html, std::string* out) {
    size_t i = 0;
    while (i < html.size()) {
        if (state_ == State::text) {
            size_t j = i;
            while (j < html.size() && html[j] != '<' && html[j] != '&' && !isHtmlSpace(html[j])) ++j;
            if (j > i) {
                // A run of ordinary characters goes out in one call. The result is the same as
                // byte by byte, since the first character settles the pending space and the rest
                // find none.
                visible(html.substr(i, j - i), out);
                i = j;
                continue;
            }
        }
        byte(html[i++], out);
    }
}

void HtmlText::visible(std::string_view text, std::string* out) {
    // A space is written when more text follows on the same line, and not before. White space at
    // the start of the text or after a line break therefore disappears, as does any before a
    // break, which clears the flag.
    if (pendingSpace_ && last_ == Last::text) out->push_back(' ');
    pendingSpace_ = false;
    out->append(text);
    last_ = Last::text;
    breaks_ = 0;
}

void HtmlText::space() { pendingSpace_ = true; }

void HtmlText::lineBreaks(Break kind, std::string* out) {
    int count = 1;
    // Blocks ask for a minimum number of breaks, not for more on top: "a</div><div>b" gets one
    // line break, as the second tag finds breaks_ at 1 and adds 0. The count may be negative after
    // a paragraph; then nothing is written. A br adds one each time.
    if (kind == Break::block) count = 1 - breaks_;
    // Two breaks make one blank line. After "a<br>" a paragraph adds just one more, and in
    // "</p><p>" the second tag adds none.
    if (kind == Break::paragraph) count = 2 - breaks_;
    for (int k = 0; k < count; ++k) out->push_back('\n');
    if (count > 0) {
        breaks_ += count;
        last_ = Last::lineBreak;
    }
    pendingSpace_ = false;
}

// The href's bytes as the attribute holds them, "&amp;" read as "&" (the one entity a
// URL commonly carries in HTML); the preview's sink escapes whatever else it holds.
void HtmlText::hrefByte(char c) {
    if (c == '\t' || c == '\n' || c == '\r') return;  // dropped from a URL, as browsers do
    // Further bytes are dropped, but the value is still read to its end, so the tag closes at the
    // right place. The flag puts "..." after the shown target.
    if (href_.size() >= kHrefBytes) {
        hrefCut_ = true;
        return;
    }
    href_ += c;
    // Checked after each byte, so it works across pieces: when the ";" of "a=1&amp;" arrives, the
    // last four bytes go and "a=1&" is left.
    if (href_.size() >= 5 && href_.compare(href_.size() - 5, 5, "&amp;") == 0) href_.resize(href_.size() - 4);
}

void HtmlText::endOfTag(std::string* out) {
    // Set before the switch below, because the start tag of a raw element replaces it with
    // rawText.
    state_ = State::text;
    takingHref_ = false;
    attribute_.clear();
    attributeEnded_ = false;
    if (name_ == "a") {
        if (!endTag_) {
            // Each a start tag replaces the target, also when it has no href, so an earlier link's
            // address cannot appear behind this one's text. A value of white space alone leaves it
            // empty, and then nothing is shown.
            linkTarget_.clear();
            const size_t first = href_.find_first_not_of(" \t\r\n\f");
            if (first != std::string::npos) {
                const size_t last = href_.find_last_not_of(" \t\r\n\f");
                linkTarget_ = href_.substr(first, last - first + 1) + (hrefCut_ ? "..." : "");
            }
        } else if (!linkTarget_.empty()) {
            // Asks for a space so that the bracket stands apart from the link's text; visible()
            // leaves it out at the start of a line. The target is then cleared, so a stray second
            // end tag writes nothing.
            space();
            visible("[" + linkTarget_ + "]", out);
            linkTarget_.clear();
        }
    }
    href_.clear();
    hrefCut_ = false;
    switch (tagKind(name_)) {
    case TagKind::raw:
        // Only a start tag opens raw text. The end tag comes through here too, from rawText, and
        // must leave the state at text.
        if (!endTag_) {
            raw_ = name_;
            rawMatched_ = 0;
            state_ = State::rawText;
        }
        break;
    case TagKind::lineBreak:
        lineBreaks(Break::line, out);
        break;
    case TagKind::paragraph:
        lineBreaks(Break::paragraph, out);
        break;
    case TagKind::block:
        lineBreaks(Break::block, out);
        break;
    case TagKind::cell:
        // Keeps the contents of neighbouring cells apart on one line: "<td>1</td><td>2</td>" reads
        // "1 2".
        space();
        break;
    case TagKind::none:
        break;
    }
}

void HtmlText::entityDone(bool semicolon, std::string* out) {
    char32_t cp = 0;
    bool known = numericEntity(entity_, &cp);
    if (!known && lookUpEntity(entity_, &cp)) {
        // Without its ";" only a name of the old Latin-1 set counts, as in browsers.
        known = semicolon || cp < 0x100;
    }
    state_ = State::text;
    // Something that is no known entity is shown as typed, with its ";" if it had one. A lone "&"
    // has an empty entity_ and comes out as "&".
    if (!known) {
        std::string literal = "&" + entity_;
        if (semicolon) literal += ';';
        visible(literal, out);
        return;
    }
    if (cp == 0xA0) {  // a no-break space: a space that is never merged with others
        visible(" ", out);
    } else if (cp != 0xAD) {  // a soft hyphen shows nothing
        std::string utf8;
        tools::appendUtf8(utf8, cp);
        visible(utf8, out);
    }
}

void HtmlText::byte(char c, std::string* out) {
    switch (state_) {
    case State::text:
        if (c == '<') {
            state_ = State::tagOpen;
        } else if (c == '&') {
            entity_.clear();
            state_ = State::entity;
        } else if (isHtmlSpace(c)) {
            space();
        } else {
            visible(std::string_view(&c, 1), out);
        }
        break;
    case State::tagOpen:
        if (isAlpha(c)) {
            name_.assign(1, asciiLower(c));
            endTag_ = false;
            state_ = State::tagName;
        } else if (c == '/') {
            state_ = State::endTagOpen;
        } else if (c == '!') {
            state_ = State::markup;
        } else if (c == '?') {
            state_ = State::bogus;
        } else {  // "a < b": a "<" that opens nothing is text
            state_ = State::text;
            // The state is already text again when c is read a second time, so c gets its ordinary
            // meaning: in "<<b>" the first "<" is shown and the second opens the tag.
            visible("<", out);
            byte(c, out);
        }
        break;
    case State::endTagOpen:
        if (isAlpha(c)) {
            name_.assign(1, asciiLower(c));
            endTag_ = true;
            state_ = State::tagName;
        } else {
            // "</>" shows nothing; any other character that is not a letter drops everything up to
            // the next ">".
            state_ = c == '>' ? State::text : State::bogus;
        }
        break;
    case State::tagName:
        if (c == '>') {
            endOfTag(out);
        } else if (isHtmlSpace(c) || c == '/') {
            state_ = State::inTag;
            attribute_.clear();
        } else if (name_.size() < kTagNameBytes) {
            name_ += asciiLower(c);  // a longer name is cut, and then matches none known
        }
        break;
    case State::inTag:
        if (c == '>') {
            endOfTag(out);
        } else if (c == '=') {
            // Decided once, at the "=", for the value that follows. It is false for other
            // attributes, other elements and end tags, whose values are read past without being
            // kept.
            takingHref_ = !endTag_ && name_ == "a" && attribute_ == "href";
            attributeEnded_ = false;
            if (takingHref_) {
                href_.clear();
                hrefCut_ = false;
            }
            state_ = State::beforeValue;
        } else if (isHtmlSpace(c) || c == '/') {
            attributeEnded_ = true;  // "href = x": the name holds until another begins
        } else {
            // A name after white space with no "=" between starts afresh: in "<a download href=x>"
            // the first name is dropped when the "h" arrives.
            if (attributeEnded_) attribute_.clear();
            attributeEnded_ = false;
            // An overlong name restarts as "-", and whatever is added after that still begins with
            // "-", so its tail can never pass for "href".
            if (attribute_.size() < kAttributeNameBytes) attribute_ += asciiLower(c);
            else attribute_ = "-";  // longer than any name looked for
        }
        break;
    case State::beforeValue:
        if (c == '"' || c == '\'') {
            quote_ = c;
            state_ = State::quoted;
        } else if (c == '>') {
            endOfTag(out);
        } else if (!isHtmlSpace(c)) {
            state_ = State::unquoted;
            if (takingHref_) hrefByte(c);
        }
        break;
    // A ">" inside quotes is part of the value and does not end the tag; only the same quote
    // character that opened the value closes it.
    case State::quoted:
        if (c == quote_) {
            state_ = State::inTag;
            takingHref_ = false;
            attribute_.clear();
        } else if (takingHref_) {
            hrefByte(c);
        }
        break;
    case State::unquoted:
        if (c == '>') {
            endOfTag(out);
        } else if (isHtmlSpace(c)) {
            state_ = State::inTag;
            takingHref_ = false;
            attribute_.clear();
        } else if (takingHref_) {
            hrefByte(c);
        }
        break;
    case State::markup:  // after "<!"
        // "<!-" may begin a comment; anything else, such as a doctype, is dropped up to the next
        // ">".
        state_ = c == '-' ? State::markupDash : c == '>' ? State::text : State::bogus;
        break;
    case State::markupDash:  // after "<!-"
        if (c == '-') {
            dashes_ = 0;
            state_ = State::comment;
        } else {
            state_ = c == '>' ? State::text : State::bogus;
        }
        break;
    case State::comment:
        if (c == '-') {
            // Counts the dashes directly before the current byte, so "-->" and "--->" both end the
            // comment, while "- ->" does not, as the space resets the count.
            ++dashes_;
        } else if (c == '>' && dashes_ >= 2) {
            state_ = State::text;
        } else {
            dashes_ = 0;
        }
        break;
    case State::bogus:
        if (c == '>') state_ = State::text;
        break;
    case State::entity:
        if ((isAlpha(c) || isDigit(c) || (c == '#' && entity_.empty())) && entity_.size() < kEntityBytes) {
            entity_ += c;
        } else if (c == ';') {
            entityDone(true, out);
        } else {
            entityDone(false, out);
            // The byte that ended the entity is not part of it and is read again as text: in
            // "&lt<b>" the second "<" still opens a tag.
            byte(c, out);
        }
        break;
    case State::rawText: {
        // Dropped up to "</" + the element's name + white space, "/" or ">".
        const size_t full = 2 + raw_.size();
        // The whole "</" and name have been seen, 8 bytes for "script", and this byte decides:
        // "</scripts" goes on being dropped. After a mismatch the same byte is tried below as a
        // new beginning.
        if (rawMatched_ == full) {
            if (isHtmlSpace(c) || c == '/' || c == '>') {
                // Handed over as an ordinary end tag, so "</script >" is finished by the inTag
                // state. name_ must be copied before raw_ is cleared.
                name_ = raw_;
                endTag_ = true;
                raw_.clear();
                state_ = State::inTag;
                if (c == '>') endOfTag(out);
                break;
            }
            rawMatched_ = 0;
        }
        const char want = rawMatched_ == 0 ? '<' : rawMatched_ == 1 ? '/' : raw_[rawMatched_ - 2];
        if (asciiLower(c) == want) {
            ++rawMatched_;
        } else {
            // Going back to 1 or 0 is enough, because "<" occurs only at the start of the pattern:
            // in "<</style>" the second "<" begins the match that succeeds.
            rawMatched_ = c == '<' ? 1 : 0;
        }
        break;
    }
    }
}

// A tag or comment still open at the end is dropped. A last "<" or an unfinished entity was meant
// as text or may be, so it is written: "R&D" ending here gives "&D".
void HtmlText::finish(std::string* out) {
    if (state_ == State::tagOpen) {
        visible("<", out);
    } else if (state_ == State::entity) {
        entityDone(false, out);
    }
    state_ = State::text;
}

// ---- PreviewSink -------------------------------------------------------------------

namespace {

// Printable ASCII that safeText copies as it is.
bool isPlain(unsigned char b) { return b > 0x20 && b < 0x7F && b != '\\'; }

}  // namespace

void PreviewSink::append(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !cut_) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (sequenceLength_ > 0) {
            // Asks whether b may follow the bytes gathered so far, so a bad sequence is noticed at
            // its first wrong byte. That byte is not consumed: after E2 82 comes "A", the two
            // bytes are escaped and "A" is shown as itself.
            if (!tools::utf8Continues(static_cast<unsigned char>(sequence_[0]), sequence_.size(), b)) {
                invalidSequence();  // and b is looked at again, on its own
                continue;
            }
            sequence_ += static_cast<char>(b);
            ++i;
            if (sequence_.size() == sequenceLength_) {
                character(sequence_);
                sequence_.clear();
                sequenceLength_ = 0;
            }
            continue;
        }
        if (isPlain(b)) {
            // A run of plain ASCII: the first character makes room (and writes the white
            // space before it), the rest are copied while they fit.
            size_t j = i + 1;
            while (j < text.size() && isPlain(static_cast<unsigned char>(text[j]))) ++j;
            character(text.substr(i, 1));
            ++i;
            if (cut_) break;
            // characters_ never exceeds the limit, so the subtraction cannot wrap. At 1990
            // characters, a run of 25 puts one through character(), then copies min(24, 9) = 9,
            // reaches 2000 and is cut.
            const size_t take = std::min(j - i, kPreviewCharacters - characters_);
            text_.append(text.data() + i, take);
            characters_ += take;
            i += take;
            if (i < j) cut_ = true;
            continue;
        }
        if (b < 0x80) {
            character(text.substr(i, 1));
            ++i;
            continue;
        }
        const size_t length = tools::utf8SequenceLength(b);
        if (length == 0) {
            character(text.substr(i, 1));  // shown as an escape
        } else {
            // A lead byte is only kept here. The character is written when its last byte arrives,
            // perhaps in a later call, so a cut between pieces does not change the preview.
            sequence_.assign(1, static_cast<char>(b));
            sequenceLength_ = length;
        }
        ++i;
    }
}

void PreviewSink::invalidSequence() {
    // Each byte on its own, as safeText shows them: escapes.
    const std::string bytes = sequence_;
    sequence_.clear();
    sequenceLength_ = 0;
    for (const char c : bytes) character(std::string_view(&c, 1));
}

// Holds white space back until something visible follows. That is how blanks at line ends and at
// the end of the text vanish, and why cut_ is not set when nothing but white space was left over.
void PreviewSink::character(std::string_view unit) {
    if (cut_) return;
    if (unit.size() == 1) {
        const char c = unit[0];
        if (c == '\r') return;
        if (c == '\n') {
            // The blanks before a line end go; at most two line ends in a row.
            while (!pendingSpace_.empty() && pendingSpace_.back() != '\n') pendingSpace_.pop_back();
            spaceOverflow_ = false;
            // The blanks are gone by now, so lines holding only blanks count as empty: "a\n
            // \n\t\nb" keeps two of its three line ends, which shows as one blank line.
            if (std::count(pendingSpace_.begin(), pendingSpace_.end(), '\n') < 2) pendingSpace_ += '\n';
            return;
        }
        if (c == ' ' || c == '\t') {
            if (pendingSpace_.size() < kPreviewCharacters) {
                pendingSpace_ += c;
            } else {
                spaceOverflow_ = true;  // more than could ever fit before the next character
            }
            return;
        }
    }
    escaped_.clear();
    tools::appendSafeText(escaped_, unit);
    // An escape is ASCII and counts as its characters; a character shown as it is, one.
    const size_t width = std::string_view(escaped_) == unit ? 1 : escaped_.size();
    std::string_view space = pendingSpace_;
    // Before the first visible character, whole empty lines are skipped, but the indentation of
    // its own line is kept.
    if (text_.empty()) {
        const size_t lastBreak = space.rfind('\n');
        if (lastBreak != std::string_view::npos) space.remove_prefix(lastBreak + 1);
    }
    // Space and character are written together or not at all. At 1995 characters, two blanks and
    // an escape of 4 would make 2001, so the text stays at 1995 and never ends in half an escape.
    if (spaceOverflow_ || characters_ + space.size() + width > kPreviewCharacters) {
        cut_ = true;
        return;
    }
    // space is a view into pendingSpace_, so it must be copied before pendingSpace_ is cleared.
    text_.append(space);
    characters_ += space.size();
    pendingSpace_.clear();
    text_.append(escaped_);
    characters_ += width;
}

void PreviewSink::finish() {
    // A character whose last bytes never came is shown as escapes of the bytes that did. This
    // comes first because it may still write the pending white space before them.
    if (sequenceLength_ > 0) invalidSequence();
    pendingSpace_.clear();  // white space at the end is not shown
    spaceOverflow_ = false;
}

}  // namespace mime
}  // namespace report
}  // namespace brindlow
