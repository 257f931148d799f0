// The partial-file protocol on the machine's file system, with real files: a name
// outside the ANSI code page past 260 characters, a file under the final name that
// another program holds open, one that is merely there, and a partial left behind.
#include "common/partial_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/win/file_system.h"
#include "support/win/win_test_support.h"

namespace {

using brindlow::tools::PartialFile;
using brindlow::tools::win::WinFileSystem;
using wintest::prefixed;
using wintest::TempFolder;

using Step = PartialFile::Step;
using Existing = PartialFile::Existing;

const std::string kGreekName = "\xCE\xB1\xCE\xBD\xCE\xB1\xCF\x86\xCE\xBF\xCF\x81\xCE\xAC.html";  // αναφορά.html

std::string contents(const std::string& path) {
    std::string bytes;
    return wintest::readFile(prefixed(path), &bytes) ? bytes : "<none>";
}

bool there(const std::string& path) { return wintest::exists(prefixed(path)); }

TEST(WinPartialFile, ALongNameOutsideTheCodePageAppearsWhole) {
    TempFolder tmp("partial");
    ASSERT_FALSE(tmp.path().empty());
    const std::string folder = tmp / std::string(240, 'd');
    ASSERT_TRUE(CreateDirectoryW(prefixed(folder).c_str(), nullptr));
    const std::string name = folder + "\\" + kGreekName;
    ASSERT_GT(name.size(), 260u);
    WinFileSystem fs;
    PartialFile file(fs);
    ASSERT_TRUE(file.create(name).ok());
    ASSERT_TRUE(there(name + ".partial"));
    ASSERT_TRUE(file.file().write(std::string(100000, 'p')).ok());
    EXPECT_FALSE(there(name));
    ASSERT_TRUE(file.commit().ok());
    EXPECT_EQ(contents(name), std::string(100000, 'p'));
    EXPECT_FALSE(there(name + ".partial"));
}

TEST(WinPartialFile, WhatIsUnderTheFinalNameIsReplacedOnlyWhenAskedAndWhenItCanBe) {
    TempFolder tmp("partial");
    ASSERT_FALSE(tmp.path().empty());
    const std::string name = tmp / "report.html";
    WinFileSystem fs;
    ASSERT_TRUE(wintest::writeFile(prefixed(name), "earlier"));

    {  // Kept: the rename fails and the complete partial stays for its caller to name.
        PartialFile file(fs);
        ASSERT_TRUE(file.create(name).ok());
        ASSERT_TRUE(file.file().write("second").ok());
        EXPECT_FALSE(file.commit(Existing::keep).ok());
        EXPECT_EQ(file.failed(), Step::rename);
    }
    EXPECT_EQ(contents(name), "earlier");
    EXPECT_EQ(contents(name + ".partial"), "second");

    {  // Left behind by that run: a new one is not made over it.
        PartialFile file(fs);
        EXPECT_FALSE(file.create(name).ok());
        EXPECT_EQ(file.failed(), Step::create);
        EXPECT_TRUE(file.leftOver());
    }
    EXPECT_EQ(contents(name + ".partial"), "second");
    ASSERT_TRUE(DeleteFileW(prefixed(name + ".partial").c_str()));

    // Held open without delete sharing by another program: it cannot be replaced.
    HANDLE held = CreateFileW(prefixed(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        PartialFile file(fs);
        ASSERT_TRUE(file.create(name).ok());
        ASSERT_TRUE(file.file().write("third").ok());
        EXPECT_FALSE(file.commit(Existing::replace).ok());
        EXPECT_EQ(file.failed(), Step::replace);
        EXPECT_EQ(contents(name + ".partial"), "third");
        EXPECT_TRUE(file.discard().ok());
    }
    CloseHandle(held);
    EXPECT_EQ(contents(name), "earlier");
    EXPECT_FALSE(there(name + ".partial"));

    {
        PartialFile file(fs);
        ASSERT_TRUE(file.create(name).ok());
        ASSERT_TRUE(file.file().write("fourth").ok());
        ASSERT_TRUE(file.commit(Existing::replace).ok());
    }
    EXPECT_EQ(contents(name), "fourth");
    EXPECT_FALSE(there(name + ".partial"));
}

TEST(WinPartialFile, AnUnfinishedFileGoesWithItsWriter) {
    TempFolder tmp("partial");
    ASSERT_FALSE(tmp.path().empty());
    const std::string name = tmp / "spam.mbox";
    WinFileSystem fs;
    {
        PartialFile file(fs);
        ASSERT_TRUE(file.create(name).ok());
        ASSERT_TRUE(file.file().write("From MAILER-DAEMON").ok());
        ASSERT_TRUE(there(name + ".partial"));
    }  // stopped before commit: the open file is closed, then removed
    EXPECT_FALSE(there(name + ".partial"));
    EXPECT_FALSE(there(name));
}

}  // namespace
