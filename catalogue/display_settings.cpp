// The display settings of the parameter catalogue: their defaults (column sets, legend
// items, tracks) and their load and save under the settings node "UiAdapter".
//
// Values are read with a default, and a missing value is added to the node with it. A
// stored value of another type is converted to the type read (numbers, texts holding a
// number); a value that does not convert, or does not fit the type, reads as the
// default and is logged (settings_values.h), so a damaged settings file never stops the
// program from starting.
#include "catalogue/display_settings.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/settings_values.h"

namespace tessaro {

using VexLib::CollectionRef;
using VexLib::Variant;

namespace {

// ---- defaults ----

const ParameterColumn kDefaultSideBar[] = {
    {10085}, {10086}, {10035}, {10006}, {10047}, {20005}, {20007}, {20004},
    {10053}, {10118}, {10058}, {10083}, {10056}, {10057}, {10059}, {10099},
    {10100}, {10061}, {10112}, {10116}, {10130}, {10131}, {10043},
};
const ParameterColumn kDefaultSamples[] = {
    {10086}, {10035}, {10006}, {10056}, {10057}, {10059}, {10103}, {10061},
    {10112}, {10116}, {10083}, {10058}, {10051}, {10052}, {10053}, {10118},
};
// A second value sets the column's format. An entry with only an id leaves the remaining members
// at their initial values.
const ParameterColumn kDefaultStationSamples[] = {
    {10089, kColumnFormatCheckBox}, {10086}, {10035}, {10006}, {10107},
    {10163, kColumnFormatMid}, {10059}, {10061}, {10132}, {10053}, {10129},
};
const ParameterColumn kDefaultDischargeSummary[] = {
    {10089, kColumnFormatCheckBox}, {20030, kColumnFormatIcon}, {10044},
    {20001, kColumnFormatIcon}, {20005, kColumnFormatIcon}, {20007, kColumnFormatIcon},
    {20004, kColumnFormatIcon}, {20011}, {20014}, {10045}, {10046}, {10047}, {10056},
    {10057}, {10134}, {10132}, {10083}, {10058}, {10051}, {10052}, {10053}, {10118},
    {10054},
};
// Ids alone are enough here, since BuildTransectColumns gives each of these columns the text
// format.
const int32_t kTransectColumnIds[] = {
    20001, 10045, 10046, 10047, 10005, 10056, 10057, 10134, 10132, 10058,
    10083, 10051, 10052, 10048, 10049, 10050, 10053, 10118, 10054,
};

// Entries whose precision the settings never change.
bool KeepsBuiltInPrecision(int32_t id) {
    return id == 10053 || id == 10081 || id == 10132 || id == 10134 || id == 10192;
}

// Legends whose stops the settings never change.
bool KeepsDefaultStops(int32_t id) { return id == 10002 || id == 10003 || id == 10192; }

bool OneOf(int32_t id, std::initializer_list<int32_t> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The default stops and styles of a legend item.
void SetDefaultLegend(LegendItem& item, int32_t components) {
    // Stops are appended, so the item must arrive without any, as the new items of
    // BuildLegendItems do. The first branch that matches the id decides, and the last one serves
    // every id not named before it.
    const int32_t id = item.id;
    auto stop = [&](double value, int32_t colour) { item.stops.push_back({value, colour}); };
    if (id == 10002 || id == 10003) {
        // Three equal stops: colour 4 for 10002, colour 6 for 10003.
        for (int i = 0; i < 3; ++i) stop(kLegendLowest, id == 10002 ? 4 : 6);
    } else if (id == 10035) {
        item.precision = 0;
        stop(kLegendLowest, 0);
    } else if (OneOf(id, {10054, 10055, 10129, 10064})) {
        item.drawStyle = 0;
        item.kind = kLegendThresholds;
        // 10064 has its upper stops at 1 and 2, the other three ids at 5 and 10. So 10054 gets
        // lowest with colour 3, 5.0 with colour 4 and 10.0 with colour 1.
        const bool ratio = id == 10064;
        stop(kLegendLowest, 3);
        stop(ratio ? 1.0 : 5.0, 4);
        stop(ratio ? 2.0 : 10.0, 1);
    } else if (id == 10063 || id == 10081) {
        item.drawStyle = 2;
        stop(kLegendLowest, id == 10063 ? 2 : 1);
    } else if (id == 10004 || (id >= 10090 && id <= 10097) || id == 10100 || id == 10149 ||
               id == 10140 || id == 10147) {
        stop(kLegendLowest, 3);
    } else if (OneOf(id, {10120, 10150, 10186, 10187, 10190, 10191})) {
        stop(kLegendLowest, 0);
    } else if (id == 10139) {
        stop(kLegendLowest, 7);
    } else if (id == 10141 || id == 10146) {
        stop(kLegendLowest, 4);
    } else if (id == 10148) {
        stop(kLegendLowest, 6);
    } else {
        // The entry's own component count applies unless the id is listed here: the five ids get 4
        // stops and 10192 gets 3, whatever their entries say.
        int32_t n = components;
        if (OneOf(id, {10001, 10007, 10012, 10020, 10036})) n = 4;
        if (id == 10192) n = 3;
        // One component, or none, gives a single stop and leaves the item's kind as it was.
        if (n < 2) {
            stop(kLegendLowest, 0);
        } else {
            // The limit of 9 keeps the index inside the colour table, so components after the
            // ninth get no stop. With n = 4 the stops take colours 1, 0, 3 and 4, all with the
            // value 0.
            static constexpr int32_t kColours[9] = {1, 0, 3, 4, 6, 2, 7, 5, 8};
            item.kind = kLegendPerComponent;
            for (int32_t i = 0; i < std::min(n, 9); ++i) stop(0.0, kColours[i]);
        }
    }
}

// One row for each pair of coordinates and reference. GetTrackColor returns the first colour,
// GetTrackColor2 the second.
struct TrackColours {
    int32_t coordinates, reference;
    uint32_t first, second;  // ARGB
};
const TrackColours kTrackColours[] = {
    {1, 1, 0xFF006400, 0xFF90EE90},
    {2, 1, 0xFF000080, 0xFF0000FF},
    {2, 2, 0xFF8B008B, 0xFF800080},
    {2, 3, 0xFFFFD700, 0xFFFFA500},
    {2, 4, 0xFFADFF2F, 0xFF7FFFD4},
};
// Used for pairs without a row in the table, such as coordinates 1 with reference 2.
constexpr uint32_t kTrackBlack = 0xFF000000;

// Null means that the pair has no row; both callers turn that into black. The pointer goes into
// the constant table, so it stays valid.
const TrackColours* FindTrackColours(int32_t coordinates, int32_t reference) {
    for (const TrackColours& c : kTrackColours) {
        if (c.coordinates == coordinates && c.reference == reference) return &c;
    }
    return nullptr;
}

}  // namespace

// ---- the records ----

bool TrackList::Contains(int32_t coordinates, int32_t reference) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const TrackEntry& e) {
        return e.coordinates == coordinates && e.reference == reference;
    });
}

// Refuses a pair that is already listed, so each track appears once and in the order it was added.
// Remove relies on this: it erases only the first match.
bool TrackList::Add(int32_t coordinates, int32_t reference) {
    if (Contains(coordinates, reference)) return false;
    entries_.push_back({coordinates, reference});
    return true;
}

bool TrackList::Remove(int32_t coordinates, int32_t reference) {
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TrackEntry& e) {
        return e.coordinates == coordinates && e.reference == reference;
    });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

// Finds the layout by graphId alone. The axes and the component are used only when a new layout is
// created, so a later call with other axes returns the stored layout unchanged.
GraphLayout& TabWindowLayout::GetGraphLayout(int32_t graphId, int32_t xAxis, int32_t yAxisLeft,
                                             int32_t yAxisRight, int32_t zAxis,
                                             int32_t component) {
    for (GraphLayout& g : graphs) {
        if (g.graphId == graphId) return g;
    }
    graphs.push_back({graphId, xAxis, yAxisLeft, yAxisRight, zAxis, component, 4});
    return graphs.back();
}

// Resets the plain values only; the tracks and the tab window layouts keep their contents.
bool DisplaySettings::InitFields() {
    showQcWindow = 0;
    xAxisParameter = 10056;
    trackDisplayMode = 0;
    trackAutoScale = 1;
    showVelocityVectors = 1;
    autoRotate = 0;
    trueVelocity = 0;
    return true;
}

// Returns false when memory runs out, with the list as it was. The column must not be an element
// of the same list, because reserve can move the elements before the copy is made.
bool AddColumn(ParameterColumnList& list, const ParameterColumn& column) {
    try {
        // Grows by a fixed step whenever the list is full. An empty list without storage also
        // counts as full, since both numbers are 0.
        if (list.size() == list.capacity()) list.reserve(list.capacity() + kColumnSetGrowth);
        list.push_back(column);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Removes up to count columns from index on and returns false when there is nothing to remove. A
// count reaching past the end is cut: with 5 columns, index 3 and count 10 remove columns 3 and 4.
bool RemoveColumnsAt(ParameterColumnList& list, int index, int count) {
    const int size = static_cast<int>(list.size());
    if (size == 0 || index < 0 || index >= size || count <= 0) return false;
    const int last = std::min(size, index + count);
    list.erase(list.begin() + index, list.begin() + last);
    return true;
}

// The column ends up at index "to", and those between shift by one place. From A B C D, moving 0
// to 2 gives B C A D, and moving 3 to 1 gives A D B C. Equal indexes change nothing and return
// true.
bool MoveColumn(ParameterColumnList& list, int from, int to) {
    const int size = static_cast<int>(list.size());
    if (from < 0 || to < 0 || from >= size || to >= size) return false;
    if (from < to) std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
    else if (from > to)
        std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    return true;
}

// Creates the layout on first use, without graphs, so callers need not check whether the window is
// known.
TabWindowLayout& DisplaySettings::GetTabWindowLayout(int32_t windowId) {
    for (TabWindowLayout& layout : tabWindows) {
        if (layout.windowId == windowId) return layout;
    }
    tabWindows.push_back(TabWindowLayout{windowId, {}});
    return tabWindows.back();
}

// ---- the catalogue's defaults ----

void ParameterCatalog::AppendDefaultList(int index) {
    // The list goes to the end of parameterLists_ whatever the index is. Callers must therefore
    // append in index order, or put the list in its place afterwards as ResetTabularList does.
    ParameterColumnList list;
    auto copy = [&](const auto& columns) { list.assign(std::begin(columns), std::end(columns)); };
    switch (index) {
        case kListSideBar:
        case kListStationSideBar: copy(kDefaultSideBar); break;
        case kListSamples: copy(kDefaultSamples); break;
        case kListStationSamples: copy(kDefaultStationSamples); break;
        case kListDischargeSummary: copy(kDefaultDischargeSummary); break;
        // An index without defaults still adds an empty list, which keeps the positions of the
        // later lists right.
        default: break;
    }
    parameterLists_.push_back(std::move(list));
}

// Builds the default at the end, moves it over the old list and drops the emptied last place. With
// 5 lists and index 1, the default is built at position 5 and moved to 1, and the count returns to
// 5. An index out of range changes nothing.
bool ParameterCatalog::ResetTabularList(int index) {
    if (index < 0 || size_t(index) >= parameterLists_.size()) return false;
    AppendDefaultList(index);
    parameterLists_[size_t(index)] = std::move(parameterLists_.back());
    parameterLists_.pop_back();
    return true;
}

// Does not clear first: parameterLists_ has to be empty for each list to land at its own index.
void ParameterCatalog::AppendDefaultLists() {
    for (int index = 0; index < kParameterListCount; ++index) AppendDefaultList(index);
}

void ParameterCatalog::BuildTransectColumns() {
    // Clearing first lets the columns be built again without doubling them.
    transectColumns_.clear();
    for (int32_t id : kTransectColumnIds) transectColumns_.push_back({id, kColumnFormatText, 0});
}

// Makes one item for each catalogue entry, in the same order, with default stops. Anything changed
// in the old items is lost, so stored legends have to be loaded after this call.
void ParameterCatalog::BuildLegendItems() {
    ClearLegendItems();
    legendItems_.reserve(entries_.size());
    for (const ParameterEntry& entry : entries_) {
        LegendItem item;
        item.id = entry.id;
        item.caption = Localizer::LoadStringW(uint32_t(entry.nameTextId));
        item.unit = GetUnitLabel(&entry);
        SetDefaultLegend(item, entry.components);
        legendItems_.push_back(std::move(item));
    }
}

// The pointer refers to an item held in legendItems_; do not keep it across BuildLegendItems,
// which replaces the items.
LegendItem* ParameterCatalog::FindLegendItem(int32_t id) { return FindLegend(legendItems_, id); }

LegendItem* ParameterCatalog::UpdateCaption(int32_t id) {
    return RefreshLegendCaption(*this, legendItems_, id);
}

uint32_t ParameterCatalog::GetTrackColor(int32_t coordinates, int32_t reference) {
    const TrackColours* c = FindTrackColours(coordinates, reference);
    return c ? c->first : kTrackBlack;
}

uint32_t ParameterCatalog::GetTrackColor2(int32_t coordinates, int32_t reference) {
    const TrackColours* c = FindTrackColours(coordinates, reference);
    return c ? c->second : kTrackBlack;
}

// ---- loading and saving ----

bool ParameterCatalog::LoadSettings(CollectionRef node) {
    unitSystem = ReadSettingsByte(node, "UnitSystem", 1);
    automaticMatlabExport = ReadSettingsByte(node, "AutomaticMatlabExport", 1);
    fasterBaudRate = ReadSettingsByte(node, "FasterBaudRate", 1);
    // The key differs from the field's name here, and SaveSettings has to use the same one.
    latLonFormat = ReadSettingsByte(node, "LatLonUnitSystem", 0);
    LoadParameterRanges(node, *this, KeepsBuiltInPrecision);

    CollectionRef display = node.GetNode("DisplaySettings");
    displaySettings_.showQcWindow = ReadSettingsInt(display, "ShowQCWindow", 1);
    displaySettings_.xAxisParameter = ReadSettingsInt(display, "XAxisParameter", 10056);
    displaySettings_.trackDisplayMode = ReadSettingsInt(display, "TrackDisplayMode", 0);

    // The defaults must exist before the stored legends are read, because LoadLegendItems reaches
    // the items by id through UpdateCaption. KeepsDefaultStops names those whose stops stay as
    // built here.
    BuildLegendItems();
    LoadLegendItems(display, {[this](int32_t id) { return UpdateCaption(id); }, KeepsDefaultStops});

    LoadTracks(display, displaySettings_.tracks, {2, 2});
    LoadTabWindows(display, displaySettings_);

    // Each pass of the loop adds exactly one list, default or stored, so a list's position always
    // equals its index.
    parameterLists_.clear();
    CollectionRef lists = display.GetNode("Lists");
    for (int index = 0; index < kParameterListCount; ++index) {
        CollectionRef child = lists.GetChildAt(index);
        // The discharge summary takes its default columns at every load, even when the node holds
        // a stored set. The other lists do so only when their child node is missing or empty.
        if (index == kListDischargeSummary || child.IsNull() || child.Count() == 0) {
            AppendDefaultList(index);
            continue;
        }
        parameterLists_.push_back(LoadColumnSet(child));
    }
    return true;
}

bool ParameterCatalog::SaveSettings(CollectionRef node) const {
    // These four values are stored as single bytes, so only 0 to 255 survive a save. The keys must
    // match those in LoadSettings, or the next load falls back to the defaults.
    node.SetValue("UnitSystem", Variant::UI1(uint8_t(unitSystem)));
    node.SetValue("AutomaticMatlabExport", Variant::UI1(uint8_t(automaticMatlabExport)));
    node.SetValue("FasterBaudRate", Variant::UI1(uint8_t(fasterBaudRate)));
    node.SetValue("LatLonUnitSystem", Variant::UI1(uint8_t(latLonFormat)));
    SaveParameterRanges(node, entries_);

    SaveDisplaySettings(node, displaySettings_, legendItems_, parameterLists_);
    return true;
}

}  // namespace tessaro
