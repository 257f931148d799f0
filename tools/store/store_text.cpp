// Readable header texts, CSV fields and text search for the store tool. Called by the
// search and export commands for every shown field; whatever cannot be decoded is kept
// as it was stored, and every read is bounded by the size it is given.
#include "store_text.h"

#include <cstring>

namespace brindlow {
namespace store {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

constexpr size_t kCharsetCapacity = 64;

// One encoded word as it stands in the text.
struct EncodedWord {
    char charset[kCharsetCapacity];  // without a "*language" suffix
    char encoding;                   // 'q' or 'b'
    const char* payload;
    size_t payloadSize;
    size_t end;  // offset just past its "?="
};

bool isWordByte(char c) { return c > ' ' && c < 0x7f && c != '?'; }

bool parseWord(const char* text, size_t size, size_t at, EncodedWord& w) {
    if (at + 1 >= size || text[at] != '=' || text[at + 1] != '?') return false;
    size_t i = at + 2, start = i;
    while (i < size && isWordByte(text[i])) ++i;
    size_t charsetSize = i - start;
    if (charsetSize == 0 || charsetSize >= kCharsetCapacity || i >= size || text[i] != '?') return false;
    const char* star = static_cast<const char*>(std::memchr(text + start, '*', charsetSize));
    size_t kept = star ? static_cast<size_t>(star - (text + start)) : charsetSize;
    if (kept == 0) return false;
    std::memcpy(w.charset, text + start, kept);
    w.charset[kept] = '\0';
    if (i + 2 >= size || text[i + 2] != '?') return false;
    w.encoding = lower(text[i + 1]);
    if (w.encoding != 'q' && w.encoding != 'b') return false;
    i += 3;
    w.payload = text + i;
    while (i < size && isWordByte(text[i])) ++i;
    if (i + 1 >= size || text[i] != '?' || text[i + 1] != '=') return false;
    w.payloadSize = static_cast<size_t>(text + i - w.payload);
    w.end = i + 2;
    return true;
}

// Appends the word's bytes to scratch[*used ..]; false when it is not valid Q or B, or
// does not fit.
bool decodeWord(const EncodedWord& w, unsigned char* scratch, size_t capacity, size_t* used) {
    size_t n = *used;
    const char* p = w.payload;
    const size_t size = w.payloadSize;
    if (w.encoding == 'q') {
        for (size_t i = 0; i < size; ++i) {
            unsigned char byte = static_cast<unsigned char>(p[i]);
            if (p[i] == '_') {
                byte = ' ';
            } else if (p[i] == '=') {
                if (i + 2 >= size) return false;
                int high = hexValue(p[i + 1]), low = hexValue(p[i + 2]);
                if (high < 0 || low < 0) return false;
                byte = static_cast<unsigned char>(high * 16 + low);
                i += 2;
            }
            if (n == capacity) return false;
            scratch[n++] = byte;
        }
    } else {
        size_t data = size;
        while (data > 0 && p[data - 1] == '=') --data;
        if (size - data > 2 || (size % 4 != 0 && size != data) || data % 4 == 1) return false;
        uint32_t bits = 0;
        int count = 0;
        for (size_t i = 0; i < data; ++i) {
            int v = base64Value(p[i]);
            if (v < 0) return false;
            bits = (bits << 6) | static_cast<uint32_t>(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                if (n == capacity) return false;
                scratch[n++] = static_cast<unsigned char>(bits >> count);
                bits &= (1u << count) - 1;
            }
        }
    }
    *used = n;
    return true;
}

bool sameCharset(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

// The pieces of one header value on their way out.
class Decoder {
public:
    Decoder(const char* text, size_t size, Charsets& charsets, unsigned char* scratch, size_t capacity,
            TextBuilder& out)
        : text_(text), size_(size), charsets_(charsets), scratch_(scratch), capacity_(capacity), out_(out),
          rawIsUtf8_(isUtf8(reinterpret_cast<const unsigned char*>(text), size)) {}

    void run() {
        size_t i = 0;
        while (i < size_) {
            EncodedWord w;
            if (parseWord(text_, size_, i, w)) {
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
            size_t next = i + 1;
            while (next < size_ && !(text_[next] == '=' && next + 1 < size_ && text_[next + 1] == '?')) ++next;
            raw(i, next);
            i = next;
        }
        flushRun();
        releaseGap(size_);
    }

private:
    void raw(size_t from, size_t to) {
        if (to <= from) return;
        if (rawIsUtf8_) out_.append(text_ + from, to - from);
        else charsets_.localToUtf8(reinterpret_cast<const unsigned char*>(text_ + from), to - from, out_);
    }

    // Blanks after a word are shown only when no word follows them.
    void releaseGap(size_t end) {
        if (holding_) raw(gapStart_, end);
        holding_ = false;
        afterWord_ = false;
    }

    void word(size_t at, const EncodedWord& w) {
        if (running_ && !sameCharset(charset_, w.charset)) flushRun();
        if (!running_) {
            // A run starts empty, so it only fails to take the word when the word alone
            // is too big or not valid.
            used_ = 0;
            std::memcpy(charset_, w.charset, sizeof charset_);
        }
        size_t used = used_;
        if (decodeWord(w, scratch_, capacity_, &used)) {
            if (!running_) runStart_ = at;
            running_ = true;
            used_ = used;
            runEnd_ = w.end;
            holding_ = false;  // the blanks between two words are not part of the text
            afterWord_ = true;
            return;
        }
        if (running_) {
            flushRun();
            used = 0;
            if (decodeWord(w, scratch_, capacity_, &used)) {
                std::memcpy(charset_, w.charset, sizeof charset_);
                running_ = true;
                runStart_ = at;
                used_ = used;
                runEnd_ = w.end;
                holding_ = false;
                afterWord_ = true;
                return;
            }
        }
        releaseGap(at);
        raw(at, w.end);  // not a valid word: as stored
    }

    void flushRun() {
        if (!running_) return;
        running_ = false;
        if (!charsets_.toUtf8(charset_, scratch_, used_, out_)) raw(runStart_, runEnd_);
    }

    const char* text_;
    size_t size_;
    Charsets& charsets_;
    unsigned char* scratch_;
    size_t capacity_;
    TextBuilder& out_;
    bool rawIsUtf8_;
    bool running_ = false;
    char charset_[kCharsetCapacity] = {};
    size_t used_ = 0, runStart_ = 0, runEnd_ = 0;
    bool afterWord_ = false, holding_ = false;
    size_t gapStart_ = 0;
};

}  // namespace

void ByteSink::put(const char* text) { put(text, std::strlen(text)); }

bool isUtf8(const unsigned char* s, size_t size) {
    size_t i = 0;
    while (i < size) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07;
        else return false;
        if (size - i <= n) return false;  // the sequence runs past the end
        for (size_t k = 1; k <= n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

void appendReadable(const char* text, size_t size, Charsets& charsets, TextBuilder& out) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (isUtf8(bytes, size)) out.append(text, size);
    else charsets.localToUtf8(bytes, size, out);
}

void decodeHeaderText(const char* text, size_t size, Charsets& charsets, unsigned char* scratch,
                      size_t scratchCapacity, TextBuilder& out) {
    Decoder(text, size, charsets, scratch, scratchCapacity, out).run();
}

bool containsFolded(const char* haystack, size_t haystackSize, const char* needle, size_t needleSize) {
    if (needleSize == 0) return true;
    for (size_t i = 0; i + needleSize <= haystackSize; ++i) {
        size_t k = 0;
        while (k < needleSize && lower(haystack[i + k]) == lower(needle[k])) ++k;
        if (k == needleSize) return true;
    }
    return false;
}

void putCsvField(ByteSink& sink, const char* text, size_t size) {
    bool quote = false;
    for (size_t i = 0; i < size && !quote; ++i)
        quote = text[i] == ',' || text[i] == '"' || text[i] == '\r' || text[i] == '\n';
    if (!quote) {
        sink.put(text, size);
        return;
    }
    sink.put("\"", 1);
    size_t from = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '"') continue;
        sink.put(text + from, i + 1 - from);  // through the quote, then the quote again
        sink.put("\"", 1);
        from = i + 1;
    }
    sink.put(text + from, size - from);
    sink.put("\"", 1);
}

size_t utf8Prefix(const char* text, size_t size, size_t maxCodePoints) {
    size_t i = 0, points = 0;
    while (i < size) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (points == maxCodePoints) break;
            ++points;
        }
        ++i;
    }
    return i;
}

size_t utf8Length(const char* text, size_t size) {
    size_t points = 0;
    for (size_t i = 0; i < size; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++points;
    return points;
}

}  // namespace store
}  // namespace brindlow
