// Fuzz target: one log line from arbitrary texts and any int32 widths. Its length must
// be what printf's rules give (by arithmetic); for lines small enough to print, the bytes
// written through the in-memory OS must equal snprintf's, in writes that never grow.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_os.h"
#include "fuzz_support.h"
#include "recording/log_line.h"
#include "recording/result_text.h"

namespace brindlow {
namespace {

using fuzz::gotWant;

const char kFormat[] = "%.99s %c%c%c%-27s%-*.*s %-*.*s %-*.*s %.*s %.*s\n";
constexpr uint64_t kPrintLimit = 1 << 18;  // lines up to this long are also written and compared

// A header text as the capture leaves it: at most 4095 bytes.
std::string headerText(fuzz::Fields& fields) {
    std::string t = fields.text();
    if (t.size() > CapturedHeaders::kHeaderValueCapacity - 1) t.resize(CapturedHeaders::kHeaderValueCapacity - 1);
    return t;
}

uint64_t magnitude(int32_t w) { return w < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(w)) : static_cast<uint64_t>(w); }

// "%-*.*s" with precision min(w, length): a non-negative width gives exactly w bytes; a
// negative one drops the precision and left-aligns the whole text in |w|.
uint64_t paddedLength(uint64_t length, int32_t w) {
    if (w >= 0) return static_cast<uint64_t>(w);
    return length > magnitude(w) ? length : magnitude(w);
}

// "%.*s" with precision min(w, length): a negative precision counts as none.
uint64_t cutLength(uint64_t length, int32_t w) {
    if (w < 0) return length;
    return length < static_cast<uint64_t>(w) ? length : static_cast<uint64_t>(w);
}

int precision(int32_t w, size_t length) {
    return static_cast<int64_t>(w) < static_cast<int64_t>(length) ? w : static_cast<int>(length);
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const std::string stamp = fields.text();
    const std::string markers = fields.text();  // S, W and A switch on isSpam, isWhitelisted, auxFlag
    std::string result = fields.text();  // the column holds at most 259 characters
    if (result.size() > kResultTextCapacity - 1) result.resize(kResultTextCapacity - 1);
    const std::string from = headerText(fields), subject = headerText(fields), to = headerText(fields),
                      fullFrom = headerText(fields), fullSubject = headerText(fields);
    ConfigRecord config{};
    config.widthFrom = fields.number32();
    config.widthSubject = fields.number32();
    config.widthTo = fields.number32();
    config.widthFullFrom = fields.number32();
    config.widthFullSubject = fields.number32();

    MessageInfo info{};
    AuxInfo aux{};
    info.isSpam = markers.find('S') != std::string::npos;
    info.isWhitelisted = markers.find('W') != std::string::npos;
    aux.auxFlag = markers.find('A') != std::string::npos ? -7 : 0;
    info.aux = markers.find('N') != std::string::npos ? nullptr : &aux;  // N: no AuxInfo at all
    const bool auxFlag = info.aux != nullptr && aux.auxFlag != 0;

    std::unique_ptr<char[]> stampCopy = fuzz::exactCopy(stamp), resultCopy = fuzz::exactCopy(result),
                            fromCopy = fuzz::exactCopy(from), subjectCopy = fuzz::exactCopy(subject),
                            toCopy = fuzz::exactCopy(to), fullFromCopy = fuzz::exactCopy(fullFrom),
                            fullSubjectCopy = fuzz::exactCopy(fullSubject);
    const LogTexts texts{fromCopy.get(), subjectCopy.get(), toCopy.get(), fullFromCopy.get(),
                         fullSubjectCopy.get()};
    const LogLineFields lineFields = logLineFields(info, config, stampCopy.get(), resultCopy.get(), texts);

    LogLineSegments segments;
    composeLogLine(lineFields, segments);
    FUZZ_CHECK(segments.count > 0 && segments.count < LogLineSegments::kMaxSegments,
               "segment count " + std::to_string(segments.count));

    const uint64_t want = (stamp.size() < 99 ? stamp.size() : 99) + 1 + 3 + (result.size() > 27 ? result.size() : 27) +
                          paddedLength(from.size(), config.widthFrom) + 1 +
                          paddedLength(subject.size(), config.widthSubject) + 1 +
                          paddedLength(to.size(), config.widthTo) + 1 + cutLength(fullFrom.size(), config.widthFullFrom) +
                          1 + cutLength(fullSubject.size(), config.widthFullSubject) + 1;
    const uint64_t got = logLineLength(segments);
    FUZZ_CHECK(got == want, "line length: got " + std::to_string(got) + ", want " + std::to_string(want));
    const LogSegment& last = segments.segments[segments.count - 1];
    FUZZ_CHECK(last.text != nullptr && last.length == 1 && last.text[0] == '\n', "the line does not end in one LF");

    if (want > kPrintLimit) return 0;

    // Written through the OS table as the log writer does, in binary so the bytes compare.
    FakeOs os;
    os.addDirectory("C:\\log");
    OsFile* file = os.openFile("C:\\log\\line", "a+b");
    FUZZ_CHECK(file != nullptr, "the in-memory file did not open");
    emitLogLine(os, file, segments);
    os.closeFile(file);
    const std::string written = os.files["C:\\log\\line"];

    std::vector<char> printed(static_cast<size_t>(want) + 1);
    const int n = std::snprintf(
        printed.data(), printed.size(), kFormat, stamp.c_str(), info.isSpam ? 'S' : '-',
        info.isWhitelisted ? 'W' : '-', auxFlag ? '-' : 'i', result.c_str(), config.widthFrom,
        precision(config.widthFrom, from.size()), from.c_str(), config.widthSubject,
        precision(config.widthSubject, subject.size()), subject.c_str(), config.widthTo,
        precision(config.widthTo, to.size()), to.c_str(), precision(config.widthFullFrom, fullFrom.size()),
        fullFrom.c_str(), precision(config.widthFullSubject, fullSubject.size()), fullSubject.c_str());
    FUZZ_CHECK(n >= 0 && static_cast<uint64_t>(n) == want,
               "snprintf wrote " + std::to_string(n) + " bytes, the arithmetic says " + std::to_string(want));
    const std::string wantBytes(printed.data(), static_cast<size_t>(n));
    FUZZ_CHECK(written == wantBytes, "line bytes: " + gotWant(written, wantBytes));

    // A text of a staging buffer or more may go out whole; blanks never in more than one buffer.
    size_t longest = 1024;
    for (const std::string* t : {&from, &subject, &to, &fullFrom, &fullSubject, &stamp}) {
        if (t->size() > longest) longest = t->size();
    }
    FUZZ_CHECK(os.maxWrite <= longest, "a write of " + std::to_string(os.maxWrite) + " bytes");
    return 0;
}
