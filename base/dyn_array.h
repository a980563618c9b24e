// DynArray: the base library's growable array.
//
// The block grows linearly by the growth step (20 unless the owner sets another),
// never geometrically, and only shrinks when the array is emptied. Growth failures
// are reported by a false result and leave data, count and capacity unchanged.
// At() does not check its index: callers check it against GetCount().
// Not thread-safe: the owner guards the array.
//
// Ownership: the array owns its elements. Plain elements (trivially copyable: numbers,
// pointers that are not owned, packed records) are moved as raw bytes and removed
// without any destructor, and new ones from SetSize are zero bytes. Elements that own
// something (std::string, std::vector, records holding them) are moved with their
// move constructor into a new block when the array grows, destroyed when removed, and
// value-initialised when SetSize or AddEmpty adds them; their move constructor must
// not throw. Nothing here throws, but copying an owning element (Add of a const
// reference, Assign) may throw std::bad_alloc from the element's own allocation: the
// array is then left as it was.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "base/library_alloc.h"

namespace tessaro {

template <typename T>
class DynArray {
    static constexpr bool kPlain = std::is_trivially_copyable_v<T>;
    static_assert(kPlain || std::is_nothrow_move_constructible_v<T>,
                  "DynArray moves owning elements and needs a move that does not throw");
    static_assert(std::is_nothrow_destructible_v<T>);

public:
    static constexpr int16_t kDefaultGrowthStep = 20;

    DynArray() = default;
    explicit DynArray(int16_t growthStep) : growthStep_(growthStep) {}
    ~DynArray() { RemoveAll(); }

    DynArray(const DynArray&) = delete;
    DynArray& operator=(const DynArray&) = delete;
    DynArray(DynArray&& other) noexcept { Swap(other); }
    DynArray& operator=(DynArray&& other) noexcept {
        if (this != &other) {
            RemoveAll();
            Swap(other);
        }
        return *this;
    }

    // Appends a copy of the element, growing by the step when full. The element may
    // be one of this array's own.
    bool Add(const T& element) {
        T copy(element);
        return Add(std::move(copy));
    }
    // Appends the element by moving it; on failure it is left as it was. It must not
    // be one of this array's own elements (a growth would move it away first).
    bool Add(T&& element) {
        if (!EnsureRoomForOne()) return false;
        ::new (static_cast<void*>(data_ + count_)) T(std::move(element));
        ++count_;
        return true;
    }
    bool Append(const T& element) { return Add(element); }
    bool Append(T&& element) { return Add(std::move(element)); }

    // Adds one element, the caller fills it through Last(). A plain element is left
    // uninitialised; an owning one is value-initialised.
    bool AddEmpty() {
        if (!EnsureRoomForOne()) return false;
        if constexpr (kPlain) {
            ::new (static_cast<void*>(data_ + count_)) T;
        } else {
            ::new (static_cast<void*>(data_ + count_)) T();
        }
        ++count_;
        return true;
    }

    // Reserves n more elements of capacity.
    bool Grow(int32_t n) {
        if (n == 0) return true;
        if (n < 0 || capacity_ > std::numeric_limits<int32_t>::max() - n) return false;
        return Reallocate(capacity_ + n);
    }

    // Cuts the tail, or extends with zero-filled (plain) or value-initialised (owning)
    // elements, reallocating to n + step when the capacity is too small.
    bool SetSize(int32_t n) {
        if (n < 0) return false;
        if (n < count_) {
            RemoveRange(n, count_ - n);
            return true;
        }
        if (n > capacity_) {
            int32_t step = growthStep_ > 0 ? growthStep_ : 0;
            if (n > std::numeric_limits<int32_t>::max() - step) return false;
            if (!Reallocate(n + step)) return false;
        }
        if (n > count_) {
            if constexpr (kPlain) {
                std::memset(static_cast<void*>(data_ + count_), 0, sizeof(T) * size_t(n - count_));
            } else {
                for (int32_t i = count_; i < n; ++i) ::new (static_cast<void*>(data_ + i)) T();
            }
        }
        count_ = n;
        return true;
    }

    // Removes n elements from first on; n is cut at the end. False without change for
    // an empty array, a start outside 0..count-1 or nothing to remove. Owning elements
    // are destroyed; the ones behind move down.
    bool RemoveRange(int32_t first, int32_t n) {
        if (count_ == 0 || first < 0 || first > count_) return false;
        if (n > count_ - first) n = count_ - first;
        if (n <= 0) return false;
        int32_t tail = count_ - first - n;
        if constexpr (kPlain) {
            if (tail > 0) {
                std::memmove(static_cast<void*>(data_ + first), data_ + first + n,
                             sizeof(T) * size_t(tail));
            }
        } else {
            for (int32_t i = first; i < first + tail; ++i) data_[i] = std::move(data_[i + n]);
            for (int32_t i = count_ - n; i < count_; ++i) data_[i].~T();
        }
        count_ -= n;
        return true;
    }
    bool RemoveAt(int32_t i) { return RemoveRange(i, 1); }

    // Destroys every element and frees the block; the growth step stays.
    void RemoveAll() {
        DestroyAll();
        if (data_) LibraryRealloc(data_, 0);
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

    // Replaces the content with a copy of other's elements, in a block of exactly
    // other's count; the growth step stays. Returns the number of elements copied, or
    // -1 when the allocation fails (then this array is left unchanged).
    int32_t Assign(const DynArray& other) {
        if (this == &other) return count_;
        if (other.count_ == 0) {
            RemoveAll();
            return 0;
        }
        void* block = LibraryRealloc(nullptr, sizeof(T) * size_t(other.count_));
        if (!block) return -1;
        T* copy = static_cast<T*>(block);
        if constexpr (kPlain) {
            std::memcpy(block, static_cast<const void*>(other.data_), sizeof(T) * size_t(other.count_));
        } else {
            int32_t made = 0;
            try {
                for (; made < other.count_; ++made) ::new (static_cast<void*>(copy + made)) T(other.data_[made]);
            } catch (...) {
                for (int32_t i = 0; i < made; ++i) copy[i].~T();
                LibraryRealloc(block, 0);
                throw;
            }
        }
        RemoveAll();
        data_ = copy;
        count_ = capacity_ = other.count_;
        return count_;
    }

    T* At(int32_t i) { return data_ + i; }
    const T* At(int32_t i) const { return data_ + i; }
    T& operator[](int32_t i) { return data_[i]; }
    const T& operator[](int32_t i) const { return data_[i]; }
    T* Last() { return data_ + count_ - 1; }
    const T* Last() const { return data_ + count_ - 1; }

    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    T* GetData() { return data_; }
    const T* GetData() const { return data_; }
    bool IsEmpty() const { return count_ == 0; }
    int16_t GetGrowthStep() const { return growthStep_; }
    void SetGrowthStep(int16_t step) { growthStep_ = step; }

    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

private:
    bool EnsureRoomForOne() {
        if (count_ < capacity_) return true;
        if (growthStep_ <= 0 || capacity_ > std::numeric_limits<int32_t>::max() - growthStep_) {
            return false;
        }
        return Reallocate(capacity_ + growthStep_);
    }

    // Plain elements ride along with the block's realloc; owning ones are moved into a
    // new block and destroyed in the old one. On failure nothing changes.
    bool Reallocate(int32_t newCapacity) {
        if (size_t(newCapacity) > std::numeric_limits<size_t>::max() / sizeof(T)) return false;
        if constexpr (kPlain) {
            void* block = LibraryRealloc(data_, sizeof(T) * size_t(newCapacity));
            if (!block) return false;
            data_ = static_cast<T*>(block);
        } else {
            void* block = LibraryRealloc(nullptr, sizeof(T) * size_t(newCapacity));
            if (!block) return false;
            T* moved = static_cast<T*>(block);
            for (int32_t i = 0; i < count_; ++i) {
                ::new (static_cast<void*>(moved + i)) T(std::move(data_[i]));
                data_[i].~T();
            }
            if (data_) LibraryRealloc(data_, 0);
            data_ = moved;
        }
        capacity_ = newCapacity;
        return true;
    }

    void DestroyAll() {
        if constexpr (!kPlain) {
            for (int32_t i = 0; i < count_; ++i) data_[i].~T();
        }
    }

    void Swap(DynArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
        std::swap(growthStep_, other.growthStep_);
    }

    T* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int16_t growthStep_ = kDefaultGrowthStep;
};

// The instances the library and its callers name.
using PointerArray = DynArray<void*>;
using DwordArray = DynArray<uint32_t>;
using IntArray = DynArray<int32_t>;
using Int16Array = DynArray<int16_t>;
using DoubleArray = DynArray<double>;

// Size in bytes of one value of a ZTS type code: 0 for array and structure codes
// (bit 0x10) and for codes without a fixed scalar size.
inline uint32_t ZtsTypeSize(uint32_t code) {
    if (code & 0x10) return 0;
    switch (code & 0x1F) {
        case 3: case 4: return 1;
        case 5: case 6: return 2;
        case 7: case 8: case 11: return 4;
        case 9: case 10: case 12: case 13: return 8;
        default: return 0;
    }
}

}  // namespace tessaro
