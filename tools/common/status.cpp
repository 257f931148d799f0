#include "common/status.h"

#include <string_view>

namespace brindlow {
namespace tools {

namespace {

// FormatMessageW's texts end in a period and CR LF; inside a sentence neither reads well.
std::string_view trimmedOsText(std::string_view text) {
    while (!text.empty()) {
        const char c = text.back();
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t' || c == '.') {
            text.remove_suffix(1);
        } else {
            break;
        }
    }
    return text;
}

}  // namespace

std::string describe(const Status& status, Detail detail) {
    if (status.ok()) return "ok";
    const std::string_view osText = trimmedOsText(status.osText());
    const std::string code = status.osCode() != 0 ? "error " + std::to_string(status.osCode()) : std::string();
    const std::string message = status.message().empty() ? std::string("failed") : status.message();

    std::string out;
    if (detail == Detail::cause) {
        if (osText.empty()) return code.empty() ? message : code;
        out = osText;
        if (!code.empty()) out += " (" + code + ")";
        return out;
    }
    if (!status.path().empty()) {
        out += status.path();
        out += ": ";
    }
    out += message;
    if (!osText.empty() || !code.empty()) {
        out += " (";
        out += osText;
        if (!osText.empty() && !code.empty()) out += ", ";
        out += code;
        out += ')';
    }
    return out;
}

}  // namespace tools
}  // namespace brindlow
