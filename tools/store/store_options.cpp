// Command-line parsing for the store tool. Called by main before anything is read;
// refuses unknown options, repeated or conflicting ones and malformed values.
#include "store_options.h"

#include <cstdio>
#include <cstring>

namespace brindlow {
namespace store {

const char kUsage[] =
    "usage: brindlow-store COMMAND CONFIG_DIR [options]\n"
    "  verify  CONFIG_DIR                 check logs and copies of every week, server and user\n"
    "  search  CONFIG_DIR [filters] [--csv]\n"
    "  export  CONFIG_DIR [filters] (--mbox FILE | --eml DIR)\n"
    "  prune   CONFIG_DIR --older-than AGE [--dry-run | --delete]\n"
    "filters: --weeks YYYYWW[-YYYYWW]  --spam | --not-spam  --whitelisted | --not-whitelisted\n"
    "         --from TEXT  --to TEXT  --subject TEXT\n"
    "AGE: N or Nw (weeks), Nd (days). Every command: --dll PATH (the brindlow.dll whose\n"
    "default_config.dat applies when CONFIG_DIR has no config.dat).\n";

namespace {

bool fail(char* error, size_t capacity, const char* format, const char* what) {
    std::snprintf(error, capacity, format, what);
    return false;
}

bool parseDigits(const char* text, size_t size, int64_t limit, int64_t& out) {
    if (size == 0) return false;
    int64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
        if (value > limit) return false;
    }
    out = value;
    return true;
}

bool parseWeekText(const char* text, size_t size, int32_t& key) {
    char name[WeekName::kLength + 1];
    if (size != WeekName::kLength) return false;
    std::memcpy(name, text, size);
    name[size] = '\0';
    WeekName w;
    if (!parseWeekName(name, w)) return false;
    key = weekKey(w);
    return true;
}

}  // namespace

bool parseAge(const char* text, int64_t& days) {
    size_t size = std::strlen(text);
    int64_t unit = 7;
    if (size > 0 && (text[size - 1] == 'w' || text[size - 1] == 'd')) {
        unit = text[size - 1] == 'd' ? 1 : 7;
        --size;
    }
    int64_t n;
    if (!parseDigits(text, size, 7000000 / unit, n)) return false;
    days = n * unit;
    return true;
}

bool parseWeekRange(const char* text, int32_t& first, int32_t& last) {
    size_t size = std::strlen(text);
    const char* dash = static_cast<const char*>(std::memchr(text, '-', size));
    if (dash == nullptr) {
        if (!parseWeekText(text, size, first)) return false;
        last = first;
        return true;
    }
    size_t head = static_cast<size_t>(dash - text);
    return parseWeekText(text, head, first) && parseWeekText(dash + 1, size - head - 1, last) &&
           first <= last;
}

bool parseStoreOptions(int argc, const char* const* argv, StoreOptions& out, char* error,
                       size_t capacity) {
    out = StoreOptions{};
    error[0] = '\0';
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        out.command = Command::help;
        return true;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "verify") == 0) out.command = Command::verify;
    else if (std::strcmp(command, "search") == 0) out.command = Command::search;
    else if (std::strcmp(command, "export") == 0) out.command = Command::exportMessages;
    else if (std::strcmp(command, "prune") == 0) out.command = Command::prune;
    else return fail(error, capacity, "unknown command \"%s\" (verify, search, export or prune)", command);

    const bool filters = out.command == Command::search || out.command == Command::exportMessages;
    bool dryRun = false;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&](const char*& slot) {
            if (slot != nullptr) return fail(error, capacity, "%s is given twice", arg);
            if (i + 1 >= argc) return fail(error, capacity, "%s needs a value", arg);
            slot = argv[++i];
            return true;
        };
        auto flag = [&](Tristate& slot, Tristate to) {
            if (slot != Tristate::any) return fail(error, capacity, "%s conflicts with an earlier option", arg);
            slot = to;
            return true;
        };
        bool ok = true;
        if (arg[0] != '-' || arg[1] == '\0') {
            if (out.directory != nullptr) return fail(error, capacity, "unexpected argument \"%s\"", arg);
            out.directory = arg;
        } else if (std::strcmp(arg, "--dll") == 0) {
            ok = value(out.dll);
        } else if (filters && std::strcmp(arg, "--weeks") == 0) {
            const char* range = nullptr;
            if (out.filter.haveWeeks) return fail(error, capacity, "%s is given twice", arg);
            ok = value(range);
            if (ok && !parseWeekRange(range, out.filter.firstWeek, out.filter.lastWeek))
                return fail(error, capacity, "--weeks \"%s\" is not YYYYWW or YYYYWW-YYYYWW (existing weeks, in order)", range);
            out.filter.haveWeeks = true;
        } else if (filters && std::strcmp(arg, "--spam") == 0) {
            ok = flag(out.filter.spam, Tristate::yes);
        } else if (filters && std::strcmp(arg, "--not-spam") == 0) {
            ok = flag(out.filter.spam, Tristate::no);
        } else if (filters && std::strcmp(arg, "--whitelisted") == 0) {
            ok = flag(out.filter.whitelisted, Tristate::yes);
        } else if (filters && std::strcmp(arg, "--not-whitelisted") == 0) {
            ok = flag(out.filter.whitelisted, Tristate::no);
        } else if (filters && std::strcmp(arg, "--from") == 0) {
            ok = value(out.filter.from);
        } else if (filters && std::strcmp(arg, "--to") == 0) {
            ok = value(out.filter.to);
        } else if (filters && std::strcmp(arg, "--subject") == 0) {
            ok = value(out.filter.subject);
        } else if (out.command == Command::search && std::strcmp(arg, "--csv") == 0) {
            out.csv = true;
        } else if (out.command == Command::exportMessages && std::strcmp(arg, "--mbox") == 0) {
            ok = value(out.mbox);
        } else if (out.command == Command::exportMessages && std::strcmp(arg, "--eml") == 0) {
            ok = value(out.emlDirectory);
        } else if (out.command == Command::prune && std::strcmp(arg, "--older-than") == 0) {
            const char* age = nullptr;
            if (out.haveAge) return fail(error, capacity, "%s is given twice", arg);
            ok = value(age);
            if (ok && !parseAge(age, out.olderThanDays))
                return fail(error, capacity, "--older-than \"%s\" is not N, Nw (weeks) or Nd (days)", age);
            out.haveAge = true;
        } else if (out.command == Command::prune && std::strcmp(arg, "--dry-run") == 0) {
            dryRun = true;
        } else if (out.command == Command::prune && std::strcmp(arg, "--delete") == 0) {
            out.remove = true;
        } else {
            std::snprintf(error, capacity, "%s does not take %s", command, arg);
            return false;
        }
        if (!ok) return false;
    }
    if (out.directory == nullptr) return fail(error, capacity, "%s needs the configuration directory", command);
    if (out.command == Command::exportMessages && (out.mbox == nullptr) == (out.emlDirectory == nullptr))
        return fail(error, capacity, "%s needs exactly one of --mbox FILE and --eml DIR", command);
    if (out.command == Command::prune && !out.haveAge) return fail(error, capacity, "%s needs --older-than AGE", command);
    if (dryRun && out.remove) return fail(error, capacity, "%s: --dry-run and --delete exclude each other", command);
    return true;
}

}  // namespace store
}  // namespace brindlow
