#include "common/status.h"


namespace brindlow {
namespace tools {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Where an insert stood, in the text being built; filled once the whole text is known.
constexpr char kInsert = '\x01';

}  // namespace

std::string osTextForPeople(std::string_view text) {
    // One pass over FormatMessage's escapes: %1..%99 (with an optional !format!) become
    // a mark, %n and %r a blank, %0 ends the text, %% and the other escaped characters
    // themselves; line breaks and runs of blanks become one blank.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next >= '1' && next <= '9') {
                ++i;
                while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
                if (i + 1 < text.size() && text[i + 1] == '!') {
                    const size_t close = text.find('!', i + 2);
                    if (close != std::string_view::npos) i = close;
                }
                out += kInsert;
                continue;
            }
            if (next == '0') break;
            ++i;
            if (next == 'n' || next == 'r' || next == 't' || next == 'b') {
                if (!out.empty() && out.back() != ' ') out += ' ';
            } else {
                out += next;
            }
            continue;
        }
        if (isBlank(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    const auto trimEnd = [&out] {
        while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    };
    trimEnd();
    // An insert at the end names what the call was about, which the tool's own sentence
    // names already: "for %1" goes with its word before it.
    for (std::string_view word : {" for ", " in ", " of ", " to ", " on ", " from ", " by "}) {
        const std::string tail = std::string(word) + kInsert;
        if (endsWith(out, tail)) {
            out.resize(out.size() - tail.size());
            break;
        }
    }
    if (out.size() == 1 && out[0] == kInsert) out.clear();
    trimEnd();
    // An insert elsewhere stands for the file the tool named.
    std::string filled;
    for (char c : out) {
        if (c != kInsert) {
            filled += c;
            continue;
        }
        filled += filled.empty() ? "The file" : "the file";
    }
    return filled;
}


std::string describe(const Status& status, Detail detail) {
    if (status.ok()) return "ok";
    const std::string osText = osTextForPeople(status.osText());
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
