// A stationary sample as the instrument sends one: four beams, identity instrument
// matrix (18 fraction bits) and a zero earth matrix, so the XYZ and ENU velocities are
// the beam velocities themselves; cells of 250 mm from 500 mm below the transducer,
// bottom track and vertical beam 2 m below it, strong amplitudes.
#pragma once

#include <cstdint>

#include "processing/sample_blocks.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_sample.h"

namespace tessaro::test {

inline void SetFirmware(StationSampleData& s, char letter) {
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    system.firmwareVersion = int8_t(letter);
    StoreBlock(system, s.system);
}

// velocity: the cells' components 0 and 1 in mm/s.
inline StationRecord MakeMeasuredRecord(int16_t east = 300, int16_t north = 400,
                                        uint8_t cells = 10) {
    StationRecord r;
    StationSampleData& s = r.data;
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    system.firmwareVersion = 'V';
    system.frequency[0] = 1000;
    for (int i = 0; i < 4; ++i) system.instrumentMatrix[0][i * 5] = 1 << 18;
    StoreBlock(system, s.system);

    StationUserSetupHead head = UserSetupHead(s);
    head.avgInterval = 1000;
    head.coordinateSystem = 2;
    head.trackReference = 1;
    StoreUserSetupHead(head, s);

    SampleAdpProfile& p = s.adpProfile;
    p.nbeams = 4;
    p.ncells = cells;
    p.npings = 10;
    p.cellStart = 500;
    p.cellSize = 250;
    for (uint8_t i = 0; i < cells; ++i) {
        for (int b = 0; b < 4; ++b) s.amp[b][i] = 200;
        s.vel[0][i] = east;
        s.vel[1][i] = north;
    }
    SampleBottomTrackBlock bt{};
    bt.npings = bt.goodPings = 10;
    for (int b = 0; b < 4; ++b) bt.beamRange[b] = 2000;
    StoreBlock(bt, s.adpBtrack);
    SampleDepthSounderBlock vb{};
    vb.npings = vb.goodPings = 10;
    vb.range = 2000;
    StoreBlock(vb, s.depthSounder);

    s.stationSetup.stationSampleCount = 1;
    s.stationSetup.isStationMeasurement = 1;
    s.step = 3;
    s.process = 2;
    return r;
}

}  // namespace tessaro::test
