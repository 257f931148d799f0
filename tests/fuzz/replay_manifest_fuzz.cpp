// Fuzz target: brindlow-replay's manifest reader, the input being the manifest. It
// always answers (no exception, no crash, whatever the nesting); a refusal names the
// manifest and a line the text has; an accepted manifest gives every entry a path and a
// line; and the same input put 70 lists deep inside a manifest is refused for its
// nesting, at once, whatever it holds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "replay/manifest.h"

namespace brindlow {
namespace {

using fuzz::show;
using replay::Classification;
using replay::ManifestEntry;

// The line a message names, from "m.json:LINE: ..."; 0 when there is none.
long lineOf(const std::string& message, const std::string& file) {
    if (message.compare(0, file.size() + 1, file + ":") != 0) return 0;
    return std::strtol(message.c_str() + file.size() + 1, nullptr, 10);
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    std::vector<ManifestEntry> entries;
    std::string error;
    if (replay::parseManifest("m.json", text, Classification{}, &entries, &error)) {
        FUZZ_CHECK(error.empty(), "an accepted manifest with an error: " + show(error));
        for (const ManifestEntry& e : entries) {
            FUZZ_CHECK(!e.path.empty(), "an entry without a path");
            const long line = lineOf(e.where, "m.json");
            FUZZ_CHECK(line >= 1 && line <= lines, "an entry at a line the text lacks: " + show(e.where));
        }
    } else {
        FUZZ_CHECK(entries.empty(), "a refused manifest kept entries");
        const long line = lineOf(error, "m.json");
        FUZZ_CHECK(line >= 1 && line <= lines, "a refusal at a line the text lacks: " + show(error));
    }

    const std::string deep = "{\"messages\": [" + std::string(70, '[') + text + std::string(70, ']') + "]}";
    error.clear();
    FUZZ_CHECK(!replay::parseManifest("m.json", deep, Classification{}, &entries, &error),
               "70 levels deep accepted");
    FUZZ_CHECK(error == "m.json:1: nested deeper than 64 levels (a manifest needs three: the object, "
                        "its list of messages, an entry)",
               "deep nesting not refused as such: " + show(error));
    return 0;
}
