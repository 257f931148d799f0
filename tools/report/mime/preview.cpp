// One pass over the copy, as lines. Each line's first kLineHeadBytes are held (enough to
// know a boundary line or a header field's name); the rest of a longer line is handed on
// in pieces. The structure is a stack of at most kMaxDepth containers, walked without
// recursion: a boundary line of any open multipart ends the part in hand (and closes
// the containers inside that multipart).
#include "report/mime/preview.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "report/mime/text.h"
#include "common/safe_text.h"
#include "common/text/ascii.h"
#include "common/text/charsets.h"

namespace brindlow {
namespace report {

namespace {

using mime::Transfer;
using tools::asciiLowered;
using tools::equalsFolded;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// "2,000".
std::string withThousands(size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// A name from the message, as a note may show it: short, and safe.
std::string shownName(std::string_view name) {
    constexpr size_t kMax = 40;
    std::string out = tools::safeText(name.substr(0, kMax));
    if (name.size() > kMax) out += "...";
    return out;
}

// ---- header fields ----------------------------------------------------------------

// Reads a structured field value (RFC 2045 Content-Type and the like): tokens, quoted
// strings, and comments in parentheses, which are skipped.
class ValueReader {
public:
    explicit ValueReader(std::string_view s) : s_(s) {}

    bool atEnd() { skipSpace(); return i_ >= s_.size(); }
    bool take(char c) {
        skipSpace();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // A token: anything but blanks, controls and the special characters.
    std::string_view token() {
        skipSpace();
        const size_t start = i_;
        while (i_ < s_.size() && isTokenChar(s_[i_])) ++i_;
        return s_.substr(start, i_ - start);
    }
    // A parameter value: a quoted string, or (more leniently than a token) everything up
    // to a blank or ";", so that boundary==_x= and the like are read as meant.
    std::string value() {
        skipSpace();
        std::string out;
        if (i_ < s_.size() && s_[i_] == '"') {
            ++i_;
            while (i_ < s_.size() && s_[i_] != '"') {
                if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
                out += s_[i_++];
            }
            if (i_ < s_.size()) ++i_;
            return out;
        }
        while (i_ < s_.size() && s_[i_] != ';' && !isBlank(s_[i_])) out += s_[i_++];
        return out;
    }
    // Past the next ";" outside quotes (what is left of a parameter that makes no sense).
    void skipParameter() {
        bool quoted = false;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '"') quoted = !quoted;
            if (c == ';' && !quoted) return;
            i_ += c == '\\' && quoted && i_ + 1 < s_.size() ? 2 : 1;
        }
    }

private:
    static bool isTokenChar(char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b > 0x20 && b < 0x7F && std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
    }
    void skipSpace() {
        while (i_ < s_.size()) {
            if (isBlank(s_[i_]) || s_[i_] == '\r' || s_[i_] == '\n') {
                ++i_;
            } else if (s_[i_] == '(') {
                int depth = 0;
                while (i_ < s_.size()) {
                    const char c = s_[i_++];
                    if (c == '\\') {
                        if (i_ < s_.size()) ++i_;
                    } else if (c == '(') {
                        ++depth;
                    } else if (c == ')' && --depth == 0) {
                        break;
                    }
                }
            } else {
                return;
            }
        }
    }

    std::string_view s_;
    size_t i_ = 0;
};

struct PartHeaders {
    std::string type, subtype;  // lower case
    std::string charset;        // as given, in small letters, blanks and quotes off; empty when not given
    std::string boundary;       // as given
    Transfer transfer = Transfer::identity;
    std::string transferName;   // lower case, when one is given
    bool attachment = false;
};

// The first value of each field that matters, unfolded.
struct Fields {
    std::optional<std::string> contentType, transfer, disposition;
};

void collectFields(std::string_view block, Fields* fields) {
    std::string* target = nullptr;  // the field whose continuation lines follow
    size_t start = 0;
    while (start <= block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string_view::npos) end = block.size();
        const std::string_view line = block.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        if (isBlank(line[0])) {
            if (target != nullptr) target->append(line);
            continue;
        }
        target = nullptr;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        std::optional<std::string>* slot = nullptr;
        if (equalsFolded(name, "content-type")) slot = &fields->contentType;
        if (equalsFolded(name, "content-transfer-encoding")) slot = &fields->transfer;
        if (equalsFolded(name, "content-disposition")) slot = &fields->disposition;
        if (slot != nullptr && !slot->has_value()) {
            slot->emplace(line.substr(colon + 1));
            target = &**slot;
        }
    }
}

// A part's headers; without a (readable) Content-Type, the type its place gives it.
PartHeaders parseHeaders(std::string_view block, bool digestChild) {
    Fields fields;
    collectFields(block, &fields);
    PartHeaders h;
    bool typed = false;
    if (fields.contentType) {
        ValueReader r(*fields.contentType);
        const std::string type = asciiLowered(r.token());
        if (!type.empty() && r.take('/')) {
            const std::string subtype = asciiLowered(r.token());
            if (!subtype.empty()) {
                typed = true;
                h.type = type;
                h.subtype = subtype;
                bool haveCharset = false, haveBoundary = false;
                while (!r.atEnd()) {
                    if (!r.take(';')) {
                        r.skipParameter();
                        continue;
                    }
                    // RFC 2231 names (charset*, boundary*0) are other names: ignored.
                    const std::string name = asciiLowered(r.token());
                    if (name.empty() || !r.take('=')) {
                        r.skipParameter();
                        continue;
                    }
                    std::string value = r.value();
                    if (name == "charset" && !haveCharset) {
                        h.charset = asciiLowered(tools::bareCharsetName(value));
                        haveCharset = true;
                    } else if (name == "boundary" && !haveBoundary) {
                        h.boundary = std::move(value);
                        haveBoundary = true;
                    }
                }
            }
        }
    }
    if (!typed) {
        h.type = digestChild ? "message" : "text";
        h.subtype = digestChild ? "rfc822" : "plain";
    }
    if (fields.transfer) {
        ValueReader r(*fields.transfer);
        h.transferName = asciiLowered(r.token());
        if (h.transferName == "base64") h.transfer = Transfer::base64;
        if (h.transferName == "quoted-printable") h.transfer = Transfer::quotedPrintable;
    }
    if (fields.disposition) {
        ValueReader r(*fields.disposition);
        h.attachment = asciiLowered(r.token()) == "attachment";
    }
    return h;
}

// A header line begins with a field name (printable ASCII, then ":") or, folded, a blank.
bool isHeaderLine(std::string_view line) {
    if (line.empty()) return false;
    if (isBlank(line[0])) return true;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view name = trimmed(line.substr(0, colon));
    if (name.empty()) return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    }
    return true;
}

// ---- the text part in hand ---------------------------------------------------------

struct PartResult {
    std::string text;
    PreviewKind kind = PreviewKind::none;
    bool cut = false;
    std::vector<std::string> notes;  // what was done, then what went wrong
};

class TextPart {
public:
    TextPart(const PartHeaders& h, bool html, const tools::Charsets* charsets)
        : html_(html), transfer_(h.transfer), charset_(h.charset, charsets) {
        description_ = html ? "text/html shown as text" : "text/plain";
        if (h.transfer == Transfer::base64) description_ += ", base64";
        if (h.transfer == Transfer::quotedPrintable) description_ += ", quoted-printable";
        description_ += ", " + shownName(charset_.charset());
    }

    bool html() const { return html_; }
    // Nothing more is taken: the preview is full, or the base64 is broken.
    bool stopped() const { return sink_.cut() || transfer_.broken(); }

    void data(std::string_view piece, uint64_t offset) {
        if (stopped()) return;
        decoded_.clear();
        transfer_.data(piece, offset, &decoded_);
        decode(decoded_);
    }
    void lineBreak() {
        if (stopped()) return;
        decoded_.clear();
        transfer_.lineBreak(&decoded_);
        decode(decoded_);
    }

    PartResult finish() {
        if (!sink_.cut()) {
            decoded_.clear();
            transfer_.finish(&decoded_);
            decode(decoded_);
            converted_.clear();
            charset_.finish(&converted_);
            show(converted_);
            if (html_) {
                text_.clear();
                html_text_.finish(&text_);
                sink_.append(text_);
            }
        }
        sink_.finish();
        PartResult r;
        r.kind = html_ ? PreviewKind::html : PreviewKind::plain;
        r.cut = sink_.cut();
        r.text = std::move(sink_.text());
        r.notes.push_back(description_);
        if (r.cut) r.notes.push_back("cut at " + withThousands(kPreviewCharacters) + " characters");
        // Past the cut nothing counts: how far decoding went there depends on how the
        // copy was cut into pieces.
        if (transfer_.broken() && !r.cut) {
            r.notes.push_back("the text part is base64 and broken at byte " +
                              std::to_string(transfer_.brokenAt()) + " of the copy");
        }
        if (charset_.mode() == mime::CharsetDecoder::Mode::unknown) {
            r.notes.push_back("charset " + shownName(charset_.charset()) +
                              " unknown: shown as UTF-8, other bytes as escapes");
        }
        return r;
    }

    size_t retainedBytes() const {
        return decoded_.capacity() + converted_.capacity() + text_.capacity() +
               transfer_.retainedBytes() + charset_.retainedBytes() + sink_.retainedBytes();
    }

private:
    void decode(const std::string& bytes) {
        if (bytes.empty()) return;
        converted_.clear();
        charset_.decode(bytes, &converted_);
        show(converted_);
    }
    void show(const std::string& text) {
        if (text.empty()) return;
        if (!html_) {
            sink_.append(text);
            return;
        }
        text_.clear();
        html_text_.feed(text, &text_);
        sink_.append(text_);
    }

    bool html_;
    std::string description_;
    mime::TransferDecoder transfer_;
    mime::CharsetDecoder charset_;
    mime::HtmlText html_text_;
    mime::PreviewSink sink_;
    std::string decoded_, converted_, text_;  // scratch of one piece
};

}  // namespace

// ---- the previewer -----------------------------------------------------------------

class MimePreviewer::Impl {
public:
    explicit Impl(const tools::Charsets* charsets) : charsets_(charsets) { levels_.reserve(kMaxDepth); }

    void feed(std::string_view bytes);
    bool wantsMore() const { return !done_ && !finished_; }
    Preview finish();
    size_t retainedBytes() const;

private:
    // A container open around the part in hand.
    struct Level {
        std::string boundary;  // empty for message/rfc822
        bool alternative = false;
        bool digest = false;
    };
    enum class Body { headers, skip, text };
    enum class LineTarget { none, headers, text };

    // Lines.
    void lineHead(std::string_view head, bool whole, uint64_t offset);
    void lineTail(std::string_view piece, bool last, uint64_t offset);
    void deliverTail(std::string_view piece, uint64_t offset);
    void stopIfStopped();
    void lineEnd(bool hadLf);
    // Structure.
    bool matchBoundary(std::string_view line, size_t* level, bool* close) const;
    void boundary(size_t level, bool close);
    void endHeaders();
    void endPart();
    void popLevel();
    bool countPart();
    void settle();
    void appendHeader(std::string_view bytes);

    const tools::Charsets* charsets_;

    // The line in hand.
    std::string head_;
    bool inTail_ = false;   // past the head of a long line
    bool tailCr_ = false;   // a CR ended the last piece: the line's end, or a byte of it
    uint64_t offset_ = 0;   // of the next byte fed
    uint64_t lineStart_ = 0;
    bool firstLine_ = true;
    LineTarget target_ = LineTarget::none;

    // The structure.
    std::vector<Level> levels_;
    Body body_ = Body::headers;
    std::string headerBlock_;
    size_t parts_ = 1;
    bool pendingBreak_ = false;  // a text line's end, held until the next line is no boundary
    std::optional<TextPart> current_;

    // What was found.
    std::optional<PartResult> kept_;  // text/html within a multipart/alternative, ...
    size_t keptLevel_ = 0;            // ... which may still hold a text/plain
    std::optional<PartResult> final_;
    std::string unshown_;  // why the first text part that showed nothing showed nothing
    bool done_ = false, finished_ = false;
    bool tooDeep_ = false, tooManyParts_ = false, headerCut_ = false, noBoundary_ = false;
};

void MimePreviewer::Impl::feed(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size() && wantsMore()) {
        const char* at = bytes.data() + pos;
        const size_t avail = bytes.size() - pos;
        if (!inTail_) {
            const size_t window = std::min(kLineHeadBytes - head_.size(), avail);
            const void* lf = std::memchr(at, '\n', window);
            if (lf != nullptr) {
                const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - at);
                std::string_view line(at, n);
                if (!head_.empty()) {
                    head_.append(at, n);
                    line = head_;
                }
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                pos += n + 1;
                offset_ += n + 1;
                lineHead(line, true, lineStart_);
                lineEnd(true);
                head_.clear();
                lineStart_ = offset_;
                continue;
            }
            head_.append(at, window);
            pos += window;
            offset_ += window;
            if (head_.size() == kLineHeadBytes) {
                // A long line: its head now, the rest in pieces. A CR at the head's end
                // may be the line's own end: held back like one at a piece's end.
                inTail_ = true;
                std::string_view h = head_;
                tailCr_ = h.back() == '\r';
                if (tailCr_) h.remove_suffix(1);
                lineHead(h, false, lineStart_);
                head_.clear();
            }
            continue;
        }
        const void* lf = std::memchr(at, '\n', avail);
        const size_t n = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - at) : avail;
        lineTail(std::string_view(at, n), lf != nullptr, offset_);
        pos += n;
        offset_ += n;
        if (lf != nullptr) {
            ++pos;
            ++offset_;
            inTail_ = false;
            lineEnd(true);
            lineStart_ = offset_;
        }
    }
}

void MimePreviewer::Impl::lineTail(std::string_view piece, bool last, uint64_t offset) {
    if (tailCr_) {
        tailCr_ = false;
        if (!(last && piece.empty())) deliverTail("\r", offset - 1);
    }
    if (!piece.empty() && piece.back() == '\r') {
        piece.remove_suffix(1);
        if (!last) tailCr_ = true;
    }
    while (!piece.empty() && wantsMore()) {
        const size_t n = std::min(piece.size(), kPieceBytes);
        deliverTail(piece.substr(0, n), offset);
        piece.remove_prefix(n);
        offset += n;
    }
}

void MimePreviewer::Impl::deliverTail(std::string_view piece, uint64_t offset) {
    if (target_ == LineTarget::headers) {
        appendHeader(piece);
    } else if (target_ == LineTarget::text && current_) {
        current_->data(piece, offset);
        stopIfStopped();
    }
}

void MimePreviewer::Impl::stopIfStopped() {
    // A part that takes nothing more ends now (and the preview may be settled with it);
    // the rest of its body is skipped.
    if (!current_->stopped()) return;
    endPart();
    body_ = Body::skip;
    target_ = LineTarget::none;
}

void MimePreviewer::Impl::lineEnd(bool hadLf) {
    if (target_ == LineTarget::text && hadLf) pendingBreak_ = true;
    target_ = LineTarget::none;
}

void MimePreviewer::Impl::appendHeader(std::string_view bytes) {
    const size_t room = kMaxHeaderBlockBytes - headerBlock_.size();
    if (bytes.size() > room) {
        bytes = bytes.substr(0, room);
        headerCut_ = true;
    }
    const size_t needed = headerBlock_.size() + bytes.size();
    if (needed > headerBlock_.capacity()) {
        // Grown by doubling, never past the bound.
        headerBlock_.reserve(std::min(kMaxHeaderBlockBytes, std::max(needed, 2 * headerBlock_.capacity())));
    }
    headerBlock_.append(bytes);
}

bool MimePreviewer::Impl::matchBoundary(std::string_view line, size_t* level, bool* close) const {
    if (line.size() < 3 || line[0] != '-' || line[1] != '-') return false;
    const std::string_view rest = line.substr(2);
    for (size_t k = levels_.size(); k-- > 0;) {
        const std::string& b = levels_[k].boundary;
        if (b.empty() || rest.size() < b.size() || rest.compare(0, b.size(), b) != 0) continue;
        std::string_view after = rest.substr(b.size());
        const bool closing = after.size() >= 2 && after[0] == '-' && after[1] == '-';
        if (closing) after.remove_prefix(2);
        if (!trimmed(after).empty()) continue;
        *level = k;
        *close = closing;
        return true;
    }
    return false;
}

void MimePreviewer::Impl::lineHead(std::string_view head, bool whole, uint64_t offset) {
    if (firstLine_) {
        firstLine_ = false;
        // An mbox "From " line before the message's own headers is not one of them.
        if (head.substr(0, 5) == "From ") return;
    }
    size_t level = 0;
    bool close = false;
    if (whole && matchBoundary(head, &level, &close)) {
        boundary(level, close);
        return;
    }
    // Each turn either takes the line or moves into a part (at most kMaxDepth times).
    while (wantsMore()) {
        switch (body_) {
        case Body::headers:
            if (head.empty() && whole) {
                endHeaders();
                return;
            }
            if (isHeaderLine(head)) {
                if (!headerBlock_.empty()) appendHeader("\n");
                appendHeader(head);
                target_ = LineTarget::headers;
                return;
            }
            endHeaders();  // no blank line: the body begins here
            continue;
        case Body::skip:
            return;
        case Body::text:
            if (pendingBreak_) {
                current_->lineBreak();
                pendingBreak_ = false;
            }
            current_->data(head, offset);
            target_ = LineTarget::text;
            stopIfStopped();
            return;
        }
    }
}

void MimePreviewer::Impl::endHeaders() {
    const bool digestChild = !levels_.empty() && levels_.back().digest;
    const PartHeaders h = parseHeaders(headerBlock_, digestChild);
    headerBlock_.clear();
    body_ = Body::skip;
    const size_t depth = levels_.size();
    if (h.type == "multipart") {
        if (h.boundary.empty() || h.boundary.size() > kMaxBoundaryBytes) {
            noBoundary_ = true;
        } else if (depth >= kMaxDepth) {
            tooDeep_ = true;
        } else {
            Level l;
            l.boundary = h.boundary;
            l.alternative = h.subtype == "alternative";
            l.digest = h.subtype == "digest";
            levels_.push_back(std::move(l));  // its preamble is skipped
        }
        return;
    }
    if (h.type == "message" && (h.subtype == "rfc822" || h.subtype == "global")) {
        // A message inside (unless encoded, which leaves its structure out of reach).
        if (h.transfer != Transfer::identity) return;
        if (depth >= kMaxDepth) {
            tooDeep_ = true;
            return;
        }
        levels_.push_back(Level());
        if (!countPart()) return;
        body_ = Body::headers;
        return;
    }
    if (h.type != "text" || h.attachment || final_) return;
    const bool html = h.subtype == "html";
    if (!html && h.subtype != "plain") return;
    if (kept_ && html) return;  // text/html is in hand; only text/plain may take its place
    current_.emplace(h, html, charsets_);
    pendingBreak_ = false;
    body_ = Body::text;
}

void MimePreviewer::Impl::endPart() {
    pendingBreak_ = false;
    if (!current_) return;
    PartResult r = current_->finish();
    current_.reset();
    if (r.text.empty()) {
        // Nothing to show: the search goes on, and the reason is kept in case it ends.
        if (unshown_.empty()) {
            unshown_ = r.notes.size() > 1 ? r.notes.back() : "the text part is empty";
        }
        return;
    }
    if (r.kind == PreviewKind::html) {
        for (size_t k = levels_.size(); k-- > 0;) {
            if (levels_[k].alternative) {
                kept_ = std::move(r);
                keptLevel_ = k;
                return;
            }
        }
    }
    kept_.reset();
    final_ = std::move(r);
    done_ = true;
}

void MimePreviewer::Impl::popLevel() {
    levels_.pop_back();
    if (kept_ && levels_.size() <= keptLevel_) settle();
}

bool MimePreviewer::Impl::countPart() {
    if (++parts_ <= kMaxParts) return true;
    tooManyParts_ = true;
    settle();
    return false;
}

void MimePreviewer::Impl::settle() {
    if (!final_ && kept_) {
        final_ = std::move(kept_);
        kept_.reset();
    }
    done_ = true;
}

void MimePreviewer::Impl::boundary(size_t level, bool close) {
    if (body_ == Body::text) endPart();
    pendingBreak_ = false;
    while (wantsMore() && levels_.size() > level + 1) popLevel();
    if (!wantsMore()) return;
    if (close) {
        popLevel();  // what follows, up to an outer boundary, is its epilogue
        body_ = Body::skip;
        return;
    }
    if (!countPart()) return;
    headerBlock_.clear();
    body_ = Body::headers;
}

Preview MimePreviewer::Impl::finish() {
    if (finished_) return Preview();
    if (wantsMore()) {
        // The last line, when the copy does not end with a line end.
        if (inTail_) {
            tailCr_ = false;  // a CR at the very end is the line's end
            lineEnd(false);
        } else if (!head_.empty()) {
            std::string last = std::move(head_);
            std::string_view line = last;
            if (line.back() == '\r') line.remove_suffix(1);
            lineHead(line, true, lineStart_);
            lineEnd(false);
        }
        if (body_ == Body::text) endPart();
        while (!levels_.empty() && wantsMore()) popLevel();
        settle();
    }
    finished_ = true;

    Preview p;
    std::vector<std::string> notes;
    if (final_) {
        p.text = std::move(final_->text);
        p.kind = final_->kind;
        p.cut = final_->cut;
        notes = std::move(final_->notes);
    } else {
        notes.push_back(unshown_.empty() ? "no text part" : unshown_);
    }
    if (tooDeep_) notes.push_back("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (tooManyParts_) {
        notes.push_back("more than " + std::to_string(kMaxParts) + " parts: only the first " +
                        std::to_string(kMaxParts) + " looked at");
    }
    if (headerCut_) {
        notes.push_back("a header block longer than " + std::to_string(kMaxHeaderBlockBytes / 1024) +
                        " KiB: the rest of it not read");
    }
    if (noBoundary_) notes.push_back("a multipart part without a usable boundary");
    for (size_t i = 0; i < notes.size(); ++i) {
        if (i > 0) p.note += "; ";
        p.note += notes[i];
    }
    return p;
}

size_t MimePreviewer::Impl::retainedBytes() const {
    size_t n = head_.capacity() + headerBlock_.capacity() + unshown_.capacity() +
               levels_.capacity() * sizeof(Level);
    for (const Level& l : levels_) n += l.boundary.capacity();
    if (current_) n += current_->retainedBytes();
    if (kept_) n += kept_->text.capacity();
    if (final_) n += final_->text.capacity();
    return n;
}

// ---- the public face ---------------------------------------------------------------

MimePreviewer::MimePreviewer(const tools::Charsets* charsets) : impl_(new Impl(charsets)) {}
MimePreviewer::~MimePreviewer() = default;
void MimePreviewer::feed(std::string_view bytes) { impl_->feed(bytes); }
bool MimePreviewer::wantsMore() const { return impl_->wantsMore(); }
Preview MimePreviewer::finish() { return impl_->finish(); }
size_t MimePreviewer::retainedBytes() const { return impl_->retainedBytes(); }

tools::Status previewFile(tools::ReadableFile& file, char* chunk, size_t chunkSize,
                          const tools::Charsets* charsets, Preview* out) {
    MimePreviewer previewer(charsets);
    tools::Status status;
    while (previewer.wantsMore()) {
        size_t got = 0;
        status = file.read(chunk, chunkSize, &got);
        if (!status.ok() || got == 0) break;
        previewer.feed(std::string_view(chunk, std::min(got, chunkSize)));
    }
    *out = previewer.finish();
    return status;
}

}  // namespace report
}  // namespace brindlow
