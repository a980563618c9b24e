// A small processed transect for the export tests: the synthetic river of
// tests/support/synthetic_transect.h with three samples of four cells, reprocessed, and
// marked so each export rule shows: sample 0 has a position and the number 2048,
// sample 1 a processed profile of two cells, sample 2 the invalid water mode and an
// invalid cell 1.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {

inline std::unique_ptr<TransectData> MakeExportTransect(int samples = 3, uint8_t cells = 4) {
    SyntheticTransect t;
    t.samples = samples;
    t.edgeSamples = 0;
    t.cells = cells;
    auto transect = std::make_unique<TransectData>();
    t.Configure(transect->setup);
    for (int32_t i = 0; i < t.samples; ++i) {
        SampleRecord sample = t.Sample(i);
        if (i == 0) sample.data.sampleNumber = 2048;
        if (i == 2) sample.data.adpProfile.velocityProfileType = 3;  // no known water mode
        EXPECT_TRUE(transect->listB.Add(sample));
    }
    transect->BuildConfigurations();
    EXPECT_TRUE(transect->Reprocess(false, false));
    for (int32_t i = 0; i < t.samples; ++i) {
        ConfigurationResult* r = transect->listB.At(i)->processed.Current();
        if (r == nullptr) continue;
        if (i == 0) {
            r->endLatitude = 45.5125;
            r->endLongitude = -73.25;
        }
        if (i == 1) r->cellCount = 2;
        if (i == 2) r->cellInvalid[1] = 1;
    }
    return transect;
}

}  // namespace tessaro
