// Header capture and the derived log-line texts. Called by recordMessage; a line is read
// only as far as its name and the value's capacity allow, so an overlong or unterminated
// tail beyond that is never touched.
#include "recording/header_capture.h"

#include <cstring>

namespace brindlow {
namespace {

constexpr size_t kValueLimit = CapturedHeaders::kHeaderValueCapacity - 1;

unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The remainder after name when line starts with it (case ignored), else null. The NUL
// of a short line matches no name character, so nothing past it is read.
const char* afterName(const char* line, const char* name) {
    for (; *name != '\0'; ++line, ++name) {
        if (asciiLower(static_cast<unsigned char>(*line)) != static_cast<unsigned char>(*name))
            return nullptr;
    }
    return line;
}

void copyValue(const char* remainder, char (&value)[CapturedHeaders::kHeaderValueCapacity]) {
    const size_t length = strnlen(remainder, kValueLimit);
    size_t kept = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = remainder[i];
        if (c != '\r' && c != '\n') value[kept++] = c;
    }
    value[kept] = '\0';
}

bool isHeaderSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

const char* skipSpace(const char* text) {
    while (isHeaderSpace(static_cast<unsigned char>(*text))) ++text;
    return text;
}

const char* orUnknown(const char* text) { return *text == '\0' ? kUnknownText : text; }

}  // namespace

void captureHeaders(const char* const* headerLines, int32_t headerCount, CapturedHeaders& out) {
    out.subjectValue[0] = '\0';
    out.fromValue[0] = '\0';
    out.toValue[0] = '\0';
    if (headerLines == nullptr) return;
    for (int32_t i = 0; i < headerCount; ++i) {
        const char* line = headerLines[i];
        if (line == nullptr) continue;
        if (const char* rest = afterName(line, "subject:")) {
            copyValue(rest, out.subjectValue);
        } else if (const char* rest = afterName(line, "from:")) {
            copyValue(rest, out.fromValue);
        } else if (const char* rest = afterName(line, "to:")) {
            copyValue(rest, out.toValue);
        }
    }
}

LogTexts deriveLogTexts(const CapturedHeaders& headers) {
    LogTexts texts{};
    const char* angle = std::strchr(headers.fromValue, '<');
    texts.fromText = orUnknown(angle != nullptr ? angle : skipSpace(headers.fromValue));
    texts.subjectText = orUnknown(skipSpace(headers.subjectValue));
    texts.toText = orUnknown(skipSpace(headers.toValue));
    texts.fullFromText = orUnknown(headers.fromValue);
    texts.fullSubjectText = orUnknown(headers.subjectValue);
    return texts;
}

}  // namespace brindlow
