// A configuration's settings file: the key table, the rule that judges one line, and the
// pipeline that finds, reads and applies the file. Called by ConfigRegistry::loadConfig and
// the check tool; unusable lines are reported, never fatal; paths that do not fit are refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config_record.h"
#include "os/os.h"

namespace brindlow {

enum class SettingsKind { flag, width };

struct SettingsKey {
    const char* key;               // upper case; matched at the start of a line, case ignored
    int32_t ConfigRecord::*field;  // the field the key sets
    SettingsKind kind;             // flag: set to 1; width: the number after the key
    int32_t defaultValue;          // the value before any settings file is read
};

// Tried in this order; the first key a line begins with wins. No key begins with
// another, so the order only matters to anyone who adds one.
constexpr int kSettingsKeyCount = 15;
extern const SettingsKey kSettingsKeys[];

// Every flag 0 and every width its default; id and directory are left as they are.
void setDefaults(ConfigRecord& record);

// The number at the start of text, as atoi reads it: leading white space (space, \t,
// \n, \v, \f, \r) skipped, an optional sign, then decimal digits up to the first other
// character; 0 when there are no digits. Values beyond the int32 range saturate at
// INT32_MAX or INT32_MIN, so both C runtimes give the same answer.
int32_t parseWidth(const char* text);

struct SettingsLineVerdict {
    enum Kind { applied, ignored, unknown } kind;
    const SettingsKey* key;  // the matching key when applied, else null
    int32_t value;           // what the key's field becomes when applied, else 0
};

// One delivered line (or piece of a long line), NUL-terminated, line feed included
// when it has one. A line beginning with a key (ASCII letters compared without regard
// to case) applies it; a line beginning with white space or '#' is ignored; anything
// else is unknown. Bytes from 128 up are never white space.
SettingsLineVerdict judgeSettingsLine(const char* line);

// Sets the key's field when the verdict is applied; otherwise leaves the record alone.
void applySettingsVerdict(ConfigRecord& record, const SettingsLineVerdict& verdict);

constexpr size_t kSettingsPathCapacity = 260;  // a candidate path, its NUL included
constexpr int kSettingsLineCapacity = 1024;    // one read: at most 1023 characters
constexpr char kSettingsFileName[] = "config.dat";
constexpr char kDefaultSettingsFileName[] = "default_config.dat";
constexpr char kUnknownSettingCaption[] = "Unknown plugin setting";

// Opens, for reading in text mode, the first of: directory + "config.dat" (appended
// directly, the directory ends in its separator), then "default_config.dat" in the
// folder of the module file (everything up to and including its last backslash). A
// candidate that does not fit kSettingsPathCapacity is refused, never cut, and so is
// the second one when the module path cannot be had or holds no backslash. Returns
// the open file with its path in pathOut, or null with pathOut empty.
// REQUIRES: directory is not null.
OsFile* openSettingsFile(Os& os, const char* directory, char (&pathOut)[kSettingsPathCapacity]);

// One piece as readSettingsLines delivers it to its visitor. A line longer than a read
// holds arrives as several pieces, each judged on its own; they share a lineNumber.
struct SettingsPiece {
    const char* text;     // as delivered: NUL-terminated, its line feed included if any
    int lineNumber;       // physical line in the file, from 1
    bool continuesLine;   // a later piece of a line that did not fit one read
    SettingsLineVerdict verdict;
    // The bytes the read delivered, NUL bytes of the file included: text[0, length) is
    // the whole read, longer than the C string when the piece holds a NUL.
    size_t length = 0;
};

// Called once per piece, after the piece has been applied to the record. The piece's
// text lives only for the call.
using SettingsPieceVisitor = void (*)(void* context, const SettingsPiece& piece);

// Reads file line by line until end of file or a read error (both simply end the
// reading), judges each piece, applies it to record and shows it to visit (may be
// null), then closes file. Takes ownership of file, which must not be null.
void readSettingsLines(Os& os, OsFile* file, ConfigRecord& record, SettingsPieceVisitor visit,
                       void* context);

// The whole step of loadConfig: open the settings file for directory, apply its lines
// to record, and show every unknown piece, exactly as delivered, in a warning box
// captioned "Unknown plugin setting". Neither file opens: nothing changes, nothing shown.
void readSettingsFile(Os& os, ConfigRecord& record, const char* directory);

}  // namespace brindlow
