#include "common/status.h"

#include <string_view>

namespace brindlow {
namespace tools {

namespace {

// FormatMessageW's texts end in a period and CR LF; inside the parentheses neither reads well.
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

std::string describe(const Status& status) {
    if (status.ok()) return "ok";
    std::string out;
    if (!status.path().empty()) {
        out += status.path();
        out += ": ";
    }
    out += status.message().empty() ? std::string("failed") : status.message();
    const std::string_view osText = trimmedOsText(status.osText());
    if (!osText.empty() || status.osCode() != 0) {
        out += " (";
        out += osText;
        if (status.osCode() != 0) {
            if (!osText.empty()) out += ", ";
            out += "error ";
            out += std::to_string(status.osCode());
        }
        out += ')';
    }
    return out;
}

}  // namespace tools
}  // namespace brindlow
