// What the side bar of a stationary session window shows, without a window: the step
// buttons per measurement step, the rows of the current station sample grouped by
// catalogue group with their menu, the instrument alignment against the tagline, the
// station countdown, the compass alert of each station and the status strip's pictures.
// The window in stationary/ui binds these to its controls.
//
// The alert state and its calibrated limits belong to one side bar, so to one session:
// two open sessions never share an alert, and the limits are read again at the start
// of each measurement (StartMeasurement). User-interface thread only; the catalogue is
// borrowed and outlives everything here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/side_bar_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

class StationSetupModel;

// ---- step buttons ----

// The buttons of a stationary measurement step: texts with "[F5]" and "[F8]"; the first
// button of step 1 also clears the compass counts (startEdgeArmed).
StepButtons StationStepButtonsFor(int32_t step);

// ---- values ----

// The instrument's alignment to the tagline, degrees in (-180, 180]: azimuth (setup
// value 20003) and the sample's stored 10150 value, both in hundredths of a degree.
double InstrumentAlignment(double azimuthHundredths, double storedHundredths);
std::string InstrumentAlignmentText(double azimuthHundredths, double storedHundredths);

struct StationCountdown {
    int32_t value = 0;
    int32_t total = 0;
    bool operator==(const StationCountdown&) const = default;
};
// The countdown of the current sample (null: none).
StationCountdown StationCountdownFor(const StationRecord* sample, bool connected, bool live);

// ---- compass alert ----

// What the alert reads of one sample, in display units.
struct StationCompassReading {
    bool active = true;
    int32_t sampleCount = 0;  // StationSampleCount: 1 for a station's first sample
    double pitch = 0, roll = 0, magneticError = 0;
    double minPitch = 0, maxPitch = 0, minRoll = 0, maxRoll = 0;  // 10206 to 10209
};
StationCompassReading ReadCompassValues(const StationParameterCatalog& catalog,
                                        const StationRecord& sample);

class StationCompassAlert {
public:
    // Forgets the limits: the next sample that reaches the check reads them again. Both
    // checks are armed.
    void StartMeasurement();
    // One live sample. False when the sample is not checked (inactive station); then
    // nothing is to be handed to the indicators.
    bool Check(const StationCompassReading& sample);
    // A stored sample of the offline scan: its own limits, then the same test.
    bool CheckStored(const StationCompassReading& sample);
    const CompassAlert& Alert() const { return alert_; }
    bool LimitsRead() const { return limitsRead_; }
    // The five status bytes with both alerts, for Indicators::SetStatus.
    IndicatorStatusBytes StatusBytes() const;

private:
    bool Test(const StationCompassReading& sample);

    CompassAlert alert_;
    bool tiltArmed_ = true, magneticArmed_ = true;
    bool limitsRead_ = false;
    double minPitch_ = 0, maxPitch_ = 0, minRoll_ = 0, maxRoll_ = 0;
};

// ---- status strip ----

// The seven cells of the stationary strip (10121, 10122, 10125, 10123, 10126, 10127,
// 10142) with their pictures per state; every state's frame index starts at -1.
class StationStatusStrip {
public:
    static constexpr size_t kCellCount = 7;
    static constexpr int32_t kGpsVtgStatus = 10125;
    static constexpr int32_t kGpsQuality = 10116;
    static constexpr uint32_t kBlinkMs = 500;

    StationStatusStrip();
    // What a redraw reads: the raw value of an id (nullptr-like empty: no sample) and
    // whether the sample is an edge or island edge.
    struct Sample {
        std::function<double(int32_t)> raw;
        bool edge = false;
    };
    // The picture each cell shows (0: nothing), left to right, at the time (ms); every
    // state drawn advances to its next frame.
    std::array<uint16_t, kCellCount> Render(const Sample& sample, uint32_t nowMs);
    const std::vector<StatusIconCell>& Cells() const { return cells_; }

private:
    std::vector<StatusIconCell> cells_;
};

// ---- places ----

struct StationSideBarPlaces {
    PanelRect status, countdown, indicators, list, first, second;
    bool firstShown = false, secondShown = false;
};
// The children in a side bar of the size: the strip with the countdown at its right,
// the indicators (of their height) below, the list, and the step buttons at the bottom
// while connected (buttonHeight: the present height of the first button).
StationSideBarPlaces LayoutStationSideBar(int width, int height, int indicatorsHeight,
                                          bool connected, int buttonHeight, bool firstSends,
                                          bool secondSends);

// ---- rows and menu ----

class StationSideBarTable {
public:
    static constexpr int32_t kMagneticError = 10205;
    static constexpr int32_t kAlignment = 10150;
    static constexpr int32_t kTaglineAzimuth = 20003;
    static constexpr size_t kListIndex = 1;  // the catalogue's side-bar column set

    explicit StationSideBarTable(StationParameterCatalog& catalog);

    // The ids the row menu offers; the magnetic error is appended while the compass
    // reports diagnostics.
    void UpdateOffered(bool compassDiagnostics);
    const std::vector<int32_t>& Offered() const { return offered_; }
    // The side bar's column set, or null when the catalogue holds none.
    ParameterColumnList* List() const;

    struct Context {
        const StationRecord* sample = nullptr;      // the current sample
        const StationRecord* lastSample = nullptr;  // the last complete one (10053, 10054)
        const StationSetupModel* setup = nullptr;
    };
    std::vector<SideBarRow> Rows(const Context& context) const;
    std::vector<SideBarMenuGroup> Menu() const;
    // A menu command: an id toggled, 5001 every offered id, 6001 the default list. True
    // when the list changed (the caller then announces code 7, value 1).
    bool RunCommand(int32_t command);

private:
    void AddRows(std::vector<SideBarRow>& rows, int32_t id, const Context& context) const;

    StationParameterCatalog& catalog_;
    std::vector<int32_t> offered_;
};

}  // namespace tessaro
