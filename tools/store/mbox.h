// Writing quarantine copies into an mbox file as mboxrd does: a "From " line before each
// message, one more '>' before every line that starts with any number of '>' and then
// "From ", and a blank line after each message. Called by the export command with the
// copy's bytes in chunks of any size; memory stays fixed however long a line is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/stamp.h"
#include "store/writer.h"

namespace brindlow {
namespace store {

// One message on its way into the mbox; what it writes goes to out, which must outlive
// it. A run of '>' of any length at a line's start is held as a count, never as bytes.
class MboxMessage {
public:
    // Writes the "From " line: "From MAILER-DAEMON" and the stamp's time in asctime's
    // form (UTC), the century taken from the week's year.
    MboxMessage(const StoreStamp& stamp, const WeekName& week, BufferedWriter& out);

    void feed(std::string_view data);
    // Ends the message: a line end when its last line had none, then the blank line.
    void finish();

private:
    void flushPending(bool quote);

    BufferedWriter& out_;
    bool atLineStart_ = true;
    uint64_t pendingQuotes_ = 0;  // '>' seen at a line's start, not yet written
    size_t pendingFrom_ = 0;      // bytes of "From " matched after them
    bool empty_ = true;
    char last_ = '\n';
};

// The "From " line's date for a stamp: "Www Mmm dd hh:mm:ss yyyy".
std::string mboxDate(const StoreStamp& stamp, const WeekName& week);

}  // namespace store
}  // namespace brindlow
