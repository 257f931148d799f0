// Line splitting over a fixed buffer. Called by the verify and search code for every
// log file; bytes past the buffer's capacity are counted but not kept.
#include "store_lines.h"

#include <cstring>

namespace brindlow {
namespace store {

void LineSplitter::feed(const char* data, size_t size) {
    while (size > 0) {
        const char* lf = static_cast<const char*>(std::memchr(data, '\n', size));
        size_t run = lf ? static_cast<size_t>(lf - data) : size;
        if (run > 0) {
            size_t room = capacity_ - kept_;
            std::memcpy(buffer_ + kept_, data, run < room ? run : room);
            kept_ += run < room ? run : room;
            full_ += run;
            lastWasCr_ = data[run - 1] == '\r';
        }
        if (lf == nullptr) return;
        deliver(true);
        data += run + 1;
        size -= run + 1;
    }
}

void LineSplitter::finish() {
    if (full_ > 0) deliver(false);
}

void LineSplitter::deliver(bool endsWithLf) {
    RawLine line{};
    line.bytes = buffer_;
    line.length = kept_;
    line.fullLength = full_;
    line.number = ++number_;
    line.endsWithLf = endsWithLf;
    line.endsWithCrLf = endsWithLf && lastWasCr_;
    if (line.endsWithCrLf) --line.fullLength;
    if (line.length > line.fullLength) line.length = static_cast<size_t>(line.fullLength);
    line.cut = line.fullLength > line.length;
    visit_(context_, line);
    kept_ = 0;
    full_ = 0;
    lastWasCr_ = false;
}

}  // namespace store
}  // namespace brindlow
