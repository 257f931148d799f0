// The plug-in's own readSettingsLines with a visitor of a tool's. The core is built
// without exceptions and calls its visitor through a plain function pointer, so nothing
// may be thrown through it; a tool's visitor allocates and may throw. Called by
// brindlow-check's report and brindlow-store's settings.
#pragma once

#include <functional>

#include "common/status.h"
#include "config/settings.h"

namespace brindlow {
namespace tools {

using SettingsVisitor = std::function<void(const SettingsPiece& piece)>;

// readSettingsLines(os, file, record, ...) with visit called for every piece. An
// exception from visit is caught at the core's boundary, inside the callback: visit is
// not called again, the core reads the file to its end (every line still applied to
// record, as the plug-in applies them) and closes it, and the failure comes back as
// the Status, its words made from the exception. Takes ownership of file (not null).
Status readSettingsPieces(Os& os, OsFile* file, ConfigRecord& record, const SettingsVisitor& visit);

}  // namespace tools
}  // namespace brindlow
