// The classification fields, their names and the checks on their values. Called by the
// manifest reader and brindlow-replay's option parser; every refusal says what was
// wanted and what was given (a given text through tools::safeText), and leaves the
// classification as it was.
#include "replay/classification.h"

#include <cstring>

#include "common/safe_text.h"

namespace brindlow {
namespace replay {

// valueHelp follows "expected" in a refusal, so it has to read on from there: "expected an integer
// (1 to 8 name a list; others none), got true". A field without a row could not be found by either
// name, and nameOf() would describe it with the first row's words.
const FieldName kFieldNames[kFieldCount] = {
    {Field::spam, "spam", "--spam", "true or false (or an integer: non-zero is spam)"},
    {Field::whitelisted, "whitelisted", "--whitelisted", "true or false (or an integer)"},
    {Field::matchKind, "matchKind", "--match-kind",
     "an integer (2 body, 3 time-out, 4 match text, others nothing)"},
    {Field::listType, "listType", "--list-type", "an integer (1 to 8 name a list; others none)"},
    {Field::matchText, "matchText", "--match-text", "a text of at most 7 bytes"},
    {Field::listText, "listText", "--list-text",
     "a text (a list name for list type 7; at most 23 bytes inline for a time-out or type 8)"},
    {Field::address, "address", "--address", "a dotted IPv4 address such as 192.0.2.10"},
    {Field::server, "server", "--server", "a text (the account's server name)"},
    {Field::user, "user", "--user", "a text (the account's user name)"},
    {Field::auxFlag, "auxFlag", "--aux-flag", "true or false (or an integer)"},
};

// Exact, case-sensitive match; null for an unknown name. The pointer goes into the constant table,
// so the caller never frees it.
const FieldName* fieldByManifestName(const std::string& name) {
    for (const FieldName& f : kFieldNames)
        if (name == f.manifestName) return &f;
    return nullptr;
}

// The name is compared with its dashes: "--spam" is found, "spam" is not.
const FieldName* fieldByOptionName(const std::string& name) {
    for (const FieldName& f : kFieldNames)
        if (name == f.optionName) return &f;
    return nullptr;
}

namespace {

const FieldName& nameOf(Field field) {
    for (const FieldName& f : kFieldNames)
        if (f.field == field) return f;
    return kFieldNames[0];
}

// Of the given values only a text gets quotation marks, so a refusal tells the text "5" from the
// integer 5.
std::string shown(const RawValue& raw) {
    switch (raw.kind) {
        case RawValue::boolean: return raw.flag ? "true" : "false";
        case RawValue::integer: return std::to_string(raw.number);
        case RawValue::text: return "\"" + tools::safeText(raw.string) + "\"";
        case RawValue::other: break;
    }
    return raw.string;
}

bool refuse(Field field, const RawValue& raw, std::string* error) {
    *error = std::string("expected ") + nameOf(field).valueHelp + ", got " + shown(raw);
    return false;
}

// Booleans, and integers as Korvane holds its int32 flags.
bool flagValue(Field field, const RawValue& raw, int32_t* out, std::string* error) {
    if (raw.kind == RawValue::boolean) {
        *out = raw.flag ? 1 : 0;
        return true;
    }
    // The number is kept as given, not reduced to 0 or 1. Outside int32 it is refused rather than
    // cut: 4294967296 cut to 32 bits would be 0 and turn a set flag into a clear one.
    if (raw.kind == RawValue::integer && raw.number >= INT32_MIN && raw.number <= INT32_MAX) {
        *out = static_cast<int32_t>(raw.number);
        return true;
    }
    return refuse(field, raw, error);
}

// Same range as flagValue(), but a boolean is refused rather than taken as 0 or 1.
bool intValue(Field field, const RawValue& raw, int32_t* out, std::string* error) {
    if (raw.kind == RawValue::integer && raw.number >= INT32_MIN && raw.number <= INT32_MAX) {
        *out = static_cast<int32_t>(raw.number);
        return true;
    }
    return refuse(field, raw, error);
}

// Writes out only once both checks have passed, so a caller may pass a field of the classification
// directly.
bool textValue(Field field, const RawValue& raw, std::string* out, std::string* error) {
    if (raw.kind != RawValue::text) return refuse(field, raw, error);
    // The records hold C texts: a NUL would end the text early and hide the rest.
    if (raw.string.find('\0') != std::string::npos) {
        *error = "a NUL byte cannot stand in a text of Korvane's records";
        return false;
    }
    *out = raw.string;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool parseAddress(const std::string& text, uint8_t out[4]) {
    uint8_t parts[4];
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.') return false;
            ++at;
        }
        size_t start = at;
        unsigned value = 0;
        while (at < text.size() && isDigit(text[at]) && at - start < 3)
            value = value * 10 + static_cast<unsigned>(text[at++] - '0');
        if (at == start || value > 255) return false;
        if (at < text.size() && isDigit(text[at])) return false;  // a fourth digit
        parts[i] = static_cast<uint8_t>(value);
    }
    if (at != text.size()) return false;
    std::memcpy(out, parts, 4);
    return true;
}

// Each branch changes c only after its value is accepted. The two list fields also keep where,
// because checkClassification() judges them against other fields later and then has to name the
// place they came from.
bool setField(Classification& c, Field field, const RawValue& raw, const std::string& where,
              std::string* error) {
    switch (field) {
        case Field::spam: return flagValue(field, raw, &c.isSpam, error);
        case Field::whitelisted: return flagValue(field, raw, &c.isWhitelisted, error);
        case Field::auxFlag: return flagValue(field, raw, &c.auxFlag, error);
        case Field::matchKind: return intValue(field, raw, &c.matchKind, error);
        case Field::listType:
            if (!intValue(field, raw, &c.listType, error)) return false;
            c.listTypeWhere = where;
            return true;
        case Field::matchText: {
            std::string text;
            if (!textValue(field, raw, &text, error)) return false;
            if (text.size() + 1 > kMatchTextRoom) {
                *error = "\"" + tools::safeText(text) + "\" is " + std::to_string(text.size()) +
                         " bytes; Korvane's record has room for " +
                         std::to_string(kMatchTextRoom - 1) +
                         " (8 bytes with the closing NUL, up to the list reference)";
                return false;
            }
            c.matchText = text;
            return true;
        }
        case Field::listText:
            if (!textValue(field, raw, &c.listText, error)) return false;
            c.hasListText = true;
            c.listTextWhere = where;
            return true;
        case Field::address: {
            if (raw.kind != RawValue::text || !parseAddress(raw.string, c.address))
                return refuse(field, raw, error);
            return true;
        }
        case Field::server: return textValue(field, raw, &c.server, error);
        case Field::user: return textValue(field, raw, &c.user, error);
    }
    // Reached only with a Field value outside the cases above, since each of them returns.
    return refuse(field, raw, error);
}

// Gives option text the kind that setField() checks for. For a numeric field, a word such as "yes"
// stays text, so setField() refuses it and quotes it back. For the other fields even "5" or "true"
// stays text.
RawValue rawFromOptionText(Field field, const std::string& text) {
    RawValue raw(RawValue::text);
    raw.string = text;
    const bool numeric = field == Field::spam || field == Field::whitelisted ||
                         field == Field::auxFlag || field == Field::matchKind ||
                         field == Field::listType;
    if (!numeric) return raw;
    if (text == "true" || text == "false") {
        raw.kind = RawValue::boolean;
        raw.flag = text == "true";
        return raw;
    }
    // Digits with an optional sign, short enough that int64 cannot overflow.
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    // A bare sign has no digits and stays text. Twelve digits fit int64 but can pass int32:
    // 3000000000 becomes an integer here and is refused later by the range check in flagValue() or
    // intValue().
    if (at == text.size() || text.size() - at > 12) return raw;
    for (size_t i = at; i < text.size(); ++i)
        if (!isDigit(text[i])) return raw;
    raw.kind = RawValue::integer;
    raw.number = std::stoll(text);
    return raw;
}

bool checkClassification(const Classification& c, std::string* error) {
    // The same choice the plug-in makes when it reads listRef.
    const bool inlineText = c.matchKind == 3 || c.listType == 8;
    // Match kind 3 wins over the list type: with kind 3 and type 7 the text is inline, so no list
    // name is demanded and the length limit applies.
    const bool namedList = !inlineText && c.listType == 7;
    if (namedList && !c.hasListText) {
        *error = c.listTypeWhere +
                 ": list type 7 points to a named list: give its name in listText";
        return false;
    }
    // The added 1 is the closing NUL: 23 bytes just fit, 24 are refused. An empty text passes, so
    // an inline text may be left out.
    if (inlineText && c.listText.size() + 1 > kInlineListRoom) {
        *error = c.listTextWhere + ": \"" + tools::safeText(c.listText) + "\" is " +
                 std::to_string(c.listText.size()) + " bytes; an inline list text (" +
                 (c.matchKind == 3 ? "a time-out" : "list type 8") +
                 ") has room for " + std::to_string(kInlineListRoom - 1) +
                 " (24 bytes with the closing NUL, up to the account pointer)";
        return false;
    }
    return true;
}

}  // namespace replay
}  // namespace brindlow
