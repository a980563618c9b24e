// The display settings of the parameter catalogue: their defaults (column sets, legend
// items, tracks) and their load and save under the settings node "UiAdapter".
//
// Values are read with a default, and a missing value is added to the node with it. A
// stored value of another type is converted to the type read (numbers, texts holding a
// number); a value that does not convert, or does not fit the type, reads as the
// default, so a damaged settings file never stops the program from starting.
#include "catalogue/display_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <new>
#include <string>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"

namespace tessaro {

using VexLib::CollectionRef;
using VexLib::Variant;

namespace {

// ---- reading values ----

// The number a value holds: numbers as they are, texts that are numbers; false for
// every other value (a text that is no number, a null).
bool NumberOf(const Variant& value, double& number) {
    const uint16_t type = value.Type();
    if (type == VexLib::VT_NULL) return false;
    if (type == VexLib::VT_EMPTY) {
        number = 0.0;
        return true;
    }
    if (type == VexLib::VT_BSTR) {
        Variant parsed;
        if (!Variant::FromFileText(VexLib::VT_R8, value.ToText(), &parsed)) return false;
        number = parsed.ToDouble();
        return true;
    }
    number = value.ToDouble();
    return true;
}

int64_t ReadInteger(CollectionRef& node, const char* name, const Variant& defaultValue,
                    int64_t lowest, int64_t highest) {
    const int64_t fallback = defaultValue.ToInt64();
    double number = 0.0;
    if (!NumberOf(node.GetValue(name, defaultValue), number) || !std::isfinite(number))
        return fallback;
    const double rounded = std::nearbyint(number);
    if (rounded < double(lowest) || rounded > double(highest)) return fallback;
    return int64_t(rounded);
}

uint8_t ReadByte(CollectionRef& node, const char* name, uint8_t defaultValue) {
    return uint8_t(ReadInteger(node, name, Variant::UI1(defaultValue), 0, 255));
}

int32_t ReadInt(CollectionRef& node, const char* name, int32_t defaultValue) {
    return int32_t(ReadInteger(node, name, Variant::Int(defaultValue), INT32_MIN, INT32_MAX));
}

double ReadDouble(CollectionRef& node, const char* name, double defaultValue) {
    double number = 0.0;
    if (!NumberOf(node.GetValue(name, Variant::R8(defaultValue)), number)) return defaultValue;
    return number;
}

// A name read as a decimal number; 0 when it holds none.
int32_t IdOfName(const std::string& name) {
    size_t start = name.find_first_not_of(" \t");
    if (start == std::string::npos) return 0;
    if (name[start] == '+') ++start;
    int32_t id = 0;
    const auto [end, error] = std::from_chars(name.data() + start, name.data() + name.size(), id);
    (void)end;
    return error == std::errc() ? id : 0;
}

std::string NameOf(int64_t number) { return std::to_string(number); }

void RemoveEntry(CollectionRef& node, const char* name) {
    const int at = node.FindIndex(name);
    if (at >= 0) node.RemoveAt(at);
}

// A new child node without a name at the end (an empty name never matches, so
// GetNode always appends one).
CollectionRef AppendChild(CollectionRef& node) { return node.GetNode(""); }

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
    const int32_t id = item.id;
    auto stop = [&](double value, int32_t colour) { item.stops.push_back({value, colour}); };
    if (id == 10002 || id == 10003) {
        for (int i = 0; i < 3; ++i) stop(kLegendLowest, id == 10002 ? 4 : 6);
    } else if (id == 10035) {
        item.precision = 0;
        stop(kLegendLowest, 0);
    } else if (OneOf(id, {10054, 10055, 10129, 10064})) {
        item.drawStyle = 0;
        item.kind = kLegendThresholds;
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
        int32_t n = components;
        if (OneOf(id, {10001, 10007, 10012, 10020, 10036})) n = 4;
        if (id == 10192) n = 3;
        if (n < 2) {
            stop(kLegendLowest, 0);
        } else {
            static constexpr int32_t kColours[9] = {1, 0, 3, 4, 6, 2, 7, 5, 8};
            item.kind = kLegendPerComponent;
            for (int32_t i = 0; i < std::min(n, 9); ++i) stop(0.0, kColours[i]);
        }
    }
}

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
constexpr uint32_t kTrackBlack = 0xFF000000;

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

GraphLayout& TabWindowLayout::GetGraphLayout(int32_t graphId, int32_t xAxis, int32_t yAxisLeft,
                                             int32_t yAxisRight, int32_t zAxis,
                                             int32_t component) {
    for (GraphLayout& g : graphs) {
        if (g.graphId == graphId) return g;
    }
    graphs.push_back({graphId, xAxis, yAxisLeft, yAxisRight, zAxis, component, 4});
    return graphs.back();
}

bool DisplaySettings::InitFields() {
    showQcWindow = 0;
    xAxisParameter = 10056;
    trackDisplayMode = 0;
    trackAutoScale = 1;
    showVelocityVectors = 1;
    autoRotate = 0;
    return true;
}

bool AddColumn(ParameterColumnList& list, const ParameterColumn& column) {
    try {
        if (list.size() == list.capacity()) list.reserve(list.capacity() + kColumnSetGrowth);
        list.push_back(column);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool RemoveColumnsAt(ParameterColumnList& list, int index, int count) {
    const int size = static_cast<int>(list.size());
    if (size == 0 || index < 0 || index >= size || count <= 0) return false;
    const int last = std::min(size, index + count);
    list.erase(list.begin() + index, list.begin() + last);
    return true;
}

bool MoveColumn(ParameterColumnList& list, int from, int to) {
    const int size = static_cast<int>(list.size());
    if (from < 0 || to < 0 || from >= size || to >= size) return false;
    if (from < to) std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
    else if (from > to)
        std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    return true;
}

TabWindowLayout& DisplaySettings::GetTabWindowLayout(int32_t windowId) {
    for (TabWindowLayout& layout : tabWindows) {
        if (layout.windowId == windowId) return layout;
    }
    tabWindows.push_back(TabWindowLayout{windowId, {}});
    return tabWindows.back();
}

// ---- the catalogue's defaults ----

void ParameterCatalog::AppendDefaultList(int index) {
    ParameterColumnList list;
    auto copy = [&](const auto& columns) { list.assign(std::begin(columns), std::end(columns)); };
    switch (index) {
        case kListSideBar:
        case kListStationSideBar: copy(kDefaultSideBar); break;
        case kListSamples: copy(kDefaultSamples); break;
        case kListStationSamples: copy(kDefaultStationSamples); break;
        case kListDischargeSummary: copy(kDefaultDischargeSummary); break;
        default: break;
    }
    parameterLists_.push_back(std::move(list));
}

void ParameterCatalog::AppendDefaultLists() {
    for (int index = 0; index < kParameterListCount; ++index) AppendDefaultList(index);
}

void ParameterCatalog::BuildTransectColumns() {
    transectColumns_.clear();
    for (int32_t id : kTransectColumnIds) transectColumns_.push_back({id, kColumnFormatText, 0});
}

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

LegendItem* ParameterCatalog::FindLegendItem(int32_t id) {
    for (LegendItem& item : legendItems_) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

LegendItem* ParameterCatalog::UpdateCaption(int32_t id) {
    LegendItem* item = FindLegendItem(id);
    if (item == nullptr) return nullptr;
    item->caption = GetCaption(FindEntry(id), false, false, -2, 0);
    return item;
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
    unitSystem = ReadByte(node, "UnitSystem", 1);
    automaticMatlabExport = ReadByte(node, "AutomaticMatlabExport", 1);
    fasterBaudRate = ReadByte(node, "FasterBaudRate", 1);
    latLonFormat = ReadByte(node, "LatLonUnitSystem", 0);

    CollectionRef parameters = node.GetNode("Parameters");
    for (int i = 0; i < parameters.Count(); ++i) {
        CollectionRef child = parameters.GetChildAt(i);
        if (child.IsNull()) continue;
        ParameterEntry* entry = FindEntry(IdOfName(parameters.GetName(i)));
        if (entry == nullptr) continue;
        if (!KeepsBuiltInPrecision(entry->id)) entry->precision = ReadInt(child, "Precision", 1);
        entry->autoScale = ReadInt(child, "AutoScale", 1);
        entry->minimum = ReadDouble(child, "Minimum", 0.0);
        entry->maximum = ReadDouble(child, "Maximum", 10.0);
        entry->step = ReadDouble(child, "Step", 1.0);
    }

    CollectionRef display = node.GetNode("DisplaySettings");
    displaySettings_.showQcWindow = ReadInt(display, "ShowQCWindow", 1);
    displaySettings_.xAxisParameter = ReadInt(display, "XAxisParameter", 10056);
    displaySettings_.trackDisplayMode = ReadInt(display, "TrackDisplayMode", 0);

    BuildLegendItems();
    CollectionRef legends = display.GetNode("LegendItems");
    for (int i = 0; i < legends.Count(); ++i) {
        CollectionRef child = legends.GetChildAt(i);
        if (child.IsNull()) continue;
        const int32_t id = IdOfName(legends.GetName(i));
        LegendItem* item = UpdateCaption(id);
        if (item == nullptr) continue;
        item->drawStyle = ReadInt(child, "DrawStyle", 1);
        item->precision = ReadInt(child, "Precision", 1);
        if (KeepsDefaultStops(id)) continue;
        item->stops.clear();
        for (int s = 0; s < child.Count(); ++s) {
            CollectionRef stop = child.GetChildAt(s);
            if (stop.IsNull()) continue;
            const double value = ReadDouble(stop, "Value", 0.0);
            item->stops.push_back({value, ReadInt(stop, "Color", 6)});
        }
    }

    CollectionRef tracks = display.GetNode("Tracks");
    if (tracks.Count() == 0) displaySettings_.tracks.Add(2, 2);
    for (int i = 0; i < tracks.Count();) {
        CollectionRef child = tracks.GetChildAt(i);
        if (child.IsNull()) {
            ++i;
            continue;
        }
        const int32_t coordinates = ReadInt(child, "Coordinates", 0);
        const int32_t reference = ReadInt(child, "Reference", 0);
        if (displaySettings_.tracks.Add(coordinates, reference)) {
            ++i;
        } else {
            tracks.RemoveAt(i);  // a pair already in the list
        }
    }

    CollectionRef tabs = display.GetNode("TabWindows");
    for (int i = 0; i < tabs.Count(); ++i) {
        CollectionRef child = tabs.GetChildAt(i);
        if (child.IsNull()) continue;
        TabWindowLayout& layout = displaySettings_.GetTabWindowLayout(IdOfName(tabs.GetName(i)));
        for (int g = 0; g < child.Count(); ++g) {
            CollectionRef graph = child.GetChildAt(g);
            if (graph.IsNull()) continue;
            GraphLayout l;
            l.graphId = ReadInt(graph, "GraphId", 0);
            l.xAxis = ReadInt(graph, "XAxis", 10000);
            l.yAxisLeft = ReadInt(graph, "YAxisLeft", 10000);
            l.yAxisRight = ReadInt(graph, "YAxisRight", 10000);
            l.zAxis = ReadInt(graph, "ZAxis", 10000);
            l.component = ReadInt(graph, "Component", -2);
            l.legendPos = ReadInt(graph, "LegendPos", 4);
            layout.graphs.push_back(l);
        }
    }

    parameterLists_.clear();
    CollectionRef lists = display.GetNode("Lists");
    for (int index = 0; index < kParameterListCount; ++index) {
        CollectionRef child = lists.GetChildAt(index);
        if (index == kListDischargeSummary || child.IsNull() || child.Count() == 0) {
            AppendDefaultList(index);
            continue;
        }
        ParameterColumnList list;
        for (int c = 0; c < child.Count(); ++c) {
            CollectionRef column = child.GetChildAt(c);
            if (column.IsNull()) continue;
            const int32_t id = ReadInt(column, "ParameterId", 10000);
            list.push_back({id, ReadInt(column, "ParameterFormat", 0), 0});
        }
        parameterLists_.push_back(std::move(list));
    }
    return true;
}

bool ParameterCatalog::SaveSettings(CollectionRef node) const {
    node.SetValue("UnitSystem", Variant::UI1(uint8_t(unitSystem)));
    node.SetValue("AutomaticMatlabExport", Variant::UI1(uint8_t(automaticMatlabExport)));
    node.SetValue("FasterBaudRate", Variant::UI1(uint8_t(fasterBaudRate)));
    node.SetValue("LatLonUnitSystem", Variant::UI1(uint8_t(latLonFormat)));

    RemoveEntry(node, "Parameters");
    CollectionRef parameters = node.GetNode("Parameters");
    for (const ParameterEntry& entry : entries_) {
        CollectionRef child = parameters.GetNode(NameOf(entry.id));
        child.SetValue("Precision", Variant::I4(entry.precision));
        child.SetValue("AutoScale", Variant::Int(entry.autoScale));
        child.SetValue("Minimum", Variant::R8(entry.minimum));
        child.SetValue("Maximum", Variant::R8(entry.maximum));
        child.SetValue("Step", Variant::R8(entry.step));
    }

    CollectionRef display = node.GetNode("DisplaySettings");
    display.SetValue("ShowQCWindow", Variant::Int(displaySettings_.showQcWindow));
    display.SetValue("XAxisParameter", Variant::I4(displaySettings_.xAxisParameter));
    display.SetValue("TrackDisplayMode", Variant::I4(displaySettings_.trackDisplayMode));

    CollectionRef legends = display.GetNode("LegendItems");
    for (const LegendItem& item : legendItems_) {
        CollectionRef child = legends.GetNode(NameOf(item.id));
        child.SetValue("DrawStyle", Variant::I4(item.drawStyle));
        child.SetValue("Precision", Variant::I4(item.precision));
        for (int s = child.Count() - 1; s >= 0; --s) {
            if (!child.GetChildAt(s).IsNull()) child.RemoveAt(s);
        }
        for (size_t s = 0; s < item.stops.size(); ++s) {
            CollectionRef stop = child.GetNode(NameOf(int64_t(s)));
            stop.SetValue("Value", Variant::R8(item.stops[s].value));
            stop.SetValue("Color", Variant::I4(item.stops[s].colour));
        }
    }

    RemoveEntry(display, "Tracks");
    CollectionRef tracks = display.GetNode("Tracks");
    for (const TrackEntry& track : displaySettings_.tracks.Entries()) {
        CollectionRef child = AppendChild(tracks);
        child.SetValue("Coordinates", Variant::I4(track.coordinates));
        child.SetValue("Reference", Variant::I4(track.reference));
    }

    RemoveEntry(display, "TabWindows");
    CollectionRef tabs = display.GetNode("TabWindows");
    for (const TabWindowLayout& layout : displaySettings_.tabWindows) {
        CollectionRef child = tabs.GetNode(NameOf(layout.windowId));
        for (const GraphLayout& g : layout.graphs) {
            CollectionRef graph = AppendChild(child);
            graph.SetValue("GraphId", Variant::I4(g.graphId));
            graph.SetValue("XAxis", Variant::I4(g.xAxis));
            graph.SetValue("YAxisLeft", Variant::I4(g.yAxisLeft));
            graph.SetValue("YAxisRight", Variant::I4(g.yAxisRight));
            graph.SetValue("ZAxis", Variant::I4(g.zAxis));
            graph.SetValue("Component", Variant::I4(g.component));
            graph.SetValue("LegendPos", Variant::I4(g.legendPos));
        }
    }

    CollectionRef lists = display.GetNode("Lists");
    lists.RemoveAll();
    for (const ParameterColumnList& list : parameterLists_) {
        CollectionRef child = AppendChild(lists);
        for (const ParameterColumn& column : list) {
            CollectionRef item = AppendChild(child);
            item.SetValue("ParameterId", Variant::I4(column.parameterId));
            item.SetValue("ParameterFormat", Variant::I4(column.format));
        }
    }
    return true;
}

}  // namespace tessaro
