/*
 * Builds the tools' shared messages by joining the caller's pieces, which go in unchanged, with no
 * escaping here. The texts for usage, internal errors and interruption start with the tool's name
 * and end with a line end.
 */
#include "common/tool_text.h"

namespace brindlow {
namespace tools {

std::string usageErrorText(std::string_view tool, std::string_view error, std::string_view synopsis,
                           std::string_view helpCommand) {
    std::string out(tool);
    out += ": ";
    out += error;
    out += "\nusage: ";
    out += synopsis;
    out += "\n(";
    out += helpCommand;
    out += " --help says more)\n";
    return out;
}

std::string internalErrorText(std::string_view tool, std::string_view what) {
    std::string out(tool);
    out += ": stopped by an internal error";
    // With nothing to add, the colon goes too, so the line ends at "error".
    if (!what.empty()) {
        out += ": ";
        out += what;
    }
    out += '\n';
    return out;
}

std::string interruptedText(std::string_view tool, std::string_view done) {
    std::string out(tool);
    out += ": ";
    out += kInterrupted;
    if (!done.empty()) {
        out += ": ";
        out += done;
    }
    out += '\n';
    return out;
}

// A bare phrase, without tool name or line end, so the caller supplies both.
std::string missingFolderText(std::string_view path) {
    std::string out = "the configuration folder ";
    out += path;
    out += " does not exist (the plug-in never creates it)";
    return out;
}

}  // namespace tools
}  // namespace brindlow
