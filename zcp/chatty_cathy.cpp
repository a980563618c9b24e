/*
 * Turns packet bytes into a short decimal text; the callbacks check the trace level before
 * formatting and share one buffer, so a newer trace replaces the older one.
 */
#include "zcp/chatty_cathy.h"

#include <cstdio>

namespace tessaro {

namespace {
const int gTraceLevel = 0;  // no operation changes it
}

int ChattyCathy::TraceLevel() { return gTraceLevel; }

void ChattyCathy::Format(const uint8_t* data, uint32_t count, char (&out)[100]) {
    size_t n = 0;
    out[0] = 0;
    // Bytes 1 and 255 give "1,255," and then the line break; a null pointer or a zero count gives
    // the line break alone.
    const uint32_t shown = count < 20 ? count : 20;
    for (uint32_t i = 0; i < shown && data; ++i) {
        // At most 20 x "255," = 80 characters plus the line break.
        n += static_cast<size_t>(std::snprintf(out + n, sizeof out - n, "%u,", static_cast<unsigned>(data[i])));
    }
    std::snprintf(out + n, sizeof out - n, "\n");
}

void ChattyCathy::PacketSent(uint8_t, uint8_t, const uint8_t* data, uint16_t length) {
    if (TraceLevel() != 0 && TraceLevel() != 1) Format(data, length, text_);
}

void ChattyCathy::PacketReceived(uint8_t, uint8_t, const uint8_t* data, uint16_t length) {
    if (TraceLevel() != 0 && TraceLevel() != 1) Format(data, length, text_);
}

void ChattyCathy::BytesReceived(bool inFrame, const uint8_t* data, uint32_t count) {
    if (TraceLevel() == 2 && inFrame) Format(data, count, text_);
}

}  // namespace tessaro
