// A small stored stationary measurement written by the program's own writer: two
// stations and one sample between stations, with an empty site block, for the tests that
// open ".sta" files in the stationary program's windows.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/measurement_file.h"
#include "stationary/measurement/station_sample_writer.h"
#include "tests/support/station_samples.h"

namespace tessaro::test {

inline void WriteTwoStationMeasurement(const std::string& path) {
    MeasurementFileWriter file;
    file.BuildStationDefinitions();
    ZcpSystemInfo system;
    system.definitionVersion = 231;
    ZtsDefinitionList definitions;
    // The site block: its 16-bit length, a reserved byte and 2048 bytes.
    std::vector<uint8_t> site(3 + 2048, 0);
    site[1] = uint8_t(2048 >> 8);
    EXPECT_TRUE(file.Create(path, system, site.data(), site.size(), false, &definitions, {}));
    StationSampleWriter writer;
    for (uint16_t id : {1, 2}) {
        StationRecord r = MakeMeasuredRecord();
        r.data.stationSetup.stationId = id;
        r.data.stationSetup.stationSampleCount = 1;
        r.data.step = 3;
        EXPECT_TRUE(writer.WriteSample(file, r.data));
    }
    StationRecord loose = MakeMeasuredRecord();
    loose.data.stationSetup.isStationMeasurement = 0;
    EXPECT_TRUE(writer.WriteSample(file, loose.data));
    EXPECT_TRUE(file.Close());
}

}  // namespace tessaro::test
