// SummaryColumnTable: what the two discharge summaries (the moving-boat program's
// DischargeSummaryTable and the stationary program's StationDischargeSummary) do alike,
// without a window: one row per entry of a TransectList by one column set of a
// catalogue (check box, icon or text per column) and four statistics rows under them
// (a "Statistics" heading, the mean, the standard deviation and the coefficient of
// variation, labelled in one column with values to its right); the captions, the column
// menu and the clipboard text.
//
// A derived summary says what differs: which ids are setup values and how their
// captions and units read, how a cell shows an entry, the values of the statistics rows,
// the colours and how a column change is announced. User-interface thread only; the
// catalogue, its column sets and the list are not owned and outlive the table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/display_settings.h"
#include "catalogue/parameter_table.h"
#include "measurement/transect_list.h"

namespace tessaro {

struct SummaryCell {
    std::string text;
    bool checked = false;  // check-box cells
    int image = -1;        // icon cells: index into the summary's 22 images
};

struct SummaryRow {
    std::vector<SummaryCell> cells;  // one per column of the set
    uint32_t text = 0;               // ARGB
    uint32_t background = 0;         // ARGB
};

class SummaryColumnTable {
public:
    static constexpr int kStatisticsRows = 4;
    static constexpr int kImageCount = 22;
    static constexpr int kMenuCommandBase = 8001;  // a menu command is its parameter id + this
    static constexpr int kFormatIcon = 9;

    struct MenuItem {
        int command = 0;
        std::string text;
        bool checked = false;
    };

    SummaryColumnTable(const SummaryColumnTable&) = delete;
    SummaryColumnTable& operator=(const SummaryColumnTable&) = delete;

    // The column set shown; null while the catalogue has no such set.
    const ParameterColumnList* Columns() const;
    // Column captions: empty for column 0; caption with its unit on a second line.
    std::vector<std::string> Captions() const;
    const std::vector<SummaryRow>& Rows() const { return rows_; }

    // Every menu parameter with its caption and whether the set shows it; choosing one
    // removes its column or appends it (format 0) and announces the change. False for
    // another command.
    std::vector<MenuItem> ColumnMenu() const;
    bool ChooseMenuColumn(int command);

    // Caption line, unit line (one field per component of array parameters), then one
    // line per row; a tab after every field, a line feed after every line. An entry's
    // check box copies as "1" or "0".
    std::string ClipboardText() const;

    // The image an icon cell shows for the parameter's value (the 22 images' table);
    // loop or SMBA set replace the track reference's image.
    static int IconImage(int32_t parameterId, int value, bool loop, bool smba);

protected:
    // sets: the catalogue's column sets, of which columnSet is shown; labelColumn: the
    // column of the statistics rows' labels; menuParameters: the column menu's
    // parameters in its order (static storage).
    SummaryColumnTable(ParameterTable& table, std::vector<ParameterColumnList>& sets, int columnSet,
                       int labelColumn, std::span<const int32_t> menuParameters,
                       TransectList& list);
    virtual ~SummaryColumnTable() = default;

    // Setup values (captions and units from the setup table, never components).
    virtual bool IsSetupParameter(int32_t id) const = 0;
    virtual std::string Caption(int32_t id, bool withUnit, int component) const = 0;
    // The caption of the column menu, and of a setup value's clipboard column.
    virtual std::string MenuCaption(int32_t id) const = 0;
    virtual std::string SetupUnitLabel(int32_t id) const = 0;
    // The cell of an entry in a column.
    virtual SummaryCell EntryCell(TransectEntry& entry, const ParameterColumn& column) const = 0;
    // The column set changed (menu): tell the catalogue's listeners.
    virtual void AnnounceColumns() = 0;

    ParameterColumnList* MutableColumns();
    // Every entry's row and the statistics rows with empty cells, uncoloured; false (no
    // rows) without columns.
    bool BuildRows();
    // Writes the label of statistics row kind (0 heading, 1 mean, 2 standard deviation,
    // 3 COV); true when the row takes values right of the label.
    bool LabelStatisticsRow(SummaryRow& row, int kind) const;
    // The check box or icon cell of an entry (loop, smba: the corrections applied); false
    // for a text column.
    template <class Catalog>
    static bool BoxOrIconCell(const Catalog& catalog, const TransectEntry& entry,
                              const ParameterColumn& column, bool loop, bool smba,
                              SummaryCell& cell);
    // The entry of a row gets used or not and the list recomputes its statistics; null
    // outside the entries' rows.
    TransectEntry* Include(int row, bool included);

    ParameterTable& table_;
    TransectList& list_;
    const int columnSet_;
    const int labelColumn_;
    std::vector<SummaryRow> rows_;
    int entryRows_ = 0;

private:
    std::vector<ParameterColumnList>& sets_;
    std::span<const int32_t> menuParameters_;
};

template <class Catalog>
bool SummaryColumnTable::BoxOrIconCell(const Catalog& catalog, const TransectEntry& entry,
                                       const ParameterColumn& column, bool loop, bool smba,
                                       SummaryCell& cell) {
    if (column.format == kColumnFormatCheckBox) {
        cell.checked = entry.record.use != 0;
        return true;
    }
    if (column.format != kFormatIcon) return false;
    double value = 0.0;
    int32_t precision = 0;
    catalog.GetTransectValue(entry.record, column.parameterId, value, precision,
                             entry.referenceIndex);
    cell.image = IconImage(column.parameterId, int(value), loop, smba);
    return true;
}

}  // namespace tessaro
