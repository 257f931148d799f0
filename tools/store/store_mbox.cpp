// mboxrd quoting over a stream of bytes. Called by the export command for each copy;
// nothing in the copy is changed except the added '>' and, at its very end, the line
// end that the mbox form needs before the next "From " line.
#include "store_mbox.h"

#include <cstdio>

namespace brindlow {
namespace store {
namespace {

constexpr char kFrom[] = "From ";
constexpr size_t kFromSize = 5;

void putQuotes(ByteSink& sink, uint64_t count) {
    static const char kQuotes[] = ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
    while (count > 0) {
        size_t n = count < sizeof kQuotes - 1 ? static_cast<size_t>(count) : sizeof kQuotes - 1;
        sink.put(kQuotes, n);
        count -= n;
    }
}

}  // namespace

void mboxDate(const StoreStamp& s, const WeekName& week, char* out, size_t capacity) {
    static const char* const kDays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int64_t year = week.year - week.year % 100 + s.year2;
    int64_t days = daysFromCivil(year, s.month, s.day);  // 1970-01-01 was a Thursday
    int weekday = static_cast<int>(((days % 7) + 7) % 7);
    std::snprintf(out, capacity, "%s %s %2d %02d:%02d:%02d %04d", kDays[weekday], kMonths[s.month - 1],
                  static_cast<int>(s.day), static_cast<int>(s.hour), static_cast<int>(s.minute),
                  static_cast<int>(s.second), static_cast<int>(year));
}

MboxMessage::MboxMessage(ByteSink& sink, const StoreStamp& stamp, const WeekName& week) : sink_(sink) {
    char date[kMboxDateCapacity];
    mboxDate(stamp, week, date, sizeof date);
    sink_.put("From MAILER-DAEMON ");
    sink_.put(date);
    sink_.put("\n", 1);
}

// The held '>'s and "From" bytes go out, with one more '>' in front when they were
// followed by the whole of "From ".
void MboxMessage::flushPending(bool quote) {
    if (quote) sink_.put(">", 1);
    putQuotes(sink_, pendingQuotes_);
    sink_.put(kFrom, pendingFrom_);
    pendingQuotes_ = 0;
    pendingFrom_ = 0;
}

void MboxMessage::feed(const char* data, size_t size) {
    if (size > 0) empty_ = false;
    size_t i = 0;
    while (i < size) {
        if (atLineStart_) {
            char c = data[i];
            if (pendingFrom_ == 0 && c == '>') {
                ++pendingQuotes_;
                ++i;
                continue;
            }
            if (c == kFrom[pendingFrom_]) {
                ++i;
                if (++pendingFrom_ == kFromSize) {
                    flushPending(true);
                    atLineStart_ = false;
                    last_ = ' ';
                }
                continue;
            }
            flushPending(false);
            atLineStart_ = false;
        }
        // The rest of the line goes out as it is, through its line feed.
        size_t start = i;
        while (i < size && data[i] != '\n') ++i;
        if (i < size) {
            ++i;
            atLineStart_ = true;
        }
        sink_.put(data + start, i - start);
        last_ = data[i - 1];
    }
}

void MboxMessage::finish() {
    if (atLineStart_ && (pendingQuotes_ > 0 || pendingFrom_ > 0)) {
        flushPending(false);
        last_ = 'x';
    }
    if (!empty_ && last_ != '\n') sink_.put("\n", 1);
    sink_.put("\n", 1);
}

}  // namespace store
}  // namespace brindlow
