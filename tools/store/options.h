// The store tool's command line: the command, the configuration folder and the options
// of each command, declared once per command as a table that tools::parseArgs reads.
// Runs natively in tests. Anything a command does not take, a missing value or a value
// out of range is refused with a message naming the option.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"
#include "store/search.h"
#include "store/stamp.h"

namespace brindlow {
namespace store {

enum class Command { verify, search, exportMessages, prune, report };

struct StoreOptions {
    Command command = Command::verify;
    std::string directory;     // the configuration folder as given
    std::string dll;           // --dll: the plug-in whose default_config.dat applies; empty:
                               // the brindlow.dll beside the program
    SearchFilter filter;
    bool csv = false;          // search --csv
    bool bom = false;          // search --csv --bom
    std::string mbox;          // export --mbox FILE
    std::string emlDirectory;  // export --eml DIR
    bool combined = false;     // export --combined: a shared copy exported once, as it is
    std::string stampsFrom;    // export --stamps-from FILE: more stamps for the filter, read
                               // when the command runs (readStampsFile)
    int64_t olderThanDays = 0; // prune --older-than
    bool remove = false;       // prune --delete
    std::string out;           // report --out FILE.html
    bool force = false;        // report --force: overwrite a file that is not a report
};

enum class Parsed {
    run,      // options filled: run the command; text, when not empty, is a note to
              // print first (standard error)
    help,     // text holds the help to print (standard output, exit 0)
    version,  // print the version (options.dll filled when given)
    refused,  // text holds the one-line reason (standard error, exit 2)
};

// args: the arguments after the program's name, as UTF-8.
Parsed parseStoreCommandLine(const std::vector<std::string>& args, StoreOptions* out, std::string* text);

// The options of each command, as parseArgs takes them (for tests and the help).
const std::vector<tools::OptionDecl>& optionDecls(Command command);

// The general help: the commands and what they take.
std::string usageText();

// The form of the command line that args begin, for a usage error: the synopsis of the
// command named first (the general one when none is), and what to ask --help of.
struct CommandLineForm {
    std::string synopsis;     // "brindlow-store prune CONFIG_DIR --older-than AGE [...]"
    std::string helpCommand;  // "brindlow-store prune"
};
CommandLineForm commandLineForm(const std::vector<std::string>& args);

// "12" or "12w" weeks, "30d" days: the age in days, up to 1,000,000 weeks.
bool parseAge(std::string_view text, int64_t& days);

// "YYYYWW" or "YYYYWW-YYYYWW": both weeks must exist, the first not after the last.
bool parseWeekRange(std::string_view text, int32_t& first, int32_t& last);

// A message stamp as the plug-in writes it ("260312-10150000"), or with a '-' before
// the sequence ("260312-101500-00").
bool parseStampArgument(std::string_view text, StoreStamp& out);

}  // namespace store
}  // namespace brindlow
