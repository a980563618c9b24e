// An error as the instrument link reports it: a code and its message text.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

struct ErrorEntry {
    uint32_t code = 0;
    std::string text;  // empty when the error came without a text

    void Set(uint32_t c, const char* t) {
        code = c;
        text = t ? t : "";
    }
    void Clear() {
        code = 0;
        text.clear();
    }
};

// Sets the entry when there is one (callers may pass null).
inline void SetError(ErrorEntry* error, uint32_t code, const char* text) {
    if (error) error->Set(code, text);
}

}  // namespace tessaro
