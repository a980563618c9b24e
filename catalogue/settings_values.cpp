/*
 * Moves settings between a tree of named entries and the structures the programs work with. The
 * typed readers all go through ReadSettingsValue, which settles defaults and conversions in one
 * place, and the Load functions build on them. A child's name carries an id where the order does
 * not identify it, so SettingsNameOf and SettingsNumberOfName form a pair between saving and
 * loading. The Save functions clear old children before writing lists, because loading takes
 * whatever children it finds. The Load functions can change the tree too, since reading a missing
 * value adds its default.
 */
#include "catalogue/settings_values.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "processing/processing_settings.h"

namespace tessaro {

using VexLib::CollectionRef;
using VexLib::Variant;

bool ReadSettingsValue(CollectionRef& node, std::string_view name, const Variant& defaultValue,
                       Variant* out) {
    const Variant stored = node.GetValue(name, defaultValue);
    // A matching type is copied as it is; only a differing one goes through ChangeType.
    if (stored.Type() == defaultValue.Type()) {
        *out = stored;
        return true;
    }
    if (stored.ChangeType(defaultValue.Type(), out)) return true;
    // A string_view need not end in a zero, which the %s below relies on, so the name is copied
    // into a string.
    const std::string key(name);
    // The stored text comes from a file: the log gets a short, printable part of it.
    std::string text = stored.ToText().substr(0, 40);
    for (char& c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // all turn into '?', spoiling UTF-8 text.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    Log(LogLevel::Warning, kSettingsLogTag,
        "\"%s\" holds \"%s\" (type %u), which is not a value of type %u; read as missing",
        key.c_str(), text.c_str(), unsigned(stored.Type()), unsigned(defaultValue.Type()));
    *out = defaultValue;
    return false;
}

int32_t ReadSettingsInt(CollectionRef& node, std::string_view name, int32_t defaultValue) {
    Variant value;
    ReadSettingsValue(node, name, Variant::Int(defaultValue), &value);
    // The result of the read can be ignored: after a failed conversion value holds the default, so
    // it has the wanted type either way.
    return int32_t(value.ToInt64());
}

uint32_t ReadSettingsUInt(CollectionRef& node, std::string_view name, uint32_t defaultValue) {
    Variant value;
    ReadSettingsValue(node, name, Variant::UInt(defaultValue), &value);
    // The 64-bit step holds the full unsigned range, so 4294967295 comes through unchanged.
    return uint32_t(value.ToInt64());
}

uint8_t ReadSettingsByte(CollectionRef& node, std::string_view name, uint8_t defaultValue) {
    Variant value;
    ReadSettingsValue(node, name, Variant::UI1(defaultValue), &value);
    return uint8_t(value.ToInt64());
}

double ReadSettingsDouble(CollectionRef& node, std::string_view name, double defaultValue) {
    Variant value;
    ReadSettingsValue(node, name, Variant::R8(defaultValue), &value);
    return value.ToDouble();
}

int32_t SettingsNumberOfName(const std::string& name) {
    // from_chars skips no blanks and takes no plus sign, so both are stepped over by hand: "
    // +12ab" gives 12.
    size_t start = name.find_first_not_of(" \t");
    if (start == std::string::npos) return 0;
    if (name[start] == '+') ++start;
    int32_t number = 0;
    const auto [end, error] =
        std::from_chars(name.data() + start, name.data() + name.size(), number);
    (void)end;
    // A number too large for 32 bits also ends here as 0, as from_chars then reports an error and
    // leaves number untouched.
    return error == std::errc() ? number : 0;
}

// Writes neither blanks nor a plus sign, so SettingsNumberOfName gets any 32-bit id back
// unchanged.
std::string SettingsNameOf(int64_t number) { return std::to_string(number); }

// An empty name never matches, so GetNode("") always appends a new child.
CollectionRef AppendSettingsChild(CollectionRef& node) { return node.GetNode(""); }

void RemoveSettingsEntry(CollectionRef& node, std::string_view name) {
    const int at = node.FindIndex(name);
    if (at >= 0) node.RemoveAt(at);
}

CollectionRef WriteSystemHwValues(CollectionRef& tree, const SampleSystemBlock& system) {
    CollectionRef hw = tree.GetNode(kSettingsSystemHw);
    // The serial number may fill its array without a closing zero; the bound stops the count at
    // the array's end.
    const size_t serialLength = strnlen(system.serialNumber, sizeof system.serialNumber);
    hw.SetValue(kSettingsSerialNumber,
                Variant::Text(std::string_view(system.serialNumber, serialLength)));
    hw.SetValue(kSettingsFirmwareVersion, Variant::I1(system.firmwareVersion));
    hw.SetValue(kSettingsFirmwareRevision, Variant::I1(system.firmwareRevision));
    // The block holds three transducer configurations at most.
    const int configs = std::clamp<int>(system.nxdcrConfigs, 0, 3);
    CollectionRef frequency = hw.GetNode(kSettingsFrequency);
    char name[16];
    for (int d = 0; d < configs; ++d) {
        std::snprintf(name, sizeof name, "F%d", d);
        frequency.SetValue(name, Variant::UI2(system.frequency[d]));
    }
    return hw;
}

// ---- the display settings' stored form ----

void LoadParameterRanges(CollectionRef& node, ParameterTable& table,
                         const std::function<bool(int32_t)>& keepsPrecision) {
    CollectionRef parameters = node.GetNode("Parameters");
    for (int i = 0; i < parameters.Count(); ++i) {
        CollectionRef child = parameters.GetChildAt(i);
        // An index counts plain values as well as nodes; GetChildAt gives a null reference for an
        // entry that is not a node, and the loaders here pass over those.
        if (child.IsNull()) continue;
        // A name without digits looks up id 0, so it is ignored unless the table has such an
        // entry.
        ParameterEntry* entry = table.FindEntry(SettingsNumberOfName(parameters.GetName(i)));
        if (entry == nullptr) continue;
        // For an id that keeps its precision the stored value is not even read, so no default is
        // added to the node either.
        if (!keepsPrecision(entry->id)) entry->precision = ReadSettingsInt(child, "Precision", 1);
        entry->autoScale = ReadSettingsInt(child, "AutoScale", 1);
        entry->minimum = ReadSettingsDouble(child, "Minimum", 0.0);
        entry->maximum = ReadSettingsDouble(child, "Maximum", 10.0);
        entry->step = ReadSettingsDouble(child, "Step", 1.0);
    }
}

void SaveParameterRanges(CollectionRef& node, const std::vector<ParameterEntry>& entries) {
    // Starting from an empty node drops the children of ids that are no longer among the entries.
    RemoveSettingsEntry(node, "Parameters");
    CollectionRef parameters = node.GetNode("Parameters");
    for (const ParameterEntry& entry : entries) {
        CollectionRef child = parameters.GetNode(SettingsNameOf(entry.id));
        child.SetValue("Precision", Variant::I4(entry.precision));
        child.SetValue("AutoScale", Variant::Int(entry.autoScale));
        child.SetValue("Minimum", Variant::R8(entry.minimum));
        child.SetValue("Maximum", Variant::R8(entry.maximum));
        child.SetValue("Step", Variant::R8(entry.step));
    }
}

// The pointer leads into the vector itself, so it holds only until the vector grows or loses
// items.
LegendItem* FindLegend(std::vector<LegendItem>& legends, int32_t id) {
    for (LegendItem& item : legends) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

// The caption is not among the stored legend values, so it is built from the table; the item is
// changed in place.
LegendItem* RefreshLegendCaption(const ParameterTable& table, std::vector<LegendItem>& legends,
                                 int32_t id) {
    LegendItem* item = FindLegend(legends, id);
    if (item != nullptr) item->caption = table.GetCaption(table.FindEntry(id), false, false, -2, 0);
    return item;
}

void LoadLegendItems(CollectionRef& display, const LegendLoadRules& rules) {
    CollectionRef legends = display.GetNode("LegendItems");
    for (int i = 0; i < legends.Count(); ++i) {
        CollectionRef child = legends.GetChildAt(i);
        if (child.IsNull()) continue;
        const int32_t id = SettingsNumberOfName(legends.GetName(i));
        LegendItem* item = rules.refreshedLegend(id);
        if (item == nullptr) continue;
        item->drawStyle = ReadSettingsInt(child, "DrawStyle", 1);
        item->precision = ReadSettingsInt(child, "Precision", 1);
        std::vector<LegendStop> stops;
        // The stops share the child with "DrawStyle" and "Precision", which are plain values and
        // drop out at the null test.
        for (int s = 0; s < child.Count(); ++s) {
            CollectionRef stop = child.GetChildAt(s);
            if (stop.IsNull()) continue;
            const double value = ReadSettingsDouble(stop, "Value", 0.0);
            stops.push_back({value, ReadSettingsInt(stop, "Color", 6)});
        }
        // Only the stops are held back here; the draw style and precision read above have already
        // been taken over.
        if (rules.keepsBuiltInStops(id) || (stops.empty() && rules.keepStopsWhenNoneStored))
            continue;
        item->stops = std::move(stops);
    }
}

void LoadTracks(CollectionRef& display, TrackList& tracks, TrackEntry defaultTrack) {
    CollectionRef node = display.GetNode("Tracks");
    // The default pair goes into the list only; the node stays empty until the settings are saved.
    if (node.Count() == 0) tracks.Add(defaultTrack.coordinates, defaultTrack.reference);
    // The index moves on only past entries that stay, because a removal shifts the next one into
    // the same place. With pairs A, A, B the second A is removed at index 1, and B is then read at
    // index 1.
    for (int i = 0; i < node.Count();) {
        CollectionRef child = node.GetChildAt(i);
        if (child.IsNull()) {
            ++i;
            continue;
        }
        const int32_t coordinates = ReadSettingsInt(child, "Coordinates", 0);
        const int32_t reference = ReadSettingsInt(child, "Reference", 0);
        if (tracks.Add(coordinates, reference)) {
            ++i;
        } else {
            node.RemoveAt(i);  // a pair already in the list
        }
    }
}

void LoadTabWindows(CollectionRef& display, DisplaySettings& settings) {
    CollectionRef tabs = display.GetNode("TabWindows");
    for (int i = 0; i < tabs.Count(); ++i) {
        CollectionRef child = tabs.GetChildAt(i);
        if (child.IsNull()) continue;
        // Stored graphs are added behind those the layout already has, so loading twice into the
        // same settings would double them.
        TabWindowLayout& layout =
            settings.GetTabWindowLayout(SettingsNumberOfName(tabs.GetName(i)));
        for (int g = 0; g < child.Count(); ++g) {
            CollectionRef graph = child.GetChildAt(g);
            if (graph.IsNull()) continue;
            GraphLayout l;
            l.graphId = ReadSettingsInt(graph, "GraphId", 0);
            l.xAxis = ReadSettingsInt(graph, "XAxis", 10000);
            l.yAxisLeft = ReadSettingsInt(graph, "YAxisLeft", 10000);
            l.yAxisRight = ReadSettingsInt(graph, "YAxisRight", 10000);
            l.zAxis = ReadSettingsInt(graph, "ZAxis", 10000);
            l.component = ReadSettingsInt(graph, "Component", -2);
            l.legendPos = ReadSettingsInt(graph, "LegendPos", 4);
            layout.graphs.push_back(l);
        }
    }
}

// The order of the children becomes the order of the columns; their names are not looked at.
ParameterColumnList LoadColumnSet(CollectionRef& set) {
    ParameterColumnList list;
    for (int c = 0; c < set.Count(); ++c) {
        CollectionRef column = set.GetChildAt(c);
        if (column.IsNull()) continue;
        const int32_t id = ReadSettingsInt(column, "ParameterId", 10000);
        list.push_back({id, ReadSettingsInt(column, "ParameterFormat", 0), 0});
    }
    return list;
}

// ---- saving ----

namespace {

// The "LegendItems" node is not removed first, so children of ids without a legend in this list
// stay as they were.
void SaveLegendItems(CollectionRef& display, const std::vector<LegendItem>& legends) {
    CollectionRef node = display.GetNode("LegendItems");
    for (const LegendItem& item : legends) {
        CollectionRef child = node.GetNode(SettingsNameOf(item.id));
        child.SetValue("DrawStyle", Variant::I4(item.drawStyle));
        child.SetValue("Precision", Variant::I4(item.precision));
        // Runs backwards so that a removal does not shift entries still to be visited. With
        // "DrawStyle", "Precision" and two stops at indexes 0 to 3, it removes 3, then 2, and
        // leaves the two values.
        for (int s = child.Count() - 1; s >= 0; --s) {
            if (!child.GetChildAt(s).IsNull()) child.RemoveAt(s);
        }
        for (size_t s = 0; s < item.stops.size(); ++s) {
            // The old stops are gone by now, so each name makes a new child and the children
            // follow the order of the stops, which is what LoadLegendItems reads.
            CollectionRef stop = child.GetNode(SettingsNameOf(int64_t(s)));
            stop.SetValue("Value", Variant::R8(item.stops[s].value));
            stop.SetValue("Color", Variant::I4(item.stops[s].colour));
        }
    }
}

void SaveTracksAndTabWindows(CollectionRef& display, const DisplaySettings& settings) {
    // The children written below are unnamed and always appended, so without the removal each save
    // would add the whole list once more.
    RemoveSettingsEntry(display, "Tracks");
    CollectionRef tracks = display.GetNode("Tracks");
    for (const TrackEntry& track : settings.tracks.Entries()) {
        CollectionRef child = AppendSettingsChild(tracks);
        child.SetValue("Coordinates", Variant::I4(track.coordinates));
        child.SetValue("Reference", Variant::I4(track.reference));
    }

    RemoveSettingsEntry(display, "TabWindows");
    CollectionRef tabs = display.GetNode("TabWindows");
    for (const TabWindowLayout& layout : settings.tabWindows) {
        // Named by the window id, which LoadTabWindows reads back to find the layout; the graphs
        // below it are told apart by position alone.
        CollectionRef child = tabs.GetNode(SettingsNameOf(layout.windowId));
        for (const GraphLayout& g : layout.graphs) {
            CollectionRef graph = AppendSettingsChild(child);
            graph.SetValue("GraphId", Variant::I4(g.graphId));
            graph.SetValue("XAxis", Variant::I4(g.xAxis));
            graph.SetValue("YAxisLeft", Variant::I4(g.yAxisLeft));
            graph.SetValue("YAxisRight", Variant::I4(g.yAxisRight));
            graph.SetValue("ZAxis", Variant::I4(g.zAxis));
            graph.SetValue("Component", Variant::I4(g.component));
            graph.SetValue("LegendPos", Variant::I4(g.legendPos));
        }
    }
}

void SaveColumnSets(CollectionRef& display, const std::vector<ParameterColumnList>& sets) {
    CollectionRef lists = display.GetNode("Lists");
    lists.RemoveAll();
    for (const ParameterColumnList& list : sets) {
        // An empty column set still gets its child, so the sets after it keep their positions.
        CollectionRef child = AppendSettingsChild(lists);
        for (const ParameterColumn& column : list) {
            CollectionRef item = AppendSettingsChild(child);
            item.SetValue("ParameterId", Variant::I4(column.parameterId));
            item.SetValue("ParameterFormat", Variant::I4(column.format));
        }
    }
}

}  // namespace

void SaveDisplaySettings(CollectionRef& node, const DisplaySettings& settings,
                         const std::vector<LegendItem>& legends,
                         const std::vector<ParameterColumnList>& sets) {
    // An existing node is reused, and entries of it that are not written here stay untouched.
    CollectionRef display = node.GetNode("DisplaySettings");
    display.SetValue("ShowQCWindow", Variant::Int(settings.showQcWindow));
    display.SetValue("XAxisParameter", Variant::I4(settings.xAxisParameter));
    display.SetValue("TrackDisplayMode", Variant::I4(settings.trackDisplayMode));
    SaveLegendItems(display, legends);
    SaveTracksAndTabWindows(display, settings);
    SaveColumnSets(display, sets);
}

}  // namespace tessaro
