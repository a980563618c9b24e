// The stationary catalogue's display settings: the built-in legends, the list column
// presets and the two fixed summary column sets, and their stored form under the settings
// node "UiAdapter" (the shared pieces of that form are in catalogue/settings_values.h).
//
// Loading rebuilds the legends and the list column sets each time; tracks already in the
// list are not added again (their repeated children are removed from the node) and tab
// window graphs are appended to those already present.
#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "catalogue/settings_values.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

using VexLib::CollectionRef;
using VexLib::Variant;

namespace {

bool OneOf(int32_t id, std::initializer_list<int32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Entries whose precision the stored settings never change.
bool KeepsBuiltInPrecision(int32_t id) { return OneOf(id, {10053, 10081, 10132, 10134, 10205}); }

// Legends whose built-in stops the stored settings never change.
bool KeepsBuiltInStops(int32_t id) { return OneOf(id, {10002, 10003, 10205}); }

// The built-in stops, styles and kind of one legend.
void SetDefaultLegend(LegendItem& item, int32_t components) {
    const int32_t id = item.id;
    auto stop = [&](double value, int32_t colour) { item.stops.push_back({value, colour}); };
    // Colour 3 starts at the lowest value, 4 at the middle and 1 at the high stop. For 10054 that
    // is 3 below 5.0, 4 from 5.0 and 1 from 10.0.
    auto thresholds = [&](int32_t drawStyle, double middle, double high) {
        item.drawStyle = drawStyle;
        item.kind = kLegendThresholds;
        stop(kLegendLowest, 3);
        stop(middle, 4);
        stop(high, 1);
    };
    if (id == 10002 || id == 10003) {
        // These two get three identical stops, colour 4 for 10002 and 6 for 10003.
        // KeepsBuiltInStops lists both ids, so the stored settings leave this pattern alone.
        for (int i = 0; i < 3; ++i) stop(kLegendLowest, id == 10002 ? 4 : 6);
    } else if (OneOf(id, {10004, 10100, 10119, 10140})) {
        stop(kLegendLowest, 3);
    } else if (id == 10035) {
        item.precision = 0;
        stop(kLegendLowest, 0);
    } else if (id == 10054) {
        thresholds(1, 5.0, 10.0);
    } else if (id == 10055 || id == 10129) {
        thresholds(0, 5.0, 10.0);
    } else if (id == 10064) {
        thresholds(0, 1.0, 2.0);
    } else if (id == 10063 || id == 10081) {
        item.drawStyle = 2;
        stop(kLegendLowest, id == 10063 ? 2 : 1);
    } else if (id == 10118 || id == 10141) {
        stop(kLegendLowest, 4);
    } else if (id == 10120) {
        stop(kLegendLowest, 6);
    } else if (id == 10139) {
        stop(kLegendLowest, 7);
    } else {
        // The five listed ids get four stops whatever their component count; the other ids
        // reaching this branch follow the entry's own count.
        const int32_t n = OneOf(id, {10001, 10007, 10012, 10020, 10036}) ? 4 : components;
        if (n < 2) {
            stop(kLegendLowest, 0);
        } else {
            static constexpr int32_t kColours[9] = {1, 0, 3, 4, 6, 2, 7, 5, 8};
            item.kind = kLegendPerComponent;
            // The cap of nine is the length of kColours; a larger component count would read past
            // it. With n = 4 the stops take colours 1, 0, 3 and 4, all at value 0.0.
            for (int32_t i = 0; i < std::min(n, 9); ++i) stop(0.0, kColours[i]);
        }
    }
}

// The order here becomes the column order of the list, since ResetListPreset copies the array as
// it stands. An entry with only an id leaves the other column fields at their defaults.
const ParameterColumn kPresetSet1[] = {
    {10163}, {10179}, {10180}, {10162}, {10164}, {10172}, {10173}, {10149}, {10099},
    {10100}, {10042}, {10150}, {10006}, {10047}, {10004}, {10002}, {10003}, {10005},
    {10043}, {10053}, {10059}, {10061}, {10171}, {10054}, {10129},
};
const ParameterColumn kPresetSet2[] = {
    {10089, kColumnFormatCheckBox},
    {10006},
    {10180},
    {10163},
    {10059},
    {10172},
    {10105},
    {10132},
    {10171},
    {10061},
    {10129},
    {10042},
    {10175},
    {10147},
    {10124},
    {10149},
};
const ParameterColumn kPresetSet3[] = {
    {10089, kColumnFormatCheckBox},
    {20030, kColumnFormatIcon},
    {10044},
    {20001, kColumnFormatIcon},
    {20005, kColumnFormatIcon},
    {20007, kColumnFormatIcon},
    {20004, kColumnFormatIcon},
    {10045},
    {10046},
    {10047},
    {10056},
    {10057},
    {10134},
    {10132},
    {10083},
    {10058},
    {10051},
    {10052},
    {10053},
    {10054},
};
// One more than the presets above: set 0 has no preset and falls back to an empty list.
constexpr int kListSetCount = 4;

const int32_t kSummaryColumns0[] = {20001, 10045, 10046, 10047, 10056, 10057, 10134, 10132, 10058,
                                    10083, 10051, 10052, 10048, 10049, 10050, 10053, 10054};
const int32_t kSummaryColumns1[] = {10180, 10006, 10163, 10080, 10079, 10107, 10005,
                                    10059, 10042, 10172, 10132, 10171, 10054};

}  // namespace

// Makes one legend per catalogue entry, in the order of entries_. Anything loaded into the old
// legends is dropped, so stored stops have to be read again afterwards.
void StationParameterCatalog::BuildDefaultLegends() {
    legendItems_.clear();
    legendItems_.reserve(entries_.size());
    for (const ParameterEntry& entry : entries_) {
        LegendItem item;
        item.id = entry.id;
        item.caption = GetCaption(&entry, false, false, -2, 0);
        item.unit = GetUnitLabel(&entry);
        SetDefaultLegend(item, entry.components);
        legendItems_.push_back(std::move(item));
    }
}

// Both sets are cleared first, so a repeated call does not double the columns.
void StationParameterCatalog::BuildSummaryColumns() {
    summaryColumns_[0].clear();
    summaryColumns_[1].clear();
    for (int32_t id : kSummaryColumns0) summaryColumns_[0].push_back({id, kColumnFormatText, 0});
    for (int32_t id : kSummaryColumns1) summaryColumns_[1].push_back({id, kColumnFormatText, 0});
}

// Appends the preset instead of writing it at index set. The caller must therefore clear
// columnSets_ and go through the sets in ascending order, or a list ends up under another set's
// number.
void StationParameterCatalog::ResetListPreset(int set) {
    ParameterColumnList list;
    auto copy = [&](const auto& columns) { list.assign(std::begin(columns), std::end(columns)); };
    switch (set) {
        case 1: copy(kPresetSet1); break;
        case 2: copy(kPresetSet2); break;
        case 3: copy(kPresetSet3); break;
        // Set 0 comes here and still pushes its empty list, which keeps sets 1 to 3 at their own
        // positions.
        default: break;
    }
    columnSets_.push_back(std::move(list));
}

LegendItem* StationParameterCatalog::FindLegendItem(int32_t id) {
    return FindLegend(legendItems_, id);
}

LegendItem* StationParameterCatalog::UpdateCaption(int32_t id) {
    return RefreshLegendCaption(*this, legendItems_, id);
}

int32_t StationParameterCatalog::LoadSettings(CollectionRef node) {
    unitSystem = ReadSettingsByte(node, "UnitSystem", 1);
    transducerDepth = ReadSettingsUInt(node, "TransducerDepth", 0);
    averagingTime = ReadSettingsInt(node, "AveragingTime", 40);
    dischargeMethod = ReadSettingsInt(node, "DischargeMethod", 0);
    latLonFormat = ReadSettingsByte(node, "LatLonUnitSystem", 0);
    LoadParameterRanges(node, *this, KeepsBuiltInPrecision);

    CollectionRef display = node.GetNode("DisplaySettings");
    displaySettings_.showQcWindow = ReadSettingsInt(display, "ShowQCWindow", 0);
    // Read as unsigned and then converted, because the field itself is signed.
    displaySettings_.xAxisParameter = int32_t(ReadSettingsUInt(display, "XAxisParameter", 10163));
    displaySettings_.trackDisplayMode = int32_t(ReadSettingsUInt(display, "TrackDisplayMode", 0));

    // The legends must exist before the stored stops are read: the callback below refreshes
    // captions in legendItems_, and what is not stored keeps its built-in form.
    BuildDefaultLegends();
    // The stored stops are read (and completed) for every legend; a few keep theirs.
    LoadLegendItems(display,
                    {[this](int32_t id) { return UpdateCaption(id); }, KeepsBuiltInStops, true});

    LoadTracks(display, displaySettings_.tracks, {2, 0});
    LoadTabWindows(display, displaySettings_);

    // Both branches of the loop append, so without this a second load would put four more sets
    // behind the old ones.
    columnSets_.clear();
    CollectionRef lists = display.GetNode("Lists");
    for (int set = 0; set < kListSetCount; ++set) {
        CollectionRef child = lists.GetChildAt(set);
        // A missing child and a child without entries are treated alike: both bring back the
        // preset of that set.
        if (child.IsNull() || child.Count() == 0) {
            ResetListPreset(set);
        } else {
            columnSets_.push_back(LoadColumnSet(child));
        }
    }
    return 1;
}

// Writes the keys that LoadSettings reads, so a renamed key has to change in both. The unit system
// and the position format are narrowed to one byte, matching the byte reads there; the result is 1
// in every case.
int32_t StationParameterCatalog::SaveSettings(CollectionRef node) const {
    node.SetValue("UnitSystem", Variant::UI1(uint8_t(unitSystem)));
    node.SetValue("TransducerDepth", Variant::UI4(transducerDepth));
    node.SetValue("AveragingTime", Variant::I4(averagingTime));
    node.SetValue("DischargeMethod", Variant::I4(dischargeMethod));
    node.SetValue("LatLonUnitSystem", Variant::UI1(uint8_t(latLonFormat)));
    SaveParameterRanges(node, entries_);

    SaveDisplaySettings(node, displaySettings_, legendItems_, columnSets_);
    return 1;
}

}  // namespace tessaro
