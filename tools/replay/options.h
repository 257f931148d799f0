// brindlow-replay's command line: its options declared once, as a table for
// tools::parseArgs, and read into Options. The classification options apply to every
// INPUT and are the starting point of the manifest's entries; the three flags among them
// (--spam, --whitelisted, --aux-flag) are optional values: true alone, and a value
// attached with "=" or as the next argument when that reads as a boolean or a number.
#pragma once

#include <string>
#include <vector>

#include "replay/classification.h"
#include "common/options.h"

namespace brindlow {
namespace replay {

constexpr int kMaxThreads = 64;
constexpr char kSynopsis[] = "brindlow-replay [options] --config DIR [--manifest FILE] [INPUT...]";

struct Options {
    bool help = false;
    bool version = false;
    std::string config;
    std::string manifest;
    std::string dll;
    std::string korvaneVersion = "1.07";
    int threads = 1;
    bool liveFolder = false;  // replay into a folder that others write too
    int progress = -1;  // -1: decide by the count and the console; 0 off; 1 on
    Classification base;
    std::vector<std::string> inputs;
};

const std::vector<tools::OptionDecl>& replayOptionSpecs();

// False with *error (one line) for a command line the tool does not take: what
// tools::parseArgs refuses, and values the options cannot hold.
bool parseReplayOptions(const std::vector<std::string>& args, Options* out, std::string* error);

std::string replayHelp();

}  // namespace replay
}  // namespace brindlow
