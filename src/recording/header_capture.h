// The Subject, From and To values of a message's header lines and the five texts of its
// log line derived from them. Called by recordMessage before the lock is taken; null
// entries are passed over and every value is cut to its capacity, never overrun.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brindlow {

// Shown in place of a header text that has nothing to show.
constexpr char kUnknownText[] = "unknown";

struct CapturedHeaders {
    static constexpr size_t kHeaderValueCapacity = 4096;  // at most 4095 bytes of a remainder

    char subjectValue[kHeaderValueCapacity];
    char fromValue[kHeaderValueCapacity];
    char toValue[kHeaderValueCapacity];
};

// Walks headerLines[0 .. headerCount - 1] (none when headerCount <= 0). A line whose very
// first bytes are "Subject:", "From:" or "To:" (ASCII letters in any case, tested in that
// order) replaces that value with its remainder: at most the first 4095 bytes after the
// colon are looked at, carriage returns and line feeds among them dropped, all other
// bytes kept. So the last occurrence wins, also when its remainder is empty.
void captureHeaders(const char* const* headerLines, int32_t headerCount, CapturedHeaders& out);

// The header texts of one log line. Each points into the CapturedHeaders it was derived
// from, or at kUnknownText, so it lives as long as they do.
struct LogTexts {
    const char* fromText;         // from the first '<' to the end, else leading white space skipped
    const char* subjectText;      // leading white space skipped
    const char* toText;           // leading white space skipped
    const char* fullFromText;     // the value as captured
    const char* fullSubjectText;  // the value as captured
};

// Each text is "unknown" when nothing is left of it. White space is bytes 9 to 13 and 32;
// nothing is taken off the end of any text.
LogTexts deriveLogTexts(const CapturedHeaders& headers);

}  // namespace brindlow
