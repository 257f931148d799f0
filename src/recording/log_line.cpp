// Log-line composition and the log writer. Called by the message's writer under the
// lock; the line is described as segments rather than formatted into a buffer, because a
// width from the settings may be as large as INT32_MAX and no buffer may grow with it.
#include "recording/log_line.h"

#include <cstring>

#include "os/text.h"
#include "recording/result_text.h"

namespace brindlow {
namespace {

constexpr size_t kStampPrecision = 99;  // the format's "%.99s"
constexpr size_t kStagingCapacity = 1024;  // a line at the default widths fits whole

// Indexed by the field's truth, so a segment can point at its marker.
constexpr char kSpamMarkers[2] = {kNotSpamMarker, kSpamMarker};
constexpr char kWhitelistedMarkers[2] = {kNotWhitelistedMarker, kWhitelistedMarker};
constexpr char kAuxFlagMarkers[2] = {kNoAuxFlagMarker, kAuxFlagMarker};

struct BlankRun {
    char text[kStagingCapacity];
    constexpr BlankRun() : text() {
        for (char& c : text) c = ' ';
    }
};
constexpr BlankRun kBlanks;

class SegmentList {
public:
    explicit SegmentList(LogLineSegments& out) : out_(out) { out_.count = 0; }

    void text(const char* text, uint64_t length) {
        if (length != 0) add({text, length});
    }
    void text(const char* literal) { text(literal, std::strlen(literal)); }
    void blanks(uint64_t count) {
        if (count != 0) add({nullptr, count});
    }

private:
    void add(LogSegment segment) {
        if (out_.count < LogLineSegments::kMaxSegments) out_.segments[out_.count++] = segment;
    }
    LogLineSegments& out_;
};

// "%-*.*s" with precision min(width, length): the text cut to a non-negative width and
// filled to it, or, for a negative width, the whole text filled to |width|. The
// magnitude is taken in 64 bits so that INT32_MIN has one.
void paddedColumn(SegmentList& list, const char* text, int32_t width) {
    const uint64_t length = boundedLength(text, CapturedHeaders::kHeaderValueCapacity);
    const uint64_t wanted = static_cast<uint64_t>(width < 0 ? -static_cast<int64_t>(width) : width);
    const uint64_t shown = width < 0 || length < wanted ? length : wanted;
    list.text(text, shown);
    if (wanted > shown) list.blanks(wanted - shown);
}

// "%.*s" with precision min(width, length): cut to a non-negative width, else whole.
void cutColumn(SegmentList& list, const char* text, int32_t width) {
    const uint64_t length = boundedLength(text, CapturedHeaders::kHeaderValueCapacity);
    const uint64_t shown =
        width >= 0 && static_cast<uint64_t>(width) < length ? static_cast<uint64_t>(width) : length;
    list.text(text, shown);
}

class StagedWriter {
public:
    StagedWriter(Os& os, OsFile* file) : os_(os), file_(file) {}

    // Fills the staging buffer before it is written, so a line costs the fewest writes;
    // a text of a buffer or more that finds it empty goes out directly, uncopied.
    void text(const char* data, uint64_t length) {
        while (length != 0) {
            if (used_ == 0 && length >= kStagingCapacity) {
                os_.write(file_, data, static_cast<size_t>(length));
                return;
            }
            const size_t piece = take(length);
            std::memcpy(staging_ + used_, data, piece);
            data += piece;
            advance(piece, length);
        }
    }
    void blanks(uint64_t count) {
        while (count != 0) {
            const size_t piece = take(count);
            std::memcpy(staging_ + used_, kBlanks.text, piece);
            advance(piece, count);
        }
    }
    void flush() {
        if (used_ != 0) os_.write(file_, staging_, used_);
        used_ = 0;
    }

private:
    size_t take(uint64_t wanted) const {
        const size_t room = kStagingCapacity - used_;
        return wanted < room ? static_cast<size_t>(wanted) : room;
    }
    void advance(size_t piece, uint64_t& left) {
        used_ += piece;
        left -= piece;
        if (used_ == kStagingCapacity) flush();
    }

    Os& os_;
    OsFile* file_;
    char staging_[kStagingCapacity];
    size_t used_ = 0;
};

}  // namespace

LogLineFields logLineFields(const MessageInfo& info, const ConfigRecord& config,
                            const char* messageStamp, const char* resultText,
                            const LogTexts& texts) {
    LogLineFields fields{};
    fields.messageStamp = messageStamp;
    fields.isSpam = info.isSpam != 0;
    fields.isWhitelisted = info.isWhitelisted != 0;
    fields.auxFlag = info.aux != nullptr && info.aux->auxFlag != 0;
    fields.resultText = resultText;
    fields.texts = texts;
    fields.widthFrom = config.widthFrom;
    fields.widthSubject = config.widthSubject;
    fields.widthTo = config.widthTo;
    fields.widthFullFrom = config.widthFullFrom;
    fields.widthFullSubject = config.widthFullSubject;
    return fields;
}

void composeLogLine(const LogLineFields& f, LogLineSegments& out) {
    SegmentList list(out);
    list.text(f.messageStamp, boundedLength(f.messageStamp, kStampPrecision));
    list.text(" ");
    list.text(&kSpamMarkers[f.isSpam ? 1 : 0], 1);
    list.text(&kWhitelistedMarkers[f.isWhitelisted ? 1 : 0], 1);
    list.text(&kAuxFlagMarkers[f.auxFlag ? 1 : 0], 1);

    // "%-27s": filled to 27, but a longer text is written whole.
    const uint64_t resultLength = boundedLength(f.resultText, kResultTextCapacity);
    list.text(f.resultText, resultLength);
    if (resultLength < kResultColumnWidth) list.blanks(kResultColumnWidth - resultLength);

    paddedColumn(list, f.texts.fromText, f.widthFrom);
    list.text(" ");
    paddedColumn(list, f.texts.subjectText, f.widthSubject);
    list.text(" ");
    paddedColumn(list, f.texts.toText, f.widthTo);
    list.text(" ");
    cutColumn(list, f.texts.fullFromText, f.widthFullFrom);
    list.text(" ");
    cutColumn(list, f.texts.fullSubjectText, f.widthFullSubject);
    list.text("\n");
}

uint64_t logLineLength(const LogLineSegments& line) {
    uint64_t total = 0;
    for (int i = 0; i < line.count; ++i) total += line.segments[i].length;
    return total;
}

void emitLogLine(Os& os, OsFile* file, const LogLineSegments& line) {
    StagedWriter writer(os, file);
    for (int i = 0; i < line.count; ++i) {
        const LogSegment& s = line.segments[i];
        if (s.text != nullptr) {
            writer.text(s.text, s.length);
        } else {
            writer.blanks(s.length);
        }
    }
    writer.flush();
}

const char* logNameFor(const MessageInfo& info, const ConfigRecord& config) {
    return info.isSpam == 0 && config.splitLogs != 0 ? kMailLogName : kSpamLogName;
}

void writeLogLine(Os& os, const OutputDir& dir, const char* logName, const LogLineFields& fields) {
    char logPath[kPathCapacity];
    TextBuilder path(logPath, kPathCapacity);
    path.append(dir.path, dir.length);
    path.append('\\');
    path.append(logName);
    if (path.overflowed()) return;

    // Text mode: the line's closing line feed reaches the file as CR LF.
    OsFile* file = openInOutputDir(os, dir, logPath, "a+");
    if (file == nullptr) return;
    LogLineSegments line;
    composeLogLine(fields, line);
    emitLogLine(os, file, line);
    os.closeFile(file);
}

}  // namespace brindlow
