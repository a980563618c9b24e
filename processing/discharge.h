// The discharge steps of the per-sample processing: cell geometry and depth, the valid
// cells, the measured, top and bottom parts of a sample's discharge with the power,
// constant and three-point fits, the mean flow velocity, the speeds, and the running
// totals of the transect (top, measured, bottom, edges, total, area, flow direction).
// Each step reads the sample's raw blocks and writes one ConfigurationResult: the one of
// the configuration being processed.
//
// Units: lengths in metres, velocities in m/s, times in seconds, discharges in m^3/s.
// Heights of the layers are measured upward from the bed: with water depth D the top of
// the measured layer lies at zt = D - (first good cell x cell size + first-cell depth),
// its bottom at zb = zt - (last good - first good + 1) x cell size.
//
// Speed: a transect is reprocessed sample by sample for every configuration, so these
// steps allocate nothing and walk the result's cell arrays once or twice. What they need
// of a configuration is taken out of its setup block once per configuration
// (DischargeParameters::Load), not once per sample.
//
// Pure computation on the caller's blocks, any thread; the tables of DischargeParameters
// are borrowed and must outlive the calls. Nothing fails: a missing depth or no valid
// cell gives zero discharge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ctd_cast.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/setup_block.h"
#include "records/sample_data.h"

namespace tessaro {

#pragma pack(push, 1)

// The extrapolation settings: the top and bottom fits and the discarded cells near the
// bed. The same 36 bytes as the sample's "ExtrapolationSetup" table and as the words
// from the top fit on in the setup block.
struct ExtrapolationSettings {
    // fitType: top 0 constant, 1 power, 2 three-point; bottom 0 constant, 1 power, 2 no
    // slip. entireProfile: 0 the entire profile, 1 the given number of cells, 2 (bottom
    // only) the given percentage of the profile (the byte after entireProfile).
    SetupExtrapolationFit top;
    SetupExtrapolationFit bottom;
    uint8_t discardType;  // 0 by cells, 1 by percent
    uint8_t spare[3];
    int32_t discardCells;
    float discardPercent;
};

#pragma pack(pop)

static_assert(sizeof(ExtrapolationSettings) == 36);
static_assert(sizeof(ExtrapolationSettings) == sizeof(SampleData::extrapolationSetup));
static_assert(offsetof(ExtrapolationSettings, bottom) == 12);
static_assert(offsetof(ExtrapolationSettings, discardCells) == 28);
static_assert(offsetof(SetupBlock, discardPercent) - offsetof(SetupBlock, top) ==
              offsetof(ExtrapolationSettings, discardPercent));

// Fit codes of the extrapolation settings.
inline constexpr uint8_t kFitConstant = 0;
inline constexpr uint8_t kFitPower = 1;
inline constexpr uint8_t kFitThreePoint = 2;  // top
inline constexpr uint8_t kFitNoSlip = 2;      // bottom
inline constexpr int kFitTop = 0;
inline constexpr int kFitBottom = 1;

// The beam angle of the slant beams, for the CTD range correction.
inline constexpr double kSlantBeamAngle = 0.4363323129985825;  // 25 degrees

// What the discharge steps read of one configuration and of the processing around it.
struct DischargeParameters {
    // Takes the configuration's words (transducer depth, screening distance, depth
    // reference, start edge, extrapolation settings) out of its setup block; the other
    // members stay as they are.
    void Load(const ProcessingConfiguration& configuration);

    float soundSpeedRatio = 1;    // current / field sound speed
    float transducerDepth = 0;    // m
    float screeningDistance = 0;  // m: cells whose top lies above it are invalid
    uint16_t depthReference = 0;  // 0 vertical beam, 1 bottom track
    float startEdgeSign = 1;      // +1 start edge on the left bank, -1 on the right
    bool cellScreening = true;    // the thresholds' cell screening switch
    ExtrapolationSettings extrapolation{};

    // CTD range correction: with ctdCorrection set the vertical-beam and bottom-track
    // ranges are converted through the ray tables (depth and two-way travel time from
    // the surface, both growing down the table) instead of being scaled by the ratio.
    bool ctdCorrection = false;
    double fieldSoundSpeed = 0;  // m/s, the sound speed the instrument measured with
    const RayTableEntry* verticalTable = nullptr;
    int32_t verticalCount = 0;
    const RayTableEntry* slantTable = nullptr;
    int32_t slantCount = 0;
};

// The process and step of the sample being processed (process 1 moving boat, 2 station;
// steps 2 start edge, 3 in transect, 4 end edge).
struct SampleStep {
    int32_t process = 0;
    int32_t step = 0;
    bool IsEdge() const { return step == 2 || step == 4; }
};

// A power fit u = b x z^(e1 - 1) through a span of cells (b the coefficient), or a
// constant unit discharge a (when b is 0).
struct PowerFit {
    double constant = 0;
    double coefficient = 0;
    float exponentPlusOne = 0;
};

// Transducer depth, first-cell depth, cell size and blank-plus-pulse of the sample,
// scaled by the sound-speed ratio; cells whose top does not lie below the screening
// distance are marked invalid.
void ComputeCellGeometry(const SampleData& sample, const DischargeParameters& p,
                         ConfigurationResult& r);

// The measured depths below the transducer (m) from a sample's "DepthSounder" and
// "AdpBtrack" blocks: the vertical beam (with good pings and a range), the mean of the
// non-zero bottom-track beam ranges (with good pings) and the shallowest of them, each
// scaled by the ratio or converted through the CTD ray tables.
struct MeasuredDepths {
    bool hasVertical = false;
    bool hasBottomTrack = false;
    bool hasShallowest = false;
    float vertical = 0;
    float bottomTrack = 0;
    float shallowest = 0;
};
MeasuredDepths MeasureDepths(const uint8_t (&depthSounder)[16], const uint8_t (&adpBtrack)[64],
                             const DischargeParameters& p);

// Vertical-beam, bottom-track mean and shallowest bottom-track depth (below the
// transducer) and the water depth by the depth reference; a missing depth falls back to
// the other source, then to the previous sample's result (null: 0).
void ComputeDepth(const SampleData& sample, const ConfigurationResult* previous,
                  const DischargeParameters& p, ConfigurationResult& r);

// A range (m, as the instrument computed it with the field sound speed) converted to a
// depth below the transducer through a ray table, for a beam at the angle (radians) from
// vertical. A table of fewer than two entries, or no field sound speed, scales the range
// by the ratio instead.
double ConvertRangeWithProfile(const RayTableEntry* table, int32_t count,
                               const DischargeParameters& p, double range, double angle);

// First good cell, last good cell and good count among the cells above the bed's side
// lobe (-1, -1, 0 when none); with cell screening every cell after the last good one is
// marked invalid.
void FindValidCells(ConfigurationResult& r, const DischargeParameters& p);

// The sample's discharge: valid cells, the measured layer, the top and bottom fits, the
// mean flow velocity, the unit discharge of every cell; zero parts in the edge steps.
void ComputeDischarge(SampleStep pair, ConfigurationResult& r, const DischargeParameters& p);

// The fit of the top (which 0) or bottom (1) layer; sets the layer's velocity pair.
// False, with the fit zeroed, without a result.
bool FitTopBottom(ConfigurationResult* r, const ExtrapolationSettings& x, int which, PowerFit& fit);

// The mean of the power fit between heights z1 and z2: 0 when they are equal, the
// constant when the coefficient is 0, else b x (z1^e1 - z2^e1) / (z1 - z2).
double PowerLawLayerMean(double constant, double coefficient, float exponentPlusOne, double z1,
                         double z2);

// Over the cells first .. first + count - 1: the sum of the valid cells' unit discharges
// divided by (last used - first used + 1), the first and last valid cell (-1 when none)
// and the mean east and north water velocity of the valid cells.
double MeanOfCells(const ConfigurationResult& r, int32_t first, int32_t count, int32_t* firstUsed,
                   int32_t* lastUsed, float velocity[2]);

// MeanOfCells over the cells the top (which 0) or bottom (1) fit uses.
double SelectFitCells(const ConfigurationResult& r, const ExtrapolationSettings& x, int which,
                      int32_t* first, int32_t* last, float velocity[2]);

// Least squares v = slope x z + intercept of one component (0 east, 1 north) over the
// first three valid cells from the first good one, z the depth of the cell's centre; the
// intercept is then put through the first of them. False when there are not three.
bool FitThreeCells(const ConfigurationResult& r, int component, double* slope, double* intercept);

// The top velocity pair of the three-point fit.
void TopThreePoint(ConfigurationResult& r);

// Boat speed, water speed and their ratio; in process 1 also the top, measured and
// bottom speeds and the mean flow speed. Nothing in process 0 or the edge steps.
void ComputeSpeeds(SampleStep pair, ConfigurationResult& r);

// The running totals of the transect after this sample: the previous sample's totals
// (none: zero) with this sample's parts added, the edges of this sample, the flow angle
// and the area (swept area plus the edge areas this sample holds in `area`).
void AccumulateTotals(SampleStep pair, ConfigurationResult& r, const ConfigurationResult* previous);

}  // namespace tessaro
