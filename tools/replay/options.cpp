// The option table of brindlow-replay and the reading of its values. Runs natively in
// the unit tests; the Windows entry hands it the arguments from GetCommandLineW.
#include "replay/options.h"

namespace brindlow {
namespace replay {

namespace {

// The three classification fields that may be given without a value. makeDecls uses the answer to
// give them an optional argument; the other fields must have one.
bool isFlagField(Field field) {
    return field == Field::spam || field == Field::whitelisted || field == Field::auxFlag;
}

// The placeholder that stands for a field's value in the help text. The square brackets of
// "[BOOL]" tell the reader that the value may be left out, so they belong to exactly the fields
// isFlagField names.
const char* valueNameOf(Field field) {
    switch (field) {
        case Field::spam:
        case Field::whitelisted:
        case Field::auxFlag: return "[BOOL]";
        case Field::matchKind:
        case Field::listType: return "N";
        case Field::matchText:
        case Field::listText: return "TEXT";
        case Field::address: return "A.B.C.D";
        case Field::server:
        case Field::user: return "NAME";
    }
    // Reached when no case matches, so a field without a placeholder of its own still gets a
    // readable one.
    return "VALUE";
}

// Builds the whole option table: the fixed options first, then one option for each entry of
// kFieldNames. A classification field added to that list gets its option here without further
// work.
std::vector<tools::OptionDecl> makeDecls() {
    using tools::ArgKind;
    using tools::ValueKind;
    std::vector<tools::OptionDecl> decls = {
        {"config", 0, ArgKind::required, "DIR",
         "the configuration folder handed to the plug-in's loadConfig (needed)", false, ValueKind::path},
        {"manifest", 0, ArgKind::required, "FILE",
         "a JSON manifest of messages and their classification (see README.txt)", false, ValueKind::path},
        {"dll", 0, ArgKind::required, "PATH",
         "the plug-in (default: brindlow.dll beside this program)", false, ValueKind::path},
        {"korvane-version", 0, ArgKind::required, "TEXT",
         "the version text for the plug-in's version check (default 1.07)", false},
        {"threads", 0, ArgKind::required, "N",
         "hand messages over from N threads at once (1 to " + std::to_string(kMaxThreads) +
             ", default 1)",
         false},
        {"progress", 0, ArgKind::none, "",
         "show the progress bar (default: when more than 24 messages go to a console)", false},
        {"no-progress", 0, ArgKind::none, "", "never show the progress bar", false},
        {"live-folder", 0, ArgKind::none, "",
         "replay even when the tree holds records of the last minute that no replay wrote\n"
         "(Korvane writing there): messages may then share a quarantine copy",
         false},
    };
    for (const FieldName& f : kFieldNames) {
        tools::OptionDecl decl;
        // The table holds names without their dashes, so "--spam" is declared as "spam".
        // parseReplayOptions cuts the name in the same way to find the values again.
        decl.name = std::string(f.optionName).substr(2);
        decl.arg = ArgKind::required;
        if (isFlagField(f.field)) {
            // "--spam" alone is true; "--spam false", "--spam 2" give it a value, and
            // "--spam mail.eml" leaves the input alone.
            decl.arg = ArgKind::optional;
            // Copied out of the loop variable because the lambda captures it by value and is
            // called long after this loop has ended, when arguments are parsed.
            const Field field = f.field;
            decl.takesNext = [field](const std::string& next) {
                return rawFromOptionText(field, next).kind != RawValue::text;
            };
            decl.valueWhenAlone = "true";
        }
        decl.valueName = valueNameOf(f.field);
        decl.help = std::string("classification: ") + f.valueHelp +
                    (isFlagField(f.field) ? "; alone: true" : "");
        decl.repeatable = true;  // the last one given counts
        decls.push_back(std::move(decl));
    }
    return decls;
}

}  // namespace

// The table is built on the first call and then kept for the life of the program, so the reference
// stays valid. Parsing and help both read it, which keeps the options accepted and the options
// described the same.
const std::vector<tools::OptionDecl>& replayOptionSpecs() {
    static const std::vector<tools::OptionDecl> decls = makeDecls();
    return decls;
}

// Resets *out first, so nothing from an earlier call survives. On false, *out may already hold
// some of the new values and should not be used. Whether a configuration folder or any message was
// named is not checked here.
bool parseReplayOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
    *out = Options();
    tools::ParsedArgs parsed;
    if (!tools::parseArgs(replayOptionSpecs(), args, &parsed, error)) return false;
    out->help = parsed.help;
    out->version = parsed.version;
    out->dll = parsed.value("dll");  // --version reads its version record
    // Help and version requests end here, before the values below are looked at, so "--help
    // --threads 99" still succeeds although 99 is out of range.
    if (out->help || out->version) return true;
    out->config = parsed.value("config");
    out->manifest = parsed.value("manifest");
    // The fallback is the default that Options() has just put in place, so the version text is
    // written down in one spot.
    out->korvaneVersion = parsed.value("korvane-version", out->korvaneVersion);
    if (parsed.has("threads")) {
        long long n = 0;
        const std::string text = parsed.value("threads");
        if (!tools::parseInteger(text, 1, kMaxThreads, &n)) {
            *error = "option --threads: expected a number from 1 to " + std::to_string(kMaxThreads) +
                     ", got \"" + text + "\"";
            return false;
        }
        out->threads = static_cast<int>(n);
    }
    // The parsed result is looked up by name, not by position, so neither option could win as the
    // later one; giving both is refused instead.
    if (parsed.has("progress") && parsed.has("no-progress")) {
        *error = "options --progress and --no-progress contradict each other";
        return false;
    }
    out->liveFolder = parsed.has("live-folder");
    if (parsed.has("progress")) out->progress = 1;
    if (parsed.has("no-progress")) out->progress = 0;
    // Fields are applied in the order of kFieldNames, not of the command line. Within one field
    // every given value passes through setField in turn: "--server a --server b" ends with b, but
    // a bad earlier value is still refused even when a good one follows.
    for (const FieldName& f : kFieldNames) {
        const std::string name = std::string(f.optionName).substr(2);
        auto given = parsed.values.find(name);
        if (given == parsed.values.end()) continue;
        for (const std::string& text : given->second) {
            std::string reason;
            if (!setField(out->base, f.field, rawFromOptionText(f.field, text),
                          std::string("option ") + f.optionName, &reason)) {
                *error = std::string("option ") + f.optionName + ": " + reason;
                return false;
            }
        }
    }
    // Runs after all fields are set, because it judges the finished classification as a whole; the
    // order in which the options were typed therefore makes no difference.
    if (!checkClassification(out->base, error)) return false;
    out->inputs = parsed.positional;
    return true;
}

std::string replayHelp() {
    return std::string("usage: ") + kSynopsis +
           "\n"
           "  Hands stored messages to brindlow.dll as Korvane would, for the configuration\n"
           "  folder DIR. INPUT is an .eml file, an mbox file, or a folder (its .eml and\n"
           "  .mbox files, in name order). The manifest names messages with their\n"
           "  classification; the classification options apply to every INPUT and are the\n"
           "  starting point of the manifest's entries. Ctrl-C lets the message in hand\n"
           "  finish, hands no further one over and prints what was done.\n"
           "options:\n" +
           tools::optionsHelp(replayOptionSpecs()) +
           "exit status: 0 every message handed over; 1 input refused, nothing replayed;\n"
           "  2 a command line the tool does not take; 3 some inputs skipped; 4 the plug-in\n"
           "  could not be loaded, refused the version or could not load the configuration;\n"
           "  130 interrupted by Ctrl-C.\n";
}

}  // namespace replay
}  // namespace brindlow
