// The charset table and its lookup (charsets.h), and the built-in decoders. Called for
// every run of encoded words the store shows and every text part the report previews;
// a name it does not know, or bytes a charset refuses, leave the caller to show the
// text as stored or as escapes.
#include "common/text/charsets.h"

#include "common/text/ascii.h"
#include "common/text/utf8.h"

namespace brindlow {
namespace tools {

namespace {

using B = BuiltInCharset;

// Names as the registry (https://www.iana.org/assignments/character-sets) writes them,
// its aliases first; the names after them are ones mail programs write that it does not
// list. A name is compared normalized, so "ISO_8859-1" also stands for "iso-8859-1".
constexpr CharsetEntry kCharsets[] = {
    {"UTF-8", "csUTF8 utf8 unicode-1-1-utf-8 x-unicode20utf8", 65001, B::utf8},
    {"US-ASCII",
     "iso-ir-6 ANSI_X3.4-1968 ANSI_X3.4-1986 ISO_646.irv:1991 ISO646-US us IBM367 cp367 csASCII ascii",
     20127, B::utf8},
    {"ISO-8859-1", "ISO_8859-1:1987 iso-ir-100 ISO_8859-1 latin1 l1 IBM819 CP819 csISOLatin1 iso8859-1 iso88591 latin-1",
     28591, B::windows1252},
    {"ISO-8859-2", "ISO_8859-2:1987 iso-ir-101 ISO_8859-2 latin2 l2 csISOLatin2", 28592, B::none},
    {"ISO-8859-3", "ISO_8859-3:1988 iso-ir-109 ISO_8859-3 latin3 l3 csISOLatin3", 28593, B::none},
    {"ISO-8859-4", "ISO_8859-4:1988 iso-ir-110 ISO_8859-4 latin4 l4 csISOLatin4", 28594, B::none},
    {"ISO-8859-5", "ISO_8859-5:1988 iso-ir-144 ISO_8859-5 cyrillic csISOLatinCyrillic", 28595, B::none},
    {"ISO-8859-6", "ISO_8859-6:1987 iso-ir-127 ISO_8859-6 ECMA-114 ASMO-708 arabic csISOLatinArabic", 28596,
     B::none},
    {"ISO-8859-7", "ISO_8859-7:1987 iso-ir-126 ISO_8859-7 ELOT_928 ECMA-118 greek greek8 csISOLatinGreek", 28597,
     B::none},
    {"ISO-8859-8", "ISO_8859-8:1988 iso-ir-138 ISO_8859-8 hebrew csISOLatinHebrew", 28598, B::none},
    {"ISO-8859-8-I", "ISO_8859-8-I csISO88598I", 38598, B::none},
    {"ISO-8859-9", "ISO_8859-9:1989 iso-ir-148 ISO_8859-9 latin5 l5 csISOLatin5", 28599, B::none},
    {"ISO-8859-13", "csISO885913", 28603, B::none},
    {"ISO-8859-15", "ISO_8859-15 Latin-9 csISO885915 iso8859-15 iso885915 latin9 l9 csisolatin9 iso_8859-15:1998",
     28605, B::iso885915},
    {"windows-1250", "cswindows1250", 1250, B::none},
    {"windows-1251", "cswindows1251", 1251, B::none},
    {"windows-1252", "cswindows1252 cp-1252 windows1252", 1252, B::windows1252},
    {"windows-1253", "cswindows1253", 1253, B::none},
    {"windows-1254", "cswindows1254", 1254, B::none},
    {"windows-1255", "cswindows1255", 1255, B::none},
    {"windows-1256", "cswindows1256", 1256, B::none},
    {"windows-1257", "cswindows1257", 1257, B::none},
    {"windows-1258", "cswindows1258", 1258, B::none},
    {"KOI8-R", "csKOI8R", 20866, B::none},
    {"KOI8-U", "csKOI8U", 21866, B::none},
    {"IBM866", "cp866 866 csIBM866", 866, B::none},
    {"IBM850", "cp850 850 csPC850Multilingual", 850, B::none},
    {"IBM437", "cp437 437 csPC8CodePage437", 437, B::none},
    {"windows-874", "cswindows874", 874, B::none},
    {"TIS-620", "csTIS620", 874, B::none},
    {"Shift_JIS", "MS_Kanji csShiftJIS sjis x-sjis", 932, B::none},
    {"Windows-31J", "csWindows31J", 932, B::none},
    {"EUC-JP", "Extended_UNIX_Code_Packed_Format_for_Japanese csEUCPkdFmtJapanese", 20932, B::none},
    {"ISO-2022-JP", "csISO2022JP", 50220, B::none},
    {"GB2312", "csGB2312", 936, B::none},
    {"GBK", "CP936 MS936 windows-936 csGBK x-gbk", 936, B::none},
    {"GB18030", "csGB18030", 54936, B::none},
    {"HZ-GB-2312", "", 52936, B::none},
    {"Big5", "csBig5", 950, B::none},
    {"Big5-HKSCS", "csBig5HKSCS", 950, B::none},
    {"EUC-KR", "csEUCKR", 949, B::none},
    {"KS_C_5601-1987", "iso-ir-149 KS_C_5601-1989 KSC_5601 korean csKSC56011987", 949, B::none},
    {"ISO-2022-KR", "csISO2022KR", 50225, B::none},
    {"UTF-7", "csUTF7", 65000, B::none},
    {"macintosh", "mac csMacintosh x-mac-roman", 10000, B::none},
};

// windows-1252 from 0x80; its five unassigned bytes map to the C1 controls, as Windows
// maps them (and they are then shown as escapes).
constexpr char32_t kWindows1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// ISO-8859-15: Latin-1 but for eight letters and the euro sign.
constexpr char32_t kIso885915[128] = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0xA0, 0xA1, 0xA2, 0xA3, 0x20AC, 0xA5, 0x0160, 0xA7, 0x0161, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0x017D, 0xB5, 0xB6, 0xB7, 0x017E, 0xB9, 0xBA, 0xBB, 0x0152, 0x0153, 0x0178, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Quotes are stripped along with blanks because a MIME parameter may be written quoted, as in
// charset="utf-8".
bool isBlankOrQuote(char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; }

// One character always becomes one character, so normalizing never changes a name's length;
// sameName relies on that.
char normalizedChar(char c) { return c == '_' ? '-' : asciiLower(c); }

// Whether a name of the table (which has no blanks or quotes around it) normalizes to
// the given normalized name; compared in place, as lookups are made for every word.
bool sameName(std::string_view tableName, std::string_view normalizedName) {
    // Unequal lengths can never match, and equal ones keep the index below inside both names. Only
    // the table's side is normalized here; the caller must pass the other already normalized.
    if (tableName.size() != normalizedName.size()) return false;
    for (size_t i = 0; i < tableName.size(); ++i)
        if (normalizedChar(tableName[i]) != normalizedName[i]) return false;
    return true;
}

// The name handed out is the entry's main one, whichever alias was asked for: a lookup of "latin1"
// answers "ISO-8859-1".
Charset charsetOf(const CharsetEntry& e) {
    Charset c;
    c.name = e.name;
    c.codePage = e.codePage;
    c.builtIn = e.builtIn;
    return c;
}

// Whether normalizedName is one of the entry's names.
bool names(const CharsetEntry& e, std::string_view normalizedName) {
    if (sameName(e.name, normalizedName)) return true;
    // The aliases are one string separated by blanks, cut up as views without allocating. An entry
    // with an empty string skips the loop and has its main name alone.
    std::string_view aliases = e.aliases;
    while (!aliases.empty()) {
        const size_t blank = aliases.find(' ');
        // For the last alias no blank is found, and substr with npos takes all that is left; the
        // loop then ends below.
        const std::string_view alias = aliases.substr(0, blank);
        // Two blanks in a row would give an empty alias, which is passed over.
        if (!alias.empty() && sameName(alias, normalizedName)) return true;
        if (blank == std::string_view::npos) break;
        aliases.remove_prefix(blank + 1);
    }
    return false;
}

// "cp1251" with prefix "cp": 1251. At most six digits; 0 is no code page.
bool numberAfter(std::string_view name, std::string_view prefix, unsigned* out) {
    // The name must be longer than the prefix, so "cp" alone is refused. The prefix is compared
    // exactly and must therefore be written in small letters, as the name is already normalized.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    unsigned value = 0;
    for (char c : name.substr(prefix.size())) {
        // The limit is tested before the multiplication: 99999 may take one more digit and become
        // at most 999999, so the value cannot overflow. It looks at the value and not at the count
        // of digits, so leading zeros do not use it up.
        if (c < '0' || c > '9' || value > 99999) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    *out = value;
    // The number has been stored even when it is 0 and the answer is false, so a caller must go by
    // the result and not by the value.
    return value != 0;
}

// Appends the bytes as UTF-8, with the table covering only the upper half. With windows-1252 the
// byte 80 is entry 0, U+20AC, and E9 is entry 0x69, U+00E9, which goes out as C3 A9.
void appendSingleByte(const char32_t* table, std::string_view bytes, std::string* out) {
    for (const char c : bytes) {
        // Where char is signed, E9 would be negative, pass the test for ASCII and be copied
        // unchanged.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out->push_back(c);
        } else {
            appendUtf8(*out, table[b - 0x80]);
        }
    }
}

}  // namespace

// The count comes from the array itself, so an entry added to the table needs no change here.
CharsetTable charsetTable() { return CharsetTable{kCharsets, sizeof kCharsets / sizeof kCharsets[0]}; }

// The result is a view into the caller's text and is good only as long as that is. Blanks and
// quotes inside the name stay; a name made of nothing else comes back empty.
std::string_view bareCharsetName(std::string_view name) {
    while (!name.empty() && isBlankOrQuote(name.front())) name.remove_prefix(1);
    while (!name.empty() && isBlankOrQuote(name.back())) name.remove_suffix(1);
    return name;
}

// Brings a name to the form that sameName expects on its right side: "ISO_8859-1" in quotes
// becomes iso-8859-1 without them.
std::string normalizeCharsetName(std::string_view name) {
    std::string out(bareCharsetName(name));
    for (char& c : out) c = normalizedChar(c);
    return out;
}

// Goes from the exact to the general: first all the names and aliases, then a code page number in
// the name, first looked for in the table and then taken as it is. No result means that the name
// is empty or fits none of these.
std::optional<Charset> lookUpCharset(std::string_view name) {
    const std::string normalized = normalizeCharsetName(name);
    if (normalized.empty()) return std::nullopt;
    // The names must come before the numbers. "cp936" is an alias of GBK and is found here; by its
    // number it would come out as GB2312, the first entry with that page.
    for (const CharsetEntry& e : kCharsets)
        if (names(e, normalized)) return charsetOf(e);
    unsigned codePage = 0;
    // This finds common spellings the table does not list: "cp1251" is no alias of windows-1251
    // but leads to it by its number. The order of the four does not matter, as none of the
    // prefixes begins with another.
    if (!numberAfter(normalized, "windows-", &codePage) && !numberAfter(normalized, "cp", &codePage) &&
        !numberAfter(normalized, "ibm", &codePage) && !numberAfter(normalized, "x-cp", &codePage))
        return std::nullopt;
    // Several entries share a page and the first one wins, so "cp932" answers Shift_JIS and not
    // Windows-31J. Reordering the table changes such answers.
    for (const CharsetEntry& e : kCharsets)
        if (e.codePage == codePage) return charsetOf(e);
    // A page the table lacks is still passed on by its number, without a name from the table;
    // whether it can be converted is asked only in decodeCharset.
    Charset c;
    c.codePage = codePage;
    return c;
}

// Every charset other than iso885915 is read by the windows-1252 table, utf8 and none included, so
// the answer has a meaning only for the single-byte ones.
char32_t singleByteCodePoint(BuiltInCharset charset, unsigned char byte) {
    if (byte < 0x80) return byte;
    return (charset == BuiltInCharset::iso885915 ? kIso885915 : kWindows1252)[byte - 0x80];
}

// The decoded text is appended to out, and what out already holds is kept. The built-in decoders
// come first, so their charsets decode alike with or without a platform.
Decoded decodeCharset(const Charset& charset, std::string_view bytes, OnInvalid onInvalid,
                      const Charsets* platform, std::string* out) {
    switch (charset.builtIn) {
    case BuiltInCharset::utf8:
        // The check covers all the bytes before any is appended, so a refusal leaves out as it
        // was. In the other mode the bytes go through unchanged, bad ones included, and the caller
        // must be ready for them. US-ASCII takes this way too, so UTF-8 text labelled as ASCII is
        // still read.
        if (onInvalid == OnInvalid::refuse && !isUtf8(bytes)) return Decoded::invalid;
        out->append(bytes);
        return Decoded::ok;
    case BuiltInCharset::windows1252:
        // This cannot fail, as the table has an entry for each byte, so onInvalid plays no part.
        // ISO-8859-1 is decoded here as well: its byte 93 becomes the curly quote U+201C and not a
        // control character.
        appendSingleByte(kWindows1252, bytes, out);
        return Decoded::ok;
    case BuiltInCharset::iso885915:
        appendSingleByte(kIso885915, bytes, out);
        return Decoded::ok;
    case BuiltInCharset::none:
        break;
    }
    // The null test must come first, as the last one calls through the pointer. The answer unknown
    // means that nobody can decode this charset, while invalid below means that the platform knows
    // it but refused these bytes.
    if (platform == nullptr || charset.codePage == 0 || !platform->converts(charset)) return Decoded::unknown;
    return platform->toUtf8(charset, bytes, onInvalid, out) ? Decoded::ok : Decoded::invalid;
}

}  // namespace tools
}  // namespace brindlow
