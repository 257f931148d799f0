// The configuration registry over the in-memory OS and a heap that tracks every block:
// id sequences and release edge cases, what a new record holds, the lock, and running
// out of memory at each allocation of a load (nothing registered, nothing leaked).
#include "config/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_os.h"

namespace brindlow {
namespace {

// A heap that knows every block it handed out, can refuse one request, and notices
// when it is used while the watched OS's lock is not held.
struct TestHeap {
    // Keyed by block address with the requested size as value, so a release can check that the
    // block is held and expectConsistent can add up the bytes to the last one.
    std::map<void*, size_t> live;
    int requests = 0;     // allocate and reallocate calls so far
    // The counter goes on past a refusal, so one set number refuses one request and later ones go
    // through. With requests at 5, a value of 6 refuses the very next call.
    int failRequest = 0;  // the 1-based request to refuse; 0: none
    // While this is null the lock check is off. The heap outlives the OS object of a test, so the
    // pointer has to be cleared before that object goes away.
    const FakeOs* watched = nullptr;
    int callsOutsideLock = 0;
};
// The allocator functions carry no context argument, so they share their state through this
// global. A test that uses them must first assign a new TestHeap, or it inherits counters and
// blocks from the test before.
TestHeap heap;

void noteLock() {
    if (heap.watched != nullptr && heap.watched->lockDepth == 0) ++heap.callsOutsideLock;
}

bool refuseNow() {
    noteLock();
    // The count goes up before the comparison, which makes the numbering 1-based and keeps 0 free
    // to mean no refusal. A refused request is counted as well.
    return ++heap.requests == heap.failRequest;
}

void* testAllocate(size_t size) {
    if (refuseNow()) return nullptr;
    void* block = std::malloc(size);
    heap.live[block] = size;
    return block;
}

// Always moves the block and spoils the old one, so a caller that keeps using the old
// pointer reads garbage (and the sanitized build reports a use after free).
void* testReallocate(void* block, size_t size) {
    // Refusing before the old block is touched matches realloc: the caller still owns that block
    // with its contents intact, which FailedShrinkKeepsTheRegistryUsable depends on.
    if (refuseNow()) return nullptr;
    void* moved = std::malloc(size);
    if (moved == nullptr) return nullptr;
    if (block != nullptr) {
        size_t old = heap.live.at(block);
        // Copies the smaller of the two sizes, so growing from 8 to 16 bytes copies 8 and
        // shrinking from 24 to 16 copies 16.
        std::memcpy(moved, block, old < size ? old : size);
        std::memset(block, 0xdd, old);
        heap.live.erase(block);
        std::free(block);
    }
    heap.live[moved] = size;
    return moved;
}

void testRelease(void* block) {
    // The lock is noted before the null check, so releasing null without the lock counts as a
    // breach too.
    noteLock();
    if (block == nullptr) return;
    // erase returns how many entries it removed, so a block released twice or not obtained here
    // gives 0 and fails the running test.
    EXPECT_EQ(heap.live.erase(block), 1u) << "released a block that was not held";
    std::free(block);
}

const Allocator kTestAllocator{testAllocate, testReallocate, testRelease};

// Sees what the registry looks like while a settings warning waits for the user.
class WatchingOs : public FakeOs {
public:
    void warn(const char* text, const char* caption) override {
        // Noted before the lookup below, because findConfig takes the lock itself and would add to
        // the calls made while the load already holds it.
        lockDepthAtWarn.push_back(lockDepth);
        if (registry != nullptr) {
            countAtWarn.push_back(registry->recordCount());
            // With no earlier releases, count plus one is the id that the running load will
            // return. On an empty registry this asks for id 1, which must not be found yet.
            foundAtWarn.push_back(registry->findConfig(registry->recordCount() + 1));
        }
        // Passing the warning on keeps the fake's own records of boxes and calls complete for the
        // tests that compare them.
        FakeOs::warn(text, caption);
    }

    const ConfigRegistry* registry = nullptr;
    std::vector<int> lockDepthAtWarn;
    std::vector<int32_t> countAtWarn;
    std::vector<const ConfigRecord*> foundAtWarn;
};

const char kDirectory[] = "C:\\cfg\\";

// The expected values are spelled out here instead of being taken from setDefaults, so a changed
// default fails the test.
void expectDefaultSettings(const ConfigRecord& r) {
    EXPECT_EQ(r.logSpam, 0);
    EXPECT_EQ(r.logNonSpam, 0);
    EXPECT_EQ(r.splitLogs, 0);
    EXPECT_EQ(r.quarantineSpam, 0);
    EXPECT_EQ(r.quarantineNonSpam, 0);
    EXPECT_EQ(r.userLogging, 0);
    EXPECT_EQ(r.serverLogging, 0);
    EXPECT_EQ(r.dontLogWlistFrom, 0);
    EXPECT_EQ(r.dontQuarantineWlistFrom, 0);
    EXPECT_EQ(r.logReceivedLine, 0);
    EXPECT_EQ(r.widthFrom, 35);
    EXPECT_EQ(r.widthTo, 50);
    EXPECT_EQ(r.widthSubject, 50);
    EXPECT_EQ(r.widthFullFrom, 256);
    EXPECT_EQ(r.widthFullSubject, 256);
}

// Returns a snapshot of the pointers in array order. After a release, a pointer in an older
// snapshot may be dangling, so it may be compared but not followed.
std::vector<const ConfigRecord*> liveRecords(const ConfigRegistry& registry) {
    std::vector<const ConfigRecord*> records;
    for (int32_t i = 0; i < registry.recordCount(); ++i) records.push_back(registry.recordAt(i));
    return records;
}

std::vector<int32_t> liveIds(const ConfigRegistry& registry) {
    std::vector<int32_t> ids;
    for (const ConfigRecord* record : liveRecords(registry)) ids.push_back(record->id);
    return ids;
}

// Reads index 0 anew in each round because a release closes the gap. From ids 1, 3, 4 the rounds
// release 1, then 3, then 4.
void releaseAll(ConfigRegistry& registry) {
    while (registry.recordCount() > 0) registry.releaseConfig(registry.recordAt(0)->id);
}

class Registry : public ::testing::Test {
protected:
    // The members are built before this body runs, so the heap is reset once the registry already
    // exists. A block allocated in the registry's constructor would drop out of the tracking here.
    Registry() {
        heap = TestHeap{};
        heap.watched = &os;
    }
    void TearDown() override {
        // Once the last record is gone the heap must be empty, so the registry has to give back
        // the pointer array itself and not merely shrink it.
        releaseAll(registry);
        EXPECT_TRUE(heap.live.empty()) << heap.live.size() << " blocks still held";
        EXPECT_EQ(heap.callsOutsideLock, 0) << "memory taken or freed without the lock";
        EXPECT_EQ(os.lockDepth, 0);
        EXPECT_EQ(os.openStreams, 0);
        heap.watched = nullptr;
    }

    // The registry's invariants: ids strictly ascending and within 1..lastId, each record
    // findable, 0 never found, and the heap holding exactly the records, their directory
    // texts and an array of one pointer per record, with no spare room.
    void expectConsistent() {
        // The sum is exact. For two records of "C:\cfg\" it is two pointers, two ConfigRecord
        // sizes and 2 * 8 text bytes, 7 characters and the NUL each.
        size_t want = static_cast<size_t>(registry.recordCount()) * sizeof(ConfigRecord*);
        int32_t previous = 0;
        for (const ConfigRecord* record : liveRecords(registry)) {
            EXPECT_GT(record->id, previous) << "ids out of order";
            EXPECT_LE(record->id, registry.lastId());
            EXPECT_EQ(registry.findConfig(record->id), record) << "id " << record->id;
            previous = record->id;
            want += sizeof(ConfigRecord) + std::strlen(record->directory) + 1;
        }
        EXPECT_EQ(registry.findConfig(0), nullptr);
        size_t held = 0;
        for (const auto& block : heap.live) held += block.second;
        EXPECT_EQ(held, want) << "bytes held, for " << registry.recordCount() << " records";
    }

    // Declared before the registry, which is built with a reference to it; members are destroyed
    // in reverse order, so the OS outlives the registry.
    WatchingOs os;
    ConfigRegistry registry{os, kTestAllocator};
};

// ---- id sequences and release edge cases ----

enum class Op { load, release };
struct Step {
    Op op;
    int32_t id;  // load: the id it must return; release: the id released
};
Step load(int32_t id) { return {Op::load, id}; }
Step release(int32_t id) { return {Op::release, id}; }

// live lists the ids left at the end, in array order. lastId is the highest id handed out, which a
// release does not lower: after releasing 3 of 1, 2, 3, live is 1, 2 and lastId stays 3.
struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<int32_t> live;
    int32_t lastId;
};

// Ids are not reused and new records go to the end. In "release out of order", loading 1 to 4 and
// releasing 3 and 1 leaves 2, 4; the next load returns 5, giving 2, 4, 5.
const SequenceCase kSequenceCases[] = {
    {"first three ids are 1 2 3", {load(1), load(2), load(3)}, {1, 2, 3}, 3},
    {"ids go on after all are released",
     {load(1), load(2), load(3), release(1), release(2), release(3), load(4)}, {4}, 4},
    {"release middle then load comes after last",
     {load(1), load(2), load(3), release(2), load(4)}, {1, 3, 4}, 4},
    {"release first", {load(1), load(2), load(3), release(1)}, {2, 3}, 3},
    {"release last", {load(1), load(2), load(3), release(3)}, {1, 2}, 3},
    {"release the only record then load", {load(1), release(1), load(2)}, {2}, 2},
    {"release out of order", {load(1), load(2), load(3), load(4), release(3), release(1), load(5)},
     {2, 4, 5}, 5},
    {"release an id never handed out", {load(1), load(2), release(7)}, {1, 2}, 2},
    {"release 0", {load(1), release(0)}, {1}, 1},
    {"release a negative id", {load(1), release(-1)}, {1}, 1},
    {"release twice", {load(1), load(2), release(1), release(1)}, {2}, 2},
    {"release on an empty registry", {release(1), load(1), release(1), release(1)}, {}, 1},
};

void PrintTo(const SequenceCase& row, std::ostream* out) { *out << row.name; }

class RegistrySequence : public Registry, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(RegistrySequence, KeepsIdsAndOrder) {
    const SequenceCase& c = GetParam();
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        std::vector<const ConfigRecord*> before = liveRecords(registry);
        if (step.op == Op::load) {
            EXPECT_EQ(registry.loadConfig(kDirectory), step.id) << "id returned";
        } else {
            // This is null when the id is not live. The removal below then finds nothing, so the
            // expected list equals the old one and the release must change nothing, as with id 7
            // over records 1 and 2.
            const ConfigRecord* target = registry.findConfig(step.id);
            registry.releaseConfig(step.id);
            std::vector<const ConfigRecord*> want = before;
            want.erase(std::remove(want.begin(), want.end(), target), want.end());
            EXPECT_EQ(liveRecords(registry), want)
                << "releasing " << step.id << " must drop its record alone, keeping the order";
            EXPECT_EQ(registry.findConfig(step.id), nullptr) << "released id still found";
        }
        // Checking after each step, not just at the end, ties a broken invariant to the step named
        // in the trace.
        expectConsistent();
    }
    EXPECT_EQ(liveIds(registry), c.live);
    EXPECT_EQ(registry.lastId(), c.lastId);
}

INSTANTIATE_TEST_SUITE_P(Table, RegistrySequence, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ from one another. "release 0" becomes
                             // "release_0".
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// ---- what a record holds ----

TEST_F(Registry, RecordWithoutSettingsFileHasDefaults) {
    int32_t id = registry.loadConfig(kDirectory);
    const ConfigRecord* record = registry.findConfig(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, 1);
    EXPECT_STREQ(record->directory, kDirectory);
    expectDefaultSettings(*record);
    EXPECT_TRUE(os.boxes.empty());
}

TEST_F(Registry, RecordTakesTheSettingsOfItsOwnDirectory) {
    os.addFile("C:\\a\\config.dat", "LOG_SPAM\nWIDTH_TO 9\n");
    const ConfigRecord* a = registry.findConfig(registry.loadConfig("C:\\a\\"));
    const ConfigRecord* b = registry.findConfig(registry.loadConfig("C:\\b\\"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->logSpam, 1);
    EXPECT_EQ(a->widthTo, 9);
    expectDefaultSettings(*b);
}

TEST_F(Registry, SameDirectoryTwiceGivesTwoIndependentRecords) {
    os.addFile("C:\\cfg\\config.dat", "SPLIT_LOGS\n");
    int32_t first = registry.loadConfig(kDirectory);
    int32_t second = registry.loadConfig(kDirectory);
    EXPECT_NE(first, second);
    const ConfigRecord* a = registry.findConfig(first);
    const ConfigRecord* b = registry.findConfig(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->directory, b->directory) << "records share one directory text";
    EXPECT_STREQ(a->directory, b->directory);
    EXPECT_EQ(a->splitLogs, 1);
    EXPECT_EQ(b->splitLogs, 1);
    // Releasing the first record frees its text, so a shared directory would leave the second
    // record reading spoiled memory below.
    registry.releaseConfig(first);
    EXPECT_STREQ(registry.findConfig(second)->directory, kDirectory);
    expectConsistent();
}

TEST_F(Registry, DirectoryIsCopiedWhole) {
    std::string text = "C:\\" + std::string(5000, 'x') + "\\";
    std::string kept = text;
    auto* caller = new std::string(text);
    int32_t id = registry.loadConfig(caller->c_str());
    // Overwriting the caller's text before deleting it means that a registry which kept the
    // pointer shows question marks, even where the freed memory is still readable.
    std::fill(caller->begin(), caller->end(), '?');
    delete caller;
    const ConfigRecord* record = registry.findConfig(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->directory), kept) << "the copy is cut or borrowed";
    expectConsistent();

    const ConfigRecord* none = registry.findConfig(registry.loadConfig(nullptr));
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->directory, "") << "no directory text counts as an empty one";
}

// ---- the lock ----

TEST_F(Registry, LoadHoldsTheLockThroughoutAndRegistersAfterTheWarning) {
    os.addFile("C:\\cfg\\config.dat", "LOG_SPAM\nbad\n");
    os.registry = &registry;
    int32_t id = registry.loadConfig(kDirectory);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(os.lockDepthAtWarn, std::vector<int>{1}) << "the warning waits with the lock held";
    EXPECT_EQ(os.countAtWarn, std::vector<int32_t>{0}) << "registered before its settings were read";
    EXPECT_EQ(os.foundAtWarn, std::vector<const ConfigRecord*>{nullptr});
    ASSERT_FALSE(os.calls.empty());
    EXPECT_EQ(os.calls.front(), "lock");
    EXPECT_EQ(os.calls.back(), "unlock");
    // Depth is counted because the lookup inside the warning nests a second lock and unlock within
    // the load. It runs 1, 2, 1, 0 and may reach 0 only at the last call.
    int depth = 0;
    for (size_t i = 0; i < os.calls.size(); ++i) {
        if (os.calls[i] == "lock") ++depth;
        if (os.calls[i] == "unlock") --depth;
        if (i + 1 < os.calls.size()) {
            EXPECT_GT(depth, 0) << "lock let go before " << os.calls[i + 1];
        }
    }
}

TEST_F(Registry, ReleaseAndFindEachTakeTheLockOnce) {
    registry.loadConfig(kDirectory);
    registry.loadConfig(kDirectory);
    os.calls.clear();
    EXPECT_NE(registry.findConfig(2), nullptr);
    EXPECT_EQ(os.calls, (std::vector<std::string>{"lock", "unlock"}));
    os.calls.clear();
    registry.releaseConfig(1);
    EXPECT_EQ(os.calls, (std::vector<std::string>{"lock", "unlock"}));
    // The frees inside the release are checked against the lock by the heap.
    EXPECT_EQ(heap.callsOutsideLock, 0);
}

// ---- out of memory ----

TEST(RegistryOutOfMemory, EachAllocationOfALoadFailsCleanly) {
    // With no record before, the load starts the pointer array; with one or two it has to enlarge
    // an array that is already in use.
    for (int prior = 0; prior <= 2; ++prior) {
        bool succeeded = false;
        int failurePoints = 0;
        // Each round refuses a later request until a load gets through. The bound of 16 stops the
        // loop if none does, and the check after it then reports that.
        for (int fail = 1; fail <= 16 && !succeeded; ++fail) {
            SCOPED_TRACE("records before: " + std::to_string(prior) +
                         ", refused request: " + std::to_string(fail));
            heap = TestHeap{};
            WatchingOs os;
            heap.watched = &os;
            os.addFile("C:\\cfg\\config.dat", "bad\nLOG_SPAM\n");
            ConfigRegistry registry(os, kTestAllocator);
            for (int i = 0; i < prior; ++i) ASSERT_EQ(registry.loadConfig("C:\\other\\"), i + 1);
            // Addresses are compared as well as sizes, so an array already enlarged by a load that
            // then fails shows up as a difference.
            std::map<void*, size_t> heldBefore = heap.live;
            // Counted from the requests already made, so the refusal falls inside the load under
            // test and not in the preparing loads.
            heap.failRequest = heap.requests + fail;
            os.calls.clear();

            int32_t id = registry.loadConfig(kDirectory);
            if (id != 0) {
                // The load needed fewer requests than this: every one has been refused once.
                EXPECT_EQ(id, prior + 1);
                succeeded = true;
            } else {
                ++failurePoints;
                EXPECT_EQ(registry.recordCount(), prior);
                EXPECT_EQ(registry.lastId(), prior) << "a failed load used up an id";
                EXPECT_EQ(heap.live, heldBefore) << "a failed load kept or lost memory";
                EXPECT_TRUE(os.boxes.empty()) << "a failed load showed a warning";
                // No file call between lock and unlock means that the load gets its memory, the
                // larger array included, before it opens the settings file.
                EXPECT_EQ(os.calls, (std::vector<std::string>{"lock", "unlock"}))
                    << "a failed load touched the settings file";
                EXPECT_EQ(os.lockDepth, 0);

                heap.failRequest = 0;
                int32_t next = registry.loadConfig(kDirectory);
                EXPECT_EQ(next, prior + 1) << "the load after a failure";
                const ConfigRecord* record = registry.findConfig(next);
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(record->logSpam, 1);
                EXPECT_EQ(os.boxes.size(), 1u);
            }
            releaseAll(registry);
            EXPECT_TRUE(heap.live.empty()) << heap.live.size() << " blocks still held";
            EXPECT_EQ(heap.callsOutsideLock, 0);
            heap.watched = nullptr;
        }
        EXPECT_TRUE(succeeded) << "a load never got through";
        EXPECT_GT(failurePoints, 0) << "no allocation was refused";
    }
}

TEST_F(Registry, FailedShrinkKeepsTheRegistryUsable) {
    for (int32_t id = 1; id <= 3; ++id) ASSERT_EQ(registry.loadConfig(kDirectory), id);
    // The next request is the one the release makes to shrink the array. The record must go even
    // though the array keeps its old size.
    heap.failRequest = heap.requests + 1;
    registry.releaseConfig(2);
    EXPECT_EQ(liveIds(registry), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(registry.findConfig(2), nullptr);
    EXPECT_NE(registry.findConfig(3), nullptr);
    EXPECT_EQ(registry.loadConfig(kDirectory), 4);
    EXPECT_EQ(liveIds(registry), (std::vector<int32_t>{1, 3, 4}));
    // The load after the failed shrink sizes the array to three pointers again, so the exact byte
    // count holds once more.
    expectConsistent();
}

}  // namespace
}  // namespace brindlow
