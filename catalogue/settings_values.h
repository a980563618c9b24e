// Reading and writing the pieces of a settings tree that both programs' loaders share:
// values read with a default and converted to the type wanted, child names read as
// numbers, the instrument's "SystemHW" values, and the display settings' stored form
// (parameter ranges, legends, tracks, tab-window graphs, list column sets) under the
// node "UiAdapter".
//
// Reading follows the settings store's rule: a value that is missing is added to its
// node with the default. A value that is there but does not convert to the type read (a
// text where a number belongs, a number that does not fit) reads as missing: the caller
// gets the default, the stored entry is left as it is, and a warning naming the key goes
// to the log channel under the tag "settings". Nothing throws; user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/collection_data.h"
#include "catalogue/display_settings.h"
#include "catalogue/parameter_table.h"
#include "processing/sample_blocks.h"

namespace tessaro {

inline constexpr char kSettingsLogTag[] = "settings";

// The value of name converted to the type of defaultValue. Missing: the default is added
// and returned (true). Present but not convertible: false, *out the default, logged.
bool ReadSettingsValue(VexLib::CollectionRef& node, std::string_view name,
                       const VexLib::Variant& defaultValue, VexLib::Variant* out);
int32_t ReadSettingsInt(VexLib::CollectionRef& node, std::string_view name, int32_t defaultValue);
uint32_t ReadSettingsUInt(VexLib::CollectionRef& node, std::string_view name,
                          uint32_t defaultValue);
uint8_t ReadSettingsByte(VexLib::CollectionRef& node, std::string_view name, uint8_t defaultValue);
double ReadSettingsDouble(VexLib::CollectionRef& node, std::string_view name, double defaultValue);

// A child node's name read as a decimal number the way atoi reads it: leading blanks, a
// sign and the digits up to the first other character; 0 when there is no digit.
int32_t SettingsNumberOfName(const std::string& name);
// The decimal name of a number ("0", "10053").
std::string SettingsNameOf(int64_t number);
// A new unnamed child node appended at the end of node.
VexLib::CollectionRef AppendSettingsChild(VexLib::CollectionRef& node);
// Removes the first entry of that name, when there is one.
void RemoveSettingsEntry(VexLib::CollectionRef& node, std::string_view name);

// The node "SystemHW" of tree with "SerialNumber" (up to the first zero, at most 10
// characters), "FirmwareVersion", "FirmwareRevision" and the node "Frequency" holding
// "F0", "F1", ... for each transducer configuration (at most the block's three). Returns
// the node, for a program's further entries.
VexLib::CollectionRef WriteSystemHwValues(VexLib::CollectionRef& tree,
                                          const SampleSystemBlock& system);

// ---- the display settings' stored form ----

// "Parameters": for every child node whose name is the id of an entry, its "Precision"
// (unless keepsPrecision(id)), "AutoScale", "Minimum", "Maximum" and "Step".
void LoadParameterRanges(VexLib::CollectionRef& node, ParameterTable& table,
                         const std::function<bool(int32_t)>& keepsPrecision);
// Removes "Parameters" and writes it again, one child per entry in the table's order.
void SaveParameterRanges(VexLib::CollectionRef& node, const std::vector<ParameterEntry>& entries);

// The legend of the id in a catalogue's legend list; null when it has none.
LegendItem* FindLegend(std::vector<LegendItem>& legends, int32_t id);
// The same with its caption (without unit and component) refreshed from the table's entry.
LegendItem* RefreshLegendCaption(const ParameterTable& table, std::vector<LegendItem>& legends,
                                 int32_t id);

// How a catalogue reads its stored legends: the legend of an id with its caption
// refreshed (null: the child is ignored), the ids whose built-in stops stay (their stored
// stops are read all the same), and whether a legend stored without stop children keeps
// its built-in stops rather than ending with none.
struct LegendLoadRules {
    std::function<LegendItem*(int32_t id)> refreshedLegend;
    std::function<bool(int32_t id)> keepsBuiltInStops;
    bool keepStopsWhenNoneStored = false;
};
// "LegendItems" of the display node: for each child node named by an id with a legend,
// "DrawStyle", "Precision" and the stop children in order ("Value", "Color").
void LoadLegendItems(VexLib::CollectionRef& display, const LegendLoadRules& rules);

// "Tracks": every child adds its (coordinates, reference) pair; a child whose pair is
// already in the list is removed from the node. Without any child the default pair is
// added.
void LoadTracks(VexLib::CollectionRef& display, TrackList& tracks, TrackEntry defaultTrack);
// "TabWindows": each child's graph children appended to the layout of the window id that
// names it (found or appended).
void LoadTabWindows(VexLib::CollectionRef& display, DisplaySettings& settings);
// The column children of one stored column set ("ParameterId", "ParameterFormat").
ParameterColumnList LoadColumnSet(VexLib::CollectionRef& set);
// The node "DisplaySettings" of node: "ShowQCWindow", "XAxisParameter" and
// "TrackDisplayMode"; each legend's child of "LegendItems" (created when missing) with
// "DrawStyle", "Precision" and one stop child per stop, its old stop children removed
// first so a legend that lost stops never reads stale ones back; "Tracks" and
// "TabWindows" removed and rebuilt in list order; the children of "Lists" replaced by
// one child per column set.
void SaveDisplaySettings(VexLib::CollectionRef& node, const DisplaySettings& settings,
                         const std::vector<LegendItem>& legends,
                         const std::vector<ParameterColumnList>& sets);

}  // namespace tessaro
