// Settings through the plug-in's own pipeline. Called once per run of the store tool;
// whatever the file holds, the record ends up as the plug-in would have it.
#include "store/settings.h"

#include "config/settings.h"

namespace brindlow {
namespace store {
namespace {

void keepUnknown(void* context, const SettingsPiece& piece) {
    if (piece.verdict.kind != SettingsLineVerdict::unknown) return;
    UnknownSetting u;
    u.lineNumber = piece.lineNumber;
    u.text = piece.text;
    while (!u.text.empty() && (u.text.back() == '\n' || u.text.back() == '\r')) u.text.pop_back();
    static_cast<LoadedSettings*>(context)->unknown.push_back(std::move(u));
}

}  // namespace

void loadSettings(Os& os, const std::string& directory, LoadedSettings* out) {
    *out = LoadedSettings();
    setDefaults(out->record);
    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, directory.c_str(), path);
    if (file == nullptr) return;
    out->path = path;
    readSettingsLines(os, file, out->record, keepUnknown, out);
}

}  // namespace store
}  // namespace brindlow
