// The partial-file protocol (partial_file.h) over the tools' FileSystem. Each step
// keeps the state that decides what the destructor may still remove: never a file that
// is complete, never one that already has its name.
#include "common/partial_file.h"

#include <utility>

namespace brindlow {
namespace tools {

PartialFile::~PartialFile() {
    if (state_ == State::open || state_ == State::incomplete) discard();
}

Status PartialFile::fail(Step step, Status status) {
    failed_ = step;
    return status;
}

Status PartialFile::create(const std::string& name) {
    name_ = name;
    path_ = name + ".partial";
    failed_ = Step::none;
    Status s = fs_.createNew(path_, &file_);
    if (!s.ok()) return fail(Step::create, std::move(s));
    state_ = State::open;
    return s;
}

bool PartialFile::leftOver() const {
    FileInfo there;
    return fs_.info(path_, &there).ok();
}

Status PartialFile::close() {
    failed_ = Step::none;
    if (state_ != State::open) {
        if (state_ == State::complete || state_ == State::named) return Status();
        return fail(Step::close, Status::error("cannot close: the file is not complete", path_));
    }
    Status closed = file_->close();
    file_.reset();
    if (!closed.ok()) {
        state_ = State::incomplete;
        return fail(Step::close, std::move(closed));
    }
    state_ = State::complete;
    return closed;
}

Status PartialFile::commit(Existing existing) { return commit(name_, existing); }

Status PartialFile::commit(const std::string& finalName, Existing existing) {
    Status closed = close();
    if (!closed.ok()) return closed;
    if (state_ != State::complete)
        return fail(Step::rename, Status::error("cannot rename: the file has its name already", path_));
    if (existing == Existing::replace) {
        // Gone already is as good as removed.
        Status removed = fs_.remove(finalName);
        if (!removed.ok() && !removed.isNotFound()) return fail(Step::replace, std::move(removed));
    }
    Status renamed = fs_.rename(path_, finalName);
    if (!renamed.ok()) return fail(Step::rename, std::move(renamed));
    state_ = State::named;
    return renamed;
}

Status PartialFile::discard() {
    if (state_ == State::none || state_ == State::named) return Status();
    if (file_) {
        file_->close();  // its failure changes nothing: the file goes
        file_.reset();
    }
    state_ = State::none;
    return fs_.remove(path_);
}

}  // namespace tools
}  // namespace brindlow
