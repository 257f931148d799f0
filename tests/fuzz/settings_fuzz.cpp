// Fuzz target: a whole settings file, as raw bytes, read through the in-memory OS by
// readSettingsFile and readSettingsLines. Every piece, verdict, field and warning box
// is checked against a plain model of the C runtime's text mode, fgets and strtol.
#include <strings.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "support/fake_os.h"
#include "fuzz_support.h"

namespace brindlow {
namespace {

using fuzz::gotWant;
using fuzz::show;

// Ends in a backslash, as the file name is joined straight onto it; kFile must stay this directory
// plus config.dat, because the opened path and the first OS call are compared with it.
const char kDirectory[] = "C:\\cfg\\";
const char kFile[] = "C:\\cfg\\config.dat";

// One row drives the whole model: the member pointer lets the same table set the defaults, apply a
// verdict and compare two records.
struct ModelKey {
    const char* key;
    int32_t ConfigRecord::*field;
    // True when the number after the key is the value; otherwise the key's presence alone sets the
    // field to 1.
    bool isWidth;
    int32_t defaultValue;
};

// The settings as the user's documentation lists them, in the order they are tried.
const ModelKey kModelKeys[] = {
    {"LOG_SPAM", &ConfigRecord::logSpam, false, 0},
    {"LOG_NON_SPAM", &ConfigRecord::logNonSpam, false, 0},
    {"SPLIT_LOGS", &ConfigRecord::splitLogs, false, 0},
    {"QUARANTINE_SPAM", &ConfigRecord::quarantineSpam, false, 0},
    {"QUARANTINE_NON_SPAM", &ConfigRecord::quarantineNonSpam, false, 0},
    {"SERVER_LOGGING", &ConfigRecord::serverLogging, false, 0},
    {"USER_LOGGING", &ConfigRecord::userLogging, false, 0},
    {"DONT_LOG_WLIST_FROM", &ConfigRecord::dontLogWlistFrom, false, 0},
    {"DONT_QUARANTINE_WLIST_FROM", &ConfigRecord::dontQuarantineWlistFrom, false, 0},
    {"LOG_RECEIVED_LINE", &ConfigRecord::logReceivedLine, false, 0},
    {"WIDTH_FROM", &ConfigRecord::widthFrom, true, 35},
    {"WIDTH_TO", &ConfigRecord::widthTo, true, 50},
    {"WIDTH_SUBJECT", &ConfigRecord::widthSubject, true, 50},
    {"WIDTH_FULL_FROM", &ConfigRecord::widthFullFrom, true, 256},
    {"WIDTH_FULL_SUBJECT", &ConfigRecord::widthFullSubject, true, 256},
};
// Rows are matched to kSettingsKeys by index when verdicts are checked, so a key added or moved
// there needs the same change in this table.
constexpr int kModelKeyCount = static_cast<int>(sizeof kModelKeys / sizeof kModelKeys[0]);

// What the text-mode stream makes of the bytes: CR LF becomes LF, Ctrl-Z ends the file.
std::string textModeView(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Ctrl-Z counts wherever it stands, even in the middle of a line, and is itself dropped.
        if (bytes[i] == '\x1a') break;
        // Only the CR is skipped; the next turn copies the LF. A CR with no LF right after it
        // stays, so CR CR LF becomes CR LF.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

// fgets with a 1024-byte buffer: up to 1023 bytes, ending after a line feed.
std::vector<std::string> fgetsPieces(const std::string& view) {
    std::vector<std::string> pieces;
    for (size_t at = 0; at < view.size();) {
        size_t n = 0;
        // A line of 1500 bytes gives pieces of 1023 and 477. With exactly 1023 bytes before its
        // line feed, the second piece is the line feed alone.
        while (n < static_cast<size_t>(kSettingsLineCapacity - 1) && at + n < view.size()) {
            // The increment counts the line feed before the break, so it stays in the piece. It
            // also makes n at least 1, so no piece is empty and the outer loop always advances.
            if (view[at + n++] == '\n') break;
        }
        pieces.push_back(view.substr(at, n));
        at += n;
    }
    return pieces;
}

struct ModelVerdict {
    SettingsLineVerdict::Kind kind;
    // An index into kModelKeys, or -1 for the other kinds, whose value is 0.
    int keyIndex;  // applied only
    int32_t value;
};

// Parses in 64 bits and clamps, which gives the result of strtol with a 32-bit long wherever the
// fuzzer runs: 99999999999 becomes 2147483647. Text without a number gives 0, not the key's
// default.
int32_t strtolWidth(const char* text) {
    const long long n = std::strtoll(text, nullptr, 10);
    if (n < INT32_MIN) return INT32_MIN;
    if (n > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(n);
}

// A piece as its consumers see it: a C string, so a NUL hides the rest.
ModelVerdict modelJudge(const char* line) {
    for (int i = 0; i < kModelKeyCount; ++i) {
        const size_t keyLength = std::strlen(kModelKeys[i].key);
        // A prefix match that ignores case and asks for no separator: "log_spamx" applies
        // LOG_SPAM, and "LOG_SPAM 0" still sets it to 1, since a flag's remaining text is not
        // read.
        if (strncasecmp(line, kModelKeys[i].key, keyLength) != 0) continue;
        return {SettingsLineVerdict::applied, i,
                kModelKeys[i].isWidth ? strtolWidth(line + keyLength) : 1};
    }
    // Reached only when no key matches at the first byte, so an indented key is ignored rather
    // than applied. An empty string, from a piece that starts with a NUL, has first equal to 0.
    const unsigned char first = static_cast<unsigned char>(line[0]);
    if (fuzz::isCSpace(first) || first == '#') return {SettingsLineVerdict::ignored, -1, 0};
    return {SettingsLineVerdict::unknown, -1, 0};
}

// Built from the model's own table and not by setDefaults, so comparing records tests setDefaults
// as well.
ConfigRecord defaultRecord() {
    ConfigRecord record{};
    for (const ModelKey& k : kModelKeys) record.*(k.field) = k.defaultValue;
    return record;
}

// Compares just the fields named in kModelKeys; a ConfigRecord field without a row there goes
// unchecked.
void checkSameRecord(const ConfigRecord& got, const ConfigRecord& want) {
    for (const ModelKey& k : kModelKeys) {
        FUZZ_CHECK(got.*(k.field) == want.*(k.field),
                   std::string(k.key) + ": got " + std::to_string(got.*(k.field)) + ", want " +
                       std::to_string(want.*(k.field)));
    }
}

// Owns copies of the piece's bytes, so the checks can run after the reading has finished and the
// file is closed.
struct SeenPiece {
    std::string text;
    int lineNumber;
    bool continuesLine;
    SettingsLineVerdict verdict;
    std::string delivered;  // every byte of the read, NULs included
};

// Callback for readSettingsLines; context must be the vector of SeenPiece. The bounded strnlen
// turns a missing terminator into a failed check instead of a read past the buffer.
void collect(void* context, const SettingsPiece& piece) {
    const size_t length = strnlen(piece.text, kSettingsLineCapacity);
    FUZZ_CHECK(length < static_cast<size_t>(kSettingsLineCapacity),
               "a piece is longer than a read can deliver");
    // piece.length exceeds the C string's length when the piece holds a NUL, and equals it
    // otherwise.
    FUZZ_CHECK(piece.length >= length && piece.length < static_cast<size_t>(kSettingsLineCapacity),
               "a piece's length is outside what the read delivered");
    static_cast<std::vector<SeenPiece>*>(context)->push_back(
        {std::string(piece.text, length), piece.lineNumber, piece.continuesLine, piece.verdict,
         std::string(piece.text, piece.length)});
}

}  // namespace
}  // namespace brindlow

// Builds the expected result from the bytes first, then holds two separate runs against it: the
// whole file step with its warning boxes, and the piece-by-piece reading with its callback.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The model: pieces, then each piece judged and applied in turn.
    const std::vector<std::string> rawPieces = fgetsPieces(textModeView(bytes));
    ConfigRecord want = defaultRecord();
    std::vector<std::string> wantBoxes;
    std::vector<ModelVerdict> wantVerdicts;
    // Pieces apply in file order, so the last setting of a key wins. The tail of an overlong line
    // is judged as if it began a line, and may itself apply a key or raise a box.
    for (const std::string& raw : rawPieces) {
        const ModelVerdict v = modelJudge(raw.c_str());
        wantVerdicts.push_back(v);
        if (v.kind == SettingsLineVerdict::applied) want.*(kModelKeys[v.keyIndex].field) = v.value;
        // c_str() cuts the box text at the first NUL but keeps a line feed that comes before it.
        if (v.kind == SettingsLineVerdict::unknown) wantBoxes.push_back(raw.c_str());
    }

    // The whole step of loadConfig, boxes included.
    {
        // A fresh OS for each run keeps its boxes, calls and stream count free of the other run's.
        FakeOs os;
        os.addDirectory("C:\\cfg");
        os.addFile(kFile, bytes);
        ConfigRecord record{};
        setDefaults(record);
        readSettingsFile(os, record, kDirectory);
        checkSameRecord(record, want);
        // The counts are compared before the loop below indexes os.boxes by the model's count.
        FUZZ_CHECK(os.boxes.size() == wantBoxes.size(),
                   "boxes: got " + std::to_string(os.boxes.size()) + ", want " +
                       std::to_string(wantBoxes.size()));
        for (size_t i = 0; i < wantBoxes.size(); ++i) {
            FUZZ_CHECK(os.boxes[i].text == wantBoxes[i], "box text: " + gotWant(os.boxes[i].text, wantBoxes[i]));
            FUZZ_CHECK(os.boxes[i].caption == "Unknown plugin setting", "box caption " + show(os.boxes[i].caption));
        }
        FUZZ_CHECK(os.openStreams == 0, "the settings file was left open");
        // Nothing but the one file is opened: an existing config.dat ends the search.
        FUZZ_CHECK(os.calls.front() == std::string("open r ") + kFile, "first call " + os.calls.front());
    }

    // Piece by piece, with the line numbering the check tool shows: physical lines,
    // whatever NUL bytes they hold.
    {
        FakeOs os;
        os.addDirectory("C:\\cfg");
        os.addFile(kFile, bytes);
        char path[kSettingsPathCapacity];
        OsFile* file = openSettingsFile(os, kDirectory, path);
        FUZZ_CHECK(file != nullptr, "config.dat did not open");
        FUZZ_CHECK(std::string(path) == kFile, "path " + show(path));
        ConfigRecord record{};
        setDefaults(record);
        std::vector<SeenPiece> seen;
        readSettingsLines(os, file, record, collect, &seen);
        checkSameRecord(record, want);
        // Equal counts are needed first, as the loop uses one index for seen, rawPieces and
        // wantVerdicts.
        FUZZ_CHECK(seen.size() == rawPieces.size(),
                   "pieces: got " + std::to_string(seen.size()) + ", want " + std::to_string(rawPieces.size()));
        int lineNumber = 0;
        bool previousEnded = true;
        for (size_t i = 0; i < seen.size(); ++i) {
            const std::string wantText = rawPieces[i].c_str();
            const SeenPiece& s = seen[i];
            FUZZ_CHECK(s.text == wantText, "piece " + std::to_string(i) + ": " + gotWant(s.text, wantText));
            FUZZ_CHECK(s.delivered == rawPieces[i],
                       "bytes of piece " + std::to_string(i) + ": " + gotWant(s.delivered, rawPieces[i]));
            if (previousEnded) ++lineNumber;
            FUZZ_CHECK(s.continuesLine == !previousEnded, "continuesLine of piece " + std::to_string(i));
            FUZZ_CHECK(s.lineNumber == lineNumber,
                       "line number: got " + std::to_string(s.lineNumber) + ", want " + std::to_string(lineNumber));
            // Looks at the raw piece, not the C string, so a line feed hidden behind a NUL still
            // ends the line.
            previousEnded = !rawPieces[i].empty() && rawPieces[i].back() == '\n';

            const ModelVerdict& v = wantVerdicts[i];
            FUZZ_CHECK(s.verdict.kind == v.kind, "verdict kind of " + show(wantText));
            if (v.kind == SettingsLineVerdict::applied) {
                // Compares addresses: the verdict must point into kSettingsKeys itself, at the
                // model's index.
                FUZZ_CHECK(s.verdict.key == &kSettingsKeys[v.keyIndex], "key of " + show(wantText));
                FUZZ_CHECK(s.verdict.value == v.value,
                           "value of " + show(wantText) + ": got " + std::to_string(s.verdict.value) +
                               ", want " + std::to_string(v.value));
            } else {
                FUZZ_CHECK(s.verdict.key == nullptr && s.verdict.value == 0, "a key for " + show(wantText));
            }
        }
        // Nothing here closes the file, so this holds only if readSettingsLines closes the stream
        // it was handed.
        FUZZ_CHECK(os.openStreams == 0, "the settings file was left open");
    }
    return 0;
}
