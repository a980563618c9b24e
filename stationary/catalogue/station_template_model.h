// What the station template editor does, without its window: the stations of a planned
// section (start edge, measurement stations, end edge), the station on display with
// the texts of its fields as typed, the view rules (which buttons and fields show),
// the validation of a station before the editor leaves it, storing the typed values by
// parameter id, sorting along the tagline, the proposals of Add and Insert, and the
// recomputation between the two transducer depths. Also the checks of the location
// dialog that asks where an inserted station goes (StationLocationModel).
//
// Values go through the stationary parameter catalogue (captions, units, decimals, the
// conversion between display units and tenths of a millimetre); numbers are read and
// written in the user's number format through the localizer. A refusal names the text
// and caption ids of its warning box and changes nothing: the typed texts stay.
//
// Borrows the catalogue and the station list (owned by the opener, at least one
// station); user-interface thread only. Nothing throws.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stationary/processing/station_sample.h"

namespace tessaro {

class StationParameterCatalog;

// The parameter ids the editor reads and writes.
inline constexpr int32_t kParamTransducerDepth = 10106;
inline constexpr int32_t kParamSurfaceType = 10107;
inline constexpr int32_t kParamIceThickness = 10108;
inline constexpr int32_t kParamIceBottom = 10109;
inline constexpr int32_t kParamSlushBottom = 10110;
inline constexpr int32_t kParamStationLocation = 10163;

// The editor's text fields; the first five are bound to a parameter id.
enum class TemplateField : int {
    kLocation,
    kTransducerDepth,
    kIceThickness,
    kIceBottom,
    kSlushBottom,
    kDepthBelowIce,  // computed, editable, not stored
};
inline constexpr int kTemplateFieldCount = 6;
inline constexpr int kTemplateBoundFields = 5;

// A row of the control table: the label, the edit and the parameter id.
struct TemplateFieldRow {
    int labelId;
    int editId;
    int32_t parameterId;
};
inline constexpr TemplateFieldRow kTemplateFieldRows[kTemplateBoundFields] = {
    {1053, 1054, kParamStationLocation}, {1251, 1298, kParamTransducerDepth},
    {1254, 1300, kParamIceThickness},    {1253, 1301, kParamIceBottom},
    {1255, 1302, kParamSlushBottom},
};

// Surface conditions (the conditions list and the stations' SurfaceType).
inline constexpr int kOpenWater = 0;
inline constexpr int kIce = 1;
inline constexpr int kIceAndSlush = 2;

// A warning box: its text and caption string ids (0: none, accepted).
struct TemplateRefusal {
    uint32_t textId = 0;
    uint32_t captionId = 0;
    bool silent = false;  // refused without a box
    explicit operator bool() const { return textId != 0 || silent; }
};

// What the window shows of the current station.
struct TemplateView {
    std::u16string caption;
    bool showPrevious = false, showNext = false, showDelete = false, showInsert = false;
    bool showAdd = false, showEndEdge = false;
    bool showEdgeLabel = false;
    std::u16string edgeLabel;
    bool showBank = false, enableBank = false, enableConditions = false;
    std::array<bool, kTemplateFieldCount> enabled{};  // per TemplateField
};

// The location checks both the editor and the location dialog make, on the list in
// display units.
class StationLocationRules {
public:
    StationLocationRules(const StationParameterCatalog& catalog,
                         const std::vector<StationRecord>& stations)
        : catalog_(catalog), stations_(stations) {}

    // The station's location in display units and the entry's decimals.
    double Location(size_t index) const;
    int Decimals() const;
    // The location written as the editor shows it (decimals, user's number format).
    std::u16string LocationText(size_t index) const;
    // A station other than skip (-1: none skipped) whose location text equals the typed
    // text regardless of case, or lies within 0.05 of x (bounds included).
    TemplateRefusal Duplicate(const std::u16string& text, double x, int skip) const;
    // The order along the tagline with the station at current, tested only with more
    // than two stations.
    TemplateRefusal Order(double x, int current) const;

private:
    const StationParameterCatalog& catalog_;
    const std::vector<StationRecord>& stations_;
};

class StationTemplateModel {
public:
    StationTemplateModel(const StationParameterCatalog& catalog,
                         std::vector<StationRecord>& stations);

    // The last station current and loaded.
    void Open();

    int Current() const { return current_; }
    int Count() const { return int(stations_.size()); }
    const std::vector<StationRecord>& Stations() const { return stations_; }

    // ---- the current station's fields ----
    const std::u16string& Text(TemplateField field) const { return texts_[size_t(field)]; }
    int Conditions() const { return conditions_; }
    int Bank() const { return bank_; }
    TemplateView View() const;

    // A field's text was typed (or written by the window). Answers the field whose text
    // the recomputation changed, which the window writes; kDepthBelowIce's and
    // kTransducerDepth's changes recompute each other once: the window's own write of
    // the recomputed field is swallowed. -1 when nothing changed.
    int TextChanged(TemplateField field, const std::u16string& text);
    void SetConditions(int selection);
    // At the first station a new bank is stored into its start edge.
    void SetBank(int selection);

    // ---- buttons; a refusal leaves the station current with its typed texts ----
    TemplateRefusal Validate() const;
    TemplateRefusal Previous();
    TemplateRefusal Next();
    // Add (endEdge false) or End Edge (true): the proposed new station becomes current.
    TemplateRefusal Add(bool endEdge);
    // Unless at the first station: removes the current one (no question), the previous
    // current.
    bool Delete();
    // After the location dialog's OK (raw location): what was typed into the current
    // station and not stored is dropped; the new station is sorted in and current.
    void Insert(int32_t rawLocation);
    // Save/Close: accepted with more than one station and an end edge last (the list
    // then stored and sorted); else 26261-captioned "Enter end edge information".
    TemplateRefusal SaveClose();

    // Stores the typed texts that differ from the station's own into it by parameter id
    // (and the conditions into SurfaceType).
    void Store();
    // Sorted along the tagline (ascending when the second station lies above the first)
    // with three stations or more; the station that was current stays current.
    void Sort();

private:
    void Load();
    void RecomputeBelowIce();
    void RecomputeBelowSurface();
    double FieldValue(TemplateField field) const;
    // A new zeroed station with the five planned values of from.
    StationRecord NewStation(const StationRecord* from) const;

    const StationParameterCatalog& catalog_;
    std::vector<StationRecord>& stations_;
    int current_ = -1;
    std::array<std::u16string, kTemplateFieldCount> texts_;
    int conditions_ = kOpenWater;
    int bank_ = 0;
    bool loaded_ = false;
    bool echo_ = false;
};

// The location dialog: asks where a station goes that the editor inserts at current.
class StationLocationModel {
public:
    StationLocationModel(const StationParameterCatalog& catalog,
                         const std::vector<StationRecord>& stations, int current)
        : catalog_(catalog), rules_(catalog, stations), current_(current) {}

    // "0", the initial text.
    static std::u16string InitialText() { return u"0"; }
    // OK with the typed text: a refusal, or accepted with the location in tenths of a
    // millimetre (English units move a non-zero result one unit away from zero). Without
    // a location entry in the catalogue it is refused silently.
    TemplateRefusal Accept(const std::u16string& text, int32_t& rawLocation) const;

private:
    const StationParameterCatalog& catalog_;
    StationLocationRules rules_;
    int current_;
};

}  // namespace tessaro
