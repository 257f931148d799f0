// The process-wide registry of live configurations: creates, finds and drops
// ConfigRecords by id under the module lock. Called by the loadConfig, releaseConfig and
// processedMessage exports; unknown ids change nothing, out of memory gives id 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/config_record.h"
#include "os/os.h"

namespace brindlow {

// Where the registry takes its memory; the functions keep the C library's contracts
// (reallocate(null, n) allocates; a null result leaves the old block as it was).
struct Allocator {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* block, size_t size);
    void (*release)(void* block);
};

// malloc, realloc and free.
const Allocator& defaultAllocator();

class ConfigRegistry {
public:
    // Cheap and never fails: it may run while the module is being loaded.
    explicit ConfigRegistry(Os& os, const Allocator& allocator = defaultAllocator()) noexcept;
    // Records still registered are left alone: the module leaves configurations that the
    // host did not release to the end of the process.
    ~ConfigRegistry() = default;
    ConfigRegistry(const ConfigRegistry&) = delete;
    ConfigRegistry& operator=(const ConfigRegistry&) = delete;

    // Creates a record with the default settings and a copy of directory (null counts as
    // an empty text), applies the settings file, registers the record and returns its
    // id: 1 for the first load, then one more each time, never reused. Holds the lock
    // throughout, also while a settings warning waits for the user. When memory cannot
    // be had (or the ids are used up) returns 0 with nothing registered, nothing shown,
    // nothing held and no id used.
    int32_t loadConfig(const char* directory);

    // Drops and frees the record with this id, keeping the others in order; an id that
    // no live record has changes nothing. Holds the lock throughout.
    void releaseConfig(int32_t id);

    // The live record with this id, or null. The lock is held only for the lookup; the
    // record may be read afterwards because it never changes once registered.
    const ConfigRecord* findConfig(int32_t id) const;

    // Unlocked views for tests and single-threaded tools.
    int32_t recordCount() const { return recordCount_; }
    int32_t lastId() const { return lastId_; }
    // The index-th live record, oldest first; null outside 0 .. recordCount() - 1.
    const ConfigRecord* recordAt(int32_t index) const;

private:
    Os& os_;
    Allocator allocator_;
    ConfigRecord** records_ = nullptr;  // exactly recordCount_ entries, ids ascending
    int32_t recordCount_ = 0;
    int32_t lastId_ = 0;
};

}  // namespace brindlow
