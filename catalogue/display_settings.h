// The display settings that the parameter catalogue keeps for the views and saves in
// the settings node "UiAdapter": the quality-control window and x-axis options, the
// tracks drawn by the track views and their colours, the graph layouts of every tab
// window, the colour legends of the parameters and the column sets of the list views.
//
// Plain records used on the user-interface thread only. The views hold pointers to a
// TabWindowLayout and to its GraphLayout records: both live in deques, so a pointer
// stays valid while entries are appended (the settings only ever append them).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tessaro {

// One track of the track views: coordinate system (0 beam, 1 XYZ, 2 ENU) and track
// reference (0 System, 1 Bottom-Track, 2 GPS-GGA, 3 GPS-VTG, 4 the fifth reference).
struct TrackEntry {
    int32_t coordinates = 0;
    int32_t reference = 0;
};

class TrackList {
public:
    // False, adding nothing, when the pair is already present; otherwise appends it.
    bool Add(int32_t coordinates, int32_t reference);
    bool Contains(int32_t coordinates, int32_t reference) const;
    // Removes the first entry equal to the pair, closing the gap; false when absent.
    bool Remove(int32_t coordinates, int32_t reference);
    const std::vector<TrackEntry>& Entries() const { return entries_; }
    size_t Count() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

private:
    std::vector<TrackEntry> entries_;
};

// The stored axis choice of one graph of a tab window; parameter ids, 10000 for none.
struct GraphLayout {
    int32_t graphId = 0;
    int32_t xAxis = 10000;
    int32_t yAxisLeft = 10000;
    int32_t yAxisRight = 10000;
    int32_t zAxis = 10000;
    int32_t component = -2;
    int32_t legendPos = 4;
};

// The graphs of one tab window, in the order they were created.
struct TabWindowLayout {
    int32_t windowId = 0;
    std::deque<GraphLayout> graphs;

    // The record of the graph id; when there is none, one with the given axes, the
    // component and legend position 4 is appended. A stored record keeps its values.
    GraphLayout& GetGraphLayout(int32_t graphId, int32_t xAxis, int32_t yAxisLeft,
                                int32_t yAxisRight, int32_t zAxis, int32_t component);
};

struct DisplaySettings {
    int32_t showQcWindow = 0;
    int32_t xAxisParameter = 10056;  // Track
    int32_t trackDisplayMode = 0;    // 1: the track views show UTM coordinates
    // Options of the track views' context menu; not saved.
    int32_t trackAutoScale = 1;
    int32_t showVelocityVectors = 1;
    int32_t autoRotate = 0;
    int32_t trueVelocity = 0;  // the stationary track plot's true-velocity arrows
    TrackList tracks;
    std::deque<TabWindowLayout> tabWindows;

    // Sets the seven scalar fields to their values at construction.
    bool InitFields();
    // The first layout of the window id; an empty one is appended when there is none.
    TabWindowLayout& GetTabWindowLayout(int32_t windowId);
};

// One stop of a colour legend: from this value up, the colour of the index (0 to 8,
// resolved by the plotting views).
struct LegendStop {
    double value = 0.0;
    int32_t colour = 0;
};

// The lowest value a legend stop can have.
inline constexpr double kLegendLowest = -9999999.9;

// Legend kinds of the defaults (not saved).
enum LegendKind : int32_t {
    kLegendPlain = 0,
    kLegendThresholds = 1,    // made of value thresholds
    kLegendPerComponent = 2,  // one stop per component
    // Built by the profile plot for its own legend entries.
    kLegendTitle = 3,         // a name line alone
    kLegendOneComponent = 4,  // one symbol (stop 0) on its name line
};

// The colour legend of one parameter.
struct LegendItem {
    int32_t id = 0;
    std::u16string caption;  // without unit and component
    std::u16string unit;
    int32_t precision = 1;
    int32_t drawStyle = 1;
    int32_t kind = kLegendPlain;
    std::vector<LegendStop> stops;
};

// One column of a list view: the parameter shown and how the list shows it (0 text,
// 1 and 4 as the list views read them, 9 icon).
struct ParameterColumn {
    int32_t parameterId = 10000;
    int32_t format = 0;
    int32_t reserved = 0;  // always 0

    bool operator==(const ParameterColumn&) const = default;
};

using ParameterColumnList = std::vector<ParameterColumn>;

// Editing a column set as the list views do. A set grows by 20 places when it is full.
inline constexpr size_t kColumnSetGrowth = 20;
// Appends a copy of the column; false (nothing appended) when the set cannot grow.
bool AddColumn(ParameterColumnList& list, const ParameterColumn& column);
// Removes count columns from index on (count cut back to the columns that exist);
// false when the set is empty, the index is negative or past the end, or count is not
// positive. Later columns move down.
bool RemoveColumnsAt(ParameterColumnList& list, int index, int count);
// Takes the column at from out and puts it at to, the others keeping their order;
// false when either index is negative or not below the count.
bool MoveColumn(ParameterColumnList& list, int from, int to);

// Where a parameter list is used.
enum ParameterListIndex : int32_t {
    kListSideBar = 0,         // processes below 2
    kListSamples = 1,         // processes below 2
    kListStationSideBar = 2,  // the stationary process (2)
    kListStationSamples = 3,
    kListDischargeSummary = 4,
    kParameterListCount = 5,
};

// Display formats of the default lists.
inline constexpr int32_t kColumnFormatText = 0;
inline constexpr int32_t kColumnFormatMid = 1;
inline constexpr int32_t kColumnFormatCheckBox = 4;
inline constexpr int32_t kColumnFormatIcon = 9;

}  // namespace tessaro
