// Where export writes: one mbox file or a folder of .eml files, never inside the tree
// (judged by file identity, not by the path's text, so a short name or a link into the
// tree is refused too), never over an existing file, and never a half-written file
// under its final name: each file is written under a temporary name ending in
// ".partial" in the target folder and renamed when it is complete
// (tools/common/partial_file.h); on Ctrl-C or a failure the partial file is removed, or
// named in the message when it cannot be.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "common/partial_file.h"
#include "store/live_copy.h"
#include "store/run.h"
#include "store/stamp.h"
#include "store/writer.h"

namespace brindlow {
namespace store {

// The identities of the tree's folders: the configuration folder and every folder below
// it (links are not entered). A set node a folder: 16 bytes of identity and about 24 of
// the set's own.
std::set<std::pair<uint64_t, uint64_t>> treeFolderIds(Run& run);

// Whether path (absolute), the folder it would be made in, or any folder above, is one
// of the folders ids holds, by identity. Export's target and the report's --out.
bool insideTree(Run& run, const std::set<std::pair<uint64_t, uint64_t>>& ids, const std::string& path);

// Removes an unfinished file (file.discard()) and says so after why: "; the partial
// WHAT was removed", or where it is left and why it could not be removed. Export's
// files and the report's page.
void dropPartial(Run& run, tools::PartialFile& file, const std::string& why, const char* what);
// Discards the partial file and says what became of it: "the partial WHAT was removed",
// or where it is left and why.
std::string partialFate(tools::PartialFile& file, const char* what);

class Exporter {
public:
    // beingWritten: the plug-in is still writing the copy (live_copy.h); nothing of it
    // is in the target, and a later export gets it. empty: the copy has no bytes (verify
    // calls it damage); nothing of it is in the target either.
    enum class Result { exported, failed, beingWritten, empty, stopped };

    explicit Exporter(Run& run) : run_(run) {}

    // Checks the target against the tree and makes ready to write; false (the reason
    // written, nothing made) when it is refused.
    bool open();
    // One copy: copyPath to read, listedSize its size in the folder's listing, shown
    // its place for messages. Once the mbox cannot be written, a copy is only counted
    // as failed, not read.
    Result exportCopy(const std::string& copyPath, uint64_t listedSize, const std::string& shown,
                      const StoreStamp& stamp, const WeekName& week);
    // Ends the export: the mbox closed and given its name. False (reason written) when
    // that failed; the messages then say where the partial file is, and nothing is in
    // the mbox's file: exported counts what the mbox would have held.
    bool finish();
    // After a failed finish(): the mbox is whole but under its partial name.
    bool mboxLeftPartial() const { return leftPartial_; }

    // exported: .eml files given their names, or messages whole in the mbox.
    uint64_t exported = 0, failed = 0, beingWritten = 0, empty = 0;
    std::string target;  // the mbox file or the .eml folder, absolute

private:
    Result exportEml(LiveCopy& copy, const std::string& shown, const StoreStamp& stamp);
    Result exportMbox(LiveCopy& copy, const std::string& shown, const StoreStamp& stamp, const WeekName& week);

    Run& run_;
    bool mbox_ = false;
    bool usable_ = true;
    bool leftPartial_ = false;
    uint64_t messages_ = 0;  // messages begun in the mbox
    std::unique_ptr<tools::PartialFile> mboxFile_;
    std::unique_ptr<BufferedWriter> mboxWriter_;
    std::vector<char> chunk_;  // the export's own read buffer
};

}  // namespace store
}  // namespace brindlow
