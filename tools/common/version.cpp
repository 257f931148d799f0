#include "common/version.h"

#include <vector>

#include "build_id.h"
#include "common/safe_text.h"
#include "host/version.h"

namespace brindlow {
namespace tools {

namespace {

// "0.0.0.9" as numbers; empty when the text is not dotted decimal numbers.
std::vector<unsigned long> versionNumbers(const std::string& text) {
    std::vector<unsigned long> out;
    unsigned long n = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (n > 1000000) return {};
            n = n * 10 + static_cast<unsigned long>(c - '0');
            digits = true;
        } else if (c == '.' && digits) {
            out.push_back(n);
            n = 0;
            digits = false;
        } else {
            return {};
        }
    }
    if (!digits) return {};
    out.push_back(n);
    return out;
}

// The DLL's version record holds the four numbers of BRINDLOW_VERSION_NUMBERS
// ("0.0.0.9"), the tools name the version BRINDLOW_VERSION_TEXT ("0.0.9"): both are
// this version, and so is the text form with a zero added ("0.0.9.0").
bool isThisVersion(const std::string& dllVersion) {
    std::vector<unsigned long> dll = versionNumbers(dllVersion);
    if (dll.empty()) return false;
    const std::vector<unsigned long> numbers = {BRINDLOW_VERSION_NUMBERS};
    if (dll == numbers) return true;
    std::vector<unsigned long> text = versionNumbers(BRINDLOW_VERSION_TEXT);
    while (text.size() < dll.size()) text.push_back(0);
    return dll == text;
}

}  // namespace

std::string versionNumbersText() {
    const std::vector<unsigned long> numbers = {BRINDLOW_VERSION_NUMBERS};
    std::string out;
    for (unsigned long n : numbers) out += (out.empty() ? "" : ".") + std::to_string(n);
    return out;
}

const char* buildId() { return BRINDLOW_BUILD_ID[0] != '\0' ? BRINDLOW_BUILD_ID : "unknown"; }

std::string versionReport(const std::string& tool, const std::string& dllPath, const std::string& dllVersion,
                          bool dllExists) {
    const std::string mine = versionNumbersText();
    std::string out = tool + " " + mine + " (build ";
    out += buildId();
    out += ")\n";
    if (dllVersion.empty()) {
        out += dllExists ? "brindlow.dll: not a DLL (" + dllPath + " has no version record)\n"
                         : "brindlow.dll: not found (" + dllPath + ")\n";
        return out;
    }
    // The record is read from a file, so it is shown as any file's text is.
    const std::string shown = safeText(dllVersion);
    out += "brindlow.dll: " + shown + " (" + dllPath + ")\n";
    if (!isThisVersion(dllVersion)) {
        out += "warning: brindlow.dll is version " + shown + ", not " + mine + " as " + tool +
               "; use the brindlow.dll that came with the tool\n";
    }
    return out;
}

std::string versionReport(const std::string& tool, const std::string& dllPath, FileSystem& fs, Machine& machine) {
    FileInfo info;
    const bool exists = fs.info(dllPath, &info).ok() && info.kind != EntryKind::directory;
    return versionReport(tool, dllPath, machine.fileVersion(dllPath), exists);
}

}  // namespace tools
}  // namespace brindlow
