// Readable header texts and CSV fields for the store tool. Called by the search, export
// and report commands for every shown field; whatever cannot be decoded is kept as it
// was stored, and every read is bounded by the text it is given.
#include "store/text.h"

#include <optional>

#include "common/safe_text.h"
#include "common/text/ascii.h"
#include "common/text/base64.h"
#include "common/text/quoted_printable.h"
#include "common/text/utf8.h"

namespace brindlow {
namespace store {
namespace {

// One encoded word as it stands in the text.
struct EncodedWord {
    std::string_view charset;  // without a "*language" suffix
    char encoding = 'q';       // 'q' or 'b'
    std::string_view payload;
    size_t end = 0;  // offset just past its "?="
};

bool isWordByte(char c) { return c > ' ' && c < 0x7f && c != '?'; }

bool parseWord(std::string_view text, size_t at, EncodedWord& w) {
    const size_t size = text.size();
    if (at + 1 >= size || text[at] != '=' || text[at + 1] != '?') return false;
    size_t i = at + 2;
    const size_t start = i;
    while (i < size && isWordByte(text[i])) ++i;
    const size_t charsetSize = i - start;
    if (charsetSize == 0 || i >= size || text[i] != '?') return false;
    w.charset = text.substr(start, charsetSize);
    w.charset = w.charset.substr(0, w.charset.find('*'));
    if (w.charset.empty()) return false;
    if (i + 2 >= size || text[i + 2] != '?') return false;
    w.encoding = tools::asciiLower(text[i + 1]);
    if (w.encoding != 'q' && w.encoding != 'b') return false;
    i += 3;
    const size_t payloadStart = i;
    while (i < size && isWordByte(text[i])) ++i;
    if (i + 1 >= size || text[i] != '?' || text[i + 1] != '=') return false;
    w.payload = text.substr(payloadStart, i - payloadStart);
    w.end = i + 2;
    return true;
}

// Appends the word's bytes to bytes; false, with bytes as they were, when it is not
// valid Q or B.
bool decodeWord(const EncodedWord& w, std::string& bytes) {
    const size_t before = bytes.size();
    bool ok = true;
    if (w.encoding == 'q') {
        tools::QuotedPrintableDecoder q(tools::QuotedPrintableDecoder::Form::encodedWord);
        ok = q.take(w.payload, &bytes) && q.finish(&bytes);
    } else {
        tools::Base64Decoder b(tools::Base64Decoder::Form::encodedWord);
        for (size_t i = 0; ok && i < w.payload.size(); ++i) ok = b.take(w.payload[i], &bytes);
        ok = ok && b.finish(&bytes);
    }
    if (!ok) bytes.resize(before);
    return ok;
}

// The pieces of one header value on their way out.
class Decoder {
public:
    Decoder(std::string_view text, const tools::Charsets& charsets, std::string* out)
        : text_(text), charsets_(charsets), out_(*out), rawIsUtf8_(tools::isUtf8(text)) {}

    void run() {
        const size_t size = text_.size();
        size_t i = 0;
        while (i < size) {
            EncodedWord w;
            if (parseWord(text_, i, w)) {
                word(i, w);
                i = w.end;
                continue;
            }
            if (afterWord_ && (text_[i] == ' ' || text_[i] == '\t')) {
                if (!holding_) gapStart_ = i;
                holding_ = true;
                ++i;
                continue;
            }
            // Plain text up to the next possible encoded word.
            flushRun();
            releaseGap(i);
            size_t next = text_.find("=?", i + 1);
            if (next == std::string_view::npos) next = size;
            raw(i, next);
            i = next;
        }
        flushRun();
        releaseGap(size);
    }

private:
    void raw(size_t from, size_t to) {
        if (to <= from) return;
        const std::string_view piece = text_.substr(from, to - from);
        if (rawIsUtf8_) out_.append(piece);
        else charsets_.localToUtf8(piece, &out_);
    }

    // Blanks after a word are shown only when no word follows them.
    void releaseGap(size_t end) {
        if (holding_) raw(gapStart_, end);
        holding_ = false;
        afterWord_ = false;
    }

    void startRun(size_t at, const EncodedWord& w) {
        running_ = true;
        runStart_ = at;
        charset_ = w.charset;
        bytes_.clear();
    }

    void took(const EncodedWord& w) {
        runEnd_ = w.end;
        holding_ = false;  // the blanks between two words are not part of the text
        afterWord_ = true;
    }

    void word(size_t at, const EncodedWord& w) {
        if (running_ && !tools::equalsFolded(charset_, w.charset)) flushRun();
        const bool wasRunning = running_;
        if (!running_) startRun(at, w);
        if (decodeWord(w, bytes_)) {
            took(w);
            return;
        }
        if (wasRunning) {
            // A bad word ends the run before it; it is shown as stored on its own.
            flushRun();
        }
        running_ = false;
        releaseGap(at);
        raw(at, w.end);  // not a valid word: as stored
    }

    void flushRun() {
        if (!running_) return;
        running_ = false;
        const std::optional<tools::Charset> charset = tools::lookUpCharset(charset_);
        if (!charset || tools::decodeCharset(*charset, bytes_, tools::OnInvalid::refuse, &charsets_, &out_) !=
                            tools::Decoded::ok)
            raw(runStart_, runEnd_);
    }

    std::string_view text_;
    const tools::Charsets& charsets_;
    std::string& out_;
    bool rawIsUtf8_;
    bool running_ = false;
    std::string_view charset_;
    std::string bytes_;  // the decoded bytes of the run of words in hand
    size_t runStart_ = 0, runEnd_ = 0;
    bool afterWord_ = false, holding_ = false;
    size_t gapStart_ = 0;
};

}  // namespace

void appendReadable(std::string_view text, const tools::Charsets& charsets, std::string* out) {
    if (tools::isUtf8(text)) out->append(text);
    else charsets.localToUtf8(text, out);
}

void decodeHeaderText(std::string_view text, const tools::Charsets& charsets, std::string* out) {
    Decoder(text, charsets, out).run();
}

void decodeFromText(std::string_view text, const tools::Charsets& charsets, std::string* out) {
    const size_t angle = text.find('<');
    if (angle == std::string_view::npos) {
        decodeHeaderText(text, charsets, out);
        return;
    }
    decodeHeaderText(text.substr(0, angle), charsets, out);
    appendReadable(text.substr(angle), charsets, out);
}

void appendCsvField(std::string& out, std::string_view text, bool fromTree) {
    out += '"';
    if (fromTree && !text.empty()) {
        const char first = text.front();
        if (first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r')
            out += '\'';
    }
    const std::string safe = tools::safeText(text);
    for (char c : safe) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void trimWhiteSpace(std::string& field) {
    const auto white = [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); };
    size_t end = field.size(), start = 0;
    while (start < end && white(static_cast<unsigned char>(field[start]))) ++start;
    while (end > start && white(static_cast<unsigned char>(field[end - 1]))) --end;
    field.erase(end);
    field.erase(0, start);
}

}  // namespace store
}  // namespace brindlow
