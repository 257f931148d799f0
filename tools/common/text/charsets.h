// The charsets of mail, known once for every tool: a table of each charset with its name
// and aliases from IANA's character-set registry (and the few other names mail programs
// write), the Windows code page that converts it, and whether the portable code decodes
// it itself (UTF-8 and US-ASCII, and the single-byte tables of windows-1252, which also
// reads ISO-8859-1, and ISO-8859-15); one normaliser of names and one lookup. Every
// other charset is converted by the platform's Charsets (on Windows
// common/win/charsets.h). decodeCharset is the one way from a charset's bytes to UTF-8:
// the store's header texts (Subject, From, search) and the report's preview both go
// through it, so the same bytes in the same charset read the same in both.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brindlow {
namespace tools {

// What the portable code decodes itself.
enum class BuiltInCharset {
    none,         // the platform converts it, or nothing does
    utf8,         // UTF-8 and US-ASCII: an ASCII text is UTF-8, and 8-bit bytes in a
                  // text labelled ASCII are read as UTF-8
    windows1252,  // also for ISO-8859-1, as mail programs and browsers read it: a text
                  // that says Latin-1 and holds 0x80-0x9F means windows-1252's quotes
    iso885915,
};

// One row of the table.
struct CharsetEntry {
    const char* name;     // as the registry writes it ("ISO-8859-1")
    const char* aliases;  // blank-separated: the registry's aliases, then other names in use
    unsigned codePage;    // the Windows code page that converts it
    BuiltInCharset builtIn;
};

// The table, in its order (for its tests).
struct CharsetTable {
    const CharsetEntry* entries;
    size_t size;
};
CharsetTable charsetTable();

// What a lookup finds.
struct Charset {
    const char* name = "";  // the table's name; "" for a code page named by its number only
    unsigned codePage = 0;  // 0: none
    BuiltInCharset builtIn = BuiltInCharset::none;
};

// A charset name as mail writes it with the blanks and quotes around it taken off
// ("\"UTF-8\" " is "UTF-8"): the name a person is shown.
std::string_view bareCharsetName(std::string_view name);
// The form names are compared in: bare, ASCII letters in small letters, '_' as '-'
// (the registry writes "ISO_8859-1" and "ISO-8859-1", mail both and "iso_8859-1" too).
std::string normalizeCharsetName(std::string_view name);

// The charset a name stands for: a name or alias of the table, or a Windows code page by
// its number ("windows-NNN", "cpNNN", "ibmNNN", "x-cpNNN"), which is the table's
// charset of that code page when it has one ("cp1252" is windows-1252). Nothing for a
// name it does not know.
std::optional<Charset> lookUpCharset(std::string_view name);

// What a conversion does with bytes the charset does not define.
enum class OnInvalid {
    refuse,      // the whole text is refused and nothing appended (a header word is then
                 // shown as stored)
    bestEffort,  // the rest is kept: ill-formed UTF-8 as it is (for the escaping to
                 // show), a byte a code page lacks as the platform's stand-in for it
};

// The charsets the platform converts. Conversions stand alone: no state carries from
// one call to the next (mail's charsets that have state, as ISO-2022-JP, return to
// ASCII before every line end, and callers hand over whole lines).
class Charsets {
public:
    virtual ~Charsets() = default;
    // Whether charset (one with a code page) can be converted here.
    virtual bool converts(const Charset& charset) const = 0;
    // Appends the UTF-8 form of bytes. With refuse, false when some byte is not valid in
    // the charset (as far as the platform tells), and nothing appended. With bestEffort,
    // true; what it appends need not be valid UTF-8 (it is escaped before anyone sees it).
    virtual bool toUtf8(const Charset& charset, std::string_view bytes, OnInvalid onInvalid,
                        std::string* out) const = 0;
    // 8-bit text that names no charset (a header's own bytes), in the system's code page:
    // the one the plug-in's host runs in.
    virtual void localToUtf8(std::string_view bytes, std::string* out) const = 0;
};

// The code point of a byte in a built-in single-byte charset (windows1252, iso885915).
char32_t singleByteCodePoint(BuiltInCharset charset, unsigned char byte);

enum class Decoded { ok, unknown, invalid };

// Appends the UTF-8 form of bytes in charset: the built-in charsets here, the others
// through platform (null: none). unknown when neither decodes it, invalid when refuse
// refused the bytes; in both cases nothing is appended.
Decoded decodeCharset(const Charset& charset, std::string_view bytes, OnInvalid onInvalid,
                      const Charsets* platform, std::string* out);

}  // namespace tools
}  // namespace brindlow
