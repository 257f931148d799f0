// The in-memory file system the tools' tests stand on: it must behave as Windows does
// where the tools care -- names without case, links that are leaves (listed as links,
// removed as themselves, followed only to find an identity or open a file), short names
// as second names, and failures on request.
#include "common/memory_file_system.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

// Puts a failure into the returned text in angle brackets, so a test can compare the result with
// the wanted contents and a failed open or read shows as a mismatch with its reason.
std::string readWhole(FileSystem& fs, const std::string& path) {
    std::unique_ptr<ReadableFile> file;
    Status s = fs.openRead(path, &file);
    if (!s.ok()) return "<" + describe(s) + ">";
    std::string out;
    // Small on purpose to the reading loop: "log\n" takes one read of 3 bytes, one of 1 and a last
    // one of 0 that ends it, so the position kept between reads is tested too.
    char buffer[3];
    for (;;) {
        size_t got = 0;
        s = file->read(buffer, sizeof buffer, &got);
        // Keeps what was read before the failure, so the message shows how far the read came.
        if (!s.ok()) return out + "<" + describe(s) + ">";
        if (got == 0) return out;
        out.append(buffer, got);
    }
}

// Turns a folder into lines such as "B.txt file 5" or "a-link link". A failed list gives one line
// in angle brackets, which cannot be mistaken for an empty folder.
std::vector<std::string> listing(FileSystem& fs, const std::string& dir) {
    std::vector<DirEntry> entries;
    Status s = fs.list(dir, &entries);
    if (!s.ok()) return {"<" + describe(s) + ">"};
    std::vector<std::string> out;
    for (const DirEntry& e : entries) {
        const char* kind = e.kind == EntryKind::file        ? "file"
                           : e.kind == EntryKind::directory ? "dir"
                           : e.kind == EntryKind::link      ? "link"
                                                            : "other";
        // The size is added for files alone; folders and links show name and kind.
        out.push_back(e.name + " " + kind + (e.kind == EntryKind::file ? " " + std::to_string(e.size) : ""));
    }
    return out;
}

using Names = std::vector<std::string>;

// GoogleTest makes a new fixture object for each test, so fs and its records of opened and removed
// paths start afresh and no test sees another's changes.
class MemoryFs : public ::testing::Test {
protected:
    // addFile makes the folders on the way: 2026-W03 is not added by itself, yet the tests list it
    // as a folder. That sets it apart from createNew and makeDirectory, which need the parent to
    // be there.
    void SetUp() override {
        fs.addFile("C:\\tree\\2026-W03\\spamlog.log", "log\n");
        fs.addFile("C:\\tree\\2026-W03\\copy1.eml", "Subject: a\r\n");
        fs.addDirectory("C:\\tree\\empty");
    }
    MemoryFileSystem fs;
};

TEST_F(MemoryFs, ListsSortedWithKindsAndSizes) {
    fs.addFile("C:\\tree\\B.txt", "12345");
    fs.addLink("C:\\tree\\a-link", "C:\\tree\\2026-W03");
    // The order is that of the bytes, not of names without case: "B" comes before "a", although
    // lookups treat the two cases as the same.
    EXPECT_EQ(listing(fs, "C:\\tree"), (Names{"2026-W03 dir", "B.txt file 5", "a-link link", "empty dir"}));
    EXPECT_EQ(listing(fs, "C:\\tree\\"), listing(fs, "C:\\tree"));
    // Forward slashes and another case in the path reach the same folder, and the names come back
    // as they were made. "Subject: a\r\n" counts 12 bytes, as the CR and LF are both stored.
    EXPECT_EQ(listing(fs, "c:/TREE/2026-w03"), (Names{"copy1.eml file 12", "spamlog.log file 4"}));
    EXPECT_EQ(listing(fs, "C:\\tree\\empty"), Names{});
}

// Lookups fold A to Z alone. The two names differ in the UTF-8 bytes of their accented letters,
// which are left as they are, so folding the "t" between them does not make them one file.
TEST_F(MemoryFs, NamesIgnoreAsciiCaseOnly) {
    EXPECT_EQ(readWhole(fs, "c:\\TREE\\2026-w03\\SPAMLOG.LOG"), "log\n");
    fs.addFile("C:\\t\\\xC3\xA9t\xC3\xA9.eml", "lower");
    fs.addFile("C:\\t\\\xC3\x89T\xC3\x89.eml", "upper");  // folded as ASCII only: two files
    EXPECT_EQ(listing(fs, "C:\\t").size(), 2u);
    // A name keeps the case it was made with.
    ASSERT_TRUE(fs.makeDirectory("C:\\tree\\MixedCase").ok());
    EXPECT_EQ(listing(fs, "C:\\TREE"), (Names{"2026-W03 dir", "MixedCase dir", "empty dir"}));
    // The folded name is already taken, so a second folder that differs in case alone is refused.
    EXPECT_FALSE(fs.makeDirectory("C:\\tree\\mixedcase").ok());
}

// Two codes stand for a missing thing. kNotFound means the last name is missing in a folder that
// exists; kPathNotFound means that something on the way is missing or is not a folder. Callers can
// ask isNotFound(), which covers both.
TEST_F(MemoryFs, MissingThingsAreNotFound) {
    struct Case {
        const char* what;
        Status status;
        uint32_t code;
    };
    FileInfo info;
    FileId id;
    std::unique_ptr<ReadableFile> reader;
    std::vector<DirEntry> entries;
    // The calls run while the table is being built, and the cases share their out variables, so
    // only the returned statuses are looked at. "C:\\tree\\none" gives kPathNotFound from list but
    // kNotFound from identity, because for a listing the path itself has to be a folder.
    const Case cases[] = {
        {"info of a missing file", fs.info("C:\\tree\\nothing", &info), MemoryFileSystem::kNotFound},
        {"info below a missing folder", fs.info("C:\\nowhere\\x", &info), MemoryFileSystem::kPathNotFound},
        {"info below a file", fs.info("C:\\tree\\2026-W03\\spamlog.log\\x", &info), MemoryFileSystem::kPathNotFound},
        {"open a missing file", fs.openRead("C:\\tree\\none.eml", &reader), MemoryFileSystem::kNotFound},
        {"list a missing folder", fs.list("C:\\tree\\none", &entries), MemoryFileSystem::kPathNotFound},
        {"identity of nothing", fs.identity("C:\\tree\\none", &id), MemoryFileSystem::kNotFound},
        {"remove nothing", fs.remove("C:\\tree\\none"), MemoryFileSystem::kNotFound},
        {"make a folder below a missing one", fs.makeDirectory("C:\\nowhere\\x"), MemoryFileSystem::kPathNotFound},
        {"rename nothing", fs.rename("C:\\tree\\none", "C:\\tree\\other"), MemoryFileSystem::kNotFound},
        {"another drive", fs.info("Q:\\x", &info), MemoryFileSystem::kPathNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.status.ok()) << c.what;
        EXPECT_EQ(c.status.osCode(), c.code) << c.what;
        EXPECT_TRUE(c.status.isNotFound()) << c.what;
        EXPECT_FALSE(c.status.osText().empty()) << c.what;
    }
    // A failure of another kind is not one; an injected failure is one by its code.
    std::unique_ptr<WritableFile> again;
    // The file is there and the folder below still holds files, so these are failures that a
    // caller must not treat as "already gone".
    EXPECT_FALSE(fs.createNew("C:\\tree\\2026-W03\\spamlog.log", &again).isNotFound());
    EXPECT_FALSE(fs.remove("C:\\tree\\2026-W03").isNotFound());
    // The file exists, yet the injected code makes the status count as not found: isNotFound()
    // goes by the code and not by the state of the tree.
    fs.failOn("openRead", "C:\\tree\\2026-W03\\spamlog.log", MemoryFileSystem::kPathNotFound);
    EXPECT_TRUE(fs.openRead("C:\\tree\\2026-W03\\spamlog.log", &reader).isNotFound());
}

// A call on the wrong kind of thing has to fail and leave the tree as it was, which is why the
// file inside the folder is looked for again after the refused removal.
TEST_F(MemoryFs, WrongKindsAreRefused) {
    std::vector<DirEntry> entries;
    EXPECT_EQ(fs.list("C:\\tree\\2026-W03\\spamlog.log", &entries).osCode(), MemoryFileSystem::kDirectory);
    std::unique_ptr<ReadableFile> reader;
    EXPECT_FALSE(fs.openRead("C:\\tree\\empty", &reader).ok());
    EXPECT_EQ(fs.remove("C:\\tree\\2026-W03").osCode(), MemoryFileSystem::kNotEmpty);
    EXPECT_TRUE(fs.exists("C:\\tree\\2026-W03\\copy1.eml"));
    EXPECT_FALSE(fs.remove("C:\\").ok());
    // The record holds removals that took place; the two refused ones, of a full folder and of the
    // drive's root, leave it empty.
    EXPECT_TRUE(fs.removed.empty());
}

TEST_F(MemoryFs, CreateNewWritesAndNeverReplaces) {
    std::unique_ptr<WritableFile> out;
    // There is no C:\out. The path works all the same, because ".." is resolved in the text before
    // anything is looked up, leaving C:\tree\new.eml.
    ASSERT_TRUE(fs.createNew("C:\\out\\..\\tree\\new.eml", &out).ok());
    EXPECT_TRUE(fs.exists("C:\\tree\\new.eml")) << "made when created, as CreateFileW does";
    ASSERT_TRUE(out->write("abc").ok());
    // The length is given because the bytes start with a NUL, which would otherwise end the string
    // at once. The contents must then be 3 + 4 = 7 bytes long.
    ASSERT_TRUE(out->write(std::string("\0def", 4)).ok());
    ASSERT_TRUE(out->close().ok());
    // A closed file takes no more bytes, and the contents checked next show that the late write
    // left no trace.
    EXPECT_FALSE(out->write("late").ok());
    EXPECT_EQ(fs.contents("C:\\tree\\new.eml"), std::string("abc\0def", 7));

    // The name is taken whether it is a file, the same file in another case, or a folder, and the
    // code is the same for each, so a caller needs one check to go on to another name.
    for (const char* there : {"C:\\tree\\new.eml", "C:\\TREE\\NEW.EML", "C:\\tree\\empty", "C:\\tree"}) {
        std::unique_ptr<WritableFile> again;
        EXPECT_EQ(fs.createNew(there, &again).osCode(), MemoryFileSystem::kExists) << there;
    }
    // The target does not exist. If createNew followed the link it would find the name free and
    // make a file at C:\gone, so the link itself has to count as what is there.
    fs.addLink("C:\\tree\\dangling", "C:\\gone");
    std::unique_ptr<WritableFile> onLink;
    EXPECT_EQ(fs.createNew("C:\\tree\\dangling", &onLink).osCode(), MemoryFileSystem::kExists)
        << "a link is something, even one to nothing";
    std::unique_ptr<WritableFile> noFolder;
    // The parent is not made on the way, unlike in addFile.
    EXPECT_EQ(fs.createNew("C:\\missing\\x.eml", &noFolder).osCode(), MemoryFileSystem::kPathNotFound);
    // These hold characters that Windows forbids in names: a colon, a question mark, a quote, a
    // star and, in the last one, a real tab character between "tab" and "here".
    for (const char* bad : {"C:\\tree\\a:b", "C:\\tree\\a?", "C:\\tree\\a\"b", "C:\\tree\\a*", "C:\\tree\\tab\there"}) {
        std::unique_ptr<WritableFile> refused;
        EXPECT_FALSE(fs.createNew(bad, &refused).ok()) << bad << ": not a name Windows takes";
    }
}

TEST_F(MemoryFs, RemovesFilesEmptyFoldersAndRecordsThem) {
    ASSERT_TRUE(fs.remove("C:\\tree\\2026-W03\\copy1.eml").ok());
    ASSERT_TRUE(fs.remove("c:\\tree\\EMPTY").ok());
    // The record keeps the order of the removals and the full path as the caller spelled it. The
    // drive letter is made a capital, but "EMPTY" stays as asked for, although the folder was made
    // as "empty". Tests that compare this list must use the caller's spelling.
    EXPECT_EQ(fs.removed, (Names{"C:\\tree\\2026-W03\\copy1.eml", "C:\\tree\\EMPTY"}));
    // Removing a file leaves its folder in place, and paths() gives folders as well as files but
    // not the drive's root.
    EXPECT_EQ(fs.paths(), (Names{"C:\\tree", "C:\\tree\\2026-W03", "C:\\tree\\2026-W03\\spamlog.log"}));
}

TEST_F(MemoryFs, RenameMovesAndNeverReplaces) {
    ASSERT_TRUE(fs.rename("C:\\tree\\2026-W03\\copy1.eml", "C:\\tree\\empty\\moved.eml").ok());
    EXPECT_EQ(fs.contents("C:\\tree\\empty\\moved.eml"), "Subject: a\r\n");
    EXPECT_FALSE(fs.exists("C:\\tree\\2026-W03\\copy1.eml"));
    // The refused rename must leave both sides alone, so the target's contents are checked next,
    // and the source is still there to be renamed again below.
    EXPECT_EQ(fs.rename("C:\\tree\\empty\\moved.eml", "C:\\tree\\2026-W03\\spamlog.log").osCode(),
              MemoryFileSystem::kExists);
    EXPECT_EQ(fs.contents("C:\\tree\\2026-W03\\spamlog.log"), "log\n");
    // Without case the new name is already taken, but by the very file being renamed. The check
    // for an existing target has to let this pass, and the stored name must change to the new
    // case.
    ASSERT_TRUE(fs.rename("C:\\tree\\empty\\moved.eml", "C:\\tree\\empty\\MOVED.eml").ok()) << "case only";
    EXPECT_EQ(listing(fs, "C:\\tree\\empty"), Names{"MOVED.eml file 12"});
    // A folder moves with what it holds, but not into itself.
    ASSERT_TRUE(fs.rename("C:\\tree\\2026-W03", "C:\\tree\\2026-W04").ok());
    EXPECT_EQ(fs.contents("C:\\tree\\2026-W04\\spamlog.log"), "log\n");
    // The target lies below the folder being moved, which would cut the folder off from the root.
    EXPECT_FALSE(fs.rename("C:\\tree", "C:\\tree\\2026-W04\\inside").ok());
    EXPECT_FALSE(fs.rename("C:\\tree\\none", "C:\\tree\\other").ok());
}

TEST_F(MemoryFs, MakeDirectoryNeedsItsParent) {
    // Only the last name of the path is made, so C:\a has to come first. Nothing is left behind by
    // the failed call: makeDirectory for C:\a succeeds right after.
    EXPECT_EQ(fs.makeDirectory("C:\\a\\b").osCode(), MemoryFileSystem::kPathNotFound);
    ASSERT_TRUE(fs.makeDirectory("C:\\a").ok());
    ASSERT_TRUE(fs.makeDirectory("C:\\a\\b").ok());
    EXPECT_EQ(fs.makeDirectory("C:\\a\\b").osCode(), MemoryFileSystem::kExists);
    FileInfo info;
    ASSERT_TRUE(fs.info("C:\\a\\b", &info).ok());
    EXPECT_EQ(info.kind, EntryKind::directory);
}

// fullPath works on the text and the current directory without looking anything up: D:\x and the
// long path in the table resolve although neither exists in this tree.
TEST_F(MemoryFs, FullPathResolvesByText) {
    fs.setCurrentDirectory("C:\\tree\\2026-W03");
    struct Case {
        const char* in;
        const char* want;
    };
    const Case cases[] = {
        {"spamlog.log", "C:\\tree\\2026-W03\\spamlog.log"},
        {".", "C:\\tree\\2026-W03"},
        {"..", "C:\\tree"},
        {"..\\..\\..\\..", "C:\\"},
        {".\\a\\.\\b\\..\\c", "C:\\tree\\2026-W03\\a\\c"},
        {"a/b//c\\", "C:\\tree\\2026-W03\\a\\b\\c"},
        {"\\other", "C:\\other"},
        {"C:rel", "C:\\tree\\2026-W03\\rel"},
        {"c:\\x\\..\\y", "C:\\y"},
        {"D:\\x", "D:\\x"},
        {"\\\\?\\C:\\long\\name", "C:\\long\\name"},
        {"C:\\", "C:\\"},
    };
    for (const Case& c : cases) {
        std::string full;
        ASSERT_TRUE(fs.fullPath(c.in, &full).ok()) << c.in;
        EXPECT_EQ(full, c.want) << c.in;
    }
    std::string full;
    // An empty path is an error and does not stand for the current folder; "." does that.
    EXPECT_FALSE(fs.fullPath("", &full).ok());
    // Relative paths work in every call.
    EXPECT_EQ(readWhole(fs, "spamlog.log"), "log\n");
    EXPECT_EQ(readWhole(fs, "..\\2026-W03\\copy1.eml"), "Subject: a\r\n");
    // Opened files are recorded under their full path and in the order of opening, so tests can
    // compare the record without knowing how the caller wrote the path.
    EXPECT_EQ(fs.opened, (Names{"C:\\tree\\2026-W03\\spamlog.log", "C:\\tree\\2026-W03\\copy1.eml"}));
}

TEST_F(MemoryFs, PathsPastMaxPathWork) {
    // Each round adds 26 characters to the 7 of "C:\\tree", so the loop stops at 709 after 27
    // folders, far past the 260 of MAX_PATH. The single names stay short, as Windows limits those
    // separately.
    std::string path = "C:\\tree";
    while (path.size() < 700) path += "\\a-rather-long-folder-name";
    const std::string file = path + "\\copy.eml";
    ASSERT_GT(file.size(), 600u);
    fs.addDirectory(path);
    std::unique_ptr<WritableFile> out;
    ASSERT_TRUE(fs.createNew(file, &out).ok());
    ASSERT_TRUE(out->write("long").ok());
    ASSERT_TRUE(out->close().ok());
    EXPECT_EQ(readWhole(fs, file), "long");
    std::string full;
    ASSERT_TRUE(fs.fullPath(file, &full).ok());
    EXPECT_EQ(full, file);
}

// A failure is asked for by operation and path. It matches as lookups do: the request in another
// case and the one with a trailing separator both hit the plain path used afterwards.
TEST_F(MemoryFs, FailuresOnRequest) {
    fs.failOn("openRead", "c:\\TREE\\2026-W03\\copy1.eml", 32);  // ERROR_SHARING_VIOLATION
    fs.failOn("list", "C:\\tree\\empty\\", 5);
    fs.failOn("remove", "C:\\tree\\2026-W03\\spamlog.log", 5);
    std::unique_ptr<ReadableFile> reader;
    Status s = fs.openRead("C:\\tree\\2026-W03\\copy1.eml", &reader);
    EXPECT_EQ(s.osCode(), 32u);
    // The status carries the path of the failing call, not the spelling that was given to failOn.
    EXPECT_EQ(s.path(), "C:\\tree\\2026-W03\\copy1.eml");
    std::vector<DirEntry> entries;
    EXPECT_EQ(fs.list("C:\\tree\\empty", &entries).osCode(), 5u);
    EXPECT_EQ(fs.remove("C:\\tree\\2026-W03\\spamlog.log").osCode(), 5u);
    // A failure on request comes before any effect: the file is still there, and neither record
    // has an entry for the calls that failed.
    EXPECT_TRUE(fs.exists("C:\\tree\\2026-W03\\spamlog.log"));
    EXPECT_TRUE(fs.removed.empty());
    EXPECT_TRUE(fs.opened.empty());

    // Writes and closes fail where asked, after the file was made.
    fs.failOn("write", "C:\\tree\\full.eml", 112);  // ERROR_DISK_FULL
    fs.failOn("close", "C:\\tree\\late.eml", 112);
    std::unique_ptr<WritableFile> full, late;
    ASSERT_TRUE(fs.createNew("C:\\tree\\full.eml", &full).ok());
    EXPECT_EQ(full->write("x").osCode(), 112u);
    ASSERT_TRUE(fs.createNew("C:\\tree\\late.eml", &late).ok());
    ASSERT_TRUE(late->write("x").ok());
    // The write before it succeeded, so a caller that checks its writes but not close() would take
    // an incomplete file for a good one.
    EXPECT_EQ(late->close().osCode(), 112u);

    // A read fails from the moment it is asked to, not before.
    ASSERT_TRUE(fs.openRead("C:\\tree\\2026-W03\\spamlog.log", &reader).ok());
    char c;
    size_t got = 0;
    ASSERT_TRUE(reader->read(&c, 1, &got).ok());
    EXPECT_EQ(got, 1u);
    // One byte has already been read through this reader, so the request has to reach files that
    // are open and not just those opened later.
    fs.failOn("read", "C:\\tree\\2026-W03\\spamlog.log", 23);
    EXPECT_EQ(reader->read(&c, 1, &got).osCode(), 23u);
    // The count was 1 from the read before. It has to be set back to 0 on failure, or a caller
    // that looks at it would use a stale byte.
    EXPECT_EQ(got, 0u);
}

TEST_F(MemoryFs, ReadsFillTheCallersBufferOnly) {
    std::unique_ptr<ReadableFile> reader;
    ASSERT_TRUE(fs.openRead("C:\\tree\\2026-W03\\copy1.eml", &reader).ok());
    // The marks show where the read stopped: 5 bytes give "Subje" and the last three must still be
    // "#".
    char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    size_t got = 0;
    ASSERT_TRUE(reader->read(buffer, 5, &got).ok());
    EXPECT_EQ(std::string(buffer, 8), "Subje###");
    EXPECT_EQ(got, 5u);
    // 12 bytes less the 5 already read leave 7, so a buffer of 8 is not filled. The end shows only
    // in the next read, which succeeds with 0 bytes.
    ASSERT_TRUE(reader->read(buffer, 8, &got).ok());
    EXPECT_EQ(std::string(buffer, got), "ct: a\r\n");
    ASSERT_TRUE(reader->read(buffer, 8, &got).ok());
    EXPECT_EQ(got, 0u);
}

// Links: the tools walk trees that may hold them, made by a user or by mistake.
class MemoryFsLinks : public MemoryFs {
protected:
    void SetUp() override {
        // Runs first so that C:\tree and its folders are there for the links; without this call
        // the override would replace the base tree.
        MemoryFs::SetUp();
        // A relative target counts from the folder that holds the link, so this one points to
        // C:\tree, whatever the current directory is.
        fs.addLink("C:\\tree\\loop", ".");                       // ln -s . loop
        fs.addLink("C:\\tree\\2026-W03\\up", "C:\\tree");         // a loop through a parent
        // Added before its target exists, which is allowed: a link stores where it points and is
        // resolved when it is used.
        fs.addLink("C:\\tree\\junction", "C:\\outside");          // a junction out of the tree
        fs.addFile("C:\\outside\\precious.txt", "keep me");
        fs.addLink("C:\\tree\\file-link", "C:\\outside\\precious.txt");
        fs.addLink("C:\\tree\\self", "C:\\tree\\self");
        // Together with the next link this makes a loop of two steps, which a check for a link
        // that points to itself would miss.
        fs.addLink("C:\\tree\\ping", "C:\\tree\\pong");
        fs.addLink("C:\\tree\\pong", "C:\\tree\\ping");
    }
};

TEST_F(MemoryFsLinks, AListingShowsLinksAndNeverFollowsThem) {
    EXPECT_EQ(listing(fs, "C:\\tree"), (Names{"2026-W03 dir", "empty dir", "file-link link", "junction link",
                                              "loop link", "ping link", "pong link", "self link"}));
    // A walk that enters only folders ends, whatever loops the tree holds.
    std::vector<std::string> todo = {"C:\\tree"}, seen;
    // The tools' way of walking a tree in small: take a folder, note its entries, and queue those
    // whose kind is directory. Links have a kind of their own even when they point to a folder, so
    // "loop" and "up" are noted but not entered.
    while (!todo.empty()) {
        const std::string dir = todo.back();
        todo.pop_back();
        std::vector<DirEntry> entries;
        ASSERT_TRUE(fs.list(dir, &entries).ok()) << dir;
        for (const DirEntry& e : entries) {
            seen.push_back(joinPath(dir, e.name));
            if (e.kind == EntryKind::directory) todo.push_back(joinPath(dir, e.name));
        }
        // Stops a walk that does enter a loop, so a mistake ends as a failed test and not as one
        // that runs on until memory is gone.
        ASSERT_LT(seen.size(), 100u) << "the walk went round a loop";
    }
    // 8 entries in C:\tree, 3 in 2026-W03 (two files and "up") and none in the empty folder.
    EXPECT_EQ(seen.size(), 11u);
}

// A link at the end of the path is described as itself, with size 0, even when it points to a file
// or to itself. That lets a tool look at a looping link without an error.
TEST_F(MemoryFsLinks, InfoOfALinkIsTheLinkItself) {
    for (const char* link : {"C:\\tree\\loop", "C:\\tree\\junction", "C:\\tree\\file-link", "C:\\tree\\self",
                             "C:\\tree\\ping", "C:\\TREE\\2026-w03\\UP"}) {
        FileInfo info;
        ASSERT_TRUE(fs.info(link, &info).ok()) << link;
        EXPECT_EQ(info.kind, EntryKind::link) << link;
        EXPECT_EQ(info.size, 0u) << link;
    }
    // Past a link on the way, the path goes on where the link points, as on Windows.
    FileInfo info;
    ASSERT_TRUE(fs.info("C:\\tree\\junction\\precious.txt", &info).ok());
    EXPECT_EQ(info.kind, EntryKind::file);
    EXPECT_EQ(info.size, 7u);
    // Each "loop" leads back to C:\tree, so the path ends at the real 2026-W03. Passing the same
    // link several times in one path is no error, as long as it comes to an end.
    ASSERT_TRUE(fs.info("C:\\tree\\loop\\loop\\loop\\2026-W03", &info).ok());
    EXPECT_EQ(info.kind, EntryKind::directory);
}

// identity() answers whether two paths lead to the same thing, so unlike info() it follows a link
// at the end of the path too.
TEST_F(MemoryFsLinks, IdentityFollowsLinksAndFailsOnLoops) {
    FileId tree, viaLoop, viaUp, outside, viaJunction, file, viaFileLink;
    ASSERT_TRUE(fs.identity("C:\\tree", &tree).ok());
    ASSERT_TRUE(fs.identity("C:\\tree\\loop", &viaLoop).ok());
    ASSERT_TRUE(fs.identity("C:\\tree\\2026-W03\\up\\", &viaUp).ok());
    ASSERT_TRUE(fs.identity("C:\\outside", &outside).ok());
    ASSERT_TRUE(fs.identity("c:\\tree\\JUNCTION", &viaJunction).ok());
    ASSERT_TRUE(fs.identity("C:\\outside\\precious.txt", &file).ok());
    ASSERT_TRUE(fs.identity("C:\\tree\\file-link", &viaFileLink).ok());
    EXPECT_EQ(viaLoop, tree);
    EXPECT_EQ(viaUp, tree);
    EXPECT_EQ(viaJunction, outside);
    EXPECT_NE(outside, tree);
    EXPECT_EQ(viaFileLink, file);
    FileId none;
    // The last path meets the loop on the way and not at its end, and fails with the same code.
    for (const char* loop : {"C:\\tree\\self", "C:\\tree\\ping", "C:\\tree\\pong\\x"}) {
        const Status s = fs.identity(loop, &none);
        EXPECT_FALSE(s.ok()) << loop;
        EXPECT_EQ(s.osCode(), 1921u) << loop;  // ERROR_CANT_RESOLVE_FILENAME
        // A loop must not count as not found: the link is there, and a caller that skips missing
        // things would pass over it in silence.
        EXPECT_FALSE(s.isNotFound()) << loop;
    }
    std::vector<DirEntry> entries;
    // list() resolves the path it is given, so it meets the loop as well. What it leaves
    // unfollowed are the entries it returns.
    EXPECT_EQ(fs.list("C:\\tree\\ping", &entries).osCode(), 1921u);
    fs.addLink("C:\\tree\\dangling", "C:\\gone");
    EXPECT_TRUE(fs.identity("C:\\tree\\dangling", &none).isNotFound());
}

TEST_F(MemoryFsLinks, RemovingALinkRemovesOnlyTheLink) {
    // Taken before the removals, so the end of the test can show that nothing else in the whole
    // file system changed.
    const std::vector<std::string> before = fs.paths();
    for (const char* link : {"C:\\tree\\junction", "C:\\tree\\file-link", "C:\\tree\\loop", "C:\\tree\\self",
                             "C:\\tree\\2026-W03\\up"}) {
        ASSERT_TRUE(fs.remove(link).ok()) << link;
        EXPECT_FALSE(fs.exists(link)) << link;
    }
    EXPECT_EQ(fs.contents("C:\\outside\\precious.txt"), "keep me");
    EXPECT_TRUE(fs.exists("C:\\tree\\2026-W03\\spamlog.log"));
    EXPECT_EQ(fs.removed, (Names{"C:\\tree\\junction", "C:\\tree\\file-link", "C:\\tree\\loop", "C:\\tree\\self",
                                 "C:\\tree\\2026-W03\\up"}));
    std::vector<std::string> after = fs.paths(), want;
    // What should remain is worked out as the old paths less the recorded removals. The comparison
    // is exact, which works because the links are removed under the spelling they were made with.
    // "ping" and "pong" are not removed and so must still be in the result.
    for (const std::string& p : before) {
        bool gone = false;
        for (const std::string& r : fs.removed) gone = gone || p == r;
        if (!gone) want.push_back(p);
    }
    EXPECT_EQ(after, want);
}

TEST_F(MemoryFsLinks, ALinkToAFolderIsNeverEmptiedByRemovingIt) {
    // A junction whose target holds files: removing the junction is allowed (it is not a
    // folder with entries) and leaves the target whole.
    ASSERT_TRUE(fs.remove("C:\\tree\\junction").ok());
    EXPECT_EQ(listing(fs, "C:\\outside"), Names{"precious.txt file 7"});
}

TEST_F(MemoryFsLinks, OpeningFollowsAFileLink) {
    EXPECT_EQ(readWhole(fs, "C:\\tree\\file-link"), "keep me");
    EXPECT_EQ(readWhole(fs, "C:\\tree\\junction\\precious.txt"), "keep me");
    // contents() follows links as openRead does, so a test that checks a link this way sees the
    // target's bytes.
    EXPECT_EQ(fs.contents("C:\\tree\\file-link"), "keep me");
    std::unique_ptr<ReadableFile> reader;
    EXPECT_EQ(fs.openRead("C:\\tree\\self", &reader).osCode(), 1921u);
}

TEST_F(MemoryFsLinks, RenamingALinkMovesTheLink) {
    // The new place must hold a link again. Had the rename followed it, the outside folder itself
    // would have moved into the tree.
    ASSERT_TRUE(fs.rename("C:\\tree\\junction", "C:\\tree\\empty\\moved").ok());
    FileInfo info;
    ASSERT_TRUE(fs.info("C:\\tree\\empty\\moved", &info).ok());
    EXPECT_EQ(info.kind, EntryKind::link);
    EXPECT_EQ(listing(fs, "C:\\outside"), Names{"precious.txt file 7"});
}

// An alias differs from a link: info() reports the folder itself, with the kind directory, and a
// listing of the parent does not show the short name.
TEST_F(MemoryFs, ShortNamesAreSecondNamesOfTheSameThing) {
    fs.addDirectory("C:\\Quarantine Tree\\2026-W03");
    fs.addFile("C:\\Quarantine Tree\\2026-W03\\copy.eml", "x");
    fs.addAlias("C:\\QUARAN~1", "C:\\Quarantine Tree");
    FileId longId, shortId, shortChild, longChild;
    ASSERT_TRUE(fs.identity("C:\\Quarantine Tree", &longId).ok());
    ASSERT_TRUE(fs.identity("c:\\quaran~1", &shortId).ok());
    // The step back up is taken in the text, which leaves QUARAN~1\2026-W03. The short name is
    // then matched in the middle of a path, not just at its end.
    ASSERT_TRUE(fs.identity("C:\\QUARAN~1\\2026-W03\\..\\2026-W03", &shortChild).ok());
    ASSERT_TRUE(fs.identity("C:\\Quarantine Tree\\2026-W03", &longChild).ok());
    EXPECT_EQ(shortId, longId);
    EXPECT_EQ(shortChild, longChild);
    EXPECT_EQ(readWhole(fs, "C:\\QUARAN~1\\2026-W03\\copy.eml"), "x");
    std::unique_ptr<WritableFile> out;
    // Made through the short name and found under the long one: both lead to one folder, not to
    // two that hold the same things.
    ASSERT_TRUE(fs.createNew("C:\\QUARAN~1\\2026-W03\\new.eml", &out).ok());
    EXPECT_TRUE(fs.exists("C:\\Quarantine Tree\\2026-W03\\new.eml"));
    // A short name is no entry of its own.
    EXPECT_EQ(listing(fs, "C:\\"), (Names{"Quarantine Tree dir", "tree dir"}));
    FileInfo info;
    ASSERT_TRUE(fs.info("C:\\QUARAN~1", &info).ok());
    EXPECT_EQ(info.kind, EntryKind::directory);
    // Text tells the names apart; only the identity says they are one.
    std::string a, b;
    ASSERT_TRUE(fs.fullPath("C:\\QUARAN~1", &a).ok());
    ASSERT_TRUE(fs.fullPath("C:\\Quarantine Tree", &b).ok());
    // fullPath does not turn a short name into the long one, so comparing full paths would call
    // these two folders different. Code that must know whether two paths meet has to compare
    // identities.
    EXPECT_NE(a, b);
}

TEST(JoinPath, OneSeparatorBetween) {
    struct Case {
        const char* dir;
        const char* name;
        const char* want;
    };
    // A backslash is added when neither side brings a separator, and one is dropped when both do.
    // A separator that is already there stays as it is, so "C:\\tree/" keeps its slash. With an
    // empty side the other comes back unchanged, so an empty folder does not turn a relative name
    // into one from the root.
    const Case cases[] = {
        {"C:\\tree", "a.eml", "C:\\tree\\a.eml"},
        {"C:\\tree\\", "a.eml", "C:\\tree\\a.eml"},
        {"C:\\tree/", "a.eml", "C:\\tree/a.eml"},
        {"C:\\tree", "\\a.eml", "C:\\tree\\a.eml"},
        {"C:\\tree\\", "\\a.eml", "C:\\tree\\a.eml"},
        {"C:\\", "tree", "C:\\tree"},
        {"", "a.eml", "a.eml"},
        {"C:\\tree", "", "C:\\tree"},
        {"rel", "sub\\x", "rel\\sub\\x"},
    };
    for (const Case& c : cases) EXPECT_EQ(joinPath(c.dir, c.name), c.want) << c.dir << " + " << c.name;
}

// The last separator is kept in the result, so a file name can be put right behind it, and a path
// that ends in one comes back whole.
TEST(FolderOf, UpToTheLastSeparator) {
    struct Case {
        const char* path;
        const char* want;
    };
    // Both kinds of slash count, and the last one decides. The colon of a drive is no separator,
    // so "C:brindlow.dll" gives an empty folder just as a bare name does.
    const Case cases[] = {
        {"C:\\plugin\\brindlow.dll", "C:\\plugin\\"},
        {"C:\\plugin\\", "C:\\plugin\\"},
        {"C:\\a/b\\c/d.json", "C:\\a/b\\c/"},
        {"\\\\server\\share\\x", "\\\\server\\share\\"},
        {"C:brindlow.dll", ""},
        {"brindlow.dll", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(folderOf(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
