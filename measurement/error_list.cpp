#include "measurement/error_list.h"

#include <utility>

namespace tessaro {

// Both operations append directly, so that a derived list overriding one of them does
// not see the other's entries twice.
void ErrorList::AddMessage(const char* text) { Append(0, text); }

void ErrorList::Add(uint32_t code, const char* text) { Append(code, text); }

void ErrorList::Append(uint32_t code, const char* text) {
    ++total_;
    if (limit_ != 0 && entries_.size() >= limit_) return;
    ErrorEntry entry;
    entry.Set(code, text);
    entries_.push_back(std::move(entry));
}

}  // namespace tessaro
