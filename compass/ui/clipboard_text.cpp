/*
 * Tests a text's UTF-8 structure and re-encodes it from Latin-1 only when the test fails, then
 * hands the result to the platform clipboard.
 */
#include "compass/ui/clipboard_text.h"

#include <cstdint>
#include <string>

#include "platform/ui/clipboard.h"

namespace tessaro {

namespace {

bool IsUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        // The lead byte's high bits give the sequence length, 0 for no lead byte: a lone 0xB0
        // yields 5, 11 and 22 in the three shifts and matches none.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((uint8_t(s[i + k]) >> 6) != 2) return false;
        }
        i += n;
    }
    return true;
}

std::string Latin1ToUtf8(const std::string& s) {
    std::string out;
    for (char ch : s) {
        const uint8_t c = uint8_t(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // 0xB0 becomes 0xC2 0xB0.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

bool CopyTextToClipboard(const char* text) {
    const std::string s = text ? text : "";
    return platform::ui::SetClipboardText(IsUtf8(s) ? s : Latin1ToUtf8(s));
}

}  // namespace tessaro
