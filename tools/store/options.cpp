// Command-line parsing for the store tool. Called by runStore before anything is read;
// refuses unknown options (with the nearest known one), repeated or conflicting ones
// and malformed values.
#include "store/options.h"

#include "common/text/ascii.h"
#include "common/tool_text.h"

namespace brindlow {
namespace store {
namespace {

using tools::ArgKind;
using tools::OptionDecl;
using tools::ValueKind;

// Turns the argument list into a StoreOptions value before a command runs. The first argument
// picks the command, that command's table of declarations drives tools::parseArgs, and the parsed
// values are then checked and copied over. The same tables feed the help, so an option added to
// one is parsed and described alike. The small parsers for weeks, ages and stamps report failure
// as false, and parseStoreCommandLine words the message for the user. This declaration stands
// apart from the tables because --dll is also taken before any command.
const OptionDecl kDll{"dll", 0, ArgKind::required, "PATH",
                      "the brindlow.dll whose default_config.dat applies when the folder has no\n"
                      "config.dat (default: the one beside this program)",
                      false, tools::ValueKind::path};

// Shared by search, export and report. The names must stay equal to the strings that
// parseStoreCommandLine looks up, since nothing else ties the two together. The last value of
// "stamp" lets it be given more than once, which is why its values are read as a list later.
std::vector<OptionDecl> filterDecls() {
    return {
        {"weeks", 0, ArgKind::required, "YYYYWW[-YYYYWW]", "only these week folders"},
        {"stamp", 0, ArgKind::required, "STAMP",
         "only the message of this stamp (260312-10150000, or 260312-101500-00);\nmay be given more than once",
         true},
        {"spam", 0, ArgKind::none, "", "only lines marked S"},
        {"not-spam", 0, ArgKind::none, "", "only lines not marked S"},
        {"whitelisted", 0, ArgKind::none, "", "only lines marked W"},
        {"not-whitelisted", 0, ArgKind::none, "", "only lines not marked W"},
        {"from", 0, ArgKind::required, "TEXT", "in the From column or the decoded full From"},
        {"to", 0, ArgKind::required, "TEXT", "in the To column"},
        {"subject", 0, ArgKind::required, "TEXT", "in the decoded Subject"},
    };
}

// Builds one command's table: the filters where they apply, then the command's own options, then
// --dll. An option left out here is unknown to that command, so parseArgs refuses it and the later
// checks never see it.
std::vector<OptionDecl> makeDecls(Command command) {
    std::vector<OptionDecl> decls;
    // This assignment replaces the whole vector, so it has to come before the first push_back.
    if (command == Command::search || command == Command::exportMessages || command == Command::report)
        decls = filterDecls();
    if (command == Command::search) {
        decls.push_back({"csv", 0, ArgKind::none, "", "CSV (every field quoted, UTF-8) instead of a table"});
        decls.push_back({"bom", 0, ArgKind::none, "",
                         "with --csv: a UTF-8 byte-order mark first, for spreadsheets\n(never written to a console)"});
    }
    if (command == Command::exportMessages) {
        decls.push_back({"mbox", 0, ArgKind::required, "FILE", "one new mbox file (mboxrd) for all the copies", false,
                         ValueKind::path});
        decls.push_back({"eml", 0, ArgKind::required, "DIR", "one <stamp>.eml file per copy, in this folder", false,
                         ValueKind::path});
        decls.push_back({"combined", 0, ArgKind::none, "",
                         "a copy that several messages share (one stamp on several log\n"
                         "lines) is exported once, as it is: all of them one after another"});
        decls.push_back({"stamps-from", 0, ArgKind::required, "FILE",
                         "the stamps of --stamp read from this file, one a line (for more than a\n"
                         "command line holds)",
                         false, ValueKind::path});
    }
    if (command == Command::prune) {
        decls.push_back({"older-than", 0, ArgKind::required, "AGE",
                         "weeks whose last day is more than AGE before today: N or Nw weeks, Nd days"});
        decls.push_back({"dry-run", 0, ArgKind::none, "", "only list what would be deleted (the default)"});
        decls.push_back({"delete", 0, ArgKind::none, "", "delete those weeks"});
    }
    if (command == Command::report) {
        decls.push_back({"out", 0, ArgKind::required, "FILE.html",
                         "the page to write, outside the configuration folder; an existing file\n"
                         "is replaced only when an earlier report wrote it",
                         false, ValueKind::path, nullptr, "", "report.html"});
        decls.push_back({"force", 0, ArgKind::none, "", "with --out: replace whatever file is there"});
    }
    // Added for all five commands; for verify it is the whole table.
    decls.push_back(kDll);
    return decls;
}

constexpr char kSynopsis[] = "brindlow-store COMMAND CONFIG_DIR [options]";

// The name is compared exactly with the first argument. The synopsis leaves out the program's
// name, which the functions that print it put in front.
struct CommandName {
    const char* name;
    Command command;
    const char* synopsis;
    const char* what;
};

// The order of the rows is the order in usageText. Rows are found by their command field, not by
// position, so they may be moved without touching the enum, unlike the array in optionDecls.
const CommandName kCommands[] = {
    {"verify", Command::verify, "verify CONFIG_DIR",
     "Checks the logs and copies of every week, server and user folder against the\n"
     "settings."},
    {"search", Command::search, "search CONFIG_DIR [filters] [--csv [--bom]]",
     "Lists the messages of the log lines that match, as a table or as CSV. --from,\n"
     "--to and --subject ignore the case of ASCII letters only (A-Z and a-z)."},
    {"export", Command::exportMessages, "export CONFIG_DIR [filters] (--mbox FILE | --eml DIR)",
     "Writes the quarantine copies of the matching messages, unchanged, outside the\n"
     "tree."},
    {"prune", Command::prune, "prune CONFIG_DIR --older-than AGE [--dry-run | --delete]",
     "Deletes whole week folders older than AGE; lists them only, unless --delete."},
    {"report", Command::report, "report CONFIG_DIR [filters] --out FILE.html [--force]",
     "Writes one page to open in a browser: what was caught and why, every message of\n"
     "the filters, and the quarantine copies to save as .eml (it holds mail addresses\n"
     "and subjects: keep it off public servers)."},
};

const CommandName& commandName(Command command) {
    for (const CommandName& c : kCommands)
        if (c.command == command) return c;
    // Reached only for a Command without a row. A new enumerator needs its own row, or its help
    // would show the synopsis of verify.
    return kCommands[0];
}

// Takes plain decimal digits and nothing else: no sign, no blanks, not empty. out is written only
// on success.
bool parseDigits(std::string_view text, int64_t limit, int64_t& out) {
    if (text.empty()) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps value at or below limit before the next multiplication,
        // so a long run of digits cannot overflow. With limit 100, "123" goes 1, 12, 123 and is
        // refused at the third digit.
        if (value > limit) return false;
    }
    out = value;
    return true;
}

// Reduces a week to its weekKey number, so that parseWeekRange can compare two weeks with a plain
// <=. key is left alone when the text is no week.
bool parseWeekText(std::string_view text, int32_t& key) {
    WeekName w;
    if (!parseWeekName(text, w)) return false;
    key = weekKey(w);
    return true;
}

// The option list comes from the table that parsing uses; the synopsis and the description come
// from the command's row in kCommands.
std::string commandHelp(Command command) {
    const CommandName& c = commandName(command);
    return std::string("usage: brindlow-store ") + c.synopsis + "\n" + c.what + "\noptions:\n" +
           tools::optionsHelp(optionDecls(command));
}

// Takes a flag pair (--spam / --not-spam) into a tristate; false when both are given.
bool tristate(const tools::ParsedArgs& parsed, const char* yes, const char* no, Tristate* out, std::string* error) {
    if (parsed.has(yes) && parsed.has(no)) {
        *error = std::string("--") + yes + " and --" + no + " exclude each other";
        // *out keeps its old value here; the caller refuses the whole command line.
        return false;
    }
    *out = parsed.has(yes) ? Tristate::yes : parsed.has(no) ? Tristate::no : Tristate::any;
    return true;
}

}  // namespace

// The tables are built at the first call and live until the program ends, so the returned
// reference may be kept.
const std::vector<OptionDecl>& optionDecls(Command command) {
    static const std::vector<OptionDecl> kDecls[] = {makeDecls(Command::verify), makeDecls(Command::search),
                                                     makeDecls(Command::exportMessages), makeDecls(Command::prune),
                                                     makeDecls(Command::report)};
    // The enumerator's value is the index, so the array must list the tables in the order of
    // Command: verify 0, search 1, exportMessages 2, prune 3, report 4. A new command put in the
    // middle of the enum needs its table in the same place.
    return kDecls[static_cast<int>(command)];
}

// Looks at the first argument alone and wants an exact name, so an empty list, a misspelt command
// or a leading option gets the general form.
CommandLineForm commandLineForm(const std::vector<std::string>& args) {
    for (const CommandName& c : kCommands)
        if (!args.empty() && args[0] == c.name)
            return {std::string("brindlow-store ") + c.synopsis, std::string("brindlow-store ") + c.name};
    return {kSynopsis, "brindlow-store"};
}

// The command lines come from kCommands, but the text on filters, AGE and exit codes is written by
// hand: a change to filterDecls or parseAge needs one here too.
std::string usageText() {
    std::string out = std::string("usage: ") + kSynopsis + "\n";
    for (const CommandName& c : kCommands) out += std::string("  brindlow-store ") + c.synopsis + "\n";
    out +=
        "filters: --weeks YYYYWW[-YYYYWW]  --stamp STAMP  --spam | --not-spam\n"
        "         --whitelisted | --not-whitelisted\n"
        "         --from TEXT  --to TEXT  --subject TEXT\n"
        "AGE: N or Nw (weeks), Nd (days). Every command takes --dll PATH: the\n"
        "brindlow.dll whose default_config.dat applies when CONFIG_DIR has no\n"
        "config.dat.\n"
        "brindlow-store COMMAND --help lists the options of one command; --version\n"
        "prints the version of the tool and of the brindlow.dll beside it.\n"
        "exit codes: 0 all well; 1 damage found, or input refused; 2 a command line it\n"
        "does not take; 3 partly done (some input skipped, some copies not exported or\n"
        "weeks kept); 130 interrupted by Ctrl-C.\n";
    return out;
}

// The last letter picks the days per unit, and no letter means weeks: "12" and "12w" give 84 days,
// "30d" gives 30. A lone "w" leaves no digits and is refused.
bool parseAge(std::string_view text, int64_t& days) {
    int64_t unit = 7;
    if (!text.empty() && (text.back() == 'w' || text.back() == 'd')) {
        unit = text.back() == 'd' ? 1 : 7;
        text.remove_suffix(1);
    }
    int64_t n;
    // The limit is counted in the unit given: 1,000,000 for weeks, 7,000,000 for days. Both forms
    // thus end at the same 7,000,000 days, and the product below stays far inside int64_t.
    if (!parseDigits(text, 7000000 / unit, n)) return false;
    days = n * unit;
    return true;
}

// A single week becomes a range whose two ends are equal. On false, first may already have been
// written, so callers must not use either value then.
bool parseWeekRange(std::string_view text, int32_t& first, int32_t& last) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!parseWeekText(text, first)) return false;
        last = first;
        return true;
    }
    // The order matters: the comparison runs only after both keys were parsed. "202610-202612"
    // passes, as does the same week twice; "202612-202610" does not.
    return parseWeekText(text.substr(0, dash), first) && parseWeekText(text.substr(dash + 1), last) &&
           first <= last;
}

bool parseStampArgument(std::string_view text, StoreStamp& out) {
    // The size is tested first so that the index stays inside the text. For "260312-101500-00" the
    // '-' right after the time is dropped and parseStamp gets "260312-10150000"; the '-' inside
    // the date part stays.
    if (text.size() > StoreStamp::kTimeLength && text[StoreStamp::kTimeLength] == '-') {
        std::string joined(text.substr(0, StoreStamp::kTimeLength));
        joined.append(text.substr(StoreStamp::kTimeLength + 1));
        return parseStamp(joined, out);
    }
    return parseStamp(text, out);
}

// *out is reset first, so nothing from an earlier call survives. text carries the help, the reason
// for a refusal or a note to print, depending on the value returned.
Parsed parseStoreCommandLine(const std::vector<std::string>& args, StoreOptions* out, std::string* text) {
    *out = StoreOptions();
    text->clear();
    if (args.empty()) {
        *text = "no command given (verify, search, export, prune or report)";
        return Parsed::refused;
    }
    const std::string& first = args[0];
    if (tools::isHelpArgument(first) || (!first.empty() && first[0] == '-')) {
        // Help or version before any command.
        tools::ParsedArgs parsed;
        // With no command chosen yet, --dll is the one option declared, so something like --csv in
        // front of the command is refused here.
        if (!tools::parseArgs({kDll}, args, &parsed, text)) return Parsed::refused;
        if (parsed.help) {
            *text = usageText();
            return Parsed::help;
        }
        // Set before the version test, because the caller needs the path to print the version.
        out->dll = parsed.value("dll");
        if (parsed.version) return Parsed::version;
        *text = "no command given (verify, search, export, prune or report)";
        return Parsed::refused;
    }
    const CommandName* command = nullptr;
    for (const CommandName& c : kCommands)
        if (first == c.name) command = &c;
    // nearestWord may find nothing close enough and return an empty string; the message then lists
    // all the commands instead of suggesting one.
    if (command == nullptr) {
        std::vector<std::string> names;
        for (const CommandName& c : kCommands) names.push_back(c.name);
        const std::string near = tools::nearestWord(first, names);
        *text = "unknown command \"" + first + "\"" +
                (near.empty() ? std::string(" (verify, search, export, prune or report)") : " (did you mean " + near + "?)");
        return Parsed::refused;
    }
    out->command = command->command;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    tools::ParsedArgs parsed;
    // parseArgs leaves its reason in text; the command's name is put in front, as refuse does for
    // the checks below.
    if (!tools::parseArgs(optionDecls(out->command), rest, &parsed, text)) {
        *text = std::string(command->name) + ": " + *text;
        return Parsed::refused;
    }
    // Help and version are answered before the checks for required arguments, so "prune --help"
    // works without a folder or --older-than.
    if (parsed.help) {
        *text = commandHelp(out->command);
        return Parsed::help;
    }
    out->dll = parsed.value("dll");
    if (parsed.version) return Parsed::version;

    const std::string name = command->name;
    const auto refuse = [&](const std::string& why) {
        *text = name + ": " + why;
        return Parsed::refused;
    };
    if (parsed.positional.empty())
        return refuse("needs the configuration folder (brindlow-store " + name + " CONFIG_DIR)");
    // An unquoted C:\Mail Data arrives as "C:\Mail" and "Data": the message names "Data" and shows
    // the joined path in quotes.
    if (parsed.positional.size() > 1) {
        // After the folder: most likely the rest of a path that cmd cut at a blank.
        std::string joined;
        for (const std::string& p : parsed.positional) joined += (joined.empty() ? "" : " ") + p;
        return refuse("unexpected argument \"" + parsed.positional[1] + "\" (" + tools::kQuoteBlanksHint + ": \"" +
                      joined + "\")");
    }
    out->directory = parsed.positional[0];

    SearchFilter& f = out->filter;
    if (parsed.has("weeks")) {
        const std::string range = parsed.value("weeks");
        if (!parseWeekRange(range, f.firstWeek, f.lastWeek))
            return refuse("--weeks \"" + range + "\" is not YYYYWW or YYYYWW-YYYYWW (weeks that exist, in order)");
        // Set only once both keys are valid; it tells the filter that firstWeek and lastWeek hold
        // a range.
        f.haveWeeks = true;
    }
    if (parsed.has("stamp")) {
        // has() guards this at(), which would throw for an option that was not given. The stamps
        // keep their order, and one given twice is stored twice.
        for (const std::string& s : parsed.values.at("stamp")) {
            StoreStamp stamp;
            if (!parseStampArgument(s, stamp))
                return refuse("--stamp \"" + s +
                              "\" is not a message stamp (yymmdd-HHMMSS and a sequence: 260312-10150000)");
            f.stamps.push_back(stamp);
        }
    }
    std::string error;
    if (!tristate(parsed, "spam", "not-spam", &f.spam, &error) ||
        !tristate(parsed, "whitelisted", "not-whitelisted", &f.whitelisted, &error))
        return refuse(error);
    if (parsed.has("from")) f.from = parsed.value("from");
    if (parsed.has("to")) f.to = parsed.value("to");
    if (parsed.has("subject")) f.subject = parsed.value("subject");

    // These reads run for every command. An option that the command does not declare was refused
    // by parseArgs, so here it simply counts as not given.
    out->csv = parsed.has("csv");
    out->bom = parsed.has("bom");
    if (out->bom && !out->csv) return refuse("--bom goes with --csv");
    out->mbox = parsed.value("mbox");
    out->emlDirectory = parsed.value("eml");
    out->combined = parsed.has("combined");
    out->stampsFrom = parsed.value("stamps-from");
    // An empty file name would otherwise look just like the option left out, and the filter would
    // quietly lack its stamps.
    if (parsed.has("stamps-from") && out->stampsFrom.empty()) return refuse("the file of --stamps-from is empty");
    // The two has() results are equal when both options are given and when neither is, so one
    // comparison refuses both cases.
    if (out->command == Command::exportMessages && parsed.has("mbox") == parsed.has("eml"))
        return refuse("needs exactly one of --mbox FILE and --eml DIR");
    // Exactly one target is given at this point, so the one that is present is the one to test.
    if (out->command == Command::exportMessages && (parsed.has("mbox") ? out->mbox : out->emlDirectory).empty())
        return refuse("the target of --mbox or --eml is empty");
    if (out->command == Command::prune) {
        if (!parsed.has("older-than")) return refuse("needs --older-than AGE");
        const std::string age = parsed.value("older-than");
        if (!parseAge(age, out->olderThanDays))
            return refuse("--older-than \"" + age + "\" is not N, Nw (weeks) or Nd (days)");
        if (parsed.has("dry-run") && parsed.has("delete")) return refuse("--dry-run and --delete exclude each other");
        // Without --delete this stays false, so --dry-run merely states the default.
        out->remove = parsed.has("delete");
    }
    if (out->command == Command::report) {
        out->out = parsed.value("out");
        out->force = parsed.has("force");
        // Must precede the test of the name's ending, which may only leave a note in text and
        // still lets the command run.
        if (!parsed.has("out") || out->out.empty()) return refuse("needs --out FILE.html");
        // Taken as named; only a name ending in .html opens in a browser on a double click.
        if (!tools::endsWithFolded(out->out, ".html") && !tools::endsWithFolded(out->out, ".htm"))
            *text = name + ": writes " + out->out + " (a page; name it .html to open it with a double click)";
    }
    return Parsed::run;
}

}  // namespace store
}  // namespace brindlow
