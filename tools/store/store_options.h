// The store tool's command line: the command, the configuration directory and the
// options of each command. Called once by main; anything it does not know, a missing
// value or a value out of range is refused with a message naming the option.
#pragma once

#include <cstddef>
#include <cstdint>

#include "store_stamp.h"

namespace brindlow {
namespace store {

enum class Command { help, verify, search, exportMessages, prune };
enum class Tristate { any, yes, no };

struct SearchFilter {
    bool haveWeeks = false;
    int32_t firstWeek = 0, lastWeek = 0;  // weekKey values, inclusive
    Tristate spam = Tristate::any;
    Tristate whitelisted = Tristate::any;
    const char* from = nullptr;  // texts as given (UTF-8), or null
    const char* to = nullptr;
    const char* subject = nullptr;
};

struct StoreOptions {
    Command command = Command::help;
    const char* directory = nullptr;  // the configuration directory as given
    const char* dll = nullptr;        // --dll: the plug-in whose default_config.dat applies
    SearchFilter filter;
    bool csv = false;                 // search --csv
    const char* mbox = nullptr;       // export --mbox FILE
    const char* emlDirectory = nullptr;  // export --eml DIR
    bool haveAge = false;
    int64_t olderThanDays = 0;        // prune --older-than
    bool remove = false;              // prune --delete
};

constexpr size_t kOptionsErrorCapacity = 256;

// argv[1 ..] as given; the texts stay argv's. False with error filled when refused.
bool parseStoreOptions(int argc, const char* const* argv, StoreOptions& out, char* error,
                       size_t errorCapacity);

// "12" or "12w" weeks, "30d" days: the age in days, up to 1,000,000 weeks.
bool parseAge(const char* text, int64_t& days);

// "YYYYWW" or "YYYYWW-YYYYWW": both weeks must exist, the first not after the last.
bool parseWeekRange(const char* text, int32_t& first, int32_t& last);

extern const char kUsage[];

}  // namespace store
}  // namespace brindlow
