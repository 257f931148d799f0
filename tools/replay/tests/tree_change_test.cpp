// What a replay wrote, told from two snapshots of the configuration's tree: lines added
// to the logs, copies that are new or grew, and the folders they lie in; the walk that
// takes a snapshot, which never enters a link and counts a log of any size in chunks.
#include "replay/tree_change.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "common/memory_file_system.h"

// The largest single allocation made while tracking is on: the whole program's
// allocations go through here, and a test turns tracking on around the call it measures.
namespace {
std::atomic<bool> gTracking{false};
std::atomic<size_t> gLargest{0};
}  // namespace

// GCC takes the free() below for one of memory from a new-expression it inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    if (gTracking.load()) {
        size_t was = gLargest.load();
        while (size > was && !gLargest.compare_exchange_weak(was, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace brindlow {
namespace replay {
namespace {

TEST(TreeChange, CountsWhatTheFilesGained) {
    const TreeSnapshot before = {
        {"config.dat", {40, 0}},
        {"202610\\spamlog.log", {460, 2}},
        {"202610\\260301-10000000.txt", {900, 0}},
        {"202610\\260301-10000001.txt", {500, 0}},
    };
    const TreeSnapshot after = {
        {"config.dat", {40, 0}},                        // unchanged
        {"202610\\spamlog.log", {920, 4}},              // two more lines
        {"202610\\260301-10000000.txt", {900, 0}},      // unchanged copy
        {"202610\\260301-10000001.txt", {1000, 0}},     // a copy appended to a reused name
        {"202611\\srv\\user\\maillog.log", {230, 1}},   // a new week, server and user
        {"202611\\srv\\user\\SPAMLOG.LOG", {230, 1}},
        {"202611\\srv\\user\\260308-09000000.TXT", {10, 0}},
        {"202611\\stray.tmp", {3, 0}},
    };
    TreeChange change = compareTrees(before, after);
    EXPECT_EQ(change.logLines, 4u);
    EXPECT_EQ(change.logLinesByName["spamlog.log"], 2u);
    EXPECT_EQ(change.logLinesByName["SPAMLOG.LOG"], 1u);
    EXPECT_EQ(change.logLinesByName["maillog.log"], 1u);
    EXPECT_EQ(change.copies, 2u);
    EXPECT_EQ(change.otherFiles, 1u);
    EXPECT_EQ(change.outputDirs,
              std::vector<std::string>({"202610", "202611", "202611\\srv\\user"}));
}

TEST(TreeChange, ShrunkenOrVanishedFilesCountAsNothing) {
    const TreeSnapshot before = {{"w\\spamlog.log", {460, 2}}, {"w\\a.txt", {900, 0}}};
    const TreeSnapshot after = {{"w\\spamlog.log", {230, 1}}, {"w\\b.log", {0, 0}}};
    TreeChange change = compareTrees(before, after);
    EXPECT_EQ(change.logLines, 0u);
    EXPECT_EQ(change.copies, 0u);
    EXPECT_TRUE(change.outputDirs.empty());
}

TEST(TreeWalk, LinksAreReportedAndNeverEntered) {
    tools::MemoryFileSystem fs;
    fs.addFile("C:\\cfg\\config.dat", "LOG_SPAM\n");
    fs.addFile("C:\\cfg\\202610\\spamlog.log", "one\ntwo\n");
    fs.addFile("C:\\cfg\\202610\\260301-10000000.txt", "copy");
    fs.addLink("C:\\cfg\\a", "C:\\cfg");                   // ln -s . cfg/a
    fs.addLink("C:\\cfg\\202610\\up", "..");                // a second loop, relative
    fs.addLink("C:\\cfg\\elsewhere", "C:\\other");          // out of the tree
    fs.addFile("C:\\other\\spamlog.log", "not\nthis\ntree\n");
    TreeWalk walk;
    ASSERT_TRUE(walkTree(fs, "C:\\cfg\\", &walk).ok());
    std::vector<std::string> files;
    for (const auto& [path, facts] : walk.files) files.push_back(path);
    EXPECT_EQ(files, std::vector<std::string>({"202610\\260301-10000000.txt", "202610\\spamlog.log", "config.dat"}));
    EXPECT_EQ(walk.files["202610\\spamlog.log"].lineFeeds, 2u);
    EXPECT_EQ(walk.files["202610\\spamlog.log"].size, 8u);
    EXPECT_EQ(walk.links, std::vector<std::string>({"202610\\up", "a", "elsewhere"}));
    EXPECT_TRUE(walk.problems.empty());
    for (const std::string& opened : fs.opened)
        EXPECT_EQ(opened.find("C:\\other"), std::string::npos) << "read through a link: " << opened;
}

TEST(TreeWalk, AFolderThatCannotBeListedIsAProblemNotTheEnd) {
    tools::MemoryFileSystem fs;
    fs.addFile("C:\\cfg\\locked\\spamlog.log", "x\n");
    fs.addFile("C:\\cfg\\open\\spamlog.log", "x\ny\n");
    fs.failOn("list", "C:\\cfg\\locked", 5);
    TreeWalk walk;
    ASSERT_TRUE(walkTree(fs, "C:\\cfg", &walk).ok());
    EXPECT_EQ(walk.files.size(), 1u);
    EXPECT_EQ(walk.files["open\\spamlog.log"].lineFeeds, 2u);
    ASSERT_EQ(walk.problems.size(), 1u);
    EXPECT_EQ(walk.problems[0].osCode(), 5u);
    fs.failOn("list", "C:\\cfg", 5);
    EXPECT_FALSE(walkTree(fs, "C:\\cfg", &walk).ok()) << "the root itself is an error";
}

// A file system whose one log is generated as it is read: a line feed every 100 bytes.
class HugeLogFileSystem final : public tools::FileSystem {
    using Status = tools::Status;

public:
    explicit HugeLogFileSystem(uint64_t size) : size_(size) { inner_.addFile("C:\\cfg\\202610\\spamlog.log", ""); }
    Status list(const std::string& dir, std::vector<tools::DirEntry>* out) override {
        Status s = inner_.list(dir, out);
        for (tools::DirEntry& e : *out)
            if (e.name == "spamlog.log") e.size = size_;
        return s;
    }
    Status info(const std::string& path, tools::FileInfo* out) override { return inner_.info(path, out); }
    Status identity(const std::string& path, tools::FileId* out) override { return inner_.identity(path, out); }
    Status openRead(const std::string& path, std::unique_ptr<tools::ReadableFile>* out) override {
        if (path.find("spamlog.log") == std::string::npos) return inner_.openRead(path, out);
        out->reset(new Generated(size_));
        return Status();
    }
    Status createNew(const std::string& path, std::unique_ptr<tools::WritableFile>* out) override {
        return inner_.createNew(path, out);
    }
    Status remove(const std::string& path) override { return inner_.remove(path); }
    Status rename(const std::string& from, const std::string& to) override { return inner_.rename(from, to); }
    Status makeDirectory(const std::string& path) override { return inner_.makeDirectory(path); }
    Status fullPath(const std::string& path, std::string* out) override { return inner_.fullPath(path, out); }

private:
    class Generated final : public tools::ReadableFile {
    public:
        explicit Generated(uint64_t size) : size_(size) {
            std::memset(pattern_, 'a', sizeof pattern_);
            pattern_[99] = '\n';
        }
        Status read(char* buffer, size_t capacity, size_t* got) override {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(capacity, size_ - at_));
            for (size_t done = 0; done < n;) {
                const size_t from = static_cast<size_t>((at_ + done) % 100);
                const size_t piece = std::min(n - done, 100 - from);
                std::memcpy(buffer + done, pattern_ + from, piece);
                done += piece;
            }
            at_ += n;
            *got = n;
            return Status();
        }

    private:
        uint64_t size_, at_ = 0;
        char pattern_[100];
    };
    tools::MemoryFileSystem inner_;
    uint64_t size_;
};

TEST(TreeWalk, ALogOfAnySizeIsCountedInBoundedMemory) {
    const uint64_t kSize = 64ull << 20;  // the walk's memory must not depend on it
    HugeLogFileSystem fs(kSize);
    TreeWalk walk;
    gLargest = 0;
    gTracking = true;
    tools::Status s = walkTree(fs, "C:\\cfg", &walk);
    gTracking = false;
    ASSERT_TRUE(s.ok()) << tools::describe(s);
    EXPECT_EQ(walk.files["202610\\spamlog.log"].lineFeeds, kSize / 100);
    EXPECT_EQ(walk.files["202610\\spamlog.log"].size, kSize);
    EXPECT_LE(gLargest.load(), size_t(1) << 20) << "largest single allocation";
}

}  // namespace
}  // namespace replay
}  // namespace brindlow
