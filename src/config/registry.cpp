// ConfigRegistry: the live records, their ids and their memory. Called by the module's
// exports; an id that matches no record is a no-op, and when memory runs out a load
// returns 0 and leaves the registry exactly as it was.
#include "config/registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"

namespace brindlow {

namespace {

void* mallocBlock(size_t size) { return std::malloc(size); }
void* reallocBlock(void* block, size_t size) { return std::realloc(block, size); }
void freeBlock(void* block) { std::free(block); }

// Constant-initialised, so it is usable from any static constructor.
constexpr Allocator kMallocAllocator{mallocBlock, reallocBlock, freeBlock};

}  // namespace

const Allocator& defaultAllocator() { return kMallocAllocator; }

ConfigRegistry::ConfigRegistry(Os& os, const Allocator& allocator) noexcept
    : os_(os), allocator_(allocator) {}

int32_t ConfigRegistry::loadConfig(const char* directory) {
    OsLock lock(os_);
    if (directory == nullptr) directory = "";
    if (lastId_ == INT32_MAX) return 0;

    // Everything the record needs is taken before the settings file is read, so that
    // running out of memory can never follow a warning the user has already answered.
    size_t length = std::strlen(directory);
    auto* record = static_cast<ConfigRecord*>(allocator_.allocate(sizeof(ConfigRecord)));
    if (record == nullptr) return 0;
    auto* copy = static_cast<char*>(allocator_.allocate(length + 1));
    if (copy == nullptr) {
        allocator_.release(record);
        return 0;
    }
    // The array gets its new slot now and the count follows at the end; no other thread
    // can see the array in between, since the lock is held throughout.
    auto* grown = static_cast<ConfigRecord**>(allocator_.reallocate(
        records_, (static_cast<size_t>(recordCount_) + 1) * sizeof(ConfigRecord*)));
    if (grown == nullptr) {
        allocator_.release(copy);
        allocator_.release(record);
        return 0;
    }
    records_ = grown;

    *record = ConfigRecord{};
    std::memcpy(copy, directory, length + 1);
    record->directory = copy;
    setDefaults(*record);
    readSettingsFile(os_, *record, record->directory);

    record->id = ++lastId_;
    records_[recordCount_++] = record;
    return record->id;
}

void ConfigRegistry::releaseConfig(int32_t id) {
    OsLock lock(os_);
    int32_t index = 0;
    while (index < recordCount_ && records_[index]->id != id) ++index;
    if (index == recordCount_) return;

    allocator_.release(records_[index]->directory);
    allocator_.release(records_[index]);
    std::memmove(records_ + index, records_ + index + 1,
                 static_cast<size_t>(recordCount_ - index - 1) * sizeof(ConfigRecord*));
    --recordCount_;
    if (recordCount_ == 0) {
        allocator_.release(records_);
        records_ = nullptr;
        return;
    }
    // A shrink that fails leaves the old, larger block, which still holds every entry.
    auto* shrunk = static_cast<ConfigRecord**>(
        allocator_.reallocate(records_, static_cast<size_t>(recordCount_) * sizeof(ConfigRecord*)));
    if (shrunk != nullptr) records_ = shrunk;
}

const ConfigRecord* ConfigRegistry::findConfig(int32_t id) const {
    OsLock lock(os_);
    for (int32_t i = 0; i < recordCount_; ++i) {
        if (records_[i]->id == id) return records_[i];
    }
    return nullptr;
}

const ConfigRecord* ConfigRegistry::recordAt(int32_t index) const {
    return index >= 0 && index < recordCount_ ? records_[index] : nullptr;
}

}  // namespace brindlow
