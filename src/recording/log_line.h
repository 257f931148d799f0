// One activity-log line: the log names, the markers and the result column's width, the
// line's fields, its bytes as a short list of segments, and the writer that appends it
// to "spamlog.log" or "maillog.log". Called by recordMessage under the lock, and by the
// tools that read a line back; any width (negative, huge) is honoured without a buffer
// that grows with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/config_record.h"
#include "host/records.h"
#include "os/os.h"
#include "recording/header_capture.h"
#include "recording/output_dir.h"

namespace brindlow {

constexpr char kSpamLogName[] = "spamlog.log";
constexpr char kMailLogName[] = "maillog.log";

// The three markers that follow a line's stamp and its blank, each one byte: spam or
// not, whitelisted or not, and the aux flag, which shows '-' when it is set and 'i'
// when it is not (or the message has no AuxInfo).
constexpr size_t kMarkerCount = 3;
constexpr char kSpamMarker = 'S';
constexpr char kNotSpamMarker = '-';
constexpr char kWhitelistedMarker = 'W';
constexpr char kNotWhitelistedMarker = '-';
constexpr char kAuxFlagMarker = '-';
constexpr char kNoAuxFlagMarker = 'i';

struct LogMarkers {
    bool isSpam;
    bool isWhitelisted;
    bool auxFlag;
};

// Reads the markers from the first three bytes of text (what follows them is not looked
// at). False, with out untouched, when text is shorter or a byte is not its marker.
constexpr bool readLogMarkers(std::string_view text, LogMarkers& out) {
    if (text.size() < kMarkerCount) return false;
    const char spam = text[0], whitelisted = text[1], aux = text[2];
    if ((spam != kSpamMarker && spam != kNotSpamMarker) ||
        (whitelisted != kWhitelistedMarker && whitelisted != kNotWhitelistedMarker) ||
        (aux != kAuxFlagMarker && aux != kNoAuxFlagMarker))
        return false;
    out = LogMarkers{spam == kSpamMarker, whitelisted == kWhitelistedMarker, aux == kAuxFlagMarker};
    return true;
}

// "%-27s": a result text shorter than this is filled with blanks to it; a longer one
// (up to kResultTextMaxLength) is written whole and pushes the columns after it.
constexpr size_t kResultColumnWidth = 27;

// What a log line shows. The texts are borrowed and NUL-terminated.
struct LogLineFields {
    const char* messageStamp;
    bool isSpam;
    bool isWhitelisted;
    bool auxFlag;
    const char* resultText;
    LogTexts texts;
    int32_t widthFrom;
    int32_t widthSubject;
    int32_t widthTo;
    int32_t widthFullFrom;
    int32_t widthFullSubject;
};

// The message's markers and the configuration's widths beside the given texts. A message
// without an AuxInfo reads as auxFlag zero.
LogLineFields logLineFields(const MessageInfo& info, const ConfigRecord& config,
                            const char* messageStamp, const char* resultText,
                            const LogTexts& texts);

// A run of a line's bytes: length bytes of text, or, when text is null, length blanks.
// Blank runs reach |INT32_MIN| and more, hence 64 bits.
struct LogSegment {
    const char* text;
    uint64_t length;
};

struct LogLineSegments {
    static constexpr int kMaxSegments = 24;  // a line has at most 20

    LogSegment segments[kMaxSegments];
    int count;
};

// The bytes that printf("%.99s %c%c%c%-27s%-*.*s %-*.*s %-*.*s %.*s %.*s\n", ...) writes
// for these fields, each width w taking min(w, length) as its precision: a negative width
// shows the whole text and pads the three columns to |w|. The segments point into
// fields' texts and into constants of this module. Ends in one '\n'.
void composeLogLine(const LogLineFields& fields, LogLineSegments& out);

// The total byte count of a composed line.
uint64_t logLineLength(const LogLineSegments& line);

// Writes the segments through one bounded staging buffer, so a line at the default
// widths costs one write; long runs of text or blanks go out in bounded pieces.
void emitLogLine(Os& os, OsFile* file, const LogLineSegments& line);

// The log a message's line goes to: maillog.log when the message is not spam and
// splitLogs is on, else spamlog.log.
const char* logNameFor(const MessageInfo& info, const ConfigRecord& config);

// Appends the line of fields to logName in the output directory ("a+"). When the open
// fails the directories are made and the open is tried once more; a path longer than 259
// characters, or a second failure, drops the line silently. REQUIRES: the lock is held.
void writeLogLine(Os& os, const OutputDir& dir, const char* logName, const LogLineFields& fields);

}  // namespace brindlow
