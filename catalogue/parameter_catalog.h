// The parameter catalogue: one ParameterEntry per displayable quantity (ids 10000 to
// 10198, grouped 11000 to 11012) with its caption and unit text ids, the scale from the
// stored raw value to metric units, the extra factor and offset of English units,
// precision, value kind, components and the default axis range. It also owns the setup
// entry table (20000 to 20056, results 21000 to 21015), the error-text table of the
// measurement error codes 15000 to 15045, the background map of the track views, the
// unit system and the display options, and tells its listeners (UiEventHandler) when a
// display setting changes.
//
// The entry lookups, conversions, captions, unit labels, error texts and the listener
// list are those both programs share (ParameterTable, parameter_table.h). Its own
// members are defined in several files: the entry table and listener call here; the values of each id from samples, results and transect summaries in
// parameter_values.cpp; captions, label lists and value texts in parameter_texts.cpp;
// the display settings (legends, column lists, tracks, tab layouts) and their load and
// save under "UiAdapter" in display_settings.cpp.
//
// A value shown to the user is offset + scale x raw, where scale is the entry's raw
// scale times (in English units) its English factor and offset is the English offset
// in English units, 0 in metric units; a NaN raw value stays NaN.
//
// User-interface thread only, without locks. Listeners are called synchronously in
// registration order; one removed during a notification is not called afterwards, one
// added during it is called from the next notification on. The catalogue owns its
// entries, tables and background map; the localizer is borrowed and must outlive it.
// Nothing here throws; lookups of ids without an entry answer false, null or empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/collection_data.h"
#include "base/ctd_cast.h"
#include "catalogue/background_map.h"
#include "catalogue/display_settings.h"
#include "catalogue/graph_catalog.h"
#include "catalogue/parameter_table.h"
#include "catalogue/parameter_values.h"
#include "catalogue/setup_entry_table.h"
#include "processing/transect_summary.h"

namespace tessaro {

class Localizer;
class SetupModel;
struct SystemTime;
struct ConfigurationResult;
struct SampleData;
struct SampleRecord;

inline constexpr int32_t kParameterIdFirst = 10000;
inline constexpr int32_t kParameterIdLast = 10198;
inline constexpr int32_t kParameterEntryCount = 165;

// The codes of UiEventHandler::OnUiEvent.
enum UiEventCode : int32_t {
    kUiDisplayChanged = 1,       // units, formats, options, language, display settings (0)
    kUiSideBarChanged = 2,       // a side-bar display flag (0)
    kUiLegendChanged = 3,        // a parameter's colour legend (parameter id, or -5)
    kUiRangeChanged = 5,         // minimum, maximum, step or auto-scale (parameter id)
    kUiTracksChanged = 6,        // the track list or the track display mode (0)
    kUiListChanged = 7,          // the columns of a parameter list (list index, or -1)
    kUiBackgroundMapLoaded = 9,  // (0)
};

class UiEventHandler {
public:
    // The result is ignored by the catalogue except as Notify's answer.
    virtual int32_t OnUiEvent(int32_t code, int32_t argument) = 0;

protected:
    ~UiEventHandler() = default;
};

// A stamp (microseconds since 2000-01-01, local time) as the localizer's calendar time.
SystemTime StampToSystemTime(int64_t stamp);

class ParameterCatalog : public ParameterTable, public IGraphCatalog {
public:
    // Sets the localizer's language, then builds the entry and error tables.
    ParameterCatalog(Localizer& localizer, int language);
    ParameterCatalog(const ParameterCatalog&) = delete;
    ParameterCatalog& operator=(const ParameterCatalog&) = delete;

    // Sets the localizer's language and rebuilds the entry table (precision, auto-scale
    // and ranges return to their defaults) and the error-text table. The caller raises
    // code 1 afterwards.
    void SetLanguage(int language);
    void BuildEntries();

    // ---- listeners ----
    // False for a handler already registered (or null); otherwise appends it.
    bool AddListener(UiEventHandler* handler);
    // Removes the first registration; false when not registered.
    bool RemoveListener(UiEventHandler* handler);
    // Calls every listener in registration order; the last result, 0 without any.
    int32_t Notify(int32_t code, int32_t argument);
    size_t ListenerCount() const;

    // ---- background map ----
    // Takes over the map the plotting layer made (null drops it).
    void SetBackgroundMap(std::unique_ptr<BackgroundMap> map) { map_ = std::move(map); }
    BackgroundMap* GetBackgroundMap() const { return map_.get(); }
    // Loads the shapefile into the map, raises code 9 and answers the map's error
    // flag (1 when the file could not be read, else 0). Without a map: 1, no event.
    int32_t LoadGisMap(const std::string& path);

    // The catalogue group of a parameter id: for 10000 to 10199 the group of its entry,
    // for 20000 to 20057 the group of its setup entry; -1 without an entry and for every
    // other number (the group ids 11000 to 11013 among them).
    int32_t GetGroup(int32_t id) const;

    // ---- members ----
    const SetupEntryTable& SetupEntries() const { return setupTable_; }
    const CatalogFont& Font() const { return font_; }
    const PixelEdges& AxisSpace() const { return axisSpace_; }
    // ---- what its graphs read (IGraphCatalog) ----
    // The caption without component (coordinate system 0) and the legend item of
    // UpdateCaption.
    std::u16string GraphCaption(int32_t id, bool withUnit) const override {
        return GetCaptionById(id, withUnit, false, -1, 0);
    }
    LegendItem* GraphLegendItem(int32_t id) override { return UpdateCaption(id); }
    const CatalogFont& GraphFont() const override { return font_; }
    const PixelEdges& GraphMargins() const override { return graphMargins_; }
    const PixelEdges& GraphAxisSizes() const override { return axisSpace_; }
    const Localizer& GraphLanguage() const override { return GetLocalizer(); }
    // ARGB; the user-interface layer sets the system's colour of inactive borders.
    uint32_t AlternateRowColour() const { return alternateRowColour_; }
    void SetAlternateRowColour(uint32_t argb) { alternateRowColour_ = argb; }

    // ---- sample values (parameter_values.cpp) ----
    // The raw value of the id from a sample: from the result (null: the sample's
    // current one) unless instrument-values mode is set or there is none, then from the
    // instrument's own fields. A negative reference means the sample's own track
    // reference; index selects a component (for pitch and roll 0 the value, 1 the
    // minimum, 2 the maximum); the flag goes to the track-reference code. False (value
    // 0) for an id it does not serve; a value a row leaves unset keeps the caller's.
    bool GetSampleRawValue(const SampleRecord& sample, int32_t id, double& value,
                           const ConfigurationResult* result = nullptr, int reference = -1,
                           int index = 0, bool flag = false) const;
    // The value in display units and the entry's precision (both 0 first); false for an
    // id without an entry or a raw value. NaN stays NaN.
    bool GetSampleValue(const SampleRecord& sample, int32_t id, double& value, int32_t& precision,
                        const ConfigurationResult* result = nullptr, int reference = -1,
                        int index = 0, bool flag = false) const;
    // The per-cell values of a profile id in display units: component -1 all beams
    // (one row for kind 3), -2 nothing (true). False for an id without an entry or
    // without a profile (the resized values are then 0).
    bool GetCellValues(const SampleRecord& sample, int32_t id, int component,
                       CellValues& out) const;
    // How many values GetCellValues gives the sample (rows by cells), without reading them.
    size_t CellValueCount(const SampleRecord& sample, int32_t id, int component) const;
    // A transect-list value in display units (value and precision 0 first); false when
    // the id is not served.
    bool GetTransectValue(const TransectSummaryRecord& record, int32_t id, double& value,
                          int32_t& precision, int reference) const;
    // The codes behind 10146, 10147 and 10148 for the sample's current result (none in
    // instrument-values mode).
    int32_t GetWaterModeCode(const SampleRecord& sample) const;
    int32_t GetTrackReferenceCode(const SampleRecord& sample, bool flag) const;
    int32_t GetDepthReferenceCode(const SampleRecord& sample) const;
    // Converts a value in display units to raw units and stores it (SetSampleDataValue);
    // false for an id without an entry or one that cannot be stored.
    bool StoreDisplayValue(SampleData& sample, int32_t id, double value) const;

    // ---- captions, units and value texts (parameter_texts.cpp) ----
    // Rebuilds the eighteen label lists in the current language.
    void BuildLabelLists();
    void ClearLabelLists();
    const std::vector<std::u16string>& GetLabelList(LabelList list) const {
        return labelLists_[size_t(list)];
    }
    // A setup id's unit label and sample texts in another localizer's language and
    // formats (an export's fixed US English), without switching the catalogue's or the
    // process's language.
    std::u16string GetSetupUnitLabelById(const Localizer& language, int32_t id) const;
    // ---- the value interface (IParameterValues) over moving-boat samples ----
    std::u16string ReadSetupUnitLabel(const Localizer& language, int32_t setupId) const override;
    bool ReadSampleValue(SampleRef sample, int32_t id, int component, double& value,
                         int32_t& precision) const override;
    bool ReadSampleRawValue(SampleRef sample, int32_t id, int component,
                            double& value) const override;
    bool ReadCellValues(SampleRef sample, int32_t id, int component,
                        CellValues& out) const override;
    std::u16string ReadSampleText(const Localizer* language, SampleRef sample, int32_t id,
                                  int component) const override;
    bool ReadTransectValue(const TransectSummaryRecord& record, int32_t id, int reference,
                           double& value, int32_t& precision) const override;
    std::u16string FormatSampleValue(const Localizer& language, const SampleRecord* sample,
                                     int32_t id, int component) const;
    std::u16string GetSetupCaption(const SetupEntry* entry, bool withUnit,
                                   bool unitOnNewLine) const;
    std::u16string GetSetupCaptionById(int32_t id, bool withUnit, bool unitOnNewLine) const;
    std::u16string GetSetupUnitLabel(const SetupEntry* entry) const;
    std::u16string GetSetupUnitLabelById(int32_t id) const;
    // The text of a sample value; empty for a null sample or a value that cannot be read.
    std::u16string FormatSampleValue(const SampleRecord* sample, int32_t id,
                                     const ConfigurationResult* result = nullptr,
                                     int reference = -1, int component = 0,
                                     bool flag = false) const;
    // The text of a transect-list value; empty for a null record or an id not served.
    std::u16string FormatTransectValue(const TransectSummaryRecord* record, int32_t id,
                                       int reference) const;
    // The text of a setup value read from a setup block (kUserSetupBlockSize bytes):
    // a choice as the name of its label list (for 20005 an override of 0 or more
    // replaces the index), other values as numbers with the entry's decimals, in the
    // current unit system. Empty when the value cannot be read.
    std::u16string FormatSetupValue(const uint8_t* setupBlock, const SetupEntry* entry,
                                    int referenceOverride = -1) const;
    std::u16string FormatSetupValue(const uint8_t* setupBlock, int32_t id,
                                    int referenceOverride = -1) const;
    std::u16string FormatSetupValueById(const SetupModel& model, int32_t id,
                                        int referenceOverride = -1) const;
    std::u16string FormatWaterModeLabel(const SampleRecord& sample) const;
    std::u16string FormatTrackReferenceLabel(const SampleRecord& sample, bool flag) const;
    std::u16string FormatDepthReferenceLabel(const SampleRecord& sample) const;
    // Track-reference label, a blank, coordinate-system label ("GPS-GGA ENU").
    std::u16string GetTrackLabel(int coordinateSystem, int trackReference) const;
    // Items valued by position; "System" and "Beam" disabled except in the velocity
    // reference list.
    ChoiceList GetTrackReferenceChoices() const;
    ChoiceList GetDepthReferenceChoices() const;
    ChoiceList GetCoordinateSystemChoices() const;
    ChoiceList GetVelocityReferenceChoices() const;

    // ---- display settings (display_settings.cpp) ----
    // Reads every display setting from the "UiAdapter" node; missing values are added
    // with their defaults, and a value that does not convert reads as its default.
    bool LoadSettings(VexLib::CollectionRef node);
    // Writes every display setting into the node.
    bool SaveSettings(VexLib::CollectionRef node) const;
    // Appends a list with the default columns of the index (0 to 4; others: empty).
    void AppendDefaultList(int index);
    void AppendDefaultLists();
    // Replaces the list of the index by its default columns (the side bar's "Reset to
    // default"); false for an index without a list.
    bool ResetTabularList(int index);
    // Drops every legend item and creates the defaults, one per entry in id order.
    void BuildLegendItems();
    void ClearLegendItems() { legendItems_.clear(); }
    // Refreshes the caption of the id's legend item from its entry; null when none.
    LegendItem* UpdateCaption(int32_t id);
    LegendItem* FindLegendItem(int32_t id);
    void BuildTransectColumns();
    // The two colours of a track as ARGB (opaque); black for pairs without colours.
    static uint32_t GetTrackColor(int32_t coordinates, int32_t reference);
    static uint32_t GetTrackColor2(int32_t coordinates, int32_t reference);

    DisplaySettings& GetDisplaySettings() { return displaySettings_; }
    const DisplaySettings& GetDisplaySettings() const { return displaySettings_; }
    std::vector<ParameterColumnList>& ParameterLists() { return parameterLists_; }
    const std::vector<ParameterColumnList>& ParameterLists() const { return parameterLists_; }
    ParameterColumnList& TransectColumns() { return transectColumns_; }
    std::vector<LegendItem>& LegendItems() { return legendItems_; }
    const std::vector<LegendItem>& LegendItems() const { return legendItems_; }

    int32_t automaticMatlabExport = 0;
    int32_t fasterBaudRate = 0;
    int32_t instrumentValuesMode = 0;  // values the instrument computed, not the PC's
    // Raised by the store of the system-settings and thresholds tool pages when they
    // refuse a measurement: "Apply to all" stops before the next one.
    int32_t stopApplySystemSettings = 0;
    int32_t stopApplyThresholds = 0;

private:
    // The text operations; a null language is the current one with the catalogue's
    // localizer's formats.
    std::u16string SetupUnitLabelIn(const Localizer* language, const SetupEntry* entry) const;
    std::u16string SampleTextIn(const Localizer* language, const SampleRecord* sample, int32_t id,
                                const ConfigurationResult* result, int reference, int component,
                                bool flag) const;

    CatalogFont font_;
    std::unique_ptr<BackgroundMap> map_;
    SetupEntryTable setupTable_;
    PixelEdges graphMargins_{0, 5, 0, 0};
    PixelEdges axisSpace_{40, 0, 40, 30};
    uint32_t alternateRowColour_ = 0xFFF4F7FC;
    ListenerList<UiEventHandler> listeners_;
    DisplaySettings displaySettings_;
    std::vector<LegendItem> legendItems_;
    std::vector<ParameterColumnList> parameterLists_;
    ParameterColumnList transectColumns_;
    std::array<std::vector<std::u16string>, kLabelListCount> labelLists_;
};

// The error-text row of a measurement error code (see ParameterCatalog::FindErrorEntry).
const ErrorTextEntry* FindErrorEntry(const ParameterCatalog& catalog, int32_t code);

}  // namespace tessaro
