// Fuzz target: header lines (the input split at its NUL bytes, each line an exact-size
// heap text) through captureHeaders and deriveLogTexts. Values and the five texts are
// checked against a plain model; no value may exceed 4095 bytes or hold CR or LF.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "recording/header_capture.h"

namespace brindlow {
namespace {

using fuzz::gotWant;

constexpr size_t kValueLimit = CapturedHeaders::kHeaderValueCapacity - 1;

struct ModelValues {
    std::string subject, from, to;
};

std::string modelRemainder(const char* rest) {
    std::string out;
    for (size_t i = 0; i < kValueLimit && rest[i] != '\0'; ++i) {
        if (rest[i] != '\r' && rest[i] != '\n') out += rest[i];
    }
    return out;
}

ModelValues modelCapture(const std::vector<std::string>& lines) {
    ModelValues v;
    for (const std::string& line : lines) {
        const char* l = line.c_str();
        if (strncasecmp(l, "Subject:", 8) == 0) {
            v.subject = modelRemainder(l + 8);
        } else if (strncasecmp(l, "From:", 5) == 0) {
            v.from = modelRemainder(l + 5);
        } else if (strncasecmp(l, "To:", 3) == 0) {
            v.to = modelRemainder(l + 3);
        }
    }
    return v;
}

std::string skipSpace(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && fuzz::isCSpace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string orUnknown(const std::string& s) { return s.empty() ? "unknown" : s; }

// The text must be what the model says and must live in the capture (or be the
// module's "unknown"; each unit has its own copy of that constant, so its address
// cannot be compared), since the log writer reads it after this call.
void checkText(const char* name, const char* got, const std::string& want, const CapturedHeaders& h) {
    FUZZ_CHECK(got != nullptr, std::string(name) + " is null");
    const char* begin = reinterpret_cast<const char*>(&h);
    const bool inCapture = got >= begin && got < begin + sizeof h;
    FUZZ_CHECK(inCapture || std::strcmp(got, kUnknownText) == 0,
               std::string(name) + " points outside the capture");
    const std::string text(got);
    FUZZ_CHECK(text == want, std::string(name) + ": " + gotWant(text, want));
    FUZZ_CHECK(text.find_first_of("\r\n") == std::string::npos, std::string(name) + " holds CR or LF");
}

void checkValue(const char* name, const char (&value)[CapturedHeaders::kHeaderValueCapacity],
                const std::string& want) {
    const size_t length = strnlen(value, CapturedHeaders::kHeaderValueCapacity);
    FUZZ_CHECK(length <= kValueLimit, std::string(name) + " is not terminated within its capacity");
    const std::string got(value, length);
    FUZZ_CHECK(got == want, std::string(name) + ": " + gotWant(got, want));
    FUZZ_CHECK(got.find_first_of("\r\n") == std::string::npos, std::string(name) + " holds CR or LF");
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    std::vector<std::string> lines;
    fuzz::Fields fields(data, size);
    while (fields.more()) lines.push_back(fields.text());

    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<const char*> pointers;
    for (const std::string& line : lines) {
        storage.push_back(fuzz::exactCopy(line));
        pointers.push_back(storage.back().get());
    }

    std::unique_ptr<CapturedHeaders> headers(new CapturedHeaders);
    // Leftovers of an earlier message must not show through.
    std::memset(headers.get(), 'X', sizeof *headers);
    captureHeaders(pointers.empty() ? nullptr : pointers.data(), static_cast<int32_t>(pointers.size()),
                   *headers);
    const ModelValues want = modelCapture(lines);
    checkValue("subjectValue", headers->subjectValue, want.subject);
    checkValue("fromValue", headers->fromValue, want.from);
    checkValue("toValue", headers->toValue, want.to);

    const LogTexts texts = deriveLogTexts(*headers);
    const size_t angle = want.from.find('<');
    checkText("fromText", texts.fromText,
              orUnknown(angle != std::string::npos ? want.from.substr(angle) : skipSpace(want.from)), *headers);
    checkText("subjectText", texts.subjectText, orUnknown(skipSpace(want.subject)), *headers);
    checkText("toText", texts.toText, orUnknown(skipSpace(want.to)), *headers);
    checkText("fullFromText", texts.fullFromText, orUnknown(want.from), *headers);
    checkText("fullSubjectText", texts.fullSubjectText, orUnknown(want.subject), *headers);

    // A count below the array's length reads only that many lines; none reads nothing.
    if (!pointers.empty()) {
        captureHeaders(pointers.data(), -static_cast<int32_t>(pointers.size()), *headers);
        checkValue("subjectValue (negative count)", headers->subjectValue, std::string());
        const std::vector<std::string> firstOnly(lines.begin(), lines.begin() + 1);
        captureHeaders(pointers.data(), 1, *headers);
        checkValue("subjectValue (first line only)", headers->subjectValue, modelCapture(firstOnly).subject);
    }
    return 0;
}
