// Settings through the plug-in's own pipeline (the lines kept through
// tools::readSettingsPieces, which lets nothing be thrown through the core). Called once
// per run of the store tool; whatever the file holds, the record ends up as the plug-in
// would have it.
#include "store/settings.h"

#include "common/settings_pieces.h"
#include "config/settings.h"

namespace brindlow {
namespace store {
namespace {

void keepUnknown(LoadedSettings* out, const SettingsPiece& piece) {
    if (piece.verdict.kind != SettingsLineVerdict::unknown) return;
    UnknownSetting u;
    u.lineNumber = piece.lineNumber;
    u.text = piece.text;
    while (!u.text.empty() && (u.text.back() == '\n' || u.text.back() == '\r')) u.text.pop_back();
    out->unknown.push_back(std::move(u));
}

}  // namespace

tools::Status loadSettings(Os& os, const std::string& directory, LoadedSettings* out) {
    *out = LoadedSettings();
    setDefaults(out->record);
    char path[kSettingsPathCapacity];
    OsFile* file = openSettingsFile(os, directory.c_str(), path);
    if (file == nullptr) return tools::Status();
    out->path = path;
    return tools::readSettingsPieces(os, file, out->record,
                                     [out](const SettingsPiece& piece) { keepUnknown(out, piece); });
}

}  // namespace store
}  // namespace brindlow
