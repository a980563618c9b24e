// StationTable: what the samples page of a stationary session shows, without a window.
// One row per station of the section, one column per element of the parameters of the
// catalogue's station-table column set (the "Use" check box among them) and a last
// "edit station" link column. It builds the columns and their captions, the cells with
// the station rules ("N/A" for an edge's surface and profile type, italics above 5 % of
// the discharge), the grouped column menu and the clipboard text, edits the column set,
// and says when the user may edit a station or switch it on or off.
//
// The texts are plain cell texts: the list shows them as they are, nothing in them is
// interpreted. User-interface thread only; the catalogue is borrowed and outlives the
// table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

class StationModel;

struct StationCell {
    std::string text;
    bool checkBox = false;
    bool checked = false;
    bool link = false;    // the "edit station" cell
    bool italic = false;  // the station carries more than 5 % of the discharge
    bool operator==(const StationCell&) const = default;
};

struct StationColumn {
    int entry = -1;  // index in the column set; -1 for the link column
    int32_t id = 0;
    int component = -2;  // -2: the whole parameter
    int32_t format = 0;  // 4: check box
};

// Who may do what on the table, from the session window's state.
struct StationTableState {
    int32_t step = 0;
    bool connected = false;
    bool live = false;  // the timer between stations runs
    bool finished = false;
};

class StationTable {
public:
    static constexpr size_t kListIndex = 2;  // the catalogue's station-table column set
    static constexpr int32_t kUse = 10089;
    static constexpr int32_t kPercentDischarge = 10129;
    static constexpr double kItalicAbove = 5.0;
    static constexpr int32_t kCommandClipboard = 5501;
    static constexpr int kColumnWidth = 70;
    static constexpr int kCheckBoxWidth = 18;
    // RGB (32, 88, 169), the link cell's text colour.
    static constexpr uint32_t kLinkColour = 0x2058A9;

    explicit StationTable(StationParameterCatalog& catalog) : catalog_(catalog) {}

    // The 26 parameters the column menu offers, in its order.
    static const std::vector<int32_t>& MenuParameters();

    ParameterColumnList* List() const;
    // Builds the columns from the column set (the link column last).
    void RebuildColumns();
    const std::vector<StationColumn>& Columns() const { return columns_; }
    // A column's caption with its unit; the link column has none.
    std::string Caption(int column) const;

    // A station carrying this share (percent) of the discharge is drawn in italics.
    static bool ItalicShare(double percent) { return percent > kItalicAbove; }
    // The cells of one station's row. dischargeMethod: set-up value 20032.
    std::vector<StationCell> RowCells(const StationRecord& station, int32_t dischargeMethod) const;
    // Every row of the section's stations.
    std::vector<std::vector<StationCell>> Rows(const StationModel& model) const;

    struct MenuItem {
        int32_t id = 0;
        std::string text;
        bool checked = false;
    };
    struct MenuGroup {
        std::string title;
        std::vector<MenuItem> items;
    };
    std::vector<MenuGroup> ColumnMenu() const;
    // A parameter from the menu: removed when the set holds it, else appended (as a
    // check box for an on/off value). False (nothing changed) outside 10000-10209.
    // The caller announces code 7, value 2.
    bool ChooseParameter(int32_t id);
    // A header drag from one list column onto another; false when either is no
    // parameter column.
    bool MoveColumn(int fromColumn, int toColumn);

    // The caption line, the unit line and the rows, a tab after every field and a line
    // feed after every line.
    std::string ClipboardText(const std::vector<std::vector<StationCell>>& rows) const;

    // May the user open the station editor for a row / switch a station on or off?
    static bool EditAllowed(const StationTableState& state);
    static bool UseToggleAllowed(const StationTableState& state);
    // The "Use" cell of a column: true when the column is the check box of 10089.
    bool IsUseColumn(int column) const;

private:
    StationCell Cell(const StationRecord& station, const StationColumn& column,
                     int32_t dischargeMethod) const;
    int ColumnsOf(int32_t id) const;

    StationParameterCatalog& catalog_;
    std::vector<StationColumn> columns_;
};

// Sets a station on or off and recomputes the section; false for a row outside the
// stations.
bool SetStationActive(StationModel& model, int row, bool active);

}  // namespace tessaro
