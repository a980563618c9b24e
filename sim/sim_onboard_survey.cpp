#include "sim/sim_onboard_survey.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/numeric.h"
#include "processing/sample_blocks.h"

namespace tessaro::sim {

namespace {

constexpr double kSurveyMetresPerDegree = 111320.0;  // of latitude, on the sphere the fixes use
constexpr int16_t kInvalidVelocity = 32767;
constexpr uint16_t kNoHeading = 0xFFFF;
constexpr uint32_t kStepMoving = 3;
// Share of the bank's rectangle an edge of triangular bed carries.
constexpr double kTriangularEdge = 0.3535;

// Row of each reference the stream fills, in the order of SimOnboardSurvey::last_.
constexpr int kReferenceOf[3] = {1, 2, 3};  // bottom track, GPS fix, GPS speed

struct EastNorth {
    double east = 0;
    double north = 0;
};

double Cross(EastNorth a, EastNorth b) { return a.east * b.north - a.north * b.east; }

// An instrument-frame (x, y) pair turned into east and north by the heading.
EastNorth ToEarth(double x, double y, double headingDegrees) {
    const double h = headingDegrees * std::numbers::pi / 180.0;
    return {x * std::cos(h) + y * std::sin(h), -x * std::sin(h) + y * std::cos(h)};
}

// Four beam velocities (mm/s) turned into east and north (m/s) as the instrument does it:
// through its instrument matrix, then its earth matrix, or (an earth matrix of zeros)
// turned by the heading. False when a beam is invalid.
bool BeamsToEarth(const SampleData& s, const int16_t (&beams)[4], double heading, EastNorth& out) {
    const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    double xyz[3] = {};
    for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < 4; ++j) {
            if (beams[j] == kInvalidVelocity) return false;
            xyz[r] += double(system.instrumentMatrix[0][r * 4 + j]) / kFixedOne * beams[j] * 0.001;
        }
    }
    const int32_t* e = system.earthMatrix;
    if (std::all_of(e, e + 16, [](int32_t v) { return v == 0; })) {
        out = ToEarth(xyz[0], xyz[1], heading);
        return true;
    }
    out = {(e[0] * xyz[0] + e[1] * xyz[1] + e[2] * xyz[2]) / kFixedOne,
           (e[4] * xyz[0] + e[5] * xyz[1] + e[6] * xyz[2]) / kFixedOne};
    return true;
}

// The sample's profile: each valid cell's velocity relative to the instrument (east,
// north, m/s), and the depths of the layers above, within and below the measured cells.
struct Profile {
    EastNorth cells[kSampleCells];
    int count = 0;
    double cellSize = 0;  // m
    double top = 0, bottom = 0;
    double depth = 0;
};

Profile ReadProfile(const SampleData& s, double heading) {
    Profile p;
    const SampleAdpProfile& a = s.adpProfile;
    p.cellSize = a.cellSize * 0.001;
    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
    p.depth = (double(bt.range) + a.transducerDepth) * 0.001;
    const uint32_t cells = a.ncells < kSampleCells ? a.ncells : kSampleCells;
    double lastBottom = 0;
    for (uint32_t i = 0; i < cells; ++i) {
        const double cellBottom =
            (a.transducerDepth + a.cellStart + (i + 1.0) * a.cellSize) * 0.001;
        if (cellBottom > p.depth) break;
        const int16_t beams[4] = {s.vel[0][i], s.vel[1][i], s.vel[2][i], s.vel[3][i]};
        if (!BeamsToEarth(s, beams, heading, p.cells[p.count])) continue;
        ++p.count;
        lastBottom = cellBottom;
    }
    if (p.count > 0) {
        p.top = (a.transducerDepth + a.cellStart) * 0.001;
        p.bottom = p.depth - lastBottom;
    }
    return p;
}

// The boat's displacement over the sample as each reference sees it, m east and north;
// false when the reference has none.
bool Displacement(const SampleData& s, int reference, double seconds, double heading,
                  EastNorth& out) {
    if (reference == 1) {
        const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
        EastNorth bottom;
        if (!BeamsToEarth(s, bt.vel, heading, bottom)) return false;
        out = {-bottom.east * seconds, -bottom.north * seconds};
        return true;
    }
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    if (gps.latitudeStart == 0 && gps.longitudeStart == 0) return false;
    const double metresEast =
        kSurveyMetresPerDegree *
        std::cos(0.5 * (gps.latitudeStart + gps.latitudeEnd) * std::numbers::pi / 180.0);
    out = {(gps.longitudeEnd - gps.longitudeStart) * metresEast,
           (gps.latitudeEnd - gps.latitudeStart) * kSurveyMetresPerDegree};
    return true;
}

}  // namespace

void SimOnboardSurvey::Fill(SampleData& s) {
    const SampleUserSetupBlock setup = LoadBlock<SampleUserSetupBlock>(s.userSetup);
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(s.adpSensors);
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    const double heading = sensors.heading == kNoHeading ? 0.0 : sensors.heading * 0.01;
    const double seconds = setup.avgInterval * 0.001;

    // A new file, a gap or the step into moving: the track starts here.
    const bool restart = !have_ || s.sampleNumber != previousNumber_ + 1 ||
                         (s.step == kStepMoving && previousStep_ != kStepMoving);
    if (restart) {
        for (SampleSurveyRow& row : last_) row = SampleSurveyRow{};
    }
    have_ = true;
    previousNumber_ = s.sampleNumber;
    previousStep_ = s.step;

    const Profile profile = ReadProfile(s, heading);
    for (int k = 0; k < kReferences; ++k) {
        const int reference = kReferenceOf[k];
        SampleSurveyRow row = last_[k];
        EastNorth moved;
        if (!Displacement(s, reference, seconds, heading, moved)) continue;
        const EastNorth boat{moved.east / seconds, moved.north / seconds};
        const double speed = std::hypot(boat.east, boat.north);

        row.startPosition[0] = row.endPosition[0];
        row.startPosition[1] = row.endPosition[1];
        row.startTrackDist = row.endTrackDist;
        row.startTrackDmg = row.trackDmg;
        row.endPosition[0] = float(row.startPosition[0] + moved.east);
        row.endPosition[1] = float(row.startPosition[1] + moved.north);
        row.endTrackDist = float(row.startTrackDist + std::hypot(moved.east, moved.north));
        row.trackDmg = float(std::hypot(row.endPosition[0], row.endPosition[1]));
        row.startLatitude = gps.latitudeStart;
        row.startLongitude = gps.longitudeStart;
        row.endLatitude = gps.latitudeEnd;
        row.endLongitude = gps.longitudeEnd;
        row.boatSpeed = float(speed);

        // The water over ground: the velocity relative to the instrument plus the boat's.
        // Discharges as the host counts them: positive for water that crosses the track
        // from the boat's starboard side to port on a transect from the left bank
        // (sign turned for one from the right bank).
        const double sign = setup.startEdge == 1 ? -1.0 : 1.0;
        const auto through = [&](EastNorth water) { return sign * Cross(boat, water); };
        EastNorth mean;
        double measured = 0;
        for (int i = 0; i < profile.count; ++i) {
            const EastNorth water{profile.cells[i].east + boat.east,
                                  profile.cells[i].north + boat.north};
            mean.east += water.east / profile.count;
            mean.north += water.north / profile.count;
            measured += through(water) * profile.cellSize * seconds;
        }
        row.meanFlowVel[0] = float(mean.east);
        row.meanFlowVel[1] = float(mean.north);
        row.waterSpeed = float(std::hypot(mean.east, mean.north));
        double angle = std::atan2(mean.east, mean.north) * 180.0 / std::numbers::pi;
        if (angle < 0) angle += 360.0;
        row.meanFlowAngle = float(angle);

        // Velocities along and across the boat's track, of the mean, the first (top) and
        // the last (bottom) cell.
        // A boat held still (at an edge) takes the direction of its track so far.
        const double made = std::hypot(row.endPosition[0], row.endPosition[1]);
        const EastNorth along =
            speed > 0  ? EastNorth{boat.east / speed, boat.north / speed}
            : made > 0 ? EastNorth{row.endPosition[0] / made, row.endPosition[1] / made}
                       : EastNorth{0, 1};
        const auto rotate = [&](EastNorth v, float* out) {
            out[0] = float(v.east * along.east + v.north * along.north);
            out[1] = float(Cross(v, along));
        };
        rotate(mean, row.rotatedMeanVel);
        rotate(mean, row.rotatedMidVel);
        if (profile.count > 0) {
            const EastNorth first{profile.cells[0].east + boat.east,
                                  profile.cells[0].north + boat.north};
            const EastNorth last{profile.cells[profile.count - 1].east + boat.east,
                                 profile.cells[profile.count - 1].north + boat.north};
            rotate(first, row.rotatedTopVel);
            rotate(last, row.rotatedBotVel);
            // The unmeasured layers carry the velocity of the cell next to them.
            row.topInCms += float(through(first) * profile.top * seconds);
            row.botInCms += float(through(last) * profile.bottom * seconds);
        }
        row.midInCms += float(measured);
        row.areaInM3 += float(profile.depth * speed * seconds);

        // The edges: the start bank once the boat has left it, the end bank at the end
        // edge, each a triangle of the bank's distance at this depth and velocity.
        // Distances: bank 1 is the left bank, bank 2 the right one.
        const auto edge = [&](float distance) {
            return float(kTriangularEdge * -sign * row.rotatedMeanVel[1] * profile.depth *
                         distance);
        };
        const bool startsLeft = setup.startEdge == 0;
        const float startBank = startsLeft ? setup.distanceToBank1 : setup.distanceToBank2;
        const float endBank = startsLeft ? setup.distanceToBank2 : setup.distanceToBank1;
        if (s.step >= kStepMoving) (startsLeft ? row.leftInCms : row.rightInCms) = edge(startBank);
        if (s.step == 4) (startsLeft ? row.rightInCms : row.leftInCms) = edge(endBank);
        row.totalInCms =
            row.topInCms + row.midInCms + row.botInCms + row.leftInCms + row.rightInCms;

        last_[k] = row;
        std::memcpy(s.survey[SurveyRowOfReference(reference)], &row, sizeof row);
    }
    // The system's own row is that of the track the instrument runs with.
    const int track = setup.trackReference;
    if (track >= 1 && track <= kReferences)
        std::memcpy(s.survey[SurveyRowOfReference(0)], &last_[track - 1], sizeof last_[0]);
}

}  // namespace tessaro::sim
