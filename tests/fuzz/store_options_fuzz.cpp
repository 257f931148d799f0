// Fuzz target: brindlow-store's real command line (store/options.h), NUL-separated UTF-8
// arguments. Properties: it always answers; a line it runs holds values in their
// documented ranges (weeks that exist, in order; stamps that read back; an age of at
// most 1,000,000 weeks; the pairings each command needs); a refusal is one line of UTF-8
// that names an argument given. parseAge, parseWeekRange and parseStampArgument, given
// every argument, agree with plain models of their forms.
#include <cstdint>
#include <string>
#include <vector>

#include "command_line_support.h"
#include "store/options.h"

namespace brindlow {
namespace {

using fuzz::show;

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void checkAge(const std::string& text) {
    int64_t days = -1;
    const bool ok = store::parseAge(text, days);
    std::string digits = text;
    int64_t unit = 7;
    if (!digits.empty() && (digits.back() == 'w' || digits.back() == 'd')) {
        unit = digits.back() == 'd' ? 1 : 7;
        digits.pop_back();
    }
    // Leading zeros are digits like any other: the value decides.
    size_t first = 0;
    while (first + 1 < digits.size() && digits[first] == '0') ++first;
    const bool fits = allDigits(digits) && digits.size() - first <= 7 &&
                      std::stoll(digits.substr(first)) * unit <= 7000000;
    FUZZ_CHECK(ok == fits, "parseAge " + show(text) + (ok ? " taken" : " refused"));
    if (ok) FUZZ_CHECK(days == std::stoll(digits.substr(first)) * unit, "parseAge " + show(text) + " misread");
}

void checkWeeks(const std::string& text) {
    int32_t first = -1, last = -1;
    if (!store::parseWeekRange(text, first, last)) return;
    FUZZ_CHECK(first <= last, "a range out of order from " + show(text));
    for (int32_t key : {first, last}) {
        store::WeekName w{};
        const std::string name = store::formatWeek(store::WeekName{key / 100, key % 100});
        FUZZ_CHECK(store::parseWeekName(name, w) && store::weekKey(w) == key, "a week that does not exist: " + name);
    }
    FUZZ_CHECK(text.find('-') != std::string::npos || first == last, "one week read as two from " + show(text));
    const std::string firstName = store::formatWeek(store::WeekName{first / 100, first % 100});
    const std::string rebuilt = text.find('-') == std::string::npos
                                    ? firstName
                                    : firstName + "-" + store::formatWeek(store::WeekName{last / 100, last % 100});
    FUZZ_CHECK(rebuilt == text, "weeks read from " + fuzz::gotWant(rebuilt, text));
}

void checkStamp(const std::string& text) {
    store::StoreStamp stamp{};
    if (!store::parseStampArgument(text, stamp)) return;
    std::string joined = text;
    if (joined.size() > 13 && joined[13] == '-') joined.erase(13, 1);
    FUZZ_CHECK(store::formatStamp(stamp) == joined, "stamp read from " + fuzz::gotWant(store::formatStamp(stamp), joined));
}

void checkRun(const store::StoreOptions& o) {
    const store::SearchFilter& f = o.filter;
    if (f.haveWeeks) FUZZ_CHECK(f.firstWeek <= f.lastWeek, "weeks out of order");
    for (const store::StoreStamp& s : f.stamps) {
        store::StoreStamp back{};
        FUZZ_CHECK(store::parseStamp(store::formatStamp(s), back) && back == s, "a stamp that does not read back");
    }
    FUZZ_CHECK(o.olderThanDays >= 0 && o.olderThanDays <= 7000000, "an age out of range");
    FUZZ_CHECK(!o.bom || o.csv, "--bom without --csv");
    if (o.command == store::Command::exportMessages)
        FUZZ_CHECK(o.mbox.empty() != o.emlDirectory.empty(), "export without exactly one target");
    if (o.command == store::Command::report) FUZZ_CHECK(!o.out.empty(), "report without --out");
    if (o.command == store::Command::prune) FUZZ_CHECK(o.olderThanDays >= 0, "prune without an age");
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const std::vector<std::string> args = fuzz::utf8Arguments(fields);
    store::StoreOptions options;
    std::string text;
    const store::Parsed parsed = store::parseStoreCommandLine(args, &options, &text);
    switch (parsed) {
    case store::Parsed::run: checkRun(options); break;
    case store::Parsed::help: FUZZ_CHECK(!text.empty(), "an empty help"); break;
    case store::Parsed::version: break;
    case store::Parsed::refused:
        FUZZ_CHECK(!text.empty() && fuzz::oneLine(text, args), "not one line: " + show(text));
        FUZZ_CHECK(tools::isUtf8(text), "a refusal that is not UTF-8: " + show(text));
        // Options without a command: the refusal says what is missing.
        if (!args.empty() && text.rfind("no command given", 0) != 0)
            FUZZ_CHECK(fuzz::namesAnArgument(text, args), "a refusal that names nothing given: " + show(text));
        break;
    }
    for (const std::string& a : args) {
        checkAge(a);
        checkWeeks(a);
        checkStamp(a);
    }
    return 0;
}
