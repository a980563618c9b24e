// The listeners of a catalogue or a measurement session, called in registration order.
// One removed during a call is not called afterwards; one added during it is called
// from the next call on. A listener may destroy the list's owner from inside its call:
// the owner shuts the list down in its destructor (Shutdown), and CallEach then touches
// nothing of the list any more and returns that listener's result.
//
// Not thread-safe: the owner's thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

template <class Handler>
class ListenerList {
public:
    // False for a handler already registered (or null); otherwise appends it.
    bool Add(Handler* handler) {
        if (handler == nullptr) return false;
        if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) return false;
        handlers_.push_back(handler);
        return true;
    }
    // Removes the first registration; false when not registered.
    bool Remove(Handler* handler) {
        if (handler == nullptr) return false;
        auto it = std::find(handlers_.begin(), handlers_.end(), handler);
        if (it == handlers_.end()) return false;
        // During a call the place is kept (as null) so the positions stay valid.
        if (depth_ > 0) *it = nullptr;
        else handlers_.erase(it);
        return true;
    }
    size_t Count() const {
        return size_t(std::count_if(handlers_.begin(), handlers_.end(),
                                    [](const Handler* h) { return h != nullptr; }));
    }
    // call(handler) for every listener; the last result, 0 without any.
    template <class Call>
    int32_t CallEach(Call call) {
        // The count is taken once: listeners added meanwhile are not called this time.
        const size_t count = handlers_.size();
        const std::shared_ptr<bool> alive = alive_;
        int32_t result = 0;
        ++depth_;
        for (size_t i = 0; i < count; ++i) {
            if (Handler* handler = handlers_[i]) result = call(*handler);
            // The listener may have destroyed the owner: touch nothing of it then.
            if (!*alive) return result;
        }
        if (--depth_ == 0) {
            handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), nullptr),
                            handlers_.end());
        }
        return result;
    }
    // Empties the list and marks the owner gone for a call under way.
    void Shutdown() {
        handlers_.clear();
        *alive_ = false;
    }
    // Shared with helpers that must know whether the owner still exists.
    const std::shared_ptr<bool>& Alive() const { return alive_; }

private:
    std::vector<Handler*> handlers_;
    int depth_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessaro
