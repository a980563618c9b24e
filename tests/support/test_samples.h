// Measurement samples for tests, built through the SampleData layout: every block holds
// a pattern of its own (so a slice cut from the wrong offset shows), the header and the
// counts are set by name.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "records/sample_data.h"

namespace tessaro {

inline SampleData MakeTestSample(uint32_t sampleNumber, uint8_t cells = 20, uint16_t process = 1) {
    SampleData s;
    auto* bytes = reinterpret_cast<uint8_t*>(&s);
    for (uint32_t i = 0; i < sizeof s; ++i) bytes[i] = uint8_t(i * 7 + (i >> 8) + sampleNumber);
    s.process = process;
    s.step = 3;
    s.adpSampleNumber = 1000 + sampleNumber;
    s.sampleNumber = sampleNumber;
    s.sampleTime = 846720000000000 + int64_t(sampleNumber) * 1000000;
    s.actualSampleTime = s.sampleTime + 250;
    std::memset(s.status, 0, sizeof s.status);
    std::memcpy(s.status, "ok", 2);
    s.adpProfile.ncells = cells;
    s.gpsNavCount = 3;
    for (uint32_t b = 0; b < kSampleBeams; ++b) {
        for (uint32_t i = 0; i < kSampleCells; ++i) {
            s.vel[b][i] = int16_t(100 * b + i);
            s.amp[b][i] = int16_t(-int32_t(200 * b + i));
            s.velStd[b][i] = uint8_t(b * 16 + i);
            s.velCorrelation[b][i] = uint8_t(255 - b * 16 - i);
            s.processedVelocity[b][i] = int32_t(0x10000 * (b + 1)) + int32_t(5000 + 10 * b + i);
        }
    }
    return s;
}

}  // namespace tessaro
