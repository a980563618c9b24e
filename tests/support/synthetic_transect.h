// A synthetic moving-boat transect with a closed-form discharge, for the reprocessing
// tests and benchmark: a river of depth D whose water flows east with u = a z^(1/6)
// (z the height above the bed), crossed by a boat whose bottom track gives a constant
// apparent ground velocity of (0, groundNorth) m/s, one sample a second. The samples are
// in beam coordinates through an identity instrument matrix and no earth matrix, so the
// beam velocities are the east, north, up and error velocities themselves; every cell
// holds the layer mean of u over its own depth (in 0.1 mm/s) and the depth of both the
// vertical beam and the bottom track puts exactly `cells` cells above the side-lobe
// limit. The first `edgeSamples` samples are the start edge, the last ones the end edge.
//
// The discharge of a transect sample is then s x groundNorth x (a / e1) x D^e1 (e1 =
// 7/6, s = +1 for a start on the left bank) per second, split at zt and zb as the power
// law says. Header only; plain values, any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/numeric.h"
#include "catalogue/setup_model.h"
#include "catalogue/transect_data.h"
#include "processing/discharge.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"
#include "records/sample_data.h"
#include "records/zts_types.h"

namespace tessaro {

struct SyntheticTransect {
    int32_t samples = 20;
    int32_t edgeSamples = 3;
    uint8_t cells = 20;
    double coefficient = 0.8;  // a, m/s at 1 m above the bed
    double groundNorth = 1.0;  // m/s, the bottom track's north velocity
    uint16_t cellSizeMm = 250;
    uint16_t cellStartMm = 250;  // range to the top of cell 0
    uint16_t blankMm = 300;      // blank plus pulse 0.6 m
    uint16_t transmitMm = 300;
    float transducerDepth = 0.25f;  // m
    int64_t firstTime = 846720000000000;

    static constexpr double kE1 = 7.0 / 6.0;

    // Range to the bed below the transducer: blank plus pulse and half a cell below the
    // last cell, so exactly `cells` cells lie above the side-lobe limit.
    uint32_t BedRangeMm() const {
        return uint32_t(blankMm) + transmitMm + uint32_t(cells) * cellSizeMm + cellSizeMm / 2;
    }
    double Depth() const { return transducerDepth + BedRangeMm() / 1000.0; }
    double TopOfMeasured() const { return Depth() - (transducerDepth + cellStartMm / 1000.0); }
    double BottomOfMeasured() const { return TopOfMeasured() - cells * cellSizeMm / 1000.0; }
    // The integral of u from z2 to z1 (m^2/s).
    double Integral(double z1, double z2) const {
        return coefficient / kE1 * (std::pow(z1, kE1) - std::pow(z2, kE1));
    }

    int Step(int32_t i) const { return i < edgeSamples ? 2 : i >= samples - edgeSamples ? 4 : 3; }

    SampleRecord Sample(int32_t i) const {
        SampleRecord record;
        SampleData& s = record.data;
        s.process = 1;
        s.step = uint16_t(Step(i));
        s.sampleNumber = uint32_t(i);
        s.sampleTime = firstTime + int64_t(i) * 1000000;
        s.actualSampleTime = s.sampleTime;
        const uint16_t interval = 1000;
        std::memcpy(s.userSetup, &interval, sizeof interval);

        SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
        system.nxdcrConfigs = 1;
        system.frequency[0] = 1000;
        std::memset(system.instrumentMatrix, 0, sizeof system.instrumentMatrix);
        std::memset(system.earthMatrix, 0, sizeof system.earthMatrix);
        for (int k = 0; k < 4; ++k) system.instrumentMatrix[0][k * 5] = kFixedOne;
        StoreBlock(system, s.system);

        SampleAdpProfile& p = s.adpProfile;
        p.nbeams = 4;
        p.transducerType = 0;
        p.coordSystem = 0;
        p.ncells = cells;
        p.transducerDepth = uint16_t(std::lround(transducerDepth * 1000));
        p.npings = 10;
        p.transmitLength = transmitMm;
        p.blankDistance = blankMm;
        p.cellSize = cellSizeMm;
        p.velUnits = 1;  // 0.1 mm/s
        p.cellStart = cellStartMm;
        const double depth = Depth(), cell = cellSizeMm / 1000.0;
        const double firstCellDepth = transducerDepth + cellStartMm / 1000.0;
        for (uint32_t c = 0; c < kSampleCells; ++c) {
            const double zTop = depth - (firstCellDepth + c * cell);
            const double u = c < cells ? Integral(zTop, zTop - cell) / cell : 0.0;
            s.vel[0][c] = int16_t(std::lround(u * 10000));
            s.vel[1][c] = int16_t(c < cells ? std::lround(groundNorth * 10000) : 0);
            s.vel[2][c] = 0;
            s.vel[3][c] = 0;
            for (uint32_t b = 0; b < kSampleBeams; ++b) {
                s.amp[b][c] = 200;  // 20 dB
                s.velCorrelation[b][c] = 90;
            }
        }

        SampleBottomTrackBlock bt{};
        bt.nbeams = 4;
        bt.npings = 5;
        bt.goodPings = 5;
        bt.coordSystem = 0;
        for (uint32_t& r : bt.beamRange) r = BedRangeMm();
        bt.vel[1] = int16_t(std::lround(groundNorth * 1000));
        bt.range = BedRangeMm();
        StoreBlock(bt, s.adpBtrack);

        SampleDepthSounderBlock sounder = LoadBlock<SampleDepthSounderBlock>(s.depthSounder);
        sounder.npings = 5;
        sounder.goodPings = 5;
        sounder.range = BedRangeMm();
        StoreBlock(sounder, s.depthSounder);

        SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(s.adpSensors);
        sensors.temperature = 1000;
        sensors.heading = 0;
        sensors.headingSource = 1;
        StoreBlock(sensors, s.adpSensors);

        SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
        gps.utcStart = -1;
        gps.utcEnd = -1;
        StoreBlock(gps, s.gps);
        return record;
    }

    // The sample as a recording of the transect carries it: the setup of Configure (with
    // the given coordinate system) in its UserSetup and ExtrapolationSetup blocks, so an
    // opened file sets the model up itself, and a GPS fix moving north with the boat.
    SampleData RecordedSample(int32_t i, int8_t coordinateSystem = 2) const {
        SampleData s = Sample(i).data;
        auto setup = LoadBlock<SampleUserSetupBlock>(s.userSetup);
        setup.coordinateSystem = coordinateSystem;
        setup.velocityReference = 1;
        setup.trackReference = 1;
        setup.depthReference = 0;
        setup.startEdge = 0;
        setup.distanceToBank1 = 4.0f;
        setup.edgeMethod1 = 2;
        setup.distanceToBank2 = 4.0f;
        setup.edgeMethod2 = 2;
        setup.screeningDistance = 300;
        StoreBlock(setup, s.userSetup);

        ExtrapolationSettings fits{};
        fits.top = {1, 0, 0, 0, 1.0f / 6.0f, 0};
        fits.bottom = {1, 0, 0, 0, 1.0f / 6.0f, 0};
        std::memcpy(s.extrapolationSetup, &fits, sizeof fits);

        auto gps = LoadBlock<SampleGpsBlock>(s.gps);
        constexpr double kMetresPerDegree = 111320.0;
        const double latitude = 48.0 + i * groundNorth / kMetresPerDegree;
        const int32_t utc = 36000 + i;
        gps.ggaValid = 1;
        gps.ggaSystemTimeStamp = s.sampleTime;
        gps.ggaUtcTimeOfDay = utc;
        gps.ggaLatitude = latitude;
        gps.ggaLongtitude = 11.0;
        gps.ggaFixQuality = 1;
        gps.ggaSateliteCount = 9;
        gps.ggaHorizDilution = 0.9f;
        gps.vtgValid = 1;
        gps.vtgSystemTimeStamp = s.sampleTime;
        gps.vtgSpeedOverGroundA = float(groundNorth * 3600.0 / 1852.0);  // knots
        gps.systemTimeStampStart = s.sampleTime;
        gps.utcStart = utc;
        gps.latitudeStart = latitude;
        gps.longitudeStart = 11.0;
        gps.systemTimeStampEnd = s.sampleTime + 900000;
        gps.utcEnd = utc;
        gps.latitudeEnd = latitude + 0.9 * groundNorth / kMetresPerDegree;
        gps.longitudeEnd = 11.0;
        StoreBlock(gps, s.gps);
        return s;
    }

    // The setup of the transect in both copies of the model: ENU, bottom-track reference,
    // vertical-beam depth, power fits with exponent 1/6, sloped banks of 4 m.
    void Configure(SetupModel& setup, uint16_t coordinateSystem = 2) const {
        auto set = [&](int32_t id, double value) {
            (void)setup.SetValue(id, ZtsValue(value), nullptr, true);
        };
        set(20001, 0);  // start on the left bank
        set(20004, coordinateSystem);
        set(20005, 1);
        set(20006, 1);
        set(20007, 0);
        set(20009, transducerDepth);
        set(20010, 0.3);
        set(20011, 4.0);
        set(20013, 2);
        set(20014, 4.0);
        set(20016, 2);
        set(20018, 1);
        set(20020, 1.0 / 6.0);
        set(20022, 1);
        set(20024, 1.0 / 6.0);
        set(20043, 1);
    }

    // The transect of a live moving-boat session as it holds a recording: process 1, the
    // setup of Configure, every RecordedSample in list B (each passed through adjust(i,
    // record) first) and reprocessed, the cursor on the last sample. False when the list
    // cannot grow or the reprocessing fails.
    template <class Adjust>
    bool Record(TransectData& transect, Adjust adjust) const {
        transect.process = 1;
        Configure(transect.setup);
        for (int32_t i = 0; i < samples; ++i) {
            SampleRecord r;
            r.data = RecordedSample(i);
            adjust(i, r);
            if (!transect.listB.Add(r)) return false;
        }
        if (!transect.Reprocess(false, false)) return false;
        transect.listB.cursor = samples - 1;
        return true;
    }
};

}  // namespace tessaro
