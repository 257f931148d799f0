// The machine's file system under Wine, with real awkward files: names outside the
// ANSI code page, paths past 260 characters, link loops (made from Linux by
// test/make_links.sh, since Wine's CreateSymbolicLinkW makes nothing), files another
// handle holds open without sharing, 8.3 short names, and files named as DOS devices
// ("aux.eml", also made from Linux).
#include "common/win/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "support/win/win_test_support.h"
#include "common/win/system.h"

namespace {

using brindlow::tools::DirEntry;
using brindlow::tools::EntryKind;
using brindlow::tools::FileId;
using brindlow::tools::FileInfo;
using brindlow::tools::ReadableFile;
using brindlow::tools::Status;
using brindlow::tools::WritableFile;
using brindlow::tools::win::WinFileSystem;
using brindlow::tools::win::ansiNameForPlugin;
using brindlow::tools::win::errorText;
using wintest::prefixed;
using wintest::TempFolder;
using wintest::widen;

// Its first byte, 0xE6, is above every ASCII letter, which is why this name comes last in the
// listings expected below.
const std::string kJapaneseName = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.eml";    // 日本語.eml
const std::string kCyrillicName = "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0";  // Почта

// The whole file through openRead, in reads of chunk bytes.
Status readAll(WinFileSystem& fs, const std::string& path, std::string* bytes, size_t chunk = 7) {
    // The default chunk of 7 makes even a tiny file take several reads: 21 bytes need three full
    // ones and a fourth that gets 0. When the open fails, bytes keeps what it held before.
    std::unique_ptr<ReadableFile> file;
    Status s = fs.openRead(path, &file);
    if (!s) return s;
    bytes->clear();
    std::vector<char> buffer(chunk);
    for (;;) {
        size_t got = 0;
        s = file->read(buffer.data(), buffer.size(), &got);
        // One return serves two endings: a failed read hands back its error, with the bytes read
        // so far left in place, and a read of 0 bytes hands back success as the end of the file.
        if (!s || got == 0) return s;
        bytes->append(buffer.data(), got);
    }
}

// The OS's part of a failure: its code and a text of the system's, with the path.
void expectOsFailure(const Status& s, const std::string& path, uint32_t code) {
    // The path must be the one the caller passed, not a prefixed or resolved form, and the text
    // must be the one errorText gives for the same code.
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.path(), path);
    EXPECT_EQ(s.osCode(), code) << s.message() << ": " << s.osText();
    EXPECT_FALSE(s.message().empty());
    EXPECT_EQ(s.osText(), errorText(code));
}

// Keeps the order of the listing, so comparing the result checks the order as well as the names.
std::vector<std::string> names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& e : entries) out.push_back(e.name);
    return out;
}

class WinFileSystemTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test's body, so no test works with an empty
    // folder path.
    void SetUp() override { ASSERT_FALSE(tmp.path().empty()); }
    WinFileSystem fs;
    TempFolder tmp{"fs"};
};

TEST_F(WinFileSystemTest, NamesOutsideTheAnsiCodePageAreListedAndRead) {
    const std::string folder = tmp / kCyrillicName;
    ASSERT_TRUE(CreateDirectoryW(widen(folder).c_str(), nullptr));
    const std::string file = folder + "\\" + kJapaneseName;
    ASSERT_TRUE(wintest::writeFile(widen(file), "Subject: hi\r\n\r\nbody\r\n"));
    ASSERT_TRUE(wintest::writeFile(widen(folder + "\\plain.txt"), "x"));

    std::vector<DirEntry> top, inner;
    ASSERT_TRUE(fs.list(tmp.path(), &top));
    // Exactly one entry also shows that "." and ".." are not handed out.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, kCyrillicName);
    EXPECT_EQ(top[0].kind, EntryKind::directory);

    ASSERT_TRUE(fs.list(folder + "\\", &inner));  // a separator at the end is taken too
    ASSERT_EQ(names(inner), (std::vector<std::string>{"plain.txt", kJapaneseName}));
    EXPECT_EQ(inner[1].kind, EntryKind::file);
    // 11 bytes of header, 4 for the two line ends, 4 of body and 2 for the last line end make 21.
    EXPECT_EQ(inner[1].size, 21u);

    std::string bytes;
    ASSERT_TRUE(readAll(fs, file, &bytes));
    EXPECT_EQ(bytes, "Subject: hi\r\n\r\nbody\r\n");
    FileInfo info;
    ASSERT_TRUE(fs.info(file, &info));
    EXPECT_EQ(info.kind, EntryKind::file);
    EXPECT_EQ(info.size, 21u);

    // The plug-in could not be told these names.
    if (GetACP() == 1252) {
        // Asked only under code page 1252, which has neither Japanese nor Cyrillic letters;
        // another one, such as 932, can hold both, and then a name could rightly be given.
        EXPECT_FALSE(ansiNameForPlugin(file).has_value());
        EXPECT_FALSE(ansiNameForPlugin(folder).has_value());
        // Cutting the Cyrillic name off leaves the parent folder, which does have an ANSI form. So
        // the two refusals above come from the names and not from refusing every path.
        EXPECT_TRUE(ansiNameForPlugin(folder.substr(0, folder.size() - kCyrillicName.size())));
    }
}

TEST_F(WinFileSystemTest, PathsPastTheLimitWorkWithoutAPrefixFromTheCaller) {
    // Made through "\\?\" by hand; used through plain paths. (Wine would take them
    // without the prefix too; WinText's test shows that it is added.)
    std::string deep = tmp.path();
    // Each round adds 61 characters, and CreateDirectoryW makes one level at a time. From a folder
    // of 50 characters the lengths are 111, 172, 233, 294 and 355, where the loop ends.
    while (deep.size() < 300) {
        deep += "\\" + std::string(60, 'd');
        ASSERT_TRUE(CreateDirectoryW(prefixed(deep).c_str(), nullptr)) << deep.size();
    }
    const std::string file = deep + "\\" + kJapaneseName;
    ASSERT_TRUE(wintest::writeFile(prefixed(file), "long\n"));

    std::vector<DirEntry> entries;
    ASSERT_TRUE(fs.list(deep, &entries));
    EXPECT_EQ(names(entries), std::vector<std::string>{kJapaneseName});
    std::string bytes;
    ASSERT_TRUE(readAll(fs, file, &bytes));
    EXPECT_EQ(bytes, "long\n");
    FileInfo info;
    ASSERT_TRUE(fs.info(deep, &info));
    EXPECT_EQ(info.kind, EntryKind::directory);
    FileId a, b;
    ASSERT_TRUE(fs.identity(file, &a));
    // There is no folder "x" here. The ".." has to be resolved as text before the path gets its
    // prefix, because a prefixed path takes ".." as a literal name.
    ASSERT_TRUE(fs.identity(deep + "\\x\\..\\" + kJapaneseName, &b));
    EXPECT_EQ(a, b);

    std::unique_ptr<WritableFile> out;
    ASSERT_TRUE(fs.createNew(deep + "\\new.txt", &out));
    ASSERT_TRUE(out->write("new"));
    ASSERT_TRUE(out->close());
    ASSERT_TRUE(fs.rename(deep + "\\new.txt", deep + "\\renamed.txt"));
    ASSERT_TRUE(readAll(fs, deep + "\\renamed.txt", &bytes));
    EXPECT_EQ(bytes, "new");
    ASSERT_TRUE(fs.makeDirectory(deep + "\\sub"));
    ASSERT_TRUE(fs.list(deep, &entries));
    // The file's new name stands in the listing and its old one is gone; the order is by bytes,
    // "r", "s", then 0xE6.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"renamed.txt", "sub", kJapaneseName}));

    // Removal goes from the inside out, since a folder can be removed only when it is empty. The
    // same call takes files and folders.
    ASSERT_TRUE(fs.remove(deep + "\\sub"));
    ASSERT_TRUE(fs.remove(deep + "\\renamed.txt"));
    ASSERT_TRUE(fs.remove(file));
    // Looked up through the raw prefixed path, so the check does not lean on the file system class
    // being tested.
    EXPECT_FALSE(wintest::exists(prefixed(file)));
    ASSERT_TRUE(fs.remove(deep));
    EXPECT_FALSE(wintest::exists(prefixed(deep)));
}

// Windows refuses a path past its limit without "\\?\" (CreateDirectoryW 12 characters
// sooner than the other calls); Wine takes any length, but takes the prefixed form as
// literally as Windows does: a "/" or ".." left in it fails there too.
TEST_F(WinFileSystemTest, FoldersAreMadeAtEveryLengthAroundTheLimits) {
    // Keeps the name computed below from coming out empty or wrapping round: at the shortest
    // length, 240, a folder path of 199 characters still leaves 40 for it.
    ASSERT_LT(tmp.path().size(), 200u);
    // The range straddles both limits, 248 for making a folder and 260 for the other calls, so
    // each is met from below, exactly and from above.
    for (size_t length = 240; length <= 265; ++length) {
        const std::string name(length - tmp.path().size() - 1, 'm');
        ASSERT_EQ((tmp / name).size(), length);
        // The path as given is 5 characters longer than the one it resolves to: a folder of 243
        // characters is asked for with 248. The "x" does not exist, and the "/" and ".." must be
        // gone before a prefix is added.
        const std::string dir = tmp.path() + "/x/../" + name;
        const Status made = fs.makeDirectory(dir);
        EXPECT_TRUE(made) << length << ": " << made.osText();
        FileInfo info;
        EXPECT_TRUE(fs.info(dir, &info)) << length;
        EXPECT_EQ(info.kind, EntryKind::directory) << length;
        EXPECT_TRUE(fs.remove(dir)) << length;
        // Asks for the resolved name, so a folder made and left in the right place would be
        // noticed.
        EXPECT_FALSE(wintest::exists(prefixed(tmp / name))) << length;
    }
}

TEST_F(WinFileSystemTest, AFileHeldOpenWithoutSharingIsReportedWithItsPath) {
    const std::string file = tmp / "held.log";
    ASSERT_TRUE(wintest::writeFile(widen(file), "held"));
    // A share mode of 0 refuses every other open of the file, even one for reading, until this
    // handle is closed.
    HANDLE held = CreateFileW(widen(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::unique_ptr<ReadableFile> in;
    const Status s = fs.openRead(file, &in);
    expectOsFailure(s, file, ERROR_SHARING_VIOLATION);
    // ERROR_SHARING_VIOLATION is 32; the text has to be the system's wording and not a bare number
    // put in its place.
    EXPECT_NE(s.osText(), "error 32");
    CloseHandle(held);

    std::string bytes;
    // The same path reads well once the handle is closed, so the failure above came from the
    // sharing alone.
    ASSERT_TRUE(readAll(fs, file, &bytes));
    EXPECT_EQ(bytes, "held");
}

TEST_F(WinFileSystemTest, TheShortNameOfAFolderIsTheSameFolder) {
    std::wstring shortName(32768, L'\0');
    const DWORD n = GetShortPathNameW(widen(tmp.path()).c_str(), &shortName[0],
                                      static_cast<DWORD>(shortName.size()));
    ASSERT_GT(n, 0u);
    // On success the returned count leaves out the terminating null, so this cuts the buffer to
    // exactly the name.
    shortName.resize(n);
    const std::string shortPath = wintest::narrow(shortName);
    // A precondition: if both spellings were the same, the comparisons below would show nothing.
    ASSERT_NE(shortPath, tmp.path()) << "no 8.3 name was given";
    ASSERT_TRUE(fs.makeDirectory(tmp / "other"));

    FileId viaLong, viaShort, viaShortWithSeparator, other;
    ASSERT_TRUE(fs.identity(tmp.path(), &viaLong));
    ASSERT_TRUE(fs.identity(shortPath, &viaShort));
    ASSERT_TRUE(fs.identity(shortPath + "\\", &viaShortWithSeparator));
    ASSERT_TRUE(fs.identity(tmp / "other", &other));
    EXPECT_EQ(viaShort, viaLong);
    EXPECT_EQ(viaShortWithSeparator, viaLong);
    // A second folder has to differ, or an identity() that gave every folder the same value would
    // pass.
    EXPECT_NE(other, viaLong);
}

TEST_F(WinFileSystemTest, NewFilesAreNeverWrittenOverAndKeepEveryByte) {
    const std::string file = tmp / "copy.eml";
    ASSERT_TRUE(wintest::writeFile(widen(file), "first"));
    std::unique_ptr<WritableFile> out;
    // Creation must fail on a name that is taken, and the read below shows that the old bytes were
    // not truncated on the way.
    expectOsFailure(fs.createNew(file, &out), file, ERROR_FILE_EXISTS);
    std::string bytes;
    ASSERT_TRUE(readAll(fs, file, &bytes));
    EXPECT_EQ(bytes, "first");

    // Small pieces, a piece larger than any buffer, and pieces around it.
    std::string expected;
    const std::string fresh = tmp / "fresh.eml";
    ASSERT_TRUE(fs.createNew(fresh, &out));
    for (int i = 0; i < 5000; ++i) {
        std::string piece = "line " + std::to_string(i) + "\r\n";
        // One piece of 300,003 bytes in the middle of short ones. The zero byte is built by count
        // because a string literal would end at it; it shows that a write goes by length and not
        // up to a null.
        if (i == 2500) piece = std::string(300000, 'B') + std::string(1, '\0') + "\r\n";
        ASSERT_TRUE(out->write(piece));
        expected += piece;
    }
    ASSERT_TRUE(out->close());
    // Reads in larger chunks than the default, as the file has 353,882 bytes: six reads with data
    // and one that gets 0.
    ASSERT_TRUE(readAll(fs, fresh, &bytes, 65536));
    EXPECT_EQ(bytes.size(), expected.size());
    // Compared as a plain condition so that a failure does not print both contents; the sizes
    // above give the first hint.
    EXPECT_TRUE(bytes == expected);
    FileInfo info;
    ASSERT_TRUE(fs.info(fresh, &info));
    EXPECT_EQ(info.size, expected.size());

    // Dropped without close(): what was written is still all there.
    ASSERT_TRUE(fs.createNew(tmp / "dropped.txt", &out));
    ASSERT_TRUE(out->write("kept"));
    // Destroying the writer has to write out what it still holds and close the file, so the read
    // comes only after this.
    out.reset();
    ASSERT_TRUE(readAll(fs, tmp / "dropped.txt", &bytes));
    EXPECT_EQ(bytes, "kept");
}

TEST_F(WinFileSystemTest, FailuresCarryTheOsCodeAndSayWhetherNothingIsThere) {
    const std::string file = tmp / "file.txt";
    const std::string dir = tmp / "dir";
    ASSERT_TRUE(wintest::writeFile(widen(file), "x"));
    ASSERT_TRUE(fs.makeDirectory(dir));
    ASSERT_TRUE(wintest::writeFile(widen(dir + "\\inside.txt"), "y"));

    const std::string missing = tmp / "missing";
    const std::string missingParent = tmp / "missing\\below";
    FileInfo info;
    FileId id;
    std::vector<DirEntry> entries;
    std::unique_ptr<ReadableFile> in;
    struct Case {
        const char* what;
        Status status;
        bool notFound;
    };
    // The calls run here, in the order of the list, while the array is filled; the loop below only
    // looks at the stored results. The out parameters are shared between the cases and not
    // examined. The last column says whether isNotFound() must hold: Windows has one code for a
    // missing file (2) and another for a missing folder on the way (3), and both have to count,
    // while a path that exists but is of the wrong kind must not.
    const Case cases[] = {
        {"info of a missing file", fs.info(missing, &info), true},
        {"info below a missing folder", fs.info(missingParent, &info), true},
        {"identity of a missing file", fs.identity(missing, &id), true},
        {"openRead of a missing file", fs.openRead(missing, &in), true},
        {"list of a missing folder", fs.list(missing, &entries), true},
        {"remove of a missing file", fs.remove(missing), true},
        {"list of a file", fs.list(file, &entries), false},
        {"openRead of a folder", fs.openRead(dir, &in), false},
        {"remove of a folder that holds a file", fs.remove(dir), false},
        {"makeDirectory where a folder is", fs.makeDirectory(dir), false},
        {"makeDirectory below a missing folder", fs.makeDirectory(missingParent), true},
        {"rename onto an existing file", fs.rename(dir + "\\inside.txt", file), false},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.status.ok()) << c.what;
        // A failure without a code would leave the caller nothing to explain, so each case needs a
        // code other than 0, the text that belongs to it, and a path.
        EXPECT_NE(c.status.osCode(), 0u) << c.what;
        EXPECT_EQ(c.status.osText(), errorText(c.status.osCode())) << c.what;
        EXPECT_FALSE(c.status.path().empty()) << c.what;
        EXPECT_EQ(c.status.isNotFound(), c.notFound) << c.what << ": " << c.status.osCode();
    }
    // A default Status is a success, and a success must not read as "nothing is there".
    EXPECT_FALSE(Status().isNotFound());
    // Nothing that failed changed anything.
    std::string bytes;
    ASSERT_TRUE(readAll(fs, file, &bytes));
    EXPECT_EQ(bytes, "x");
    ASSERT_TRUE(readAll(fs, dir + "\\inside.txt", &bytes));
    EXPECT_EQ(bytes, "y");
}

TEST_F(WinFileSystemTest, ARootKeepsItsSeparatorAndAFolderLosesItsOwn) {
    // Taken from the temporary folder, so the drive surely exists; the next line makes sure the
    // path begins with a drive letter.
    const std::string drive = tmp.path().substr(0, 3);  // "C:\"
    ASSERT_EQ(drive[1], ':');
    FileInfo info;
    FileId root, viaPrefix, folder, folderWithSeparators;
    // "C:" without its separator means the current folder on that drive, so a root must keep the
    // separator, with or without the prefix. An ordinary folder is the opposite case: one or more
    // separators at its end, of either kind, must not matter.
    for (const std::string& path : {drive, "\\\\?\\" + drive, tmp.path() + "\\\\", tmp.path() + "/"}) {
        ASSERT_TRUE(fs.info(path, &info)) << path;
        EXPECT_EQ(info.kind, EntryKind::directory) << path;
    }
    ASSERT_TRUE(fs.identity(drive, &root));
    ASSERT_TRUE(fs.identity("\\\\?\\" + drive, &viaPrefix));
    ASSERT_TRUE(fs.identity(tmp.path(), &folder));
    ASSERT_TRUE(fs.identity(tmp.path() + "\\\\", &folderWithSeparators));
    EXPECT_EQ(root, viaPrefix);
    EXPECT_EQ(folder, folderWithSeparators);
    // Guards against a root that was shortened to "C:" or an identity that is the same for
    // everything.
    EXPECT_NE(root, folder);
    // Making and removing also accept a separator at the end, and both reach the folder "sub"
    // itself.
    ASSERT_TRUE(fs.makeDirectory(tmp / "sub\\"));
    ASSERT_TRUE(fs.remove(tmp / "sub\\"));
    EXPECT_TRUE(fs.info(tmp / "sub", &info).isNotFound());
}

TEST_F(WinFileSystemTest, FullPathsResolveDotsByTextAndUseBackslashes) {
    std::string full;
    // Neither "a" nor "b" exists: "a/.." cancels out as text, "." is dropped, and nothing has to
    // be on the disk for the call to succeed.
    ASSERT_TRUE(fs.fullPath(tmp.path() + "/a/../b/./c.txt", &full));
    EXPECT_EQ(full, tmp / "b\\c.txt");
    ASSERT_TRUE(fs.fullPath(tmp / kCyrillicName, &full));
    EXPECT_EQ(full, tmp / kCyrillicName);
    const std::string longPath = tmp / std::string(300, 'z');
    // Over 600 characters go in and about half of them come out, so neither the input nor the
    // result may be cut at 260.
    ASSERT_TRUE(fs.fullPath(longPath + "\\..\\" + std::string(300, 'q'), &full));
    EXPECT_EQ(full, tmp / std::string(300, 'q'));

    std::wstring cwd(32768, L'\0');
    cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), &cwd[0]));
    ASSERT_TRUE(fs.fullPath("rel", &full));
    // A current folder that is a drive's root already ends in a separator; another one is added
    // only when there is none.
    EXPECT_EQ(full, wintest::narrow(cwd) + (cwd.back() == L'\\' ? "" : "\\") + "rel");
}

// The links test/make_links.sh made before the program started.
class WinFileSystemLinks : public ::testing::Test {
protected:
    // Fails early with a message that says what to run, instead of letting each test fail over a
    // link that was never made. The probe is a file two folders down, so it needs the tree and not
    // just its root.
    void SetUp() override {
        root = wintest::windowsPathFromEnv("BRINDLOW_LINKS");
        ASSERT_FALSE(root.empty()) << "BRINDLOW_LINKS names no folder (the test's fixture sets it)";
        FileInfo info;
        ASSERT_TRUE(fs.info(root + "\\loop\\inner\\file.txt", &info)) << "run test/make_links.sh first";
    }
    std::string at(const std::string& relative) const { return root + "\\" + relative; }

    // Every path below dir, relative to root, entering folders only.
    void walk(const std::string& relative, std::set<std::string>* seen) {
        // Recursion follows entries listed as directories only; a link is put in seen but not
        // entered. A link wrongly listed as a directory would make the walk endless, so it is
        // bounded by the number of paths seen.
        std::vector<DirEntry> entries;
        ASSERT_TRUE(fs.list(at(relative), &entries)) << relative;
        for (const DirEntry& e : entries) {
            const std::string path = relative + "\\" + e.name;
            // ASSERT leaves only this one call. The set stays at its limit, though, so each caller
            // fails on its own next entry and the recursion unwinds.
            ASSERT_LT(seen->size(), 1000u) << "the walk went round a loop";
            seen->insert(path);
            if (e.kind == EntryKind::directory) walk(path, seen);
        }
    }

    WinFileSystem fs;
    std::string root;
};

TEST_F(WinFileSystemLinks, LinksAreListedAsLinksAndNeverEntered) {
    std::vector<DirEntry> entries;
    ASSERT_TRUE(fs.list(at("loop"), &entries));
    ASSERT_EQ(names(entries), (std::vector<std::string>{"inner", "self"}));
    EXPECT_EQ(entries[0].kind, EntryKind::directory);
    EXPECT_EQ(entries[1].kind, EntryKind::link) << "Wine did not report the link as a reparse point";
    ASSERT_TRUE(fs.list(at("loop\\inner"), &entries));
    ASSERT_EQ(names(entries), (std::vector<std::string>{"file.txt", "up"}));
    EXPECT_EQ(entries[1].kind, EntryKind::link);
    // Wine gives a link to a file as that file (only its folder links are reparse
    // points); a link is never taken for a folder.
    ASSERT_TRUE(fs.list(root, &entries));
    // A folder link must be reported as a link. For a file link both answers, link or file, are
    // accepted, and every other name must not be a link. Each entry present is judged by its name;
    // the sets do not demand that all of them are there.
    const std::set<std::string> folderLinks = {"dirlink", "emptylink", "fulllink", "renamelink"};
    const std::set<std::string> fileLinks = {"filelink"};
    for (const DirEntry& e : entries) {
        if (folderLinks.count(e.name)) EXPECT_EQ(e.kind, EntryKind::link) << e.name;
        else if (fileLinks.count(e.name)) EXPECT_NE(e.kind, EntryKind::directory) << e.name;
        else EXPECT_NE(e.kind, EntryKind::link) << e.name;
    }

    // info() looks at the link itself, with or without a separator at its end.
    FileInfo info;
    // The separator in "dirlink\" must not lead to the folder behind the link, whose kind would be
    // directory.
    for (const char* link : {"dirlink", "dirlink\\", "loop\\self", "loop\\inner\\up"}) {
        ASSERT_TRUE(fs.info(at(link), &info)) << link;
        EXPECT_EQ(info.kind, EntryKind::link) << link;
    }
    ASSERT_TRUE(fs.info(at("filelink"), &info));
    EXPECT_NE(info.kind, EntryKind::directory);
    ASSERT_TRUE(fs.info(at("target"), &info));
    EXPECT_EQ(info.kind, EntryKind::directory);

    std::set<std::string> seen;
    walk("loop", &seen);
    // Both links appear themselves, but nothing beneath them, such as "loop\self\inner".
    EXPECT_EQ(seen, (std::set<std::string>{"loop\\inner", "loop\\inner\\file.txt",
                                           "loop\\inner\\up", "loop\\self"}));
}

TEST_F(WinFileSystemLinks, IdentityGoesThroughALinkToItsTarget) {
    FileId link, target, fileLink, file, loop, self;
    ASSERT_TRUE(fs.identity(at("dirlink"), &link));
    ASSERT_TRUE(fs.identity(at("target"), &target));
    ASSERT_TRUE(fs.identity(at("filelink"), &fileLink));
    ASSERT_TRUE(fs.identity(at("target\\file.txt"), &file));
    ASSERT_TRUE(fs.identity(at("loop"), &loop));
    // Three links in a row, through "up" and twice through "self", end at "loop" again. Unlike
    // info(), which describes the link, identity() describes what the link leads to, so a loop can
    // be recognised by equal values.
    ASSERT_TRUE(fs.identity(at("loop\\inner\\up\\self\\self"), &self));
    EXPECT_EQ(link, target);
    EXPECT_EQ(fileLink, file);
    EXPECT_EQ(self, loop);
    // Two unequal pairs show that the matches above are not just one value given to everything.
    EXPECT_NE(target, loop);
    EXPECT_NE(file, target);
}

// Folder links only: Wine shows a link to a file as that file, not as a reparse point,
// and removing it removes the file it points to; Windows shows it as a link, which
// DeleteFileW removes as itself.
TEST_F(WinFileSystemLinks, RemovingAFolderLinkNeverTouchesItsTarget) {
    // Two outcomes are accepted, a link removed or a refusal that leaves it in place. The targets
    // are checked after the loop, whichever outcome came.
    for (const char* link : {"emptylink", "fulllink"}) {
        const Status s = fs.remove(at(link));
        FileInfo info;
        if (s.ok()) {
            // A success has to be a real one: the link's own name must be gone.
            EXPECT_TRUE(fs.info(at(link), &info).isNotFound()) << link << " is still there";
        } else {
            // Wine would remove the target, not the link: the removal is refused and
            // says so, and the link stays.
            EXPECT_EQ(s.path(), at(link));
            EXPECT_NE(s.osCode(), 0u) << link;
            EXPECT_EQ(s.osText(), errorText(s.osCode())) << link;
            // After a refusal the link must still be there, and still be a link and not a folder
            // in its place.
            ASSERT_TRUE(fs.info(at(link), &info)) << link;
            EXPECT_EQ(info.kind, EntryKind::link) << link;
        }
    }
    FileInfo info;
    // An empty folder can be deleted without any error, so only its presence tells that it was
    // spared. For the target that holds a file, the file's bytes are read below.
    ASSERT_TRUE(fs.info(at("emptytarget"), &info)) << "the link's target was removed";
    EXPECT_EQ(info.kind, EntryKind::directory);
    std::string bytes;
    ASSERT_TRUE(readAll(fs, at("target\\file.txt"), &bytes)) << "the link's target was touched";
    EXPECT_EQ(bytes, "target\n");
}

TEST_F(WinFileSystemLinks, RenamingAFolderLinkNeverMovesItsTarget) {
    const Status s = fs.rename(at("renamelink"), at("renamed"));
    FileInfo info;
    // As with removal, either the link itself moves and stays a link, or the call is refused and
    // both names are as they were.
    if (s.ok()) {
        ASSERT_TRUE(fs.info(at("renamed"), &info));
        EXPECT_EQ(info.kind, EntryKind::link);
        EXPECT_TRUE(fs.info(at("renamelink"), &info).isNotFound());
    } else {
        // Wine would move the target: refused, said, and nothing moved.
        EXPECT_EQ(s.path(), at("renamelink"));
        EXPECT_EQ(s.osText(), errorText(s.osCode()));
        EXPECT_TRUE(fs.info(at("renamed"), &info).isNotFound());
        ASSERT_TRUE(fs.info(at("renamelink"), &info));
        EXPECT_EQ(info.kind, EntryKind::link);
    }
    std::string bytes;
    // Read after either outcome, through the target's own path, so a target moved in the link's
    // stead is noticed even when rename reported success.
    ASSERT_TRUE(readAll(fs, at("renametarget\\file.txt"), &bytes)) << "the link's target was moved";
    EXPECT_EQ(bytes, "rename\n");
}

}  // namespace

// Runs body on a thread of its own and waits at most ms for it: a name taken for a
// device (COM1, AUX) may block a read for ever. False when it did not finish in time.
bool finishesWithin(DWORD ms, const std::function<void()>& body) {
    // CreateThread wants a plain function with the WINAPI calling convention, which a
    // std::function is not. The static member is that function, and the body reaches it through
    // the void pointer.
    struct Call {
        static DWORD WINAPI run(void* p) {
            (*static_cast<const std::function<void()>*>(p))();
            return 0;
        }
    };
    // The thread gets a pointer to the caller's body, not a copy. The const_cast only fits it to
    // the void* parameter; run() makes it const again before the call.
    HANDLE thread = CreateThread(nullptr, 0, &Call::run, const_cast<std::function<void()>*>(&body), 0, nullptr);
    // A thread that could not be started counts as not finished, so the caller's assertion fails
    // and does not go on to read results that nobody set.
    if (thread == nullptr) return false;
    const bool done = WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
    if (!done) TerminateThread(thread, 1);  // the test has failed; the process ends soon
    CloseHandle(thread);
    return done;
}

TEST_F(WinFileSystemLinks, FilesNamedAsDevicesAreTheFiles) {
    const std::string folder = at("devices");
    std::vector<DirEntry> entries;
    ASSERT_TRUE(fs.list(folder, &entries));
    EXPECT_EQ(names(entries), std::vector<std::string>({"aux.eml", "aux.json", "com1.eml", "con.eml", "nul.eml"}));
    for (const char* name : {"aux.eml", "com1.eml", "nul.eml", "con.eml", "aux.json"}) {
        SCOPED_TRACE(name);
        // For "aux.eml" the wanted text is "file aux.eml" and a line end, 14 bytes, so the size
        // alone already tells the files from a device. Each file holds its own name, which shows
        // that the right one was read.
        const std::string path = folder + "\\" + name, want = std::string("file ") + name + "\r\n";
        std::string full;
        ASSERT_TRUE(fs.fullPath(path, &full));
        EXPECT_EQ(full, path) << "not the device's \\\\.\\ name";
        FileInfo info;
        ASSERT_TRUE(fs.info(path, &info));
        EXPECT_EQ(info.kind, EntryKind::file);
        EXPECT_EQ(info.size, want.size());
        std::string bytes;
        Status read;
        // The read runs on the other thread and leaves its results in these locals by reference.
        // They are looked at only after true came back, when that thread has ended.
        ASSERT_TRUE(finishesWithin(10000, [&] { read = readAll(fs, path, &bytes); })) << "a read that blocks: a device";
        ASSERT_TRUE(read) << read.message() << " " << read.osText();
        EXPECT_EQ(bytes, want);
        // Relative to the current folder, as a user types it.
        const std::wstring previous = [] {
            std::wstring cwd(32768, L'\0');
            cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), &cwd[0]));
            return cwd;
        }();
        ASSERT_TRUE(SetCurrentDirectoryW(widen(folder).c_str()));
        // EXPECT and not ASSERT between the two changes of folder: an ASSERT would leave the
        // function here and keep the process in the devices folder. The result in full is compared
        // after the folder is put back.
        EXPECT_TRUE(fs.info(name, &info));
        EXPECT_TRUE(fs.fullPath(name, &full));
        SetCurrentDirectoryW(previous.c_str());
        EXPECT_EQ(full, path);
    }
    // Made, renamed and removed as files too, and one that is missing is missing.
    const std::string made = folder + "\\prn.txt", moved = folder + "\\lpt1.txt";
    std::unique_ptr<WritableFile> file;
    ASSERT_TRUE(fs.createNew(made, &file));
    ASSERT_TRUE(file->write("printed"));
    ASSERT_TRUE(file->close());
    ASSERT_TRUE(fs.rename(made, moved));
    std::string bytes;
    ASSERT_TRUE(readAll(fs, moved, &bytes));
    EXPECT_EQ(bytes, "printed");
    ASSERT_TRUE(fs.remove(moved));
    FileInfo info;
    // Here the folder is missing as well as the file, and the device name at the end must not turn
    // that into a success.
    Status missing = fs.info(folder + "\\none\\con.eml", &info);
    EXPECT_TRUE(missing.isNotFound()) << missing.message() << " " << missing.osText();
    // The folder exists and the file does not. Taken for the device, "nul.txt" would be found, so
    // only "not found" is right.
    EXPECT_TRUE(fs.info(folder + "\\nul.txt", &info).isNotFound());
}
