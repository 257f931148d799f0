// A tool's settings visitor that throws never crosses the plug-in's core: the failure
// comes back as a Status with its words, the visitor is not called again, the file is
// still read to its end (every line applied to the record) and closed.
#include "common/settings_pieces.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"

namespace brindlow {
namespace tools {
namespace {

constexpr char kSettings[] = "LOG_SPAM\nWIDTH_TO 9\nLOG_SAPM\nWIDTH_FROM 7\n";

struct Thrown {
    const char* what;
    std::function<void()> toss;  // empty: the visitor throws nothing
    std::string error;           // the Status's words; empty: ok
};

TEST(ReadSettingsPieces, AVisitorThatThrowsStopsAtTheBoundaryAndTheFileIsClosed) {
    const Thrown cases[] = {
        {"nothing thrown", nullptr, ""},
        {"out of memory", [] { throw std::bad_alloc(); }, "not enough memory to read the settings file (at line 2)"},
        {"a std::exception", [] { throw std::length_error("piece too long"); },
         "cannot read the settings file (at line 2): piece too long"},
        {"anything else", [] { throw 42; }, "cannot read the settings file (at line 2)"},
    };
    for (const Thrown& c : cases) {
        SCOPED_TRACE(c.what);
        FakeOs os;
        os.addFile("C:\\cfg\\config.dat", kSettings);
        OsFile* file = os.openFile("C:\\cfg\\config.dat", "r");
        ASSERT_NE(file, nullptr);
        ConfigRecord record{};
        setDefaults(record);
        std::vector<int> visited;
        const Status s = readSettingsPieces(os, file, record, [&](const SettingsPiece& piece) {
            visited.push_back(piece.lineNumber);
            if (piece.lineNumber == 2 && c.toss) c.toss();
        });
        EXPECT_EQ(s.ok(), c.error.empty());
        EXPECT_EQ(s.message(), c.error);
        const std::vector<int> want = c.toss ? std::vector<int>{1, 2} : std::vector<int>{1, 2, 3, 4};
        EXPECT_EQ(visited, want) << "the visitor is not called after it threw";
        EXPECT_EQ(os.openStreams, 0) << "the file is closed";
        EXPECT_EQ(os.calls.back(), "close");
        // The core read on to the end: the record is as the plug-in would have it.
        EXPECT_EQ(record.logSpam, 1);
        EXPECT_EQ(record.widthTo, 9);
        EXPECT_EQ(record.widthFrom, 7);
    }
}

}  // namespace
}  // namespace tools
}  // namespace brindlow
