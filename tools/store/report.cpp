// The report's own rules (store_report.h): result texts into their pieces, From values,
// a copy's detail, the page's JSON strings and the export command's quoting. Called for
// each message the report holds; bad input is read as far as it goes, never refused.
#include "store/report.h"

#include <algorithm>

#include "common/safe_text.h"
#include "common/text/utf8.h"

namespace brindlow {
namespace store {
namespace {

// Turns what the log lines and quarantine copies hold into values and text for the report page. A
// result text is matched against known forms from the most specific to the loosest, and a From
// value is split before it is decoded. A copy is read once in chunks that go to the header
// collector and the MIME previewer side by side, until both have enough; the detail they fill is
// then written as JSON. The other helpers quote, fold, date or encode single values, and nothing
// is remembered from one call to the next.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of a dotted IPv4 address at the start of text ("192.0.2.1", each part at
// most 255), followed by the end or a blank; 0 when there is none.
size_t addressAt(std::string_view text) {
    size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return 0;
            ++at;
        }
        size_t digits = 0;
        int value = 0;
        // Up to four digits are read so that a fourth is noticed and refused below; the bound also
        // keeps value at 9999 or less, however long the run of digits is.
        while (at < text.size() && isDigit(text[at]) && digits < 4) {
            value = value * 10 + (text[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return 0;
    }
    if (at < text.size() && text[at] != ' ') return 0;
    return at;
}

// substr stops at the end of text, so a text shorter than prefix compares unequal and nothing past
// its end is read.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The pieces after the list and match pieces: nothing, " body" or " TEXT".
void takeKindPiece(std::string_view rest, ReportReason& r) {
    if (rest.empty()) return;
    if (rest == " body") {
        r.body = true;
        return;
    }
    // Callers pass a rest that is empty or starts with a blank, so dropping one character leaves
    // the match text. " body" counts as a match on the body only when nothing follows it: " body
    // x" is the match text "body x".
    r.hasMatch = true;
    r.match = std::string(rest.substr(1));
}

// The range 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return. The
// parameter is unsigned so that bytes from 0x80 up do not turn negative.
bool isSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Returns a view into the caller's bytes, which must outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && isSpace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The safe form of line, cut so that it holds at most room bytes: whole characters
// (an escape is never split). Sets *cut when anything was left out.
std::string safePrefix(std::string_view line, size_t room, bool* cut) {
    std::string whole = tools::safeText(line);
    // *cut is left as it is here, so a true that the caller has already set stays true.
    if (whole.size() <= room) return whole;
    *cut = true;
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        const tools::Utf8Unit u = tools::utf8At(line, at);
        // An invalid byte is taken singly, so at always moves on and the loop ends.
        const size_t n = u.valid ? u.length : 1;
        const std::string piece = tools::safeText(line.substr(at, n));
        // Stops at the first piece that does not fit, even if a later one would, so the result
        // remains a true beginning of the line.
        if (out.size() + piece.size() > room) break;
        out += piece;
        at += n;
    }
    return out;
}

// Collects a copy's header lines from chunks: up to the first empty line, each line
// without its line end, held to the byte bound as safe text.
class HeaderCollector {
public:
    // room_ is one budget for all the lines together and shrinks as they are stored. detail is
    // held by reference and must outlive the collector.
    HeaderCollector(uint64_t bound, MessageDetail& detail) : room_(bound), detail_(detail) {}

    bool done() const { return done_; }

    // A line may be spread over several chunks: its beginning waits in line_ until a line feed or
    // finish() ends it.
    void feed(std::string_view bytes) {
        while (!done_ && !bytes.empty()) {
            const size_t lf = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, lf);
            // A line longer than the room left is cut anyway: hold one byte more than fits.
            const size_t keep = std::min<size_t>(piece.size(), room_ + 2 > line_.size() ? room_ + 2 - line_.size() : 0);
            // With room_ at 10, line_ never grows past 12 bytes, which leaves space for a '\r' and
            // for one byte too many. The rest of the line is skipped, not stored.
            line_.append(piece.substr(0, keep));
            if (keep < piece.size()) overlong_ = true;
            if (lf == std::string_view::npos) return;
            endLine();
            bytes.remove_prefix(lf + 1);
        }
    }

    // The end of the copy: a last line without its line end is still a line.
    void finish() {
        // Once done_ is set, feed ignores further bytes and a second finish() adds nothing.
        if (!done_ && !line_.empty()) endLine();
        done_ = true;
    }

private:
    void endLine() {
        std::string_view text = line_;
        // In an overlong line the last byte held comes from the middle of the line, so a '\r'
        // there is not its line end.
        if (!overlong_ && !text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (text.empty() && !overlong_) {
            done_ = true;  // the blank line that ends the header
            return;
        }
        // A line that arrives when no room is left counts as cut, although nothing of it is
        // stored. Headers that fill the bound exactly are not marked as cut unless another line
        // follows.
        bool cut = overlong_ || room_ == 0;
        std::string safe = room_ == 0 ? std::string() : safePrefix(text, room_, &cut);
        // safePrefix returns at most room_ bytes, so this unsigned subtraction cannot wrap. With a
        // bound of 20, a first line of 12 leaves 8; a second line of 12 is cut to 8 and ends the
        // collection.
        room_ -= safe.size();
        if (!safe.empty()) detail_.headers.push_back(std::move(safe));
        if (cut) {
            detail_.headersCut = true;
            done_ = true;
        }
        // text is a view into line_, so the line may be cleared only after safePrefix has used it.
        line_.clear();
        overlong_ = false;
    }

    uint64_t room_;
    MessageDetail& detail_;
    std::string line_;
    bool overlong_ = false, done_ = false;
};

}  // namespace

// The switch has no default, so compilers that check enum switches can point out a new enumerator;
// the return after it catches values outside the enum.
const char* listName(ReportReason::List list) {
    switch (list) {
    case ReportReason::List::blist: return "blist";
    case ReportReason::List::wlist: return "wlist";
    case ReportReason::List::aWlist: return "a-wlist";
    case ReportReason::List::named: return "named";
    case ReportReason::List::words: return "words";
    case ReportReason::List::timeOut: return "time-out";
    case ReportReason::List::none: return "none";
    case ReportReason::List::unclear: return "unclear";
    }
    return "unclear";
}

// The order of the tests decides: time-out, the three fixed lists, a named list found by its
// address, " body" alone, and last any other words. The original text is kept in r.text whichever
// form matches.
ReportReason parseReason(std::string_view text) {
    ReportReason r;
    r.text = std::string(text);
    if (trimmed(text).empty()) return r;
    // The word must end the text or be followed by a blank, so " time-outs" is not taken. "
    // time-out " is ten characters long, and what follows them becomes the name.
    if (text == " time-out" || startsWith(text, " time-out ")) {
        r.list = ReportReason::List::timeOut;
        if (text.size() > 10) r.name = std::string(text.substr(10));
        return r;
    }
    struct Fixed {
        const char* word;
        ReportReason::List list;
    };
    static const Fixed kFixed[] = {{" blist", ReportReason::List::blist},
                                   {" wlist", ReportReason::List::wlist},
                                   {" a-wlist", ReportReason::List::aWlist}};
    for (const Fixed& f : kFixed) {
        const std::string_view word = f.word;
        // The prefix alone does not decide: " blister" starts with " blist" too, but its rest is
        // neither " from" nor a blank and an address, so it falls through to the looser forms
        // below.
        if (!startsWith(text, word)) continue;
        std::string_view rest = text.substr(word.size());
        if (rest == " from" || startsWith(rest, " from ")) {
            r.list = f.list;
            r.by = ReportReason::By::from;
            takeKindPiece(rest.substr(5), r);
            return r;
        }
        if (!rest.empty() && rest[0] == ' ') {
            const size_t n = addressAt(rest.substr(1));
            if (n > 0) {
                r.list = f.list;
                r.by = ReportReason::By::address;
                r.address = std::string(rest.substr(1, n));
                takeKindPiece(rest.substr(1 + n), r);
                return r;
            }
        }
    }
    // text[0] exists, since an empty or blank text has already returned.
    if (text[0] != ' ') {
        r.list = ReportReason::List::unclear;
        return r;
    }
    // A named list: " NAME ADDRESS", the name possibly empty.
    for (size_t at = 1; at < text.size(); ++at) {
        if (text[at] != ' ') continue;
        const size_t n = addressAt(text.substr(at + 1));
        if (n == 0) continue;
        r.list = ReportReason::List::named;
        r.name = std::string(text.substr(1, at - 1));
        r.address = std::string(text.substr(at + 1, n));
        takeKindPiece(text.substr(at + 1 + n), r);
        return r;
    }
    if (text == " body") {
        r.body = true;
        return r;
    }
    // Words that are neither a list nor an address: a list text (type 8), a match text
    // (kind 4), both, with or without " body" after them. The words do not tell which,
    // so none is picked.
    r.list = ReportReason::List::words;
    r.name = std::string(text.substr(1));
    return r;
}

// Both results are cleared first, so a part that the value lacks comes back empty.
void splitFrom(std::string_view value, const tools::Charsets& charsets, std::string* name, std::string* address) {
    name->clear();
    address->clear();
    size_t angle = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // Inside quotes the character after a backslash is skipped, so an escaped quote does not
        // end the quoted name. A '<' inside quotes belongs to the name as well.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '<') {
            angle = i;
            break;
        }
    }
    std::string_view namePart;
    if (angle != std::string_view::npos) {
        namePart = value.substr(0, angle);
        std::string_view addr = value.substr(angle + 1);
        const size_t close = addr.find('>');
        // Without a closing '>' everything after the '<' is taken as the address.
        if (close != std::string_view::npos) addr = addr.substr(0, close);
        *address = std::string(trimmed(addr));
    } else if (value.find('@') != std::string_view::npos) {
        *address = std::string(trimmed(value));
        // A bare address leaves the name empty.
        return;
    } else {
        namePart = value;
    }
    namePart = trimmed(namePart);
    std::string unquoted;
    // The size test keeps a single '"' from counting as both the opening and the closing quote.
    if (namePart.size() >= 2 && namePart.front() == '"' && namePart.back() == '"') {
        const std::string_view inner = namePart.substr(1, namePart.size() - 2);
        for (size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
            unquoted += inner[i];
        }
        // namePart now points into unquoted, which is declared outside this block so that it still
        // exists when the name is decoded.
        namePart = unquoted;
    }
    std::string decoded;
    // Decoding comes after the split, so a quote or '<' that appears only in the decoded text
    // cannot move the border between name and address.
    decodeHeaderText(namePart, charsets, &decoded);
    *name = std::string(trimmed(decoded));
}

void appendJsonString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            switch (b) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            // '<', '>' and '&' are valid in JSON as they are; written as escapes, they cannot form
            // a tag that ends the script element when the JSON stands inside a page.
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                } else {
                    out += static_cast<char>(b);
                }
            }
            ++at;
            continue;
        }
        const tools::Utf8Unit u = tools::utf8At(text, at);
        if (!u.valid) {
            out += "\\ufffd";  // for each byte of an ill-formed sequence
            ++at;
        } else if (u.codePoint == 0x2028 || u.codePoint == 0x2029) {
            // JSON permits these two separators, but older JavaScript treats them as line ends
            // inside a string literal.
            out += u.codePoint == 0x2028 ? "\\u2028" : "\\u2029";
            at += u.length;
        } else {
            out.append(text.substr(at, u.length));
            at += u.length;
        }
    }
    out += '"';
}

tools::Status readDetail(tools::ReadableFile& copy, char* chunk, size_t chunkSize, uint64_t headerBytes,
                         const tools::Charsets* charsets, MessageDetail* out) {
    *out = MessageDetail();
    HeaderCollector headers(headerBytes, *out);
    report::MimePreviewer previewer(charsets);
    tools::Status status;
    for (;;) {
        size_t got = 0;
        status = copy.read(chunk, chunkSize, &got);
        if (!status.ok() || got == 0) break;
        const std::string_view bytes(chunk, got);
        headers.feed(bytes);
        // The previewer gets the same bytes from the start of the copy, header included, not just
        // the body.
        if (previewer.wantsMore()) previewer.feed(bytes);
        // Stops as soon as neither consumer needs more, so a large copy is not read to its end.
        if (headers.done() && !previewer.wantsMore()) break;
    }
    // Both consumers are finished even after a failed read, so what was read before it still
    // shows; the note and the returned status report the failure.
    headers.finish();
    report::Preview preview = previewer.finish();
    out->preview = std::move(preview.text);
    out->previewNote = std::move(preview.note);
    if (!status.ok()) {
        if (!out->previewNote.empty()) out->previewNote += "; ";
        out->previewNote += "the copy could not be read to its end";
    }
    return status;
}

// An empty detail gives {"headers":[],"headersCut":false,"preview":"","previewNote":""}. All text
// goes through appendJsonString, so the braces and commas written here stay the structure.
void appendDetailJson(std::string& out, const MessageDetail& detail) {
    out += "{\"headers\":[";
    for (size_t i = 0; i < detail.headers.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(out, detail.headers[i]);
    }
    out += "],\"headersCut\":";
    out += detail.headersCut ? "true" : "false";
    out += ",\"preview\":";
    appendJsonString(out, detail.preview);
    out += ",\"previewNote\":";
    appendJsonString(out, detail.previewNote);
    out += '}';
}

std::string cmdArgument(std::string_view text) {
    // An empty argument needs quotes, or it would vanish from the command line.
    bool quote = text.empty();
    for (char c : text)
        if (c == ' ' || c == '\t' || std::string_view("&|<>^()%!,;=").find(c) != std::string_view::npos) quote = true;
    if (!quote) return std::string(text);
    // A program reads backslashes before a quote as escaping it: those that end the
    // argument are doubled (a path cannot hold '"' itself).
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == '\\') ++trailing;
    return "\"" + std::string(text) + std::string(trailing, '\\') + "\"";
}

// Bytes from 0x80 up are left alone, so UTF-8 text stays intact and the result does not depend on
// the locale.
std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string dateOfDay(int64_t day) {
    // Howard Hinnant's civil_from_days.
    const int64_t z = day + 719468;
    // Division rounds toward zero, so a negative z is shifted first to round down; doe then stays
    // between 0 and 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here, which puts the leap day at the year's end. For day 0, doy is
    // 306 and mp 10, which gives January 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before: day 0 has y at 1969 here and
    // becomes 1970.
    if (m <= 2) ++y;
    char text[16];
    const auto two = [](int64_t v, char* at) {
        at[0] = static_cast<char>('0' + v / 10);
        at[1] = static_cast<char>('0' + v % 10);
    };
    text[0] = static_cast<char>('0' + (y / 1000) % 10);
    text[1] = static_cast<char>('0' + (y / 100) % 10);
    text[2] = static_cast<char>('0' + (y / 10) % 10);
    text[3] = static_cast<char>('0' + y % 10);
    text[4] = '-';
    two(m, text + 5);
    text[7] = '-';
    two(d, text + 8);
    // The length is given because text has no terminating zero. The four year digits hold years 0
    // to 9999.
    return std::string(text, 10);
}

void appendBase64(std::string& out, std::string_view bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t at = 0;
    while (at + 3 <= bytes.size()) {
        // The casts to unsigned char keep a byte from 0x80 up from spreading its sign over the
        // other two.
        const uint32_t v = (static_cast<unsigned char>(bytes[at]) << 16) |
                           (static_cast<unsigned char>(bytes[at + 1]) << 8) | static_cast<unsigned char>(bytes[at + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
        at += 3;
    }
    // One or two bytes left over are padded with '=': "M" becomes "TQ==" and "Ma" becomes "TWE=".
    // Data passed in several calls therefore needs pieces whose length is a multiple of three,
    // except the last.
    const size_t left = bytes.size() - at;
    if (left == 0) return;
    uint32_t v = static_cast<unsigned char>(bytes[at]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += left == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
}

}  // namespace store
}  // namespace brindlow
