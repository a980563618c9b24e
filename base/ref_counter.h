// Intrusive reference count of the in-house library: the count starts at 1 and the
// object deletes itself when a release brings it to 0.
#pragma once

#include <atomic>

namespace tessaro {

namespace VexLib {

class RefCounter {
public:
    RefCounter() = default;
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;

    long AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    long Release() {
        const long left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }
    long RefCount() const { return refs_.load(std::memory_order_relaxed); }

protected:
    virtual ~RefCounter() = default;

private:
    std::atomic<long> refs_{1};
};

}  // namespace VexLib

}  // namespace tessaro
