// A file that appears under its name whole or not at all: made new as "<name>.partial"
// in the folder it goes to, written, closed, then renamed to its name. brindlow-store's
// export (the mbox and each .eml) and report write their files through it; they word
// every failure themselves, from the status and the step that failed.
#pragma once

#include <memory>
#include <string>

#include "common/file_system.h"
#include "common/status.h"

namespace brindlow {
namespace tools {

class PartialFile {
public:
    // Where the last failed call stopped: the partial could not be made (create), its
    // bytes could not all be flushed (close: the partial is incomplete), the file
    // already under the final name could not be removed (replace), or the rename failed
    // (rename). After replace and rename the partial is complete and stays.
    enum class Step { none, create, close, replace, rename };
    // What commit() does with a file already under the final name: the rename fails
    // (keep), or the file is removed first (replace).
    enum class Existing { keep, replace };

    explicit PartialFile(FileSystem& fs) : fs_(fs) {}
    // An incomplete partial (open, or its close failed) is closed and removed, so that a
    // stop or an error on the way leaves nothing half-written; a complete one that could
    // not be given its name stays for its caller to name.
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Makes name + ".partial" new; fails, making nothing, when anything is there
    // (leftOver() then says so). REQUIRES: nothing created yet.
    Status create(const std::string& name);
    // After a failed create(): whether something is there already, e.g. a partial file
    // that a run cut short left behind.
    bool leftOver() const;

    const std::string& name() const { return name_; }  // the name it was made for
    const std::string& path() const { return path_; }  // "<name>.partial"
    // REQUIRES: created and neither committed nor discarded.
    WritableFile& file() { return *file_; }

    // Closes the file: the partial is complete, or, when the close fails, incomplete
    // (it goes with discard() or the destructor). commit() closes a file still open.
    Status close();
    // Closes the file when it is open and renames it to finalName (name() by default).
    // On failure, failed() says at which step; after a failed close the partial is
    // incomplete and goes with discard() or the destructor.
    Status commit(Existing existing = Existing::keep);
    Status commit(const std::string& finalName, Existing existing = Existing::keep);
    // Closes the file when it is open and removes the partial; the status of the remove
    // (success when it was already given its name or never made).
    Status discard();

    Step failed() const { return failed_; }

private:
    enum class State { none, open, incomplete, complete, named };

    Status fail(Step step, Status status);

    FileSystem& fs_;
    std::string name_, path_;
    std::unique_ptr<WritableFile> file_;
    State state_ = State::none;
    Step failed_ = Step::none;
};

}  // namespace tools
}  // namespace brindlow
