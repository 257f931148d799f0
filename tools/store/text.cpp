// Readable header texts, CSV fields and text search for the store tool. Called by the
// search and export commands for every shown field; whatever cannot be decoded is kept
// as it was stored, and every read is bounded by the text it is given.
#include "store/text.h"

#include "common/digit_values.h"
#include "common/safe_text.h"

namespace brindlow {
namespace store {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

using tools::base64DigitValue;
using tools::hexDigitValue;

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
    w.encoding = lower(text[i + 1]);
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
    const std::string_view p = w.payload;
    const size_t size = p.size();
    if (w.encoding == 'q') {
        for (size_t i = 0; i < size; ++i) {
            char byte = p[i];
            if (p[i] == '_') {
                byte = ' ';
            } else if (p[i] == '=') {
                const int high = i + 2 < size ? hexDigitValue(p[i + 1]) : -1;
                const int low = i + 2 < size ? hexDigitValue(p[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    bytes.resize(before);
                    return false;
                }
                byte = static_cast<char>(high * 16 + low);
                i += 2;
            }
            bytes += byte;
        }
        return true;
    }
    size_t data = size;
    while (data > 0 && p[data - 1] == '=') --data;
    if (size - data > 2 || (size % 4 != 0 && size != data) || data % 4 == 1) return false;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < data; ++i) {
        const int v = base64DigitValue(p[i]);
        if (v < 0) {
            bytes.resize(before);
            return false;
        }
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>(bits >> count);
            bits &= (1u << count) - 1;
        }
    }
    return true;
}

bool sameCharset(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The pieces of one header value on their way out.
class Decoder {
public:
    Decoder(std::string_view text, Charsets& charsets, std::string* out)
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
        if (running_ && !sameCharset(charset_, w.charset)) flushRun();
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
        if (!charsets_.toUtf8(charset_, bytes_, &out_)) raw(runStart_, runEnd_);
    }

    std::string_view text_;
    Charsets& charsets_;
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

void appendReadable(std::string_view text, Charsets& charsets, std::string* out) {
    if (tools::isUtf8(text)) out->append(text);
    else charsets.localToUtf8(text, out);
}

void decodeHeaderText(std::string_view text, Charsets& charsets, std::string* out) {
    Decoder(text, charsets, out).run();
}

void decodeFromText(std::string_view text, Charsets& charsets, std::string* out) {
    const size_t angle = text.find('<');
    if (angle == std::string_view::npos) {
        decodeHeaderText(text, charsets, out);
        return;
    }
    decodeHeaderText(text.substr(0, angle), charsets, out);
    appendReadable(text.substr(angle), charsets, out);
}

bool containsFolded(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && lower(haystack[i + k]) == lower(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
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

size_t utf8Prefix(std::string_view text, size_t maxCodePoints) {
    size_t i = 0, points = 0;
    while (i < text.size()) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (points == maxCodePoints) break;
            ++points;
        }
        ++i;
    }
    return i;
}

size_t utf8Length(std::string_view text) {
    size_t points = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++points;
    return points;
}

}  // namespace store
}  // namespace brindlow
