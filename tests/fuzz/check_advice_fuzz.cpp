// Fuzz target: brindlow-check's advice on a settings file, the input being the file. It
// is read by the plug-in's own readSettingsLines over the in-memory OS, and each piece
// is advised on and shown as brindlow-check shows it. Properties: a piece draws a
// warning exactly when the plug-in would show its box; every text a person sees (the
// advice and the line as shown) is valid UTF-8 without a control character or a
// bidirectional override (tools::safeText's rule); the line as shown is in double quotes and never longer than
// its bound allows; the key a warning names is one of the settings keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "check/settings_advice.h"
#include "config/settings.h"
#include "fuzz_support.h"
#include "support/fake_os.h"

namespace brindlow {
namespace {

using fuzz::show;

const char kFile[] = "C:\\cfg\\config.dat";

// ISO 8859-1 as the ANSI code page: every byte a character.
std::string latin1(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Valid UTF-8 with no C0 control but tab (which tools::safeText keeps), no C1 control,
// DEL, or U+202A..U+202E / U+2066..U+2069.
void checkShown(const std::string& text, const char* what) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        FUZZ_CHECK(n != 0 && i + n <= text.size(), std::string(what) + " is not UTF-8: " + show(text));
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            FUZZ_CHECK((d & 0xC0) == 0x80, std::string(what) + " is not UTF-8: " + show(text));
            cp = (cp << 6) | (d & 0x3F);
        }
        FUZZ_CHECK((cp >= 0x20 || cp == '\t') && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0),
                   std::string(what) + " holds a control character: " + show(text));
        FUZZ_CHECK(!(cp >= 0x202A && cp <= 0x202E) && !(cp >= 0x2066 && cp <= 0x2069),
                   std::string(what) + " holds a direction override: " + show(text));
        i += n;
    }
}

void visit(void*, const SettingsPiece& piece) {
    const check::AnsiDecoder decode = latin1;
    const check::LineAdvice advice = check::adviseLine(piece, decode);
    const bool unknown = piece.verdict.kind == SettingsLineVerdict::unknown;
    FUZZ_CHECK((advice.kind == check::LineAdvice::warning) == unknown,
               "a warning where the plug-in shows no box, or none where it does: " + show(piece.text));
    FUZZ_CHECK((advice.kind == check::LineAdvice::none) == advice.text.empty(), "advice without words, or words without advice");
    checkShown(advice.text, "the advice");
    if (advice.likelyKey != nullptr) {
        const bool known = advice.likelyKey >= kSettingsKeys && advice.likelyKey < kSettingsKeys + kSettingsKeyCount;
        FUZZ_CHECK(known, "a likely key that is no settings key");
    }
    const std::string shown = check::showLine(std::string_view(piece.text, piece.length), decode);
    checkShown(shown, "the line as shown");
    FUZZ_CHECK(shown.size() >= 2 && shown.front() == '"' && shown.back() == '"', "the line shown without its quotes");
    // At most kShownCharacters characters, each escaped to at most 10 bytes, and "...".
    FUZZ_CHECK(shown.size() <= 2 + 3 + 10 * check::kShownCharacters, "the line shown is too long: " + show(shown));
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    FakeOs os;
    os.addFile(kFile, std::string(reinterpret_cast<const char*>(data), size));
    OsFile* file = os.openFile(kFile, "r");
    FUZZ_CHECK(file != nullptr, "the file does not open");
    ConfigRecord record{};
    setDefaults(record);
    readSettingsLines(os, file, record, visit, nullptr);
    return 0;
}
