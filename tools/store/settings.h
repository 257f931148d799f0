// The settings that a configuration's records were written under, read by the plug-in's
// own code (src/config/) through an Os that the caller gives: on Windows one that opens
// files with W calls and never shows a box, in tests one over the in-memory file system.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "config/config_record.h"
#include "os/os.h"

namespace brindlow {
namespace store {

// A settings line that the plug-in would show in a warning box.
struct UnknownSetting {
    int lineNumber = 0;
    std::string text;  // as the plug-in read it (ANSI bytes), its line end taken off
};

struct LoadedSettings {
    ConfigRecord record{};
    std::string path;  // the file read, as the plug-in named it (ANSI bytes); empty: none
    std::vector<UnknownSetting> unknown;
};

// Defaults, then the first settings file that opens, as loadConfig reads it: config.dat
// in directory (the plug-in's ANSI form of the configuration folder, ending in its
// separator), else default_config.dat beside the module that os names. A failure while
// the lines were kept (out of memory) is the Status; the record is whole all the same.
tools::Status loadSettings(Os& os, const std::string& directory, LoadedSettings* out);

}  // namespace store
}  // namespace brindlow
