// Stored messages: a single message file (.eml) or an mbox of many, split into the header
// lines Korvane hands over and the rest its file handle holds. Called by brindlow-replay;
// read errors and headers that never end are reported, never guessed around.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace brindlow {
namespace replay {

// A message's bytes within its file: [start, end); end -1 runs to the end of the file.
struct MessageSpan {
    int64_t start = 0;
    int64_t end = -1;
};

// A header section longer than this is taken for a file that is not a message.
constexpr size_t kMaxHeaderBytes = 8u << 20;

// True when the file begins with an mbox separator line ("From " at its very start; a
// message's own From field has a colon). Leaves the file at its start.
bool looksLikeMbox(std::FILE* file);

// Every message of an mbox, in order. A message starts after its separator line and
// ends before the next one, less the one empty line the mbox puts after each message
// (mboxrd). False on a read error.
bool scanMbox(std::FILE* file, std::vector<MessageSpan>* spans, std::string* error);

// Takes the message's bytes from the blank line that ends its header on.
using BodySink = std::function<bool(const char* data, size_t size)>;

struct SplitMessage {
    // One entry per physical line up to the blank line that ends the header, each with
    // its own line end, continuation lines of a folded field as entries of their own.
    std::vector<std::string> headerLines;
    // Where the rest starts in the file: the blank line itself, or the end of the span
    // when there is none. With unquoting this is the offset in the stored (quoted) file.
    int64_t bodyOffset = 0;
};

// Reads the message in span. With unquote (messages of an mbox), a line that begins
// with one or more '>' and then "From " loses its first '>', in the header and the rest
// alike. The rest goes to sink when sink is given; without one, reading stops at the
// blank line. False with error on a read error, a refusal of the sink, or a header
// longer than kMaxHeaderBytes.
bool readMessage(std::FILE* file, const MessageSpan& span, bool unquote, SplitMessage* split,
                 const BodySink* sink, std::string* error);

}  // namespace replay
}  // namespace brindlow
