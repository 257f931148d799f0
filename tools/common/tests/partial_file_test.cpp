// The partial-file protocol over the in-memory file system: a file appears under its
// name whole or not at all; every step that can fail is made to fail in turn, and what
// is left afterwards (final name, partial, neither) is what the step's contract says.
#include "common/partial_file.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/memory_file_system.h"

namespace brindlow {
namespace tools {
namespace {

using Step = PartialFile::Step;
using Existing = PartialFile::Existing;

const char kName[] = "C:\\out\\page.html";
const char kPartial[] = "C:\\out\\page.html.partial";

class Partial : public ::testing::Test {
protected:
    void SetUp() override { fs.addDirectory("C:\\out"); }
    MemoryFileSystem fs;
};

TEST_F(Partial, AppearsUnderItsNameOnlyWhenComplete) {
    PartialFile file(fs);
    ASSERT_TRUE(file.create(kName).ok());
    EXPECT_EQ(file.path(), kPartial);
    EXPECT_EQ(file.name(), kName);
    ASSERT_TRUE(file.file().write("first ").ok());
    ASSERT_TRUE(file.file().write("second").ok());
    EXPECT_FALSE(fs.exists(kName)) << "nothing under the name while it is written";
    EXPECT_EQ(fs.contents(kPartial), "first second");
    ASSERT_TRUE(file.commit().ok());
    EXPECT_EQ(file.failed(), Step::none);
    EXPECT_EQ(fs.paths(), (std::vector<std::string>{"C:\\out", kName}));
    EXPECT_EQ(fs.contents(kName), "first second");
    EXPECT_TRUE(file.discard().ok()) << "a file with its name is no longer partial";
    EXPECT_TRUE(fs.exists(kName));
}

TEST_F(Partial, ANameChosenAtTheEnd) {
    PartialFile file(fs);
    ASSERT_TRUE(file.create("C:\\out\\a.eml").ok());
    ASSERT_TRUE(file.file().write("x").ok());
    ASSERT_TRUE(file.commit("C:\\out\\a-2.eml").ok());
    EXPECT_EQ(fs.paths(), (std::vector<std::string>{"C:\\out", "C:\\out\\a-2.eml"}));
}

TEST_F(Partial, CreateMakesNothingWhenItCannot) {
    struct Case {
        const char* name;
        std::string partialThere;  // "" for none
        std::string folder;
        bool leftOver;
    };
    const Case cases[] = {
        {"a partial file left by an earlier run", "half", "C:\\out", true},
        {"a folder that does not exist", "", "C:\\missing", false},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs;
        fs.addDirectory("C:\\out");
        const std::string name = c.folder + "\\page.html";
        if (!c.partialThere.empty()) fs.addFile(name + ".partial", c.partialThere);
        const std::vector<std::string> before = fs.paths();
        {
            PartialFile file(fs);
            EXPECT_FALSE(file.create(name).ok()) << c.name;
            EXPECT_EQ(file.failed(), Step::create) << c.name;
            EXPECT_EQ(file.leftOver(), c.leftOver) << c.name;
            EXPECT_TRUE(file.discard().ok()) << c.name;
        }
        EXPECT_EQ(fs.paths(), before) << c.name << ": what was there stays, nothing is added";
        if (!c.partialThere.empty()) {
            EXPECT_EQ(fs.contents(name + ".partial"), c.partialThere) << c.name;
        }
    }
}

// Each step of commit made to fail: what failed, and what is where afterwards, once the
// PartialFile is gone.
TEST_F(Partial, EachFailingStepLeavesWhatItsContractSays) {
    struct Case {
        const char* name;
        const char* operation;  // made to fail
        const char* path;
        bool earlierThere;  // a file "earlier" under the final name
        Existing existing;
        Step failed;
        uint32_t code;  // of the failure
        const char* finalAfter;  // the final name's bytes afterwards, or null: none
        bool partialAfter;
    };
    const Case cases[] = {
        {"none fails", nullptr, nullptr, false, Existing::keep, Step::none, 0, "new", false},
        {"replaces the earlier file", nullptr, nullptr, true, Existing::replace, Step::none, 0, "new", false},
        {"replace with nothing to replace", nullptr, nullptr, false, Existing::replace, Step::none, 0, "new", false},
        {"the close fails: incomplete, removed", "close", kPartial, false, Existing::keep, Step::close, 5, nullptr,
         false},
        {"an existing file is kept", nullptr, nullptr, true, Existing::keep, Step::rename, MemoryFileSystem::kExists,
         "earlier", true},
        {"the earlier file cannot go", "remove", kName, true, Existing::replace, Step::replace, 5, "earlier", true},
        {"the rename fails", "rename", kPartial, false, Existing::keep, Step::rename, 5, nullptr, true},
    };
    for (const Case& c : cases) {
        MemoryFileSystem fs;
        fs.addDirectory("C:\\out");
        if (c.earlierThere) fs.addFile(kName, "earlier");
        if (c.operation != nullptr) fs.failOn(c.operation, c.path, 5);  // ERROR_ACCESS_DENIED
        {
            PartialFile file(fs);
            ASSERT_TRUE(file.create(kName).ok()) << c.name;
            ASSERT_TRUE(file.file().write("new").ok()) << c.name;
            const Status s = file.commit(c.existing);
            EXPECT_EQ(s.ok(), c.failed == Step::none) << c.name;
            EXPECT_EQ(file.failed(), c.failed) << c.name;
            EXPECT_EQ(s.osCode(), c.code) << c.name;
        }
        EXPECT_EQ(fs.exists(kName), c.finalAfter != nullptr) << c.name;
        if (c.finalAfter != nullptr) {
            EXPECT_EQ(fs.contents(kName), c.finalAfter) << c.name;
        }
        EXPECT_EQ(fs.exists(kPartial), c.partialAfter) << c.name;
        if (c.partialAfter) {
            EXPECT_EQ(fs.contents(kPartial), "new") << c.name << ": the partial is complete";
        }
    }
}

// A stop or an error while writing: the partial goes, by discard() or when the
// PartialFile goes out of scope (an exception on the way included).
TEST_F(Partial, AnUnfinishedFileIsRemoved) {
    {
        PartialFile file(fs);
        ASSERT_TRUE(file.create(kName).ok());
        ASSERT_TRUE(file.file().write("half").ok());
        EXPECT_TRUE(fs.exists(kPartial));
    }
    EXPECT_FALSE(fs.exists(kPartial));
    EXPECT_FALSE(fs.exists(kName));

    EXPECT_THROW(
        {
            PartialFile file(fs);
            ASSERT_TRUE(file.create(kName).ok());
            throw std::bad_alloc();
        },
        std::bad_alloc);
    EXPECT_FALSE(fs.exists(kPartial));

    fs.failOn("write", kPartial, 112);  // the disk is full
    PartialFile file(fs);
    ASSERT_TRUE(file.create(kName).ok());
    EXPECT_EQ(file.file().write("x").osCode(), 112u);
    EXPECT_TRUE(file.discard().ok());
    EXPECT_FALSE(fs.exists(kPartial));
    EXPECT_EQ(fs.removed, (std::vector<std::string>{kPartial, kPartial, kPartial}));
}

TEST_F(Partial, APartialThatCannotBeRemovedIsSaidToStay) {
    fs.failOn("remove", kPartial, 32);  // held open by another program
    PartialFile file(fs);
    ASSERT_TRUE(file.create(kName).ok());
    const Status s = file.discard();
    EXPECT_EQ(s.osCode(), 32u);
    EXPECT_TRUE(fs.exists(kPartial));
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
