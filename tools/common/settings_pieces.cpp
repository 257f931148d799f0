#include "common/settings_pieces.h"

#include <exception>
#include <new>
#include <string>

namespace brindlow {
namespace tools {

namespace {

// What stopped the visitor, kept without allocating (memory may be what ran out); its
// words are made once the core has returned.
struct Visit {
    const SettingsVisitor& visit;
    enum { none, noMemory, exception, unknown } failure = none;
    int lineNumber = 0;
    std::string whatCopy = "";  // std::exception::what(), copied before the exception goes
};

// The only function the core calls back: nothing leaves it by an exception.
void visitPiece(void* context, const SettingsPiece& piece) noexcept {
    Visit& v = *static_cast<Visit*>(context);
    if (v.failure != Visit::none) return;
    try {
        v.visit(piece);
        return;
    } catch (const std::bad_alloc&) {
        v.failure = Visit::noMemory;
    } catch (const std::exception& e) {
        v.failure = Visit::exception;
        try {
            v.whatCopy = e.what();
        } catch (...) {
            v.failure = Visit::noMemory;
        }
    } catch (...) {
        v.failure = Visit::unknown;
    }
    v.lineNumber = piece.lineNumber;
}

}  // namespace

Status readSettingsPieces(Os& os, OsFile* file, ConfigRecord& record, const SettingsVisitor& visit) {
    Visit v{visit};
    readSettingsLines(os, file, record, visitPiece, &v);
    const std::string at = " (at line " + std::to_string(v.lineNumber) + ")";
    switch (v.failure) {
    case Visit::none: return Status();
    case Visit::noMemory: return Status::error("not enough memory to read the settings file" + at);
    case Visit::exception: return Status::error("cannot read the settings file" + at + ": " + v.whatCopy);
    case Visit::unknown: break;
    }
    return Status::error("cannot read the settings file" + at);
}

}  // namespace tools
}  // namespace brindlow
