// How Korvane classified one replayed message, as plain values: the fields a manifest
// entry or a command-line option can set. Used by the manifest reader, the option parser
// and brindlow-replay's record builder; a value that does not fit is refused with text.
#pragma once

#include <cstdint>
#include <string>

namespace brindlow {
namespace replay {

// Room that Korvane's MatchInfo gives its inline texts, each NUL included: matchText
// runs up to listRef, and listRef's inline text up to the account pointer.
constexpr size_t kMatchTextRoom = 8;
constexpr size_t kInlineListRoom = 24;

struct Classification {
    int32_t isSpam = 0;
    int32_t isWhitelisted = 0;
    int32_t matchKind = 0;
    int32_t listType = 0;
    std::string matchText;  // inline, at most kMatchTextRoom - 1 bytes
    std::string listText;   // list type 7: the list's name; time-out or type 8: inline
    bool hasListText = false;
    uint8_t address[4] = {0, 0, 0, 0};
    std::string server = "pop.example.org";
    std::string user = "reader";
    int32_t auxFlag = 0;

    // Where the list type and list text were last set, for messages about their pairing
    // ("file:line: field ..." or "option ...").
    std::string listTypeWhere = "the default list type";
    std::string listTextWhere;
};

// The fields by name, as both the manifest and the options spell them.
enum class Field { spam, whitelisted, matchKind, listType, matchText, listText, address, server, user, auxFlag };

struct FieldName {
    Field field;
    const char* manifestName;  // "listType"
    const char* optionName;    // "--list-type"
    const char* valueHelp;     // what a good value looks like
};
constexpr int kFieldCount = 10;
extern const FieldName kFieldNames[kFieldCount];

// The field with this manifest name, or null.
const FieldName* fieldByManifestName(const std::string& name);
// The field with this option name ("--list-type"), or null.
const FieldName* fieldByOptionName(const std::string& name);

// A value as the manifest or the command line gives it, before it is checked.
struct RawValue {
    enum Kind { boolean, integer, text, other };
    explicit RawValue(Kind k = other) : kind(k) {}
    Kind kind;
    bool flag = false;
    int64_t number = 0;  // integers that do not fit int64 arrive as other
    std::string string;  // the text, or how an other value looks
};

// Sets one field of c from raw. On a value the field cannot take returns false with a
// reason ("expected an integer ..., got ...") in error and c unchanged. where names the
// value for the later pairing checks.
bool setField(Classification& c, Field field, const RawValue& raw, const std::string& where,
              std::string* error);

// A value given on the command line: "--spam" alone is true; numbers and texts as typed.
RawValue rawFromOptionText(Field field, const std::string& text);

// The checks that need the whole classification: a list type 7 needs a list name; an
// inline list text (time-out or list type 8) must fit its room. False with a message
// that names where the offending values were set.
bool checkClassification(const Classification& c, std::string* error);

// Parses "a.b.c.d" (four decimal numbers 0-255, nothing else); false when malformed.
bool parseAddress(const std::string& text, uint8_t out[4]);

}  // namespace replay
}  // namespace brindlow
