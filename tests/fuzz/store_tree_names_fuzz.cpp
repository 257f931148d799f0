// Fuzz target: the names brindlow-store finds in a record tree, the input being a name
// and a depth. Properties: a name is a log exactly when it is the plug-in's log name (as
// Windows matches names), a copy exactly when it is a stamp the plug-in could have
// written followed by the copy suffix, and then the stamp read is the one in the name; a
// top-level name is a week exactly when it is a week folder the plug-in could have made,
// and prune's candidates are only those; every stamp and week read back is written
// again as the same text.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "recording/log_line.h"
#include "recording/quarantine.h"
#include "store/stamp.h"
#include "store/tree.h"

namespace brindlow {
namespace {

using fuzz::show;

bool sameFolded(const std::string& a, const char* b) {
    const std::string other(b);
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = other[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const int depth = static_cast<int>(fields.number() % 4);
    const bool isDirectory = fields.number() % 2 != 0;
    const std::string name = fields.text();

    store::StoreStamp stamp{};
    const store::TreeEntry entry = store::classifyEntry(name, isDirectory, depth, &stamp);
    if (isDirectory) {
        FUZZ_CHECK(entry == store::TreeEntry::outputDir || entry == store::TreeEntry::foreign, "a folder taken for a file");
    } else {
        FUZZ_CHECK((entry == store::TreeEntry::spamLog) == sameFolded(name, kSpamLogName), "spam log: " + show(name));
        FUZZ_CHECK((entry == store::TreeEntry::mailLog) == sameFolded(name, kMailLogName), "mail log: " + show(name));
        const size_t suffix = sizeof kQuarantineSuffix - 1;
        const bool hasSuffix = name.size() > suffix && sameFolded(name.substr(name.size() - suffix), kQuarantineSuffix);
        store::StoreStamp named{};
        const bool isStamp = hasSuffix && store::parseStamp(name.substr(0, name.size() - suffix), named);
        FUZZ_CHECK((entry == store::TreeEntry::copy) == isStamp, "copy: " + show(name));
        if (isStamp) {
            FUZZ_CHECK(stamp == named, "the stamp read is not the name's");
            FUZZ_CHECK(store::formatStamp(stamp) == name.substr(0, name.size() - suffix),
                       "a stamp that is not written back as read: " + show(name));
        }
    }

    store::WeekName week{};
    const store::TopEntry top = store::classifyTopEntry(name, isDirectory, &week);
    store::WeekName parsed{};
    const bool isWeek = isDirectory && store::parseWeekName(name, parsed);
    FUZZ_CHECK((top == store::TopEntry::week) == isWeek, "week: " + show(name));
    if (isWeek) {
        FUZZ_CHECK(week.year == parsed.year && week.week == parsed.week, "the week read is not the name's");
        FUZZ_CHECK(store::formatWeek(week) == name, "a week that is not written back as read: " + show(name));
        FUZZ_CHECK(week.week <= lastWeekOfYear(week.year), "a week the calendar does not have: " + show(name));
        int64_t first = 0, last = 0;
        store::weekSpan(week, first, last);
        FUZZ_CHECK(first <= last && last - first <= 6, "a week of no days or more than seven");
        FUZZ_CHECK(store::weekOfSeconds(first * 86400).week == week.week &&
                       store::weekOfSeconds(last * 86400 + 86399).week == week.week,
                   "a week's days are not in the week: " + show(name));
    }
    return 0;
}
