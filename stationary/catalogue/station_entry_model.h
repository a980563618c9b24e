// What the station entry dialog decides without its window: the mode of each kind of
// station (titles, buttons), the two depth sums between the transducer depth below the
// water surface and below the ice, the checks of the entries on OK (ice and slush
// order, the row limits, the order of the location among the edges, duplicate
// locations), location and distance from each other and from GPS positions, what OK
// stores into the station record and the station list, and "Apply to all".
//
// The dialog hands the model the texts of its boxes and its choices (StationEntryForm);
// questions and refusals go through StationEntryPrompts, so a refusal leaves the form as
// typed. Numbers typed into boxes are read in the locale's form (a decimal comma works).
//
// Window-free; user-interface thread only. The catalogue, the station model and the
// record are borrowed and must outlive the model.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "stationary/processing/station_sample.h"

namespace tessaro {

class StationModel;
class StationParameterCatalog;

// The record header's Step of the station being entered.
enum StationEntryKind : int {
    kEntryStartEdge = 1,
    kEntryNewStation = 2,
    kEntryStation = 3,
    kEntryEndEdge = 6,
    kEntryIslandStart = 8,
    kEntryIslandEnd = 9,
};
// Kinds 1, 6, 8 and 9.
bool IsEdgeEntry(int kind);

// The eleven rows (label, edit, apply-to-all box or 0, parameter id) in table order.
struct StationEntryRow {
    int label;
    int edit;
    int applyAll;
    int32_t id;
};
inline constexpr int kStationEntryRowCount = 11;
extern const std::array<StationEntryRow, kStationEntryRowCount> kStationEntryRows;
// Row indexes.
enum StationEntryRowIndex : int {
    kRowLocation,
    kRowUserDepth,
    kRowTransducerDepth,
    kRowScreening,
    kRowAveragingTime,
    kRowCorrection,
    kRowGaugeHeight,
    kRowAuxGaugeHeight,
    kRowIceThickness,
    kRowIceBottom,
    kRowSlushBottom,
};

// Messages and texts of the dialog (stationary string ids).
enum StationEntryString : uint32_t {
    kStrEntryStation = 28900,  // "Station"
    kStrEntryStartEdge,        // "Start Edge"
    kStrEntryEndEdge,          // "End Edge"
    kStrEntryIslandStartEdge,  // "Island Start Edge"
    kStrEntryIslandEndEdge,    // "Island End Edge"
    kStrEntryMeasure,          // "Measure"
    kStrEntryStationNumber,    // "Station %1"
    kStrEntryLocationLabel,    // "Location from initial point"
    kStrEntryDistanceLabel,    // "Distance between stations"
    kStrEntryBelowSurfaceLabel,
    kStrEntryBelowIceLabel,
    kStrEntryUseGps,
    kStrEntryInvalid,  // caption "Invalid data entry"
    kStrEntryUserDepthNegative,
    kStrEntryTransducerNegative,
    kStrEntryScreeningNegative,
    kStrEntryGaugeNegative,
    kStrEntryAuxGaugeNegative,
    kStrEntryAveragingShort,
    kStrEntrySlushAboveIce,
    kStrEntryTransducerAboveCover,
    kStrEntryTransducerAboveIce,
    kStrEntryStartAboveFirst,  // ascending: the start edge beyond the first station
    kStrEntryStartBelowFirst,
    kStrEntryEndBelowLast,
    kStrEntryEndAboveLast,
    kStrEntryBelowStart,
    kStrEntryAboveStart,
    kStrEntryAboveEnd,
    kStrEntryBelowEnd,
    kStrEntryWarning,  // caption "Warning"
    kStrEntryDuplicateRefused,
    kStrEntryDuplicateReplace,
    kStrEntryConfirmEndEdge,
    kStrEntryIslandEdgeCaption,
    kStrEntryConfirmIsland,
    kStrEntryDeselectIsland,
    kStrEntryEndEdgeButton,
    kStrEntryProfileExtrapolation,
    kStrEntryPrevious,
    kStrEntryNext,
    kStrEntryIslandEdgeBox,
    kStrEntryCoordinates,
    kStrEntryObservationTime,
    kStrEntryQualityTitle,  // "Quality Settings"
};

// What a kind shows: the title (string and number, -1 without), label 1248's string,
// OK's string and which buttons and the edge combo show.
struct StationEntryMode {
    uint32_t titleId = 0;
    int titleNumber = -1;
    uint32_t okId = 25001;
    bool showEdge = false;
    bool enableEdge = true;
    bool showEndEdge = false;
    bool showPrevious = false;
};
// stationsBefore: the station-list entries less a last inactive one (N - 1).
StationEntryMode StationEntryModeOf(int kind, bool newStation, int stationsBefore,
                                    int stationNumber);

// ---- depth sums (display units) ----
// Transducer depth below the ice from the depth below the surface: the surface index above
// 0 takes off the deeper of the ice bottom and (ice with slush) the slush bottom, at least
// 0; open water 0.
double BelowIceDepth(double belowSurface, int surface, double iceBottom, double slushBottom);
// The depth below the surface from the depth below the ice, at least 0.
double BelowSurfaceDepth(double belowIce, int surface, double iceBottom, double slushBottom);

// ---- checks: 0 passes, otherwise the message ----
uint32_t IceRefusal(int surface, double transducer, double iceBottom, double slushBottom);
// The limit of a row's value; kind for the averaging time (edges 1 and 6 take any).
uint32_t RowRefusal(int32_t id, double value, int kind);

// One station-list entry as the location checks see it.
struct EntryStation {
    double location = 0;  // display units
    bool active = true;
    bool edge = false;
};
// The order of location v among the list (checked only with more than two entries).
// startEdge: the edited station is a start edge; edge: it is a bank edge.
uint32_t OrderRefusal(const std::vector<EntryStation>& list, bool ascending, double v,
                      bool startEdge, bool edge);
// The first entry at v (within 0.05, bounds included) or whose location text (texts,
// one per entry) equals the typed text ignoring case; -1 when none.
int FindDuplicateLocation(const std::vector<EntryStation>& list,
                          const std::vector<std::u16string>& texts, double v,
                          const std::u16string& typed);

// ---- location and distance ----
double DistanceBetween(double location, double previous);
// previous + distance when exactly one of ascending and reverse is set, else previous -
// distance.
double LocationFromDistance(double previous, double distance, bool ascending, bool reverse);
// The rhumb-line bearing from point 1 to point 2, whole degrees 0..359.
int RhumbBearing(double lat1, double lon1, double lat2, double lon2);
// The path runs against the projection line: the two bearings differ by more than 5
// degrees around the circle.
bool GpsPathReversed(int lineBearing, int pathBearing);
// The distance of two positions through UTM (GRS 80), m; x 3.28084 in English units.
double GpsDistance(double lat1, double lon1, double lat2, double lon2, bool english);
// A new start edge's screening distance on a "TQ-K4" with the "usgsScreen" marker:
// transducer depth + value (m), tenths of a millimetre, truncated.
uint16_t MarkedScreeningDistance(uint32_t sensorDepthTnthmm, double markerMetres);
bool MarkerApplies(bool markerFound, const std::string& systemType);

// ---- extrapolation defaults on a surface change of a new station ----
// From open water to ice: fits (1, 2) at top and bottom, percentages of 0 become 20; from
// ice to open water (1, 0). opened: the surface of the opening (nothing for it).
void ApplySurfaceDefaults(StationSetup& working, int opened, int selected);
// Any of the thirteen extrapolation members differs.
bool ExtrapolationDiffers(const StationSetup& a, const StationSetup& b);

// ---- the dialog's inputs, form and answers ----
struct StationEntryContext {
    bool connected = false;
    bool livePreview = false;  // the list's last entry is the live preview record
    // The live preview runs: its first sample may become the list's last entry while the
    // dialog is open.
    bool previewRunning = false;
    // Ends the session's live preview; called as a new station is confirmed, before the
    // preview's next tick could put its entry in place of a station.
    std::function<void()> endPreview;
    bool markerFound = false;  // "usgsScreen"
    double markerValue = 0;
    std::string markerText;
    std::string markerProblem;  // why the offset is not used; empty when it is
    std::string systemType;
    bool templateInUse = false;
    uint16_t templateStartEdge = 0;
    // Outputs for the session.
    bool templateDeparted = false;
    bool islandStarted = false;
    uint16_t stationIdCounter = 0;
    int currentStation = -1;
    int removedDuplicates = 0;  // each one a listener event 3
};

struct StationEntryForm {
    std::array<std::u16string, kStationEntryRowCount> texts;
    int edge = 0;  // edge combo
    int surface = 0;
    int coordinates = 1;
    bool island = false;
    bool useGps = false;
    int64_t observationTime = 0;  // microseconds since 2000-01-01 local time
    std::array<bool, 4> applyAll{};
    bool extrapolationApplyAll = false;
};

class StationEntryPrompts {
public:
    // A warning with OK only.
    virtual void Tell(uint32_t textId, uint32_t captionId) = 0;
    // A Yes/No question; true for Yes.
    virtual bool Ask(uint32_t textId, uint32_t captionId) = 0;

protected:
    ~StationEntryPrompts() = default;
};

class StationEntryModel {
public:
    // index: the edited station in the list, -1 for a new one; kind its Step.
    StationEntryModel(StationParameterCatalog& catalog, StationModel& model, StationRecord& record,
                      int index, int kind, StationEntryContext& context);

    int Kind() const { return kind_; }
    bool IsNew() const { return index_ < 0; }
    // The list's last entry is the live preview's provisional record (known at opening,
    // or added since by the running preview: a record of no station measurement).
    bool PreviewShown() const;
    const StationEntryContext& Context() const { return context_; }

    // The opening: a new start edge's defaults from the catalogue (and the marker), a new
    // station's island flag and user depth; the working copy; the previous active station.
    void Open();
    // The island box: kind 8 checked, 2 cleared.
    void SetIsland(bool island);

    // The row texts the record holds now (the id's precision, local form).
    StationEntryForm InitialForm() const;
    std::u16string RowText(int row) const;
    // The rows whose text changed.
    bool RowChanged(const StationEntryForm& form, int row) const;
    double ReadNumber(const std::u16string& text) const;
    std::u16string FormatNumber(double value, int decimals) const;

    // "Use Gps" may be used (not connected): both stations have GPS quality above 1 and the
    // start edge's projection line is set.
    bool GpsUsable() const;
    int PreviousActive() const { return previousActive_; }
    double PreviousLocation() const;
    // The distance box for the form: from GPS with useGps, else the location difference.
    double DistanceFor(const StationEntryForm& form);
    bool GpsReverse() const { return gpsReverse_; }
    // The location for a typed distance (nothing for a new station while not in sync,
    // nor for an existing one without "Use Gps": false).
    bool LocationForDistance(double distance, bool useGps, double& location) const;
    void SetSync(bool sync) { sync_ = sync; }

    // The surface combo changed (new station: extrapolation defaults; existing: the
    // working surface).
    void SurfaceChanged(int selected);
    StationSetup& Working() { return working_; }
    // The extrapolation dialog ended with OK.
    void ExtrapolationEdited(bool applyAll);
    bool Reprocess() const { return reprocess_; }

    // OK: the questions, the checks, storing, apply to all and the list. False keeps the
    // dialog open.
    bool Accept(const StationEntryForm& form, StationEntryPrompts& prompts);

    // Browsing: the list entry shown at a 1-based position, or null.
    const StationRecord* BrowseStation(int position) const;

private:
    std::vector<EntryStation> ListView(bool withoutPreview) const;
    double Location(const StationRecord& r) const;
    int GpsQuality(const StationRecord& r) const;
    // The surface the station gets: the form's, open water for a bank or island edge.
    int SurfaceOf(const StationEntryForm& form) const;
    bool Validate(const StationEntryForm& form, StationEntryPrompts& prompts);
    bool CheckLocation(const StationEntryForm& form, StationEntryPrompts& prompts, double v);
    void Store(const StationEntryForm& form);
    void ApplyToAll(const StationEntryForm& form);
    void BookNewStation();

    StationParameterCatalog& catalog_;
    StationModel& model_;
    StationRecord& record_;
    int index_;
    int kind_;
    StationEntryContext& context_;
    StationSetup working_{};
    int openedSurface_ = 0;
    int previousActive_ = -1;
    int duplicate_ = -1;
    bool reprocess_ = false;
    bool sync_ = true;
    bool gpsReverse_ = false;
    bool extrapolationApplyAll_ = false;
};

}  // namespace tessaro
