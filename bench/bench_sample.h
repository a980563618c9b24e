// The measurement sample the benchmarks write: every byte patterned, a typical river
// profile of 60 cells and two GPS navigation rows.
#pragma once

#include <cstdint>

#include "records/sample_data.h"

namespace tessaro {

inline SampleData BenchSample(uint32_t n) {
    SampleData s;
    auto* bytes = reinterpret_cast<uint8_t*>(&s);
    for (uint32_t i = 0; i < sizeof s; ++i) bytes[i] = uint8_t(i * 7 + n);
    s.process = 1;
    s.step = 3;
    s.sampleNumber = n;
    s.adpProfile.ncells = 60;
    s.gpsNavCount = 2;
    s.waterDepth = int32_t(20000 + n);
    return s;
}

}  // namespace tessaro
