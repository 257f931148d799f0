// Fuzz target: describeResult from decoded MatchInfo fields (kind, list type, address,
// the inline texts and the list name) into an exact-size buffer of any capacity. The
// result must be the model's text cut to the capacity; ASan guards every read and write.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "fuzz_support.h"
#include "recording/result_text.h"

namespace brindlow {
namespace {

using fuzz::gotWant;

// Korvane's record with the memory that follows it: an inline text may run on past its
// field, and the bytes after the record end in a NUL, as the host's own layout does.
struct HostRecord {
    MatchInfo match;
    char after[320];
};

// Writes text at offset into the record, always leaving the last byte a NUL.
void placeText(HostRecord& record, size_t offset, const std::string& text) {
    char* bytes = reinterpret_cast<char*>(&record);
    const size_t room = sizeof record - 1 - offset;
    const size_t n = text.size() < room ? text.size() : room;
    std::memcpy(bytes + offset, text.data(), n);
    bytes[offset + n] = '\0';
}

std::string addressPiece(const uint8_t (&a)[4]) {
    return " " + std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

// The result column's words, from the table the log's readers know.
std::string model(const MatchInfo& m) {
    if (m.matchKind == 3) return " time-out " + std::string(m.listRef.text);
    std::string out;
    switch (m.listType) {
    case 1: out = " blist from"; break;
    case 2: out = " blist" + addressPiece(m.address); break;
    case 3: out = " wlist from"; break;
    case 4: out = " wlist" + addressPiece(m.address); break;
    case 5: out = " a-wlist from"; break;
    case 6: out = " a-wlist" + addressPiece(m.address); break;
    case 7:
        out = " " + std::string(m.listRef.list->listName != nullptr ? m.listRef.list->listName : "") +
              addressPiece(m.address);
        break;
    case 8: out = " " + std::string(m.listRef.text); break;
    default: break;
    }
    if (m.matchKind == 2) out += " body";
    if (m.matchKind == 4) out += " " + std::string(m.matchText);
    return out;
}

}  // namespace
}  // namespace brindlow

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brindlow;
    fuzz::Fields fields(data, size);
    const int32_t matchKind = fields.number32();
    const int32_t listType = fields.number32();
    uint8_t address[4];
    for (uint8_t& octet : address) octet = static_cast<uint8_t>(fields.number());
    const std::string matchText = fields.text();
    const std::string inlineText = fields.text();
    const std::string listName = fields.text();
    const bool nullListName = fields.text() == "null";
    const std::string capacityField = fields.text();
    // Every capacity from 1 to the column's 260, the full one when none is given.
    const size_t capacity =
        capacityField.empty() ? kResultTextCapacity
                              : 1 + static_cast<size_t>(std::strtoull(capacityField.c_str(), nullptr, 10) %
                                                        kResultTextCapacity);

    std::unique_ptr<HostRecord> record(new HostRecord);
    std::memset(record.get(), 0, sizeof *record);
    record->match.matchKind = matchKind;
    record->match.listType = listType;
    std::memcpy(record->match.address, address, sizeof address);
    // In the host's order: the match text first, then whatever stands at listRef.
    placeText(*record, offsetof(MatchInfo, matchText), matchText);
    ListInfo list{};
    std::unique_ptr<char[]> name = fuzz::exactCopy(listName);
    list.listName = nullListName ? nullptr : name.get();
    if (record->match.listRefKind() == ListRefKind::inlineText) {
        placeText(*record, offsetof(MatchInfo, listRef), inlineText);
    } else if (record->match.listRefKind() == ListRefKind::listInfo) {
        record->match.listRef.list = &list;
    }

    std::unique_ptr<char[]> result(new char[capacity]);
    std::memset(result.get(), 'Z', capacity);
    describeResult(record->match, result.get(), capacity);

    const size_t length = strnlen(result.get(), capacity);
    FUZZ_CHECK(length < capacity, "the result is not terminated within its capacity");
    const std::string got(result.get(), length);
    const std::string full = model(record->match);
    const std::string want = full.substr(0, capacity - 1);
    FUZZ_CHECK(got == want, "capacity " + std::to_string(capacity) + ": " + gotWant(got, want));
    FUZZ_CHECK(got.empty() || got[0] == ' ', "a result that does not begin with a blank: " + fuzz::show(got));
    return 0;
}
