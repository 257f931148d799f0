// A growing array of plain records on malloc/realloc, for the store tool's per-directory
// lists (stamps of lines and copies). Used by the verify and search code; when memory
// runs out it stops growing and says so, and the caller reports it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>

namespace brindlow {
namespace store {

template <typename T>
class GrowArray {
    static_assert(std::is_trivially_copyable<T>::value, "records are moved by realloc");

public:
    GrowArray() = default;
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;
    ~GrowArray() { std::free(items_); }

    // False, with the array unchanged, when no more memory can be had.
    bool push(const T& item) {
        if (count_ == capacity_) {
            size_t next = capacity_ == 0 ? 64 : capacity_ * 2;
            if (next > static_cast<size_t>(-1) / sizeof(T)) return false;
            void* grown = std::realloc(items_, next * sizeof(T));
            if (grown == nullptr) return false;
            items_ = static_cast<T*>(grown);
            capacity_ = next;
        }
        items_[count_++] = item;
        return true;
    }
    void clear() { count_ = 0; }
    size_t size() const { return count_; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }

private:
    T* items_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

}  // namespace store
}  // namespace brindlow
