// A synthetic stationary section as the station graphs read it: stations with their
// locations, depths, cells and averaged velocities filled in directly (no processing
// run), for the graph tests, the graph demo and the contour benchmark.
//
// MakeSection lays out a start edge at 0 m, stations every `spacing` metres, an island
// (an island start and an island end edge) in the middle when asked, and an end edge;
// the first third of the stations is under ice, the next third under ice with slush.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_sample.h"

namespace tessaro::test {

struct SectionStation {
    double location = 0;   // m
    double depth = 0;      // m
    uint16_t step = 3;     // 1 start edge, 3 station, 6 end edge, 8/9 island edges
    uint32_t surface = 0;  // 0 open, 1 ice, 2 ice with slush
    int cells = 0;
    double speed = 0.5;  // m/s near the surface
};

// tenths of a millimetre of metres.
inline int32_t Tenths(double metres) { return int32_t(std::lround(metres * 10000.0)); }

// One station record: extent halfway to its neighbours (set by the caller), cells of
// 0.25 m from 0.5 m, the velocity falling off towards the bed, SNR and signal per cell,
// four beams.
inline StationRecord MakeSectionStation(const SectionStation& in, double start, double end) {
    StationRecord r;
    StationSampleData& d = r.data;
    d.process = 2;
    d.step = in.step;
    StationSetup& s = d.stationSetup;
    s.active = 1;
    s.isEdge = in.step == 1 || in.step == 6 ? 1 : 0;
    s.isIslandEdge = in.step == 8 || in.step == 9 ? 1 : 0;
    s.midLocationInTNTHMM = Tenths(in.location);
    s.startLocationInTNTHMM = Tenths(start);
    s.endLocationInTNTHMM = Tenths(end);
    s.surfaceType = in.surface;
    s.iceDepthInTNTHMM = in.surface ? uint32_t(Tenths(0.3)) : 0;
    s.slushDepthInTNTHMM = in.surface == 2 ? uint32_t(Tenths(0.55)) : 0;
    s.iceThicknessInTNTHMM = in.surface ? uint32_t(Tenths(0.3)) : 0;
    s.nFitTypeTop = 1;
    s.dExponentTop = 1.0f / 6;
    s.nFitTypeBot = 1;
    s.dExponentBot = 1.0f / 6;
    s.stationSampleCount = 40;

    const double cellStart = 0.5, cellSize = 0.25;
    const int cells = std::clamp(in.cells, 0, int(kSampleCells));
    d.adpProfile.nbeams = 4;
    d.adpProfile.ncells = uint8_t(cells);
    StationMovingResult& mr = d.movingResult;
    mr.waterDepthInM = float(in.depth);
    mr.cellStartInM = float(cellStart);
    mr.cellSizeInM = float(cellSize);
    mr.lastGoodCellIndex = cells - 1;
    mr.firstGoodCellIndex = 0;
    mr.validCellCount = cells;
    for (int k = 0; k < cells; ++k) {
        const double z = cellStart + (k + 0.5) * cellSize;
        const double h = std::max(in.depth - z, 0.01);
        const double v = in.speed * std::pow(h / std::max(in.depth, 0.01), 1.0 / 6);
        d.avgVel[0][k] = v * 0.6;  // m/s
        d.avgVel[1][k] = v * 0.8;
        d.avgVel[2][k] = v * 0.05;
        d.avgVel[3][k] = -v * 0.05;
        for (int b = 0; b < 4; ++b) {
            d.avgVelStd[b][k] = uint8_t(60 + 10 * b);
            d.avgAmp[b][k] = int16_t(1200 - 60 * k - 10 * b);
            d.amp[b][k] = int16_t(900 - 50 * k);
        }
        mr.normalVelocityInMs[k] = v;
        mr.velocityMask[k] = 0;
    }
    StationProfile& p = r.profile;
    p.cellStart = float(cellStart);
    p.cellSize = float(cellSize);
    p.waterDepth = float(in.depth);
    p.firstGoodCell = cells > 0 ? 0 : -1;
    p.lastGoodCell = cells > 0 ? cells - 1 : -1;
    p.validCellCount = cells;
    const double cover = in.surface == 2 ? 0.55 : in.surface == 1 ? 0.3 : 0.0;
    const double top = cells > 0 ? cellStart - cover : 0.0;
    const double bottom = cells > 0 ? in.depth - (cellStart + cells * cellSize) : 0.0;
    p.topHeight = float(std::max(top, 0.0));
    p.bottomHeight = float(std::max(bottom, 0.0));
    p.middleHeight = float(cells * cellSize);
    for (int k = 0; k < cells; ++k) p.normalVelocity[k] = mr.normalVelocityInMs[k];
    p.stationResult.rotatedMiddle[1] = float(in.speed * 0.9);
    p.stationResult.rotatedTop[1] = float(in.speed);
    p.stationResult.rotatedBottom[1] = float(in.speed * 0.5);
    p.stationResult.totalQ = in.depth * in.speed;
    mr.totalInCms = p.stationResult.totalQ;
    return r;
}

// Layer velocities (east, north) that the section angle of the compass at tagline
// azimuth 0 turns into the station's middle-layer normal velocity (0.9 x its speed), for
// tests that run the section recomputation on these stations.
inline void SetLayerVelocitiesFromMiddle(StationRecord& r) {
    StationProfile& p = r.profile;
    const float v = p.stationResult.rotatedMiddle[1];
    for (float* layer : {p.meanVelocity, p.topVelocity, p.middleVelocity, p.bottomVelocity}) {
        layer[0] = -v;
        layer[1] = 0.1f * v;
    }
}

// The stations of a list of locations and depths, extents halfway to the neighbours.
inline std::vector<StationRecord> MakeStations(const std::vector<SectionStation>& list) {
    std::vector<StationRecord> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const double here = list[i].location;
        const double before = i > 0 ? (list[i - 1].location + here) / 2 : here;
        const double after = i + 1 < list.size() ? (here + list[i + 1].location) / 2 : here;
        out.push_back(MakeSectionStation(list[i], before, after));
    }
    // Section totals up to each station, for the shares of the percent graph.
    double total = 0;
    for (const StationRecord& r : out) total += r.profile.stationResult.totalQ;
    for (StationRecord& r : out) {
        // The rated discharge of the set-up is the section's total, so that the shares
        // of "% Discharge" add up to 100.
        StationUserSetupHead head = UserSetupHead(r.data);
        head.ratedDischarge = total;
        StoreUserSetupHead(head, r.data);
        r.profile.sectionResult.totalQ = total;
        r.profile.percentRatedDischarge =
            total > 0 ? float(r.profile.stationResult.totalQ / total * 100) : 0.0f;
    }
    return out;
}

// A river section: count stations between the banks (count >= 4), depths a smooth
// channel of maxDepth, an island around the middle with islandWidth stations (0: none),
// ice over the first third and ice with slush over the second.
inline std::vector<SectionStation> SectionLayout(int count, double spacing, double maxDepth,
                                                 int cells, int islandWidth) {
    std::vector<SectionStation> list;
    const int islandFirst = islandWidth > 0 ? count / 2 - islandWidth / 2 : -1;
    const int islandLast = islandWidth > 0 ? islandFirst + islandWidth - 1 : -2;
    for (int i = 0; i < count; ++i) {
        SectionStation s;
        s.location = i * spacing;
        const double t = double(i) / (count - 1);
        s.depth = maxDepth * std::sin(3.14159265358979 * t) * (0.85 + 0.15 * std::cos(9 * t));
        s.step = 3;
        if (i == 0) s.step = 1, s.depth = 0.4;
        else if (i == count - 1) s.step = 6, s.depth = 0.0;
        else if (i == islandFirst - 1) s.step = 8;
        else if (i == islandLast + 1) s.step = 9;
        if (i >= islandFirst && i <= islandLast) continue;  // the island: no station
        s.surface = i < count / 3 ? 1 : i < 2 * count / 3 ? 2 : 0;
        if (s.step == 8 || s.step == 9) s.depth = std::max(0.6, s.depth * 0.3);
        // Cells down to the side-lobe limit, 6 percent of the depth above the bed.
        const int fit = int((0.94 * s.depth - 0.5) / 0.25);
        s.cells = s.step == 3 ? std::clamp(std::min(fit, cells), 0, cells) : 0;
        s.speed = 0.3 + 0.5 * std::sin(3.14159265358979 * t);
        list.push_back(s);
    }
    return list;
}

}  // namespace tessaro::test
