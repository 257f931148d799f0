// mboxrd quoting over a stream of bytes. Called by the export command for each copy;
// nothing in the copy is changed except the added '>' and, at its very end, the line
// end that the mbox form needs before the next "From " line.
#include "store/mbox.h"

#include <cstdio>

namespace brindlow {
namespace store {
namespace {

constexpr std::string_view kFrom = "From ";

}  // namespace

std::string mboxDate(const StoreStamp& s, const WeekName& week) {
    static const char* const kDays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int64_t year = week.year - week.year % 100 + s.year2;
    const int64_t days = daysFromCivil(year, s.month, s.day);  // 1970-01-01 was a Thursday
    const int weekday = static_cast<int>(((days % 7) + 7) % 7);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d", kDays[weekday], kMonths[s.month - 1],
                  static_cast<int>(s.day), static_cast<int>(s.hour), static_cast<int>(s.minute),
                  static_cast<int>(s.second), static_cast<int>(year));
    return text;
}

MboxMessage::MboxMessage(const StoreStamp& stamp, const WeekName& week, BufferedWriter& out) : out_(out) {
    out_.append("From MAILER-DAEMON ");
    out_.append(mboxDate(stamp, week));
    out_.append("\n");
}

// The held '>'s and "From" bytes go out, with one more '>' in front when they were
// followed by the whole of "From ".
void MboxMessage::flushPending(bool quote) {
    if (quote) out_.append(">");
    out_.append(pendingQuotes_, '>');
    out_.append(kFrom.substr(0, pendingFrom_));
    pendingQuotes_ = 0;
    pendingFrom_ = 0;
}

void MboxMessage::feed(std::string_view data) {
    if (!data.empty()) empty_ = false;
    size_t i = 0;
    const size_t size = data.size();
    while (i < size) {
        if (atLineStart_) {
            const char c = data[i];
            if (pendingFrom_ == 0 && c == '>') {
                ++pendingQuotes_;
                ++i;
                continue;
            }
            if (c == kFrom[pendingFrom_]) {
                ++i;
                if (++pendingFrom_ == kFrom.size()) {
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
        const size_t start = i;
        const size_t lf = data.find('\n', i);
        if (lf == std::string_view::npos) {
            i = size;
        } else {
            i = lf + 1;
            atLineStart_ = true;
        }
        out_.append(data.substr(start, i - start));
        last_ = data[i - 1];
    }
}

void MboxMessage::finish() {
    if (atLineStart_ && (pendingQuotes_ > 0 || pendingFrom_ > 0)) {
        flushPending(false);
        last_ = 'x';
    }
    if (!empty_ && last_ != '\n') out_.append("\n");
    out_.append("\n");
}

}  // namespace store
}  // namespace brindlow
