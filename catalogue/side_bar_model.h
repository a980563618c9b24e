// What the side bar of a session window shows, without a window: the status strip's
// icon states and frames, the indicator cells (radio signal and compass alert) with
// their counts and layout, the step buttons per process and step, the rows of the
// tabular data and its grouped menu, the compass alert test and the places of the
// side bar's children. The windows in app/ui bind these to controls and pictures.
//
// User-interface thread only. The process-wide pieces (the GGA blink toggle, the five
// status bytes and the calibrated pitch and roll range) are shared by every side bar of
// the program without locking, as the windows run on one thread. The catalogue is
// borrowed and outlives every object here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "processing/sample_record.h"

namespace tessaro {

// A rectangle of a panel in pixels (right and bottom exclusive).
struct PanelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PanelRect&) const = default;
};

// ---- status strip ----

// One status value's picture: its frames (picture ids) shown in turn, one more at every
// redraw in that state, and the frame shown last (-1 before the first).
struct StatusIconState {
    int lastFrame = -1;
    std::vector<uint16_t> frames;
};

// One icon cell: the status parameter and its states, indexed by the status value.
struct StatusIconCell {
    int32_t id = 0;
    std::vector<StatusIconState> states;
};

class StatusStripModel {
public:
    static constexpr int kCellSize = 32;
    static constexpr int kCellCount = 8;
    static constexpr int32_t kGpsQuality = 10116;
    static constexpr int32_t kGgaStatus = 10124;
    static constexpr int32_t kBatteryStatus = 10127;
    static constexpr uint32_t kBlinkMs = 500;
    // The link-animation frame of a link that is silent (every cell in its state 1).
    static constexpr int32_t kSilentFrame = 15;

    StatusStripModel() { BuildCells(); }
    // The eight cells with their pictures; every frame index back to -1.
    void BuildCells();
    const std::vector<StatusIconCell>& Cells() const { return cells_; }

    // One redraw: the picture id each cell shows, left to right (0: nothing in that
    // place). sample null: no current sample. silent: the link has been silent (the
    // forced value 1). Advances the frame of every state drawn.
    std::array<uint16_t, kCellCount> Render(const ParameterCatalog& catalog,
                                            const SampleRecord* sample, bool silent);
    // The same over a reader of the current sample's raw values (empty: no sample).
    using RawReader = std::function<double(int32_t id)>;
    std::array<uint16_t, kCellCount> Render(const RawReader& sample, bool silent);

    // The tick source of the GGA blink (milliseconds); tests replace it, an empty
    // function gives back the steady clock. The blink toggle restarts clear.
    static void SetTickSource(std::function<uint32_t()> ticks);

private:
    uint16_t DrawCell(StatusIconCell& cell, const RawReader& sample, bool silent);
    std::vector<StatusIconCell> cells_;
};

// ---- indicators ----

enum IndicatorState : int32_t {
    kIndicatorNormal = 8124,
    kIndicatorAcknowledged = 8125,
    kIndicatorAlert = 8126,
};

inline constexpr uint32_t kIndicatorBase = 0x40;
inline constexpr uint32_t kIndicatorRover = 0x80;
inline constexpr uint32_t kIndicatorCompass = 0x100;

// The five status bytes: rover signal, base signal, radio status (not shown), tilt
// alert, magnetic-error alert.
using IndicatorStatusBytes = std::array<uint8_t, 5>;

struct IndicatorCell {
    PanelRect rect;
    std::string text;  // the label followed by the value
    int labelLength = 0;
    uint32_t bit = 0;
    int32_t state = kIndicatorNormal;
    int32_t tiltCount = 0;
    int32_t magneticCount = 0;
    bool wide = false;
};

struct IndicatorColour {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const IndicatorColour&) const = default;
};

class IndicatorsModel {
public:
    static constexpr int kRowHeight = 25;
    static constexpr size_t kMaxCells = 3;
    static constexpr size_t kMaxText = 30;  // characters, terminator included
    static constexpr uint32_t kTooltipTextId = 27373;

    // False when bits equals the present mask (nothing changes); otherwise the mask is
    // ORed with bits (add) or replaced by them, the cells are rebuilt and true answered.
    bool SetBits(uint32_t bits, bool add);
    uint32_t GetBits() const { return mask_; }
    void SetRadioFlag(bool flag) { radioFlag_ = flag; }
    bool RadioFlag() const { return radioFlag_; }
    // Rebuilds the cells from the mask (labels in the current language), keeping the
    // compass cell's counts and state; with mask 0 the cells stay.
    void Rebuild();
    // Places the cells in an area of the width; answers the bottom of the last row.
    int Layout(int width);
    // The cells' values from the five status bytes (the alert flags count).
    void SetStatus(const IndicatorStatusBytes& status);
    void ResetCompassCounts();
    // A click: every alerted compass cell containing the point (edges included) is
    // acknowledged; true when one changed.
    bool Click(int x, int y);
    // The tooltip text over the point: the explanation and "magnetic/tilt" when the
    // point lies in a compass cell (right and bottom edges excluded); false elsewhere.
    bool TooltipText(int x, int y, std::string* text) const;
    const std::vector<IndicatorCell>& Cells() const { return cells_; }
    static IndicatorColour TextColour(int32_t state);

private:
    std::vector<IndicatorCell> cells_;
    uint32_t mask_ = 0;
    bool radioFlag_ = false;
    int width_ = 0;
};

// ---- step buttons ----

// What one step button sends to the session window as the change-process-step message:
// (wParam, lParam) = (step command, process to start); hidden while send is false.
struct StepButton {
    bool send = false;
    int32_t wParam = 0;
    int32_t lParam = 0;
    uint32_t textId = 0;  // 0: no text
    std::string text;     // with its key hint ("[F5]", "[F8]")
};

struct StepButtons {
    StepButton first, second;
    // Set in step 1 of the moving-boat process ("Start Edge"); cleared in its other
    // steps; left as it was by the other processes (armedChanges false).
    bool startEdgeArmed = false;
    bool armedChanges = false;
};

// The buttons for the process and step, texts loaded in the user's language.
StepButtons StepButtonsFor(int32_t process, int32_t step);

// ---- compass alert test ----

struct CalibratedRange {
    double minPitch = 0.0, maxPitch = 0.0, minRoll = 0.0, maxRoll = 0.0;
    bool loaded = false;
};

struct CompassAlert {
    bool tilt = false;
    bool magnetic = false;
};

inline constexpr double kMagneticErrorLimit = 3.5;

// Reads the calibrated pitch and roll limits (10193 to 10196) of the sample.
void LoadCalibratedRange(const ParameterCatalog& catalog, const SampleRecord& sample,
                         CalibratedRange& range);
// The alert test of one sample against the range (display units; NaN never alerts).
CompassAlert TestCompassSample(const ParameterCatalog& catalog, const SampleRecord& sample,
                               const CalibratedRange& range);

// The status bytes and calibrated range every side bar of the program shares.
struct SideBarShared {
    IndicatorStatusBytes status{};
    CalibratedRange range;
};
SideBarShared& SharedSideBarState();

// ---- tabular data ----

struct SideBarRow {
    std::string caption;
    std::string value;
    bool header = false;
};

// What the rows read from the session besides the catalogue.
struct SideBarContext {
    const SampleRecord* sample = nullptr;  // the current sample, or none
    const SetupModel* setup = nullptr;
    bool newCompass = false;
    bool loopEnabled = false;
    double loopCorrectedQ = 0.0;  // raw units
    // The window's measurement has stopped (a live session idle again): its process and
    // step show the idle state, not the last sample's.
    bool stopped = false;
    // The opened recording's transect ended before its end edge: its step says so.
    bool endEdgeMissing = false;
    // How many of the samples the recording's file holds ("3 of 8"); when not empty it is
    // shown in a row under the step.
    std::string filedCount = {};
};

struct SideBarMenuItem {
    int32_t id = 0;
    std::string text;
    bool checked = false;
};
struct SideBarMenuGroup {
    std::string title;
    std::vector<SideBarMenuItem> items;
};

class SideBarTable {
public:
    static constexpr int32_t kMagneticError = 10192;
    static constexpr int32_t kCommandAddAll = 5001;
    static constexpr int32_t kCommandReset = 6001;
    static constexpr int32_t kCommandToggleQc = 7001;
    static constexpr uint32_t kHeaderText = 0xFFFFFF;  // RGB of a header row's text
    static constexpr uint32_t kHeaderBack = 0x466495;  // RGB (70, 100, 149)

    explicit SideBarTable(ParameterCatalog& catalog);

    // 0 for processes 0 and 1, 2 for process 2, -1 otherwise.
    static int ProcessIndex(int32_t process);
    // The 58 ids the user can show, in order (the magnetic error follows them while the
    // new-compass flag is set, see UpdateAvailable).
    const std::vector<int32_t>& AvailableIds() const { return available_; }
    void UpdateAvailable(bool newCompass);
    // The catalogue's tabular list of the process index (null for -1 or a missing one).
    ParameterColumnList* TabularList(int processIndex) const;

    // The rows of the tabular list of the process index: per group a header, then a row
    // per shown component of each id.
    std::vector<SideBarRow> Rows(int processIndex, const SideBarContext& context) const;
    // The menu of the available ids grouped by catalogue group.
    std::vector<SideBarMenuGroup> Menu(int processIndex, const SetupModel* setup) const;
    // A chosen id: removed when the list holds it, else appended. Code 7 is announced.
    // False for an id outside 10000-10198 and 20000-20056 or without a list.
    bool ToggleId(int processIndex, int32_t id);
    // Every available id, in order (code 7 announced).
    bool AddAll(int processIndex);
    // The catalogue's default list for index 0 or 2 (code 7 announced).
    void ResetToDefault(int processIndex);

private:
    void FillRows(std::vector<SideBarRow>& rows, int32_t id, const SideBarContext& context) const;
    std::string SampleText(int32_t id, int component, const SideBarContext& context) const;
    bool SkippedSetupId(int32_t id, const SetupModel* setup) const;

    ParameterCatalog& catalog_;
    std::vector<int32_t> available_;
};

// ---- places ----

struct SideBarLayoutInput {
    int width = 0, height = 0;
    bool hasGraph = true;
    bool connected = false;
    bool showQc = false;
    int buttonHeight = 24;  // the present height of button 1's window
    int indicatorsHeight = 0;
    bool firstSends = false, secondSends = false;
};

struct SideBarPlaces {
    PanelRect graph, status, indicators, list, qc, first, second;
    bool qcShown = false;
    bool firstShown = false, secondShown = false;
};

SideBarPlaces LayoutSideBar(const SideBarLayoutInput& in);

}  // namespace tessaro
