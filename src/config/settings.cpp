// The settings key table, the line rule and the settings-file pipeline over the OS
// table. Called by ConfigRegistry::loadConfig (and the check tool); unknown lines are
// reported one by one, overlong paths are refused and read errors end the file.
#include "config/settings.h"

#include <cstring>
#include <iterator>

#include "os/text.h"

namespace brindlow {

const SettingsKey kSettingsKeys[] = {
    {"LOG_SPAM", &ConfigRecord::logSpam, SettingsKind::flag, 0},
    {"LOG_NON_SPAM", &ConfigRecord::logNonSpam, SettingsKind::flag, 0},
    {"SPLIT_LOGS", &ConfigRecord::splitLogs, SettingsKind::flag, 0},
    {"QUARANTINE_SPAM", &ConfigRecord::quarantineSpam, SettingsKind::flag, 0},
    {"QUARANTINE_NON_SPAM", &ConfigRecord::quarantineNonSpam, SettingsKind::flag, 0},
    {"SERVER_LOGGING", &ConfigRecord::serverLogging, SettingsKind::flag, 0},
    {"USER_LOGGING", &ConfigRecord::userLogging, SettingsKind::flag, 0},
    {"DONT_LOG_WLIST_FROM", &ConfigRecord::dontLogWlistFrom, SettingsKind::flag, 0},
    {"DONT_QUARANTINE_WLIST_FROM", &ConfigRecord::dontQuarantineWlistFrom, SettingsKind::flag, 0},
    {"LOG_RECEIVED_LINE", &ConfigRecord::logReceivedLine, SettingsKind::flag, 0},
    {"WIDTH_FROM", &ConfigRecord::widthFrom, SettingsKind::width, ConfigRecord::kDefaultWidthFrom},
    {"WIDTH_TO", &ConfigRecord::widthTo, SettingsKind::width, ConfigRecord::kDefaultWidthTo},
    {"WIDTH_SUBJECT", &ConfigRecord::widthSubject, SettingsKind::width,
     ConfigRecord::kDefaultWidthSubject},
    {"WIDTH_FULL_FROM", &ConfigRecord::widthFullFrom, SettingsKind::width,
     ConfigRecord::kDefaultWidthFullFrom},
    {"WIDTH_FULL_SUBJECT", &ConfigRecord::widthFullSubject, SettingsKind::width,
     ConfigRecord::kDefaultWidthFullSubject},
};
static_assert(std::size(kSettingsKeys) == kSettingsKeyCount, "kSettingsKeyCount is stale");

namespace {

// The C locale's isspace, decided here so that no process locale and no signed char
// can change it: bytes from 128 up are never white space.
bool isSettingsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only; '_' and bytes from 128 up stay themselves.
unsigned char asciiUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The text right after key when line begins with it, letters compared without regard
// to case; null otherwise. Stops at line's NUL, which matches no key character.
const char* afterKey(const char* line, const char* key) {
    for (; *key != '\0'; ++line, ++key) {
        if (asciiUpper(static_cast<unsigned char>(*line)) !=
            asciiUpper(static_cast<unsigned char>(*key)))
            return nullptr;
    }
    return line;
}

}  // namespace

void setDefaults(ConfigRecord& record) {
    for (int i = 0; i < kSettingsKeyCount; ++i)
        record.*(kSettingsKeys[i].field) = kSettingsKeys[i].defaultValue;
}

int32_t parseWidth(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (isSettingsSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';

    // Once the magnitude passes 2^31 it saturates whichever the sign; later digits are
    // still consumed so that the reading ends where atoi's would.
    constexpr int64_t kSaturated = int64_t{INT32_MAX} + 1;
    int64_t magnitude = 0;
    for (; isDigit(*p); ++p) {
        if (magnitude < kSaturated) magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative) return magnitude >= kSaturated ? INT32_MIN : static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

SettingsLineVerdict judgeSettingsLine(const char* line) {
    for (int i = 0; i < kSettingsKeyCount; ++i) {
        const SettingsKey& key = kSettingsKeys[i];
        const char* rest = afterKey(line, key.key);
        if (rest == nullptr) continue;
        int32_t value = key.kind == SettingsKind::flag ? 1 : parseWidth(rest);
        return {SettingsLineVerdict::applied, &key, value};
    }
    unsigned char first = static_cast<unsigned char>(line[0]);
    if (isSettingsSpace(first) || first == '#') return {SettingsLineVerdict::ignored, nullptr, 0};
    return {SettingsLineVerdict::unknown, nullptr, 0};
}

void applySettingsVerdict(ConfigRecord& record, const SettingsLineVerdict& verdict) {
    if (verdict.kind == SettingsLineVerdict::applied) record.*(verdict.key->field) = verdict.value;
}

namespace {

// A candidate that would have to be cut is refused, as if it could not be opened.
OsFile* openCandidate(Os& os, const TextBuilder& path) {
    return path.overflowed() ? nullptr : os.openFile(path.text(), "r");
}

}  // namespace

OsFile* openSettingsFile(Os& os, const char* directory, char (&pathOut)[kSettingsPathCapacity]) {
    TextBuilder first(pathOut, kSettingsPathCapacity);
    first.append(directory);
    first.append(kSettingsFileName);
    if (OsFile* file = openCandidate(os, first)) return file;

    TextBuilder second(pathOut, kSettingsPathCapacity);
    char module[kSettingsPathCapacity];
    if (os.moduleFileName(module, kSettingsPathCapacity)) {
        if (const char* lastBackslash = std::strrchr(module, '\\')) {
            second.append(module, static_cast<size_t>(lastBackslash - module) + 1);
            second.append(kDefaultSettingsFileName);
            if (OsFile* file = openCandidate(os, second)) return file;
        }
    }
    pathOut[0] = '\0';
    return nullptr;
}

void readSettingsLines(Os& os, OsFile* file, ConfigRecord& record, SettingsPieceVisitor visit,
                       void* context) {
    char line[kSettingsLineCapacity];
    int lineNumber = 0;
    bool previousEndedLine = true;
    for (;;) {
        // fgets says nothing of how much it read, and a NUL byte from the file looks
        // like the end of the text. Filled with line feeds first, the buffer's last
        // NUL is the one fgets put after the last byte it read, wherever the file's
        // own NULs are.
        std::memset(line, '\n', sizeof line);
        if (!os.readLine(file, line, kSettingsLineCapacity)) break;
        size_t length = sizeof line - 1;
        while (length > 0 && line[length] != '\0') --length;

        // A piece that does not end in a line feed filled the read; the next piece is
        // the rest of the same line. (A NUL inside a line hides what follows it from
        // the verdict and the box, as it does from every C-string consumer.)
        bool continues = !previousEndedLine;
        if (!continues) ++lineNumber;
        previousEndedLine = length > 0 && line[length - 1] == '\n';

        SettingsPiece piece{line, lineNumber, continues, judgeSettingsLine(line), length};
        applySettingsVerdict(record, piece.verdict);
        if (visit != nullptr) visit(context, piece);
    }
    os.closeFile(file);
}

namespace {

void warnUnknownPiece(void* context, const SettingsPiece& piece) {
    if (piece.verdict.kind != SettingsLineVerdict::unknown) return;
    static_cast<Os*>(context)->warn(piece.text, kUnknownSettingCaption);
}

}  // namespace

void readSettingsFile(Os& os, ConfigRecord& record, const char* directory) {
    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, directory, path);
    if (file == nullptr) return;
    readSettingsLines(os, file, record, warnUnknownPiece, &os);
}

}  // namespace brindlow
