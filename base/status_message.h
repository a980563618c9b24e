// One message line of the progress dialog: its kind (2 a plain status text; 1, 3 and
// 4 are shown with their own icons), its text and its row in the dialog's list.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

struct StatusMessage {
    int32_t kind = 2;
    std::u16string text;
    int32_t index = -1;

    StatusMessage() = default;
    explicit StatusMessage(std::u16string t, int32_t k = 2) : kind(k), text(std::move(t)) {}
    // Kind 3 for a success, 4 for a failure.
    static StatusMessage FromFlag(bool flag, std::u16string t) { return StatusMessage(std::move(t), flag ? 3 : 4); }
};

}  // namespace tessaro
