// Typed writes of setup values into a session's setup model, as the dialogs and the
// processing-tool pages store what they show: each with the width of its field.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "catalogue/setup_model.h"
#include "records/zts_types.h"

namespace tessaro {

inline void WriteSetupWord(SetupModel& setup, int32_t id, int x) {
    ZtsValue v;
    v.SetWord(uint16_t(x));
    setup.SetValue(id, v);
}

// The low 8 bits of x.
inline void WriteSetupByte(SetupModel& setup, int32_t id, int64_t x) {
    ZtsValue v;
    v.SetByte(uint8_t(x & 0xFF));
    setup.SetValue(id, v);
}

inline void WriteSetupLong(SetupModel& setup, int32_t id, int64_t x) {
    ZtsValue v;
    v.SetLong(int32_t(x));
    setup.SetValue(id, v);
}

inline void WriteSetupFloat(SetupModel& setup, int32_t id, double x) {
    ZtsValue v;
    v.SetFloat(float(x));
    setup.SetValue(id, v);
}

}  // namespace tessaro
