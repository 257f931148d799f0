// Advice on settings lines, built on the plug-in's own judgeSettingsLine and key table so
// the check never disagrees with the plug-in. Called by brindlow-check's report; a line
// it cannot place gets no likely key rather than a wild one.
#include "check/settings_advice.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/safe_text.h"
#include "common/text/utf8.h"

namespace brindlow {
namespace check {

namespace {

// Used twice by likelyKeyFor: as the most edits a suggestion may need, and as how many characters
// shorter or longer than the key the compared start of the line may be.
constexpr int kLikelyKeyEdits = 2;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Folds ASCII letters only, whatever the locale; bytes of 0x80 and above come back unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The line without its line end.
std::string lineText(const char* text) {
    // The copy ends at the first NUL byte, so the advice built on it sees no further; nulNote
    // reports what lies beyond.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// What follows position at, with the blanks around it dropped.
std::string trimmed(const std::string& line, size_t at) {
    size_t begin = std::min(at, line.size());
    while (begin < line.size() && isBlank(line[begin])) ++begin;
    size_t end = line.size();
    while (end > begin && isBlank(line[end - 1])) --end;
    return line.substr(begin, end - begin);
}

// Where atoi's reading of a width stops: blanks, a sign, digits.
size_t endOfNumber(const std::string& line, size_t at) {
    // With at 0, " -12px" gives 4, just past the 2. " px" has no digit and gives back at itself,
    // so the caller reports the whole remainder as not read.
    size_t p = at;
    while (p < line.size() && isBlank(line[p])) ++p;
    if (p < line.size() && (line[p] == '+' || line[p] == '-')) ++p;
    size_t digits = p;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') ++p;
    return p == digits ? at : p;
}

// Finds a key anywhere in the line. Only the line is folded to upper case, so a table key holding
// a lower-case letter could not match. When several keys occur, the first in table order wins, not
// the leftmost in the line.
const SettingsKey* keyInside(const std::string& line) {
    std::string folded = line;
    for (char& c : folded) c = upper(c);
    for (int i = 0; i < kSettingsKeyCount; ++i)
        if (folded.find(kSettingsKeys[i].key) != std::string::npos) return &kSettingsKeys[i];
    return nullptr;
}

// Compares the whole remainder, so "off" matches but "off for now" does not.
bool looksLikeOff(const std::string& rest) {
    std::string folded = rest;
    for (char& c : folded) c = upper(c);
    for (const char* word : {"0", "OFF", "NO", "FALSE", "=0", "=OFF", "=NO", "=FALSE"})
        if (folded == word) return true;
    return false;
}

}  // namespace

// Counts insertions, deletions, substitutions and swaps of neighbours, ignoring ASCII case. A
// result up to limit is exact; anything greater comes back as limit + 1. "WIDHT" against "WIDTH"
// is 1, a single swap.
int editDistance(const std::string& a, const std::string& b, int limit) {
    const size_t n = a.size(), m = b.size();
    // Each character of difference in length costs at least one edit, so such a pair is settled
    // without the table.
    if ((n > m ? n - m : m - n) > static_cast<size_t>(limit)) return limit + 1;
    // Optimal string alignment: three rows are enough for the swap of neighbours.
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    // Row 0: making the first j characters of b out of nothing takes j insertions.
    for (size_t j = 0; j <= m; ++j) previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        int rowBest = current[0];
        for (size_t j = 1; j <= m; ++j) {
            int cost = upper(a[i - 1]) == upper(b[j - 1]) ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // A swap uses up two characters of both strings, so it builds on the row two back,
            // which is why before is kept.
            if (i > 1 && j > 1 && upper(a[i - 1]) == upper(b[j - 2]) &&
                upper(a[i - 2]) == upper(b[j - 1]))
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
            rowBest = std::min(rowBest, best);
        }
        // Stopping here is sound despite swaps: a row's minimum is at most one above that of the
        // row before, so when this one exceeds limit, the previous is at least limit, and a swap
        // adding 1 to it exceeds limit too.
        if (rowBest > limit) return limit + 1;
        // After both swaps before holds row i - 1 and previous row i; current holds an old row
        // that the next pass overwrites in full.
        before.swap(previous);
        previous.swap(current);
    }
    return std::min(previous[m], limit + 1);
}

// Compares each key with starts of the line of nearly its length, so a value after the key does
// not count as edits. For a key WIDTH and the line "WIDHT 12", "WIDH" and "WIDHT" both need 1
// edit, and the second wins for its equal length. Remaining ties go to the earlier key in the
// table; null means no key is within kLikelyKeyEdits.
const SettingsKey* likelyKeyFor(const char* text) {
    std::string line = lineText(text);
    const SettingsKey* best = nullptr;
    int bestEdits = kLikelyKeyEdits + 1;
    size_t bestSkew = 0;
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const std::string key = kSettingsKeys[i].key;
        for (int skew = -kLikelyKeyEdits; skew <= kLikelyKeyEdits; ++skew) {
            long length = static_cast<long>(key.size()) + skew;
            // Skips lengths that are not positive, as a very short key can give, and those beyond
            // the end of the line.
            if (length <= 0 || static_cast<size_t>(length) > line.size()) continue;
            int edits = editDistance(line.substr(0, static_cast<size_t>(length)), key,
                                     kLikelyKeyEdits);
            size_t absSkew = static_cast<size_t>(skew < 0 ? -skew : skew);
            if (edits < bestEdits || (edits == bestEdits && best != nullptr && absSkew < bestSkew)) {
                best = &kSettingsKeys[i];
                bestEdits = edits;
                bestSkew = absSkew;
            }
        }
    }
    return bestEdits <= kLikelyKeyEdits ? best : nullptr;
}

// The cut is made on the decoded text, before appendSafeText adds it to the output, so the limit
// applies to the line's characters and not to the quotes or dots.
std::string showLine(std::string_view ansi, const AnsiDecoder& decode) {
    if (!ansi.empty() && ansi.back() == '\n') ansi.remove_suffix(1);
    const std::string text = decode(ansi);
    const size_t end = tools::utf8Prefix(text, kShownCharacters);  // between characters, never inside one
    std::string out = "\"";
    tools::appendSafeText(out, std::string_view(text).substr(0, end));
    if (end < text.size()) out += "...";
    return out + "\"";
}

namespace {

// What a NUL byte in the piece hides; empty when the piece holds none.
std::string nulNote(const SettingsPiece& piece) {
    const size_t before = std::strlen(piece.text);
    if (piece.length <= before) return std::string();
    // Bytes after the first NUL: a piece of 10 bytes with its NUL after 3 leaves 6, or 5 when the
    // last is the line feed.
    size_t hidden = piece.length - before - 1;
    if (piece.text[piece.length - 1] == '\n' && hidden > 0) --hidden;  // the line end is still read
    std::string note = before == 0 ? std::string("a NUL byte begins it")
                                   : "a NUL byte follows its first " + std::to_string(before) +
                                         " byte" + (before == 1 ? "" : "s");
    note += ": the plug-in reads the line only up to it";
    if (hidden > 0)
        note += ", so the " + std::to_string(hidden) + " byte" + (hidden == 1 ? "" : "s") +
                " after it " + (hidden == 1 ? "is" : "are") + " not read";
    return note;
}

// Text joined to existing advice leaves its kind alone, so a warning stays a warning.
void addNote(LineAdvice& advice, const std::string& note) {
    if (note.empty()) return;
    if (advice.kind == LineAdvice::none) {
        advice.kind = LineAdvice::note;
        advice.text = note;
    } else {
        advice.text += "; " + note;
    }
}

LineAdvice adviseVerdict(const SettingsPiece& piece, const AnsiDecoder& decode) {
    LineAdvice advice;
    const std::string line = lineText(piece.text);
    const char* longLine =
        "the rest of a line longer than 1023 characters, read as a line of its own";

    switch (piece.verdict.kind) {
        case SettingsLineVerdict::unknown: {
            advice.kind = LineAdvice::warning;
            advice.text = "draws an \"Unknown plugin setting\" box";
            if (piece.continuesLine) advice.text += std::string("; it is ") + longLine;
            // A line shorter than three bytes compares unequal here, so the + 3 below stays inside
            // the string.
            if (line.compare(0, 3, kByteOrderMark) == 0) {
                // Judges the line as if the mark were gone: a setting that would then apply names
                // its key exactly, and only otherwise is the nearest spelling sought.
                SettingsLineVerdict rest = judgeSettingsLine(line.c_str() + 3);
                advice.likelyKey = rest.kind == SettingsLineVerdict::applied ? rest.key
                                                                             : likelyKeyFor(line.c_str() + 3);
                advice.text += "; the file begins with a UTF-8 byte-order mark: save it as "
                               "plain text (ANSI) without one";
            } else if (const SettingsKey* inside = keyInside(line)) {
                advice.likelyKey = inside;
                advice.text += std::string("; a key must begin the line: did you mean ") +
                               inside->key + "?";
                // Returns here because the question has been asked already; the shared ending
                // below would repeat it.
                return advice;
            } else {
                advice.likelyKey = likelyKeyFor(piece.text);
            }
            if (advice.likelyKey != nullptr)
                advice.text += std::string("; did you mean ") + advice.likelyKey->key + "?";
            return advice;
        }
        case SettingsLineVerdict::ignored: {
            if (line.empty() || line[0] == '#' || piece.continuesLine) return advice;
            std::string rest = trimmed(line, 0);
            if (rest.empty()) return advice;
            // Judges the line again without its outer blanks; a note is due only if that alone
            // would make it set something, so an indented comment stays silent.
            SettingsLineVerdict meant = judgeSettingsLine(rest.c_str());
            if (meant.kind != SettingsLineVerdict::applied) return advice;
            advice.kind = LineAdvice::note;
            advice.likelyKey = meant.key;
            advice.text = std::string("ignored: it begins with white space, so ") +
                          meant.key->key + " is not set; remove the white space to set it";
            return advice;
        }
        case SettingsLineVerdict::applied: {
            const SettingsKey& key = *piece.verdict.key;
            const size_t afterKey = std::strlen(key.key);
            // Tested before the value is looked at, since a setting taken from the tail of a long
            // line deserves a note even when it is well formed.
            if (piece.continuesLine) {
                advice.kind = LineAdvice::note;
                advice.likelyKey = &key;
                advice.text = std::string(longLine) + ", it sets " + key.key;
                return advice;
            }
            if (key.kind == SettingsKind::flag) {
                std::string rest = trimmed(line, afterKey);
                if (rest.empty()) return advice;
                advice.kind = LineAdvice::note;
                advice.likelyKey = &key;
                advice.text = std::string("turns ") + key.key +
                              " on: a flag line turns its flag on whatever follows the key";
                if (looksLikeOff(rest))
                    advice.text += "; to leave it off, delete the line or put # before it";
                return advice;
            }
            // For " 12 px" after the key, the number ends behind 12 and "px" is reported as not
            // read; for " 12" nothing is left and the line gets no advice.
            std::string rest = trimmed(line, endOfNumber(line, afterKey));
            if (rest.empty()) return advice;
            advice.kind = LineAdvice::note;
            advice.likelyKey = &key;
            advice.text = std::string(key.key) + " becomes " + std::to_string(piece.verdict.value) +
                          ": the number is read right after the key (blanks allowed), and " +
                          showLine(rest, decode) + " is not read";
            return advice;
        }
    }
    return advice;
}

}  // namespace

// The NUL note comes last so that it follows the verdict's text; on a line with no other advice it
// becomes the advice.
LineAdvice adviseLine(const SettingsPiece& piece, const AnsiDecoder& decode) {
    LineAdvice advice = adviseVerdict(piece, decode);
    addNote(advice, nulNote(piece));
    return advice;
}

}  // namespace check
}  // namespace brindlow
