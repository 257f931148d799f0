// A disk that fills up part-way through one message's recording, at every write and
// inside every write: what is stored is exactly a first part of each record, nothing
// is left open or locked, and once there is room again the next message is whole.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/fake_os.h"
#include "recording/message.h"
#include "recording_fixture.h"

namespace brindlow {
namespace {

using testing_support::show;
using testing_support::TestConfig;
using testing_support::TestMessage;
using testing_support::utc;

// The in-memory OS with a disk of limited room: a write stores what still fits
// (counted in bytes handed to it) and nothing once the room is used up.
class FillingDiskOs : public FakeOs {
public:
    uint64_t room = UINT64_MAX;

    void write(OsFile* file, const void* data, size_t size) override {
        const size_t stored = size < room ? size : static_cast<size_t>(room);
        room -= stored;
        FakeOs::write(file, data, stored);
    }
};

struct Recording {
    TestMessage message;
    TestConfig config;
    FillingDiskOs os;
    StampClock clock;
    const char* headerLines[4] = {"Subject: You have won a prize\r\n", "From: Prize Desk <prizedesk>\r\n",
                                  "To: member17\r\n", "\r\n"};

    Recording() {
        os.addDirectory("C:\\Records");
        os.clock = {utc(2003, 4, 15, 14, 25, 1)};
        message.info.isSpam = 1;
        config.record.logSpam = 1;
        config.record.quarantineSpam = 1;
    }
    void record(FakeMessage& body) {
        recordMessage(os, clock, config.record, headerLines, 4, &body, message.info);
    }
    std::string file(const std::string& path) const {
        auto it = os.files.find(path);
        return it == os.files.end() ? std::string("<no file>") : it->second;
    }
};

const char kLog[] = "C:\\Records\\200315\\spamlog.log";
const char kFirstCopy[] = "C:\\Records\\200315\\030415-14250100.txt";
const char kSecondCopy[] = "C:\\Records\\200315\\030415-14250101.txt";

// What the text-mode log holds for the first n bytes of a line handed to it.
std::string onDisk(const std::string& handed, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && i < handed.size(); ++i) {
        if (handed[i] == '\n') out += '\r';
        out += handed[i];
    }
    return out;
}

TEST(RecordingOnAFillingDisk, EachRecordKeepsAFirstPartAndTheNextMessageIsWhole) {
    const std::string body = std::string(16384, 'a') + std::string(3616, 'b');  // two chunks
    Recording whole;
    FakeMessage wholeBody{body};
    whole.record(wholeBody);
    const std::string fullLine = whole.file(kLog);
    const std::string fullCopy = whole.file(kFirstCopy);
    ASSERT_EQ(fullLine.size(), 231u);
    ASSERT_EQ(fullCopy.size(), 77u + body.size());
    std::string handedLine = fullLine;
    handedLine.erase(handedLine.size() - 2, 1);  // the line as handed over ends in LF alone

    // The disk fills at every boundary between writes, and one byte into every write.
    std::vector<uint64_t> rooms;
    uint64_t total = 0;
    for (const std::string& call : whole.os.calls) {
        if (call.rfind("write ", 0) != 0) continue;
        rooms.push_back(total);
        rooms.push_back(total + 1);
        total += std::stoull(call.substr(6));
    }
    rooms.push_back(total);
    ASSERT_EQ(total, handedLine.size() + fullCopy.size());

    for (uint64_t room : rooms) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        Recording r;
        r.os.room = room;
        FakeMessage first{body};
        r.record(first);
        const size_t lineBytes = static_cast<size_t>(room < handedLine.size() ? room : handedLine.size());
        const size_t copyBytes = static_cast<size_t>(room - lineBytes);
        const std::string wantLog = onDisk(handedLine, lineBytes);
        const std::string wantCopy = fullCopy.substr(0, copyBytes);
        EXPECT_TRUE(r.file(kLog) == wantLog) << "log: got " << show(r.file(kLog)) << ", want " << show(wantLog);
        EXPECT_TRUE(r.file(kFirstCopy) == wantCopy)
            << "copy: got " << r.file(kFirstCopy).size() << " bytes, want " << wantCopy.size();
        EXPECT_EQ(first.reads, 3) << "the body is read to its end whatever the writes did";
        EXPECT_EQ(r.os.openStreams, 0);
        EXPECT_EQ(r.os.lockDepth, 0);

        // Room again: the next message of the same second is recorded whole.
        r.os.room = UINT64_MAX;
        FakeMessage second{body};
        r.record(second);
        const std::string secondLine = onDisk(handedLine, handedLine.size());
        const std::string wantSecondLine = secondLine.substr(0, 13) + "01" + secondLine.substr(15);
        EXPECT_TRUE(r.file(kLog) == wantLog + wantSecondLine) << "log: got " << show(r.file(kLog));
        EXPECT_TRUE(r.file(kSecondCopy) == fullCopy) << "the second copy is not whole";
        EXPECT_EQ(r.os.openStreams, 0);
    }
}

}  // namespace
}  // namespace brindlow
