// The export's target and its files. Called by the export command once to open the
// target, once per matching copy and once at the end; every copy is read through the
// exporter's own buffer and written whole under a temporary name before it is named.
#include "store/export.h"

#include "common/tool_text.h"
#include "store/mbox.h"
#include "store/tree.h"

namespace brindlow {
namespace store {
namespace {

using FolderIds = std::set<std::pair<uint64_t, uint64_t>>;

// Collects the identities of the folders below path, at any depth; path's own is left to the
// caller. Links are passed over, so the walk does not follow one back up into the tree.
void addFolders(Run& run, const std::string& path, FolderIds& ids) {
    std::vector<tools::DirEntry> entries;
    if (!run.env.fs.list(path, &entries).ok()) return;
    for (const tools::DirEntry& e : entries) {
        if (e.kind != tools::EntryKind::directory) continue;  // links are not part of the tree
        const std::string child = tools::joinPath(path, e.name);
        tools::FileId id;
        if (run.env.fs.identity(child, &id).ok()) ids.insert({id.volume, id.index});
        addFolders(run, child, ids);
    }
}

std::string numbered(const std::string& base, int n) { return n == 1 ? base : base + "-" + std::to_string(n); }

constexpr int kMostNames = 99;  // <stamp>.eml, <stamp>-2.eml ... <stamp>-99.eml

constexpr char kEmptyCopy[] = " is an empty copy (see verify); not exported";

}  // namespace

// Goes from path up through its parents and compares identities, not spelling. A part that does
// not exist yet has no identity and is passed over, so for a new file in a new folder the nearest
// existing parent decides.
bool insideTree(Run& run, const FolderIds& ids, const std::string& path) {
    for (std::string p = path; !p.empty(); p = parentPath(p)) {
        tools::FileId id;
        if (run.env.fs.identity(p, &id).ok() && ids.count({id.volume, id.index}) != 0) return true;
    }
    return false;
}

std::set<std::pair<uint64_t, uint64_t>> treeFolderIds(Run& run) {
    FolderIds ids;
    ids.insert({run.root.id.volume, run.root.id.index});
    addFolders(run, run.root.full, ids);
    return ids;
}

std::string partialFate(tools::PartialFile& file, const char* what) {
    const tools::Status s = file.discard();
    if (s.ok()) return std::string("the partial ") + what + " was removed";
    return std::string("the partial ") + what + " " + file.path() + " is left (it cannot be removed: " +
           tools::describe(s, tools::Detail::cause) + ")";
}

void dropPartial(Run& run, tools::PartialFile& file, const std::string& why, const char* what) {
    // The partial is discarded while the message is put together, so the one error line tells both
    // the reason and what became of the file.
    run.error(why + "; " + partialFate(file, what));
}

// Fixes the full target name and rejects a place inside the tree before anything is created. For
// an mbox it leaves an open partial file and its writer; for a folder, just the folder. exportCopy
// and finish rely on a true return: they use the chunk buffer and the writer without testing them.
bool Exporter::open() {
    mbox_ = !run_.options.mbox.empty();
    const std::string& given = mbox_ ? run_.options.mbox : run_.options.emlDirectory;
    tools::FileSystem& fs = run_.env.fs;
    tools::Status s = fs.fullPath(given, &target);
    if (!s.ok()) {
        run_.error("\"" + given + "\" cannot be used as a " + (mbox_ ? "file" : "folder") + " name: " +
                   tools::describe(s, tools::Detail::cause));
        return false;
    }
    if (insideTree(run_, treeFolderIds(run_), target)) {
        run_.error(target + " lies inside the configuration folder " + run_.root.full +
                   " (by its own name, a short name or a link into it): export writes only outside the tree");
        return false;
    }
    // A buffer of 0 bytes would read 0 bytes, which the copy loops take for the end of the file.
    chunk_.resize(run_.env.chunkSize == 0 ? 1 : run_.env.chunkSize);
    tools::FileInfo info;
    s = fs.info(target, &info);
    if (mbox_) {
        if (s.ok()) {
            run_.error(target + " exists: an existing file is never overwritten");
            return false;
        }
        // Only a plain not found lets the export go on: after another failure it is not known
        // whether the file is there.
        if (!s.isNotFound()) {
            run_.error("cannot look at " + target + ": " + tools::describe(s, tools::Detail::cause));
            return false;
        }
        mboxFile_ = std::make_unique<tools::PartialFile>(fs);
        s = mboxFile_->create(target);
        if (!s.ok()) {
            if (mboxFile_->leftOver())
                run_.error(mboxFile_->path() + " exists (left by an export that was cut short?): remove it, or "
                                               "export to another file");
            else
                run_.error("cannot create " + mboxFile_->path() + ": " + tools::describe(s, tools::Detail::cause));
            mboxFile_.reset();
            return false;
        }
        mboxWriter_ = std::make_unique<BufferedWriter>(mboxFile_->file());
        return true;
    }
    if (s.ok()) {
        if (info.kind == tools::EntryKind::file || info.kind == tools::EntryKind::other) {
            run_.error(target + " is a file, not a folder");
            return false;
        }
        return true;
    }
    if (!s.isNotFound()) {
        run_.error("cannot look at " + target + ": " + tools::describe(s, tools::Detail::cause));
        return false;
    }
    s = fs.makeDirectory(target);
    if (!s.ok()) {
        run_.error("cannot make the folder " + target + ": " + tools::describe(s, tools::Detail::cause));
        return false;
    }
    return true;
}

Exporter::Result Exporter::exportCopy(const std::string& copyPath, uint64_t listedSize, const std::string& shown,
                                      const StoreStamp& stamp, const WeekName& week) {
    // After a failed mbox write each further copy is counted as failed without an error of its
    // own; exportMbox has reported the cause.
    if (!usable_) {
        ++failed;
        return Result::failed;
    }
    LiveCopy copy(run_);
    bool writing = false;
    const tools::Status s = copy.open(copyPath, listedSize, &writing);
    if (!s.ok()) {
        ++failed;
        run_.error(shown + " cannot be read: " + tools::describe(s, tools::Detail::cause) + "; not exported");
        return Result::failed;
    }
    if (writing) {
        ++beingWritten;
        run_.error("notice: " + shown + " is being written by the plug-in; not exported (run the export again)");
        return Result::beingWritten;
    }
    return mbox_ ? exportMbox(copy, shown, stamp, week) : exportEml(copy, shown, stamp);
}

Exporter::Result Exporter::exportEml(LiveCopy& copy, const std::string& shown, const StoreStamp& stamp) {
    tools::FileSystem& fs = run_.env.fs;
    const std::string base = formatStamp(stamp);
    // The first of <stamp>.eml.partial, <stamp>-2.eml.partial ... that is free.
    tools::PartialFile file(fs);
    tools::Status s;
    bool made = false;
    for (int n = 1; n <= kMostNames && !made; ++n) {
        s = file.create(tools::joinPath(target, numbered(base, n) + ".eml"));
        made = s.ok();
        // Only a taken name leads to the next one; with another failure s keeps the cause. When
        // all 99 are taken s has been reset, so an ok status with made still false is what selects
        // "every name is taken" below.
        if (!made && !file.leftOver()) break;
        if (!made) s = tools::Status();  // taken: the next name
    }
    if (!made) {
        ++failed;
        run_.error("cannot create " + file.path() + " for " + shown + ": " +
                   (s.ok() ? "every name is taken" : tools::describe(s, tools::Detail::cause)));
        return Result::failed;
    }
    uint64_t bytes = 0;
    for (;;) {
        size_t got = 0;
        s = copy.file().read(chunk_.data(), chunk_.size(), &got);
        if (!s.ok()) {
            ++failed;
            dropPartial(run_, file, shown + " could not be read to its end: " + tools::describe(s, tools::Detail::cause) + "; not exported", "file");
            return Result::failed;
        }
        if (got == 0) break;
        bytes += got;
        // A stop drops the partial and adds to no count.
        if (run_.stopRequested()) {
            dropPartial(run_, file, std::string(tools::kInterrupted) + " while exporting " + shown, "file");
            return Result::stopped;
        }
        s = file.file().write(std::string_view(chunk_.data(), got));
        if (!s.ok()) {
            ++failed;
            dropPartial(run_, file, "cannot write " + file.path() + ": " + tools::describe(s, tools::Detail::cause) + "; " + shown + " not exported",
                        "file");
            return Result::failed;
        }
    }
    // Checked after the last read and before the file gets its name. It comes before the test for
    // an empty copy, so a copy that gave 0 bytes but has changed since is reported as being
    // written, not as empty.
    if (!copy.unchanged(bytes)) {
        ++beingWritten;
        dropPartial(run_, file, "notice: " + shown + " changed while it was read: the plug-in is writing it; not exported (run the export again)", "file");
        return Result::beingWritten;
    }
    if (bytes == 0) {
        ++empty;
        dropPartial(run_, file, shown + kEmptyCopy, "file");
        return Result::empty;
    }
    // Closed before the rename, so a write error that shows only at the close still drops the
    // partial instead of letting it get a final name.
    s = file.close();
    if (!s.ok()) {
        ++failed;
        dropPartial(run_, file, "cannot finish " + file.path() + ": " + tools::describe(s, tools::Detail::cause) + "; " + shown + " not exported",
                    "file");
        return Result::failed;
    }
    // The final name is the first free one, whatever the partial's was. The rename
    // refuses a name that is taken, so an existing file is never overwritten, and a name
    // is looked at only when the rename failed: under Wine each look at a name that is
    // not there reads the whole folder.
    for (int n = 1; n <= kMostNames; ++n) {
        const std::string final = tools::joinPath(target, numbered(base, n) + ".eml");
        s = file.commit(final);
        if (s.ok()) {
            ++exported;
            return Result::exported;
        }
        tools::FileInfo there;
        if (!fs.info(final, &there).ok()) break;
        s = tools::Status();  // taken: the next name
    }
    // The partial is kept here, not dropped: it holds the whole copy, and the message says where.
    ++failed;
    run_.error(shown + " was written whole to " + file.path() + ", which cannot be given its name " + base +
               ".eml: " + (s.ok() ? "every name is taken" : tools::describe(s, tools::Detail::cause)));
    return Result::failed;
}

Exporter::Result Exporter::exportMbox(LiveCopy& copy, const std::string& shown, const StoreStamp& stamp,
                                      const WeekName& week) {
    // The first chunk is read before the message is begun, so that an empty copy leaves
    // nothing in the mbox.
    size_t got = 0;
    tools::Status s = copy.file().read(chunk_.data(), chunk_.size(), &got);
    // If the copy changed after the empty read, it goes on: a message is begun, and the loop's
    // first turn checks the copy again and can mark it as not whole.
    if (s.ok() && got == 0 && copy.unchanged(0)) {
        ++empty;
        run_.error(shown + kEmptyCopy);
        return Result::empty;
    }
    BufferedWriter& out = *mboxWriter_;
    MboxMessage message(stamp, week, out);
    // Counted as soon as it is begun, even if it ends up cut short, so the number in an error is
    // the message's place in the mbox.
    ++messages_;
    uint64_t bytes = 0;
    Result result = Result::exported;
    // The first turn works on the chunk already read above.
    for (;; s = copy.file().read(chunk_.data(), chunk_.size(), &got)) {
        if (!s.ok()) {
            // The message is ended even after a failed read, since more copies may follow it in
            // the same file.
            message.finish();
            ++failed;
            result = Result::failed;
            run_.error(shown + " could not be read to its end: " + tools::describe(s, tools::Detail::cause) +
                       "; the mbox holds its first " +
                       std::to_string(bytes) + " bytes as message " + std::to_string(messages_));
            break;
        }
        if (got == 0) {
            message.finish();
            // Its bytes are in the mbox already: the message is named as not whole.
            if (!copy.unchanged(bytes)) {
                ++failed;
                result = Result::failed;
                run_.error(shown + " changed while it was read: the plug-in is writing it; message " +
                           std::to_string(messages_) + " of the mbox is not whole (run the export again)");
            }
            break;
        }
        bytes += got;
        message.feed(std::string_view(chunk_.data(), got));
        if (!out.status().ok()) break;
    }
    // Also catches a write that failed in finish. The mbox is then given up: usable_ stops later
    // copies and makes Exporter::finish drop the file. A copy the loop has already counted as
    // failed is not counted again.
    if (!out.status().ok()) {
        run_.error("cannot write " + mboxFile_->path() + ": " + tools::describe(out.status(), tools::Detail::cause));
        usable_ = false;
        if (result != Result::failed) ++failed;
        return Result::failed;
    }
    if (result == Result::exported) ++exported;
    return result;
}

bool Exporter::finish() {
    // An .eml gets its name in exportEml; only an mbox waits for the end.
    if (!mbox_) return true;
    tools::Status s = mboxWriter_->flush();
    // Flush, close, then rename: the final name is given only after both have succeeded. After an
    // earlier write failure the close is skipped and the partial is dropped.
    if (s.ok() && usable_) s = mboxFile_->close();
    if (!usable_ || !s.ok()) {
        usable_ = false;
        const std::string why = "the mbox could not be written whole" + (s.ok() ? std::string() : ": " + tools::describe(s, tools::Detail::cause));
        dropPartial(run_, *mboxFile_, why, "file");
        return false;
    }
    s = mboxFile_->commit();
    if (!s.ok()) {
        // The complete partial stays on disk so that its messages are not lost; leftPartial_
        // records that.
        leftPartial_ = true;
        run_.error("the mbox is complete in " + mboxFile_->path() + " but cannot be named " + target + ": " +
                   tools::describe(s, tools::Detail::cause));
        return false;
    }
    return true;
}

}  // namespace store
}  // namespace brindlow
