// Fuzz target: brindlow-replay's real command line (replay/options.h), NUL-separated
// UTF-8 arguments. Properties: it always answers; a line it takes holds a thread count
// of 1 to kMaxThreads, a progress choice of -1, 0 or 1, texts that fit Korvane's record
// (a match text in its 8 bytes, an inline list text in its 24), a named list with its
// name, an address it was given whole, and inputs that are arguments given; a refusal
// is one line of UTF-8 that names an argument given.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line_support.h"
#include "replay/options.h"

namespace brindlow {
namespace {

using fuzz::show;

void checkTaken(const replay::Options& o, const std::vector<std::string>& args) {
    if (o.help || o.version) return;
    FUZZ_CHECK(o.threads >= 1 && o.threads <= replay::kMaxThreads, "threads out of range");
    FUZZ_CHECK(o.progress >= -1 && o.progress <= 1, "a progress choice out of range");
    const replay::Classification& c = o.base;
    FUZZ_CHECK(c.matchText.size() + 1 <= replay::kMatchTextRoom, "a match text past its room: " + show(c.matchText));
    const bool inlineText = c.matchKind == 3 || c.listType == 8;
    if (inlineText)
        FUZZ_CHECK(c.listText.size() + 1 <= replay::kInlineListRoom, "an inline list text past its room");
    if (!inlineText && c.listType == 7) FUZZ_CHECK(c.hasListText, "a named list without its name");
    for (const std::string* text : {&c.matchText, &c.listText, &c.server, &c.user})
        FUZZ_CHECK(text->find('\0') == std::string::npos, "a NUL in a record's text");
    const std::string address = std::to_string(c.address[0]) + "." + std::to_string(c.address[1]) + "." +
                                std::to_string(c.address[2]) + "." + std::to_string(c.address[3]);
    if (address != "0.0.0.0") {
        bool given = false;
        for (const std::string& a : args) given = given || a.find(address) != std::string::npos;
        FUZZ_CHECK(given, "an address that was not given: " + address);
    }
    for (const std::string& input : o.inputs)
        FUZZ_CHECK(std::find(args.begin(), args.end(), input) != args.end(), "an input not given: " + show(input));
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const std::vector<std::string> args = fuzz::utf8Arguments(fields);
    replay::Options options;
    std::string error;
    if (replay::parseReplayOptions(args, &options, &error)) {
        checkTaken(options, args);
    } else {
        FUZZ_CHECK(!error.empty() && fuzz::oneLine(error, args), "not one line: " + show(error));
        FUZZ_CHECK(tools::isUtf8(error), "a refusal that is not UTF-8: " + show(error));
        FUZZ_CHECK(fuzz::namesAnArgument(error, args), "a refusal that names nothing given: " + show(error));
    }
    return 0;
}
