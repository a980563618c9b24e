// An error as the instrument link reports it: a code and a heap-held message text.
#pragma once

#include <cstdint>

#include "base/text.h"

namespace tessaro {

struct ErrorEntry {
    uint32_t code = 0;
    char* text = nullptr;

    ErrorEntry() = default;
    ErrorEntry(const ErrorEntry&) = delete;
    ErrorEntry& operator=(const ErrorEntry&) = delete;
    ~ErrorEntry() { FreeText(text); }

    void Set(uint32_t c, const char* t) {
        code = c;
        AssignText(text, t);
    }
    void Clear() {
        code = 0;
        FreeText(text);
    }
};

// Sets the entry when there is one (callers may pass null).
inline void SetError(ErrorEntry* error, uint32_t code, const char* text) {
    if (error) error->Set(code, text);
}

}  // namespace tessaro
