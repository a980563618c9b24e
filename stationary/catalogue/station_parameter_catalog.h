// The stationary program's parameter catalogue: the only source of values, captions,
// units and texts of its views and exports. It shares the entry record, lookups,
// conversions, captions, unit labels, error texts and listener list of the moving-boat
// catalogue (ParameterTable) and holds its own: the 174 entries of ids 10000 to 10209,
// the thirteen choice-text lists, the switches of its value rules and its listener call
// with three arguments (code, value, a shared text).
//
// Its members are defined in four files: the entry table, choice texts and listeners
// here; the value of every id from a station sample or station record (configuration
// block or "Survey" fallback, stationary results, per-cell values), the transect-summary
// values and the writer of a station's own settings (SetSampleDataValue) in
// station_parameter_values.cpp; the value texts in station_parameter_texts.cpp; the
// built-in legends and column sets and their stored form under "UiAdapter" in
// station_display_settings.cpp.
//
// The texts come from the stationary string tables (station_strings.h), which the program
// installs in front of the shared ones. User-interface thread only, without locks; the
// localizer is borrowed and must outlive the catalogue. Nothing here throws: an id without
// an entry or a value rule answers false, 0 or an empty text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/collection_data.h"
#include "catalogue/display_settings.h"
#include "catalogue/graph_catalog.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/parameter_table.h"
#include "catalogue/parameter_values.h"
#include "catalogue/setup_entry_table.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

class StationSetupModel;

inline constexpr int32_t kStationParameterIdFirst = 10000;
inline constexpr int32_t kStationParameterIdLast = 10209;
inline constexpr int32_t kStationParameterEntryCount = 174;

// The stationary views' listener: a code, a value and a shared text that stays valid for
// as long as a listener keeps its reference.
class StationUiEventHandler {
public:
    virtual int32_t OnUiEvent(int32_t code, int32_t value,
                              const std::shared_ptr<const std::u16string>& text) = 0;

protected:
    ~StationUiEventHandler() = default;
};

// The choice-text lists; entry i of a list is the text of value i.
enum class StationChoiceList : int {
    kStartEdge,           // 20001
    kWaterReference,      // 20006
    kTrackReference,      // 20005
    kDepthReference,      // 20007
    kCoordinateSystem,    // 20004
    kQuality,             // 20029
    kAutomaticVelocity,   // 20031
    kDischargeMethod,     // 20032
    kEdgeMethod,          // 20013, 20016
    kExtrapolationFit,    // 20018, 20022
    kExtrapolationCells,  // 20019, 20023
    kDiscardType,         // 20026
    kDiscardMode,
};
inline constexpr int kStationChoiceListCount = 13;

// A station record as a sample of the value interface.
inline SampleRef StationSample(const StationRecord& record) {
    return {SampleKind::kStation, &record};
}
// A recorded sample of a station: raw and per-cell values without the station results.
inline SampleRef RecordedStationSample(const StationRecord& record) {
    return {SampleKind::kStationSample, &record};
}

class StationParameterCatalog : public ParameterTable, public IGraphCatalog {
public:
    // Metric units, stationary results on, processed values off; sets the localizer's
    // language, then builds the entries, the error table and the choice texts.
    StationParameterCatalog(Localizer& localizer, int language);

    // Switches the localizer to the language and rebuilds the entries (precision,
    // auto-scale and ranges return to the built-in ones), the error table and the choice
    // texts. The caller raises code 1 afterwards.
    void SetLanguage(int language);
    void BuildEntries();
    void BuildChoiceTexts();

    // The stationary setup entry table (ids 20000 to 20038 and the results), which the
    // setup models of the program borrow.
    const SetupEntryTable& SetupEntries() const { return setupTable_; }

    // The display settings (x axis "Location", the quality-control window not shown, track
    // display mode 0) and the drawing font ("Arial", 10 pixels, regular). Their stored
    // form, the legends and the column sets are the display settings store's.
    DisplaySettings& GetDisplaySettings() { return displaySettings_; }
    const DisplaySettings& GetDisplaySettings() const { return displaySettings_; }
    const CatalogFont& Font() const { return font_; }

    // ---- what its graphs read (IGraphCatalog) ----
    // The caption without component (coordinate system 0) and the legend item of
    // UpdateCaption; the plot margins and axis bands of the moving-boat catalogue.
    std::u16string GraphCaption(int32_t id, bool withUnit) const override {
        return GetCaptionById(id, withUnit, false, -1, 0);
    }
    LegendItem* GraphLegendItem(int32_t id) override { return UpdateCaption(id); }
    const CatalogFont& GraphFont() const override { return font_; }
    const PixelEdges& GraphMargins() const override { return graphMargins_; }
    const PixelEdges& GraphAxisSizes() const override { return axisSpace_; }
    const Localizer& GraphLanguage() const override { return GetLocalizer(); }

    // ---- choice texts ----
    const std::vector<std::u16string>& ChoiceTexts(StationChoiceList list) const {
        return choiceTexts_[size_t(list)];
    }
    // The text of value index in a list; empty outside it.
    std::u16string ChoiceText(StationChoiceList list, int64_t index) const;
    // Items valued by position, the first one disabled (as the dialogs show them).
    ChoiceList GetWaterReferenceChoices() const;
    ChoiceList GetTrackReferenceChoices() const;
    ChoiceList GetDepthReferenceChoices() const;
    ChoiceList GetCoordinateSystemChoices() const;

    // ---- listeners ----
    bool AddListener(StationUiEventHandler* handler) { return listeners_.Add(handler); }
    bool RemoveListener(StationUiEventHandler* handler) { return listeners_.Remove(handler); }
    size_t ListenerCount() const { return listeners_.Count(); }
    // Calls every listener in registration order with the code, the value and one shared
    // copy of the text; the last result, 0 without any.
    int32_t Notify(int32_t code, int32_t value, const std::u16string& text = {});

    // ---- sample values (station_parameter_values.cpp) ----
    // The raw value of the id from a station sample. block: the processing block in use
    // (null: the sample's active block; none at all with the processed-values switch);
    // its processed values are the sample's profile, its configuration gives the
    // references. reference: the "Survey" row (negative: the raw sample's own track
    // reference). raw: the sample whose instrument fields are read (null: the sample).
    // stationary: read the stationary results (honoured while stationaryResults is set).
    // False (value 0) for an id without a value rule.
    bool GetSampleRawValue(const StationRecord& sample, int32_t id, double& value,
                           const StationConfigurationBlock* block = nullptr, int reference = -1,
                           int component = 0, const StationRecord* raw = nullptr,
                           bool stationary = false) const;
    // The value in display units and the entry's precision (both 0 first), read with the
    // stationary flag set; false for an id without an entry or a value rule.
    bool GetSampleValue(const StationRecord& sample, int32_t id, double& value, int32_t& precision,
                        const StationConfigurationBlock* block = nullptr, int reference = -1,
                        int component = 0, const StationRecord* raw = nullptr) const;
    // The per-cell values of a profile id in display units: component -1 all beams (one
    // row for kind 3), -2 nothing (true). False for an id without an entry or a per-cell
    // rule.
    bool GetCellValues(const StationRecord& sample, int32_t id, int component, CellValues& out,
                       bool stationary = true) const;
    // A transect-summary value in display units (value and precision 0 first).
    bool GetTransectValue(const TransectSummaryRecord& record, int32_t id, double& value,
                          int32_t& precision, int reference) const;
    // The codes behind 10118, 10119 and 10120.
    int32_t WaterProfilingMode(const StationRecord& sample) const;
    int32_t TrackReferenceValue(const StationRecord& sample) const;
    int32_t DepthReferenceValue(const StationRecord& sample) const;

    // Stores a raw value into the sample's station settings by id (the table of the
    // station setting writer); false, nothing changed, for another id and for a value
    // that is not finite or does not fit its member.
    bool SetSampleDataValue(StationSampleData& sample, int32_t id, double raw) const;
    // The same from a value in display units of the current unit system.
    bool StoreDisplayValue(StationSampleData& sample, int32_t id, double value) const;

    // ---- the value interface (IParameterValues) over station records
    // (station_parameter_value_source.cpp): values read with the stationary flag set
    // (raw and per-cell values of a RecordedStationSample with it clear);
    // the texts come in the language and formats of the given localizer (null: the
    // current ones) ----
    std::u16string ReadSetupUnitLabel(const Localizer& language, int32_t setupId) const override;
    // A set-up entry's caption in the current language ("Rated Discharge (m3/s)" with the
    // unit of the current unit system when asked): the stationary program's own text of
    // it, as the shared tables give several of the entries' label ids other texts (the
    // system results 21000 and up keep their English labels). Empty for an id without an
    // entry.
    std::u16string SetupCaption(int32_t setupId, bool withUnit) const;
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

    // ---- value texts (station_parameter_texts.cpp) ----
    // The text of an id for a sample. True with the text set (an empty text clears the
    // caller's field); false with the text unchanged where the rule writes nothing.
    bool FormatSampleValue(const StationRecord* sample, int32_t id, std::u16string& text,
                           const StationConfigurationBlock* block = nullptr, int reference = -1,
                           int component = 0, const StationRecord* raw = nullptr) const;
    std::u16string FormatSampleValue(const StationRecord* sample, int32_t id,
                                     int component = 0) const;
    // The same text in the language and formats of the given localizer.
    std::u16string FormatSampleValue(const Localizer& language, const StationRecord* sample,
                                     int32_t id, int component = 0) const;
    // The text of an id for a transect-summary record, with the same answer.
    bool FormatTransectValue(const TransectSummaryRecord* record, int32_t id, std::u16string& text,
                             int reference) const;
    // A setup value read from a "RiverUserSetup" block of the stationary setup table: a
    // choice as its text, otherwise a number with the entry's decimals; empty when it
    // cannot be read.
    std::u16string FormatSetupValue(const uint8_t* setupBlock, const SetupEntry* entry,
                                    int reference = -1) const;
    // The model's current display value of a setup entry.
    std::u16string FormatCurrentSetupValue(const StationSetupModel& model, const SetupEntry* entry,
                                           int reference = -1) const;
    // FormatCurrentSetupValue for the values the model keeps in its "UserSetup" copy,
    // FormatSetupValue of a copy of its setup block for the others.
    std::shared_ptr<const std::u16string> FormatSetupEntry(const StationSetupModel& model,
                                                           const SetupEntry* entry,
                                                           int reference = -1) const;
    // The words below come in the given localizer's language (null: the current one).
    std::u16string GetTrackReferenceText(int32_t value, const Localizer* language = nullptr) const;
    // Empty with false for a profile type that has no text.
    bool GetProfileTypeText(int32_t type, std::u16string& text,
                            const Localizer* language = nullptr) const;
    std::u16string GetTopFitTypeText(const StationSampleData& sample,
                                     const Localizer* language = nullptr) const;
    std::u16string GetBottomFitTypeText(const StationSampleData& sample,
                                        const Localizer* language = nullptr) const;

    // ---- the display settings store (station_display_settings.cpp) ----
    // Loads and saves what the user arranged under the node "UiAdapter": the five
    // top-level values, the parameters' precision and axis ranges, the display options,
    // legends, tracks, tab-window graphs and the four list column sets. Missing values are
    // added with their defaults; a value of the wrong type reads as missing (logged).
    // Both return 1.
    int32_t LoadSettings(VexLib::CollectionRef node);
    int32_t SaveSettings(VexLib::CollectionRef node) const;
    // Discards every legend and builds the defaults, one per entry in id order.
    void BuildDefaultLegends();
    // Appends the preset column set of the number (0 and numbers without a preset append
    // an empty set).
    void ResetListPreset(int set);
    LegendItem* FindLegendItem(int32_t id);
    // The legend of the id with its caption refreshed from the entry; null when none.
    LegendItem* UpdateCaption(int32_t id);
    std::vector<LegendItem>& LegendItems() { return legendItems_; }
    const std::vector<LegendItem>& LegendItems() const { return legendItems_; }
    // The list column sets 0-3 (empty until the settings are loaded).
    std::vector<ParameterColumnList>& ColumnSets() { return columnSets_; }
    const std::vector<ParameterColumnList>& ColumnSets() const { return columnSets_; }
    // The two fixed summary column sets (0 and 1), built at construction, never stored.
    const ParameterColumnList& SummaryColumns(int which) const {
        return summaryColumns_[which == 0 ? 0 : 1];
    }

    int32_t processedValues = 0;    // non-zero: ignore the samples' processing blocks
    int32_t stationaryResults = 1;  // non-zero: stationary requests read "MovingResult"
    uint32_t transducerDepth = 0;
    int32_t averagingTime = 0;
    int32_t dischargeMethod = 0;

private:
    // FormatSampleValue in the language and formats of language (null: the catalogue's).
    bool SampleTextIn(const Localizer* language, const StationRecord* sample, int32_t id,
                      std::u16string& text, const StationConfigurationBlock* block, int reference,
                      int component, const StationRecord* raw) const;

    SetupEntryTable setupTable_{SetupLayout::kStationary};
    void BuildSummaryColumns();

    DisplaySettings displaySettings_;
    std::vector<LegendItem> legendItems_;
    std::vector<ParameterColumnList> columnSets_;
    std::array<ParameterColumnList, 2> summaryColumns_;
    CatalogFont font_;
    PixelEdges graphMargins_{0, 5, 0, 0};
    PixelEdges axisSpace_{40, 0, 40, 30};
    ListenerList<StationUiEventHandler> listeners_;
    std::array<std::vector<std::u16string>, kStationChoiceListCount> choiceTexts_;
};

}  // namespace tessaro
