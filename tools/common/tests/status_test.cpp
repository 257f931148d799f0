// Status and describe(): what a failure carries, and its words in both forms.
#include "common/status.h"

#include <gtest/gtest.h>

namespace brindlow {
namespace tools {
namespace {

TEST(Describe, ShowsThePartsThatArePresent) {
    struct Case {
        Status status;
        std::string want;
    };
    const Case cases[] = {
        {Status::error("cannot open", "C:\\tree\\spamlog.log", 2, "The system cannot find the file specified.\r\n"),
         "C:\\tree\\spamlog.log: cannot open (The system cannot find the file specified, error 2)"},
        {Status::error("cannot open", "C:\\x", 5), "C:\\x: cannot open (error 5)"},
        {Status::error("cannot open", "C:\\x", 0, "Access is denied."), "C:\\x: cannot open (Access is denied)"},
        {Status::error("not a folder", "C:\\x"), "C:\\x: not a folder"},
        {Status::error("the manifest nests too deep"), "the manifest nests too deep"},
        {Status::error("cannot read", "", 23, "Data error (cyclic redundancy check)."),
         "cannot read (Data error (cyclic redundancy check), error 23)"},
        {Status::error("", "C:\\x", 1), "C:\\x: failed (error 1)"},
        // The path is a tool's own and stays as it is; only the OS text's end is trimmed.
        {Status::error("cannot open", "C:\\odd. \\name", 2, "  "), "C:\\odd. \\name: cannot open (error 2)"},
        {Status::error("cannot list", "C:\\\xE6\x97\xA5", 3, "path not found"),
         "C:\\\xE6\x97\xA5: cannot list (path not found, error 3)"},
        {Status(), "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.status), c.want);
}

// The cause alone, for a sentence that names the path itself: the OS's words and code,
// or the tool's own words when the OS had none; the path never.
TEST(Describe, TheCauseLeavesThePathAndTheCallOut) {
    struct Case {
        Status status;
        std::string want;
    };
    const Case cases[] = {
        {Status::error("cannot list the folder", "C:\\tree", 5, "Access is denied.\r\n"), "Access is denied (error 5)"},
        {Status::error("cannot open", "C:\\x", 32), "error 32"},
        {Status::error("cannot open", "C:\\x", 0, "The file exists."), "The file exists"},
        {Status::error("a file, not a folder", "C:\\x"), "a file, not a folder"},
        {Status::error("", "C:\\x"), "failed"},
        {Status::notFound("cannot open", "C:\\x", 2, "The system cannot find the file specified. "),
         "The system cannot find the file specified (error 2)"},
        {Status(), "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(describe(c.status, Detail::cause), c.want);
}

TEST(StatusValue, CarriesWhatItWasMadeWith) {
    const Status s = Status::error("cannot remove", "C:\\a", 145, "The directory is not empty.");
    EXPECT_FALSE(s.ok());
    EXPECT_FALSE(static_cast<bool>(s));
    EXPECT_EQ(s.message(), "cannot remove");
    EXPECT_EQ(s.path(), "C:\\a");
    EXPECT_EQ(s.osCode(), 145u);
    EXPECT_EQ(s.osText(), "The directory is not empty.");
    EXPECT_FALSE(s.isNotFound());
    EXPECT_TRUE(Status().ok());
    EXPECT_FALSE(Status().isNotFound());
}

// The OS's texts as FormatMessage gives them under FORMAT_MESSAGE_IGNORE_INSERTS, from
// Windows and from Wine: one line, no full stop at the end, no insert left.
TEST(OsTextForPeople, OneLineWithItsInsertsFilledOrDropped) {
    struct Case {
        const char* what;
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"a plain text", "Access is denied.\r\n", "Access is denied"},
        {"a line break inside", "The parameter is incorrect.\r\nTry again.\r\n", "The parameter is incorrect. Try again"},
        {"a line break first (no line of its own)", "\r\nFile not found.\r\n", "File not found"},
        {"runs of blanks", "Data  error\t (cyclic redundancy check).", "Data error (cyclic redundancy check)"},
        {"an insert at the end goes with its word", "Bad EXE format for %1.\r\n", "Bad EXE format"},
        {"... whatever the word", "The file cannot be copied onto %1.", "The file cannot be copied onto the file"},
        {"an insert at the start", "%1 is not a valid Win32 application.\r\n", "The file is not a valid Win32 application"},
        {"an insert inside", "The image file %1 is valid, but is for another machine.",
         "The image file the file is valid, but is for another machine"},
        {"an insert with a format", "The %1!s! cannot run in %2!d! mode.", "The the file cannot run in the file mode"},
        {"two-digit inserts", "%12 failed", "The file failed"},
        {"an insert alone", "%1", ""},
        {"escapes", "100%% done%nnext%0 never shown", "100% done next"},
        {"a lone percent at the end", "50%", "50%"},
        {"nothing", "", ""},
        {"only blanks and stops", " .\r\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(osTextForPeople(c.text), c.want) << c.what;
    // describe() shows them so, in both forms.
    const Status bad = Status::error("cannot load the plug-in", "C:\\x.dll", 193, "Bad EXE format for %1.\r\n");
    EXPECT_EQ(describe(bad), "C:\\x.dll: cannot load the plug-in (Bad EXE format, error 193)");
    EXPECT_EQ(describe(bad, Detail::cause), "Bad EXE format (error 193)");
    EXPECT_EQ(describe(Status::notFound("", "", 2, "\r\nFile not found.\r\n"), Detail::cause), "File not found (error 2)");
}

// "Nothing there" is decided where the failure is made, and survives new words.
TEST(StatusValue, NotFoundIsKeptThroughNewWordsAndPaths) {
    const Status missing = Status::notFound("cannot open", "C:\\a\\b", 3, "The system cannot find the path specified.");
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.isNotFound());
    const Status shown = missing.withMessage("no such folder").withPath("input 1");
    EXPECT_TRUE(shown.isNotFound());
    EXPECT_EQ(shown.message(), "no such folder");
    EXPECT_EQ(shown.path(), "input 1");
    EXPECT_EQ(shown.osCode(), 3u);
    EXPECT_EQ(shown.osText(), missing.osText());
    EXPECT_EQ(missing.path(), "C:\\a\\b");  // the original as it was
    EXPECT_FALSE(Status::error("cannot open", "C:\\a", 5).withPath("x").isNotFound());
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
