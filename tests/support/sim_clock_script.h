// Simulator script of an instrument of firmware 151 with a clock: its "Time" variable
// reads 2026-03-07 14:05:09, so the step to the start edge names the transect's file by
// that time and the pages show it as the instrument's time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/time_base.h"

namespace tessaro {

inline std::string ClockedInstrumentScript() {
    const int64_t time = CalendarToTime(2026, 3, 7, 14, 5, 9);
    std::string s = "version 151\nvar Time 13";
    for (int i = 0; i < 8; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", unsigned(uint8_t(uint64_t(time) >> (8 * i))));
        s += byte;
    }
    return s + "\n";
}

}  // namespace tessaro
