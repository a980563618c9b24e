// SamplesTable: what the samples page of a session shows, without a window. One row
// per sample of the transect's active sample list (up to its cursor; every sample of a
// station list) and one column per element of the parameters of the catalogue's
// parameter list for the process (list 1 without a process and in the moving-boat
// process, list 3, the station table with its "Use" check boxes, in the stationary
// process). It builds the columns and their captions, the texts of the cells, the
// grouped column menu and the clipboard text, and edits the parameter list (menu
// choices, header drags), announcing code 7 so every page showing the list follows.
//
// Two kinds of list take the rows. A list that keeps its cells (ISamplesListView) is
// given them: the table keeps the texts it shows, so a refresh writes only rows that are
// new and cells whose text changed (a new sample of a moving-boat transect writes its
// row and checks the one before, an averaged record still growing, not the hour above
// it). An on-demand list (ISamplesRowsView), the page's, holds only the number of rows
// and asks for a row's cells when it shows the row: a refresh sets the number and tells
// which rows it showed may have changed, so a day of samples costs what the window shows.
//
// User-interface thread only. The catalogue is borrowed and outlives the table; the
// view is told every change and owns nothing of the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/display_settings.h"
#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"

namespace tessaro {

// One cell as the list shows it: a text, or for a check-box column the box's state
// (its text then "1" or "0").
struct SamplesCell {
    std::string text;
    bool checkBox = false;
    bool checked = false;
    bool operator==(const SamplesCell&) const = default;
};

// The list a table writes into (the page's report list, or a test's recorder).
class ISamplesListView {
public:
    virtual void DeleteRow(int row) = 0;
    // Appends row (== the rows so far) with its cells; shaded rows take the catalogue's
    // alternate row colour.
    virtual void AppendRow(int row, const std::vector<SamplesCell>& cells, bool shaded) = 0;
    virtual void SetCell(int row, int column, const SamplesCell& cell) = 0;

protected:
    ~ISamplesListView() = default;
};

// The on-demand list a table keeps in step (the page's report list, or a test's
// recorder). It asks RowCells for the rows it shows.
class ISamplesRowsView {
public:
    // The rows the list shows: rows past count go, new rows are asked for when shown.
    virtual void SetRowCount(int count) = 0;
    // The cells of rows first to last (inclusive) may have changed since they were asked.
    virtual void ForgetRows(int first, int last) = 0;

protected:
    ~ISamplesRowsView() = default;
};

// What the session adds to the samples: the loop-corrected total discharge (raw units)
// and whether it has been computed.
struct SamplesContext {
    bool loopComputed = false;
    double loopCorrectedQ = 0.0;
};

struct SamplesColumn {
    int entry = 0;  // index in the parameter list
    int32_t id = 0;
    int component = -2;  // -2 a single-column entry, else the element
    int32_t format = 0;  // the entry's format (4: check box)
    bool hasEntry = false;
};

class SamplesTable {
public:
    static constexpr int kNoList = -1;
    static constexpr int32_t kFormatCheckBox = 4;
    static constexpr int32_t kUse = 10089;
    static constexpr int32_t kLoopCorrectedQ = 10118;
    static constexpr int32_t kFormatNarrow = 9;
    static constexpr int kNarrowWidth = 18;  // the columns of formats 4 and 9
    static bool IsNarrow(int32_t format) {
        return format == kFormatCheckBox || format == kFormatNarrow;
    }

    // How much a refresh rewrites besides adding and removing rows to the cursor.
    enum class Rewrite {
        kNone,     // the cursor moved
        kNewData,  // new samples: the row before them and the loop-corrected cells
        kAll,      // settings, units or the data changed: every cell is checked
    };

    explicit SamplesTable(ParameterCatalog& catalog) : catalog_(catalog) {}

    // The parameter list of the process: 1 for processes 0 and 1, 3 for 2, else none.
    static int ListIndexFor(int32_t process);
    // The 42 parameters the column menu offers, in its order.
    static const std::vector<int32_t>& MenuParameters();

    // Chooses the list by the process and rebuilds the columns (the rows are forgotten).
    void SetProcess(int32_t process);
    int ListIndex() const { return listIndex_; }
    // The catalogue's list of the index; null when there is none.
    ParameterColumnList* CurrentList() const;
    // Builds the columns of the current list again; the rows are forgotten (the view
    // removes its rows and columns with it).
    void RebuildColumns();
    const std::vector<SamplesColumn>& Columns() const { return columns_; }
    // The parameter-list entry of a column; -1 outside the columns.
    int EntryOfColumn(int column) const;
    // The caption of a column with its unit on a second line; empty without an entry.
    std::string Caption(int column) const;
    // How many columns an entry takes: its elements; 10002, 10003, 10192 and ids
    // without an entry take one.
    int ColumnsOf(int32_t id) const;

    // The cells of a sample's row.
    std::vector<SamplesCell> RowCells(const SampleRecord& sample,
                                      const SamplesContext& context) const;
    // The rows the list shows of the sample list: up to its cursor, or all of a list
    // whose first sample is of the stationary process.
    static int TargetRows(const SampleList& list);
    // Brings the view to the list: rows past the target removed, missing rows added,
    // then what the rewrite asks checked and changed cells written.
    void Refresh(ISamplesListView& view, const SampleList& list, Rewrite rewrite,
                 const SamplesContext& context);
    // The same for an on-demand list: its row count set, then the rows whose cells the
    // rewrite may have changed forgotten (and all of them when the loop-corrected text
    // changed), so it asks for them again. The table keeps no cells.
    void Refresh(ISamplesRowsView& view, const SampleList& list, Rewrite rewrite,
                 const SamplesContext& context);
    // The rows the list shows after the last refresh (of either kind).
    int RowCount() const { return shown_; }
    const std::vector<std::vector<SamplesCell>>& Rows() const { return rows_; }
    // The user changed a cell in the list (a check box): the table takes note, so the
    // next refresh that checks the cell puts the sample's own state back.
    void NoteUserCell(int row, int column, const SamplesCell& cell);

    // The column menu: one group per catalogue group of the menu parameters, in order
    // of first appearance, titled with the group's name; an item per parameter,
    // checked when the current list holds it.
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
    // A parameter chosen from the menu: removed when the list holds it, else appended
    // (a check box for an on/off value); code 7 is announced. False for ids outside
    // 10000 to 10198 or without a current list.
    bool ChooseParameter(int32_t id);
    // A header drag of column from onto column to: the entry of the one moves to the
    // place of the other and code 7 is announced. False when either is no column.
    bool MoveColumn(int fromColumn, int toColumn);

    // The caption line, the unit line, then the rows shown, a tab after every field and
    // a line feed after every line.
    std::string ClipboardText() const;
    // The same for an on-demand list: the rows it shows, their cells made from the list's
    // samples (a box shows its sample's state).
    std::string ClipboardText(const SampleList& list, const SamplesContext& context) const;

private:
    SamplesCell Cell(const SampleRecord& sample, const SamplesColumn& column,
                     const SamplesContext& context) const;
    std::string LoopText(const SamplesContext& context) const;
    void CheckRow(ISamplesListView& view, int row, const std::vector<SamplesCell>& now);
    std::string ClipboardHead() const;
    static void AppendLine(std::string& text, const std::vector<SamplesCell>& row);

    ParameterCatalog& catalog_;
    int listIndex_ = kNoList;
    std::vector<SamplesColumn> columns_;
    std::vector<std::vector<SamplesCell>> rows_;  // what a list that keeps its cells shows
    int shown_ = 0;                               // the rows the list shows
    std::string loopText_;                        // the loop-corrected text shown
};

}  // namespace tessaro
