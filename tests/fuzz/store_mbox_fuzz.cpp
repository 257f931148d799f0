// Fuzz target: brindlow-store's mbox writer read back by brindlow-replay's mbox reader.
// Input: NUL-separated fields, each the bytes of one quarantine copy, fed to the writer
// in pieces of a size the input picks. Properties: an mbox the reader accepts holds
// exactly the copies, in order, each given back byte for byte by the reader's mboxrd
// unquoting (a copy that did not end in a line end gets one, as the writer adds it); and
// the reader refuses it only for a copy that Korvane could not have handed over itself
// (an empty one, or a header line with a NUL byte or a CR without a line feed).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/memory_file_system.h"
#include "fuzz_support.h"
#include "replay/mail_source.h"
#include "replay/tests/test_support.h"
#include "store/mbox.h"
#include "store/writer.h"

namespace brindlow {
namespace {

using fuzz::show;

// Whether the reader refuses this message on its own account: it is empty, or a line of
// its header (up to the blank line that ends it) holds a NUL byte or a lone CR.
bool headerRefusable(const std::string& m) {
    if (m.empty()) return true;
    size_t at = 0;
    while (at < m.size()) {
        size_t end = m.find('\n', at);
        const std::string line = m.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        if (line == "\n" || line == "\r\n") return false;
        if (line.find('\0') != std::string::npos) return true;
        for (size_t k = 0; k < line.size(); ++k)
            if (line[k] == '\r' && (k + 1 >= line.size() || line[k + 1] != '\n')) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const size_t piece = 1 + static_cast<size_t>(fields.number() % 97 + 97) % 97;
    std::vector<std::string> copies;
    while (fields.more() && copies.size() < 16) copies.push_back(fields.text());
    if (copies.empty()) return 0;

    tools::MemoryFileSystem fs;
    fs.addDirectory("C:\\out");
    std::unique_ptr<tools::WritableFile> file;
    FUZZ_CHECK(fs.createNew("C:\\out\\m.mbox", &file).ok(), "cannot create the mbox");
    {
        store::BufferedWriter writer(*file, 64);
        const store::StoreStamp stamp{3, 4, 15, 14, 25, 1, 7};
        const store::WeekName week{2003, 15};
        for (const std::string& copy : copies) {
            store::MboxMessage message(stamp, week, writer);
            for (size_t at = 0; at < copy.size(); at += piece) message.feed(std::string_view(copy).substr(at, piece));
            message.finish();
        }
        FUZZ_CHECK(writer.flush().ok(), "the writer failed");
    }
    FUZZ_CHECK(file->close().ok(), "the mbox did not close");
    const std::string mbox = fs.contents("C:\\out\\m.mbox");

    bool refusable = false;
    for (const std::string& c : copies) refusable = refusable || headerRefusable(c);
    replay::testing::BytesFile scanned(mbox, 0, 1 + size % 13);
    replay::MailFile mail;
    const tools::Status scan = replay::scanMailFile(scanned, "m.mbox", &mail);
    if (!scan.ok()) {
        FUZZ_CHECK(refusable, "the reader refuses the writer's mbox: " + tools::describe(scan) + " " + show(mbox));
        return 0;
    }
    FUZZ_CHECK(mail.mbox, "the writer's mbox is not taken for an mbox");
    FUZZ_CHECK(mail.spans.size() == copies.size(), "wrote " + std::to_string(copies.size()) + " copies, read " +
                                                       std::to_string(mail.spans.size()) + ": " + show(mbox));
    for (size_t i = 0; i < copies.size(); ++i) {
        std::string rest;
        replay::BodySink sink = [&rest](std::string_view b) {
            rest.append(b);
            return tools::Status();
        };
        replay::testing::BytesFile file2(mbox, mail.spans[i].start, 1 + i % 5);
        replay::SplitMessage split;
        const tools::Status read = replay::readMessage(file2, "m.mbox", mail.spans[i], true, &split, &sink);
        if (!read.ok()) {
            FUZZ_CHECK(headerRefusable(copies[i]), "a copy refused when read back: " + tools::describe(read));
            continue;
        }
        std::string back;
        for (const std::string& line : split.headerLines) back += line;
        back += rest;
        std::string want = copies[i];
        if (!want.empty() && want.back() != '\n') want += '\n';
        FUZZ_CHECK(back == want, "copy " + std::to_string(i) + " read back as " + show(back) + ", written " +
                                     show(copies[i]));
    }
    return 0;
}
