// Stored messages: a single message file (.eml) or an mbox of many, split into the header
// lines Korvane hands over and the rest its file handle holds. Read through
// tools::ReadableFile in pieces of a buffer of the call's own, whatever the size of a
// message or a line. A file Korvane could not have handed over as it is (empty, UTF-16,
// a NUL byte or a lone CR in a header line, a header that never ends) is refused with
// the line where the fault is, never guessed around.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_system.h"
#include "common/status.h"

namespace brindlow {
namespace replay {

constexpr uint64_t kToEnd = UINT64_MAX;

// A message's bytes within its file: [start, end), end kToEnd running to the end of the
// file; firstLine is the line number (from 1) of the message's first line in the file.
struct MessageSpan {
    uint64_t start = 0;
    uint64_t end = kToEnd;
    uint64_t firstLine = 1;
};

// A header section longer than this is taken for a file that is not a message.
constexpr size_t kMaxHeaderBytes = 8u << 20;

// True when a file that begins with these bytes is an mbox: "From " at its very start
// (a message's own From field has a colon).
bool looksLikeMbox(std::string_view head);

struct MailFile {
    bool mbox = false;
    // An .eml: one span, the whole file. An mbox: every message, in order, each after
    // its separator line and less the one empty line the mbox puts after it (mboxrd).
    std::vector<MessageSpan> spans;
};

// Reads the file from its start (an .eml up to the end of its header, an mbox whole) and
// checks every header as readMessage would. A refusal's message begins with the line
// ("line 3: a NUL byte ..."), its path is path.
tools::Status scanMailFile(tools::ReadableFile& file, const std::string& path, MailFile* out);

// Takes the message's bytes from the blank line that ends its header on.
using BodySink = std::function<tools::Status(std::string_view bytes)>;

struct SplitMessage {
    // One entry per physical line up to the blank line that ends the header, each with
    // its own line end, continuation lines of a folded field as entries of their own.
    std::vector<std::string> headerLines;
    // Where the rest starts in the file: the blank line itself, or the end of the span
    // when there is none. With unquoting this is the offset in the stored (quoted) file.
    uint64_t bodyOffset = 0;
};

// Reads the message in span from file, which stands at span.start. With unquote
// (messages of an mbox), a line that begins with one or more '>' and then "From " loses
// its first '>', in the header and the rest alike (a run of '>' longer than 65,531 bytes
// is taken as text: such a line is no mbox's quoting). The rest goes to sink when sink is
// given; without one, reading stops at the blank line. Refused: a read error, a refusal
// of the sink, a header line holding a NUL byte or a CR without a line feed, a header
// longer than kMaxHeaderBytes.
tools::Status readMessage(tools::ReadableFile& file, const std::string& path,
                          const MessageSpan& span, bool unquote, SplitMessage* split,
                          const BodySink* sink);

}  // namespace replay
}  // namespace brindlow
