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
// The longest piece of text handed to Charsets::toUtf8 at once (see there).
constexpr size_t kCharsetLineBytes = 4096;

// Charsets other than the built-in ones (utf-8, us-ascii, iso-8859-1, windows-1252,
// iso-8859-15), supplied by the platform: on Windows through MultiByteToWideChar with
// the code page that windowsCodePage() names.
class Charsets {
public:
    virtual ~Charsets() = default;
    // Whether charset can be decoded. Names come lower case, without quotes ("koi8-r").
    virtual bool knows(std::string_view charset) const = 0;
    // Appends the UTF-8 form of bytes to out. bytes is one line of the text, its LF
    // included when it has one, or, of a line longer than kCharsetLineBytes, one piece
    // of at most that many bytes. Each call stands alone: no state carries from one to
    // the next (mail's charsets that have state, as ISO-2022-JP, return to ASCII before
    // every line end). Bytes the charset does not define may become U+FFFD; the result
    // need not be valid UTF-8 (whatever it holds is escaped before anyone sees it).
    virtual void toUtf8(std::string_view charset, std::string_view bytes, std::string* out) const = 0;
};

// The Windows code page of a charset name (case and quotes as mail has them), for a
// Charsets over MultiByteToWideChar; 0 when there is none.
unsigned windowsCodePage(std::string_view charset);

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
    // charsets (may be null: only the built-in ones are known) must outlive this.
    explicit MimePreviewer(const Charsets* charsets = nullptr);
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
                          const Charsets* charsets, Preview* out);

}  // namespace report
}  // namespace brindlow
