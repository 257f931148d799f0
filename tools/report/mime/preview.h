// The start of a quarantine copy's text, for a person to read in the report: the first
// text part of the message (text/plain preferred within multipart/alternative; text/html
// shown as text, never rendered), decoded from its transfer encoding and its charset,
// as UTF-8 that has passed tools::safeText line by line.
//
// The copy is read as a stream in one pass: nothing grows with the message. What is
// held is bounded by the constants below, whatever the input; a message that goes past
// a bound gets a preview of what lay within it, and the note says what was left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "common/status.h"
#include "common/text/charsets.h"

namespace brindlow {
namespace report {

// The header block of one part (the message's own, each body part's): bytes beyond are
// not read, and the note says so.
constexpr size_t kMaxHeaderBlockBytes = 64 * 1024;
// Containers (multipart/*, message/rfc822) nested in one another: a part inside the
// eighth is not looked at.
constexpr size_t kMaxDepth = 8;
// Parts looked at in one message (the message itself counts as one).
constexpr size_t kMaxParts = 100;
// The preview: at most this many characters (code points; an escape counts as the
// characters it shows) ...
constexpr size_t kPreviewCharacters = 2000;
// ... so at most this many bytes of UTF-8.
constexpr size_t kPreviewBytes = 4 * kPreviewCharacters;
static_assert(kPreviewBytes <= 8 * 1024, "the preview fits in 8 KiB");
// A boundary parameter longer than this is not used (RFC 2046 allows 70).
constexpr size_t kMaxBoundaryBytes = 200;
// The first bytes of a line that are held to recognise it (a boundary line, a header
// field's name); a longer line is never a boundary line.
constexpr size_t kLineHeadBytes = 512;
// Body bytes handed on at once; a longer run of a line is handed on in such pieces.
constexpr size_t kPieceBytes = 16 * 1024;
// The longest piece of text handed to the platform's tools::Charsets::toUtf8 at once: a
// line of the text, its LF included when it has one, or a piece of a longer line.
constexpr size_t kCharsetLineBytes = 4096;

enum class PreviewKind { none, plain, html };

struct Preview {
    // The text: lines joined by "\n", each passed through tools::safeText (so it holds
    // no control character but tab, and no bidirectional control, and is valid UTF-8);
    // at most kPreviewCharacters characters. Empty when there is no text to show.
    std::string text;
    // What was shown and how it was decoded, and what was left out or why nothing is
    // shown, as phrases joined by "; ": "text/plain, quoted-printable, iso-8859-1",
    // "cut at 2,000 characters", "no text part", "nested deeper than 8 levels", ...
    // Names taken from the message pass tools::safeText too.
    std::string note;
    PreviewKind kind = PreviewKind::none;  // the part shown
    bool cut = false;                       // text was left out for lack of room
};

// Builds a preview from a copy fed in chunks of any size: the same bytes give the same
// preview however they are cut.
class MimePreviewer {
public:
    // charsets: the platform's, for the charsets the portable code does not decode
    // itself (tools::decodeCharset); null: those are unknown. Must outlive this.
    explicit MimePreviewer(const tools::Charsets* charsets = nullptr);
    ~MimePreviewer();
    MimePreviewer(const MimePreviewer&) = delete;
    MimePreviewer& operator=(const MimePreviewer&) = delete;

    // The next bytes of the copy. Does nothing once wantsMore() is false or after finish().
    void feed(std::string_view bytes);
    // False once the preview is settled, so a reader can stop early.
    bool wantsMore() const;
    // The preview, after the last bytes (or when wantsMore() turned false).
    Preview finish();

    // What the previewer holds now, in bytes of buffer capacity (for tests that hold
    // it to its bounds).
    size_t retainedBytes() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads file through chunk (which its caller owns; chunkSize > 0) until the preview is
// settled or the file ends. On a read error the preview holds what was read before, and
// the error is returned.
tools::Status previewFile(tools::ReadableFile& file, char* chunk, size_t chunkSize,
                          const tools::Charsets* charsets, Preview* out);

}  // namespace report
}  // namespace brindlow
