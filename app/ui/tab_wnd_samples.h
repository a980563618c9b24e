// TabWndSamples: the "Samples" page of a session. A report list (id 4003) with one row
// per sample of the transect's active list and one column per value of the parameters
// the user chose (the station table with its "Use" check boxes in the stationary
// process), and below it a profile (left, 260 pixels) and a velocity contour of the same
// data. The right-click menu on the list's empty area adds and removes columns, grouped
// by catalogue group, and copies the table to the clipboard; dragging a column header
// reorders the catalogue's list, so every samples page showing it follows. What the
// list shows is SamplesTable's (app/samples_table.h); the page binds it to the list, an
// on-demand one: the list asks the page for the cells of the rows it shows, so a day's
// transect of 36 000 samples opens as fast as a short one.
//
// Lifecycle as every ITabWindow: Init -> window created (list, columns, plots) ->
// resized -> destroyed (the plots with it). A hidden page only notes that a full
// rewrite is due and catches up when it is shown. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/samples_table.h"
#include "app/ui/tab_window.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"

namespace tessaro {

class ContourHandler;
class ProfileHandler;

class TabWndSamples final : public ITabWindow, private ISamplesRowsView {
public:
    static constexpr int32_t kPageId = 256;
    static constexpr int kListId = 4003;
    static constexpr int32_t kContourKind = 0x20;
    static constexpr int32_t kProfileKind = 0x30;
    static constexpr int kCmdCopy = 5501;
    static constexpr int kProfileWidth = 260;
    // A header drag, handled once the header has finished with it (the columns are
    // rebuilt then).
    static constexpr uint32_t kMsgColumnMoved = platform::ui::kMsgUser + 54;

    TabWndSamples() = default;
    ~TabWndSamples() override;

    // Event 2 notes a full rewrite; while shown, event 1 follows the cursor, events 2
    // and 3 (not the announcement of a new step) the data, and event 12 (the page
    // selected) catches up.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // Code 1 renames the columns and rewrites the cells; code 7 for the page's list
    // rebuilds the columns.
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    // Brings the list to the session's active samples and selects the current row (or
    // the row whose Use the page just changed).
    void Refresh(SamplesTable::Rewrite rewrite);
    void RebuildColumns();
    // The column menu as it is shown on a right click on the list's empty area (empty
    // without a current list), and what choosing one of its commands does.
    platform::ui::Menu ColumnMenu() const;
    void RunMenuCommand(int command);
    // The table as text on the clipboard; false when the clipboard cannot be had.
    bool CopyToClipboard();

    const SamplesTable* Table() const { return table_.get(); }
    ContourHandler* Contour() const;
    ProfileHandler* Profile() const;

protected:
    bool OnPageCreate() override;
    void OnPageDestroy() override;
    void OnPageSize() override;
    void OnPaint(platform::ui::Graphics& g) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;

private:
    // ISamplesRowsView, on the list control.
    void SetRowCount(int count) override;
    void ForgetRows(int first, int last) override;
    // What the list asks for a row it shows: the sample's cells, shaded on odd rows.
    void FillRow(int row, platform::ui::ListRow& out);

    void InsertColumns();
    // Widens a text column to its longest text so far (never narrows it).
    void FitColumn(int column, const std::string& text);
    void SetColumnCaptions();
    void CreateGraphs();
    void OnRowSelected(int row);
    void OnRightClick(int row, platform::ui::Point screen);
    void OnCellChanged(int row, int column, const std::string& text);
    void OnColumnMoved(int from, int to);
    SamplesContext Context() const;
    bool StationProcess() const;

    std::unique_ptr<SamplesTable> table_;
    bool refreshPending_ = false;
    platform::ui::Font font_;
    size_t first_ = 0;  // index of the contour among the page's graphs
    std::vector<size_t> longest_;  // per column, the characters of its longest text fitted
};

// Where the page puts the list and its plots in a client rectangle with the margin:
// the list over two thirds (less the margin), the profile and the contour side by side
// in the last third.
struct SamplesPageLayout {
    platform::ui::Rect list;
    platform::ui::Rect contour;
    platform::ui::Rect profile;
};
SamplesPageLayout LayOutSamplesPage(const platform::ui::Rect& client, int margin);

}  // namespace tessaro
