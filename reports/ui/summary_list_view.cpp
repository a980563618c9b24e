/*
 * Builds, sizes and fills the report list of a summary page, and manages the tab strip that leads
 * to the pages. CreateSummaryList makes the columns, LayoutSummaryList shares out their widths and
 * FillSummaryList writes the rows; the last two end in FitSummaryListColumns, which measures what
 * the list then holds. One index serves for the column set, the list's columns and a row's cells,
 * so all three calls need the same set. A tab stores its page's window handle as item data, and
 * the tab functions find pages through it.
 */
#include "reports/ui/summary_list_view.h"

#include <algorithm>
#include <vector>

#include "base/localizer.h"
#include "base/ui/draw_help.h"
#include "base/ui/list_text_widths.h"
#include "platform/ui/menu.h"
#include "reports/ui/discharge_summary_window.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringSummaryListCopy = 27105;
// The width at creation, until LayoutSummaryList shares out the real one.
constexpr int kSummaryListColumnWidth = 80;
constexpr int kSummaryListNarrowColumn = 18;

bool IsNarrowSummaryListColumn(int format) {
    return format == kColumnFormatCheckBox || format == SummaryColumnTable::kFormatIcon;
}

// A check-box or icon column is as narrow as its box or picture, but for its caption
// ("Track Reference"): its cells hold no text.
int NarrowSummaryColumnWidth(ListTextWidths& widths, ui::Window& page, int listId, int column) {
    return std::max(kSummaryListNarrowColumn, widths.Of(page.GetColumnTitle(listId, column)));
}

// The width a text column needs for each line of its caption and for every text it holds.
int FittedSummaryColumnWidth(ListTextWidths& widths, ui::Window& page, int listId, int column) {
    int needed = widths.Of(page.GetColumnTitle(listId, column));
    // Reads the text of every row, so the cost grows with the rows at each layout and fill.
    for (int r = 0; r < page.GetItemCount(listId); ++r)
        needed = std::max(needed, widths.Of(page.GetRowText(listId, r, column)));
    return needed;
}

// Widens every column that is narrower than its caption or its texts.
void FitSummaryListColumns(ui::Window& page, int listId, const ParameterColumnList* columns) {
    if (!columns) return;
    ListTextWidths widths;
    // The list and the set may differ in length; only columns present in both are measured.
    const int count = std::min(page.GetColumnCount(listId), int(columns->size()));
    for (int c = 0; c < count; ++c) {
        const int needed = IsNarrowSummaryListColumn((*columns)[size_t(c)].format)
                               ? NarrowSummaryColumnWidth(widths, page, listId, c)
                               : FittedSummaryColumnWidth(widths, page, listId, c);
        // Only widens, so a fill never takes back width that the layout gave.
        if (needed > page.GetColumnWidth(listId, c)) page.SetColumnWidth(listId, c, needed);
    }
}

}  // namespace

void CreateSummaryList(ui::Window& page, int listId, const ParameterColumnList* columns,
                       const std::vector<std::string>& captions, bool headerDrag) {
    // The old place must be read before the control is destroyed.
    const ui::Rect r = page.HasItem(listId) ? page.GetItemRect(listId) : page.GetClientRect();
    page.DestroyItem(listId);
    page.CreateControl(ui::ControlKind::ListView, listId, r, "ListCtrl",
                       ui::kStyleVisible | ui::kCtlMultiSelect | ui::kCtlHScroll |
                           (headerDrag ? ui::kCtlHeaderDrag : 0u) | ui::kCtlTwoLineHeader);
    page.SetImageList(listId, MakeSummaryImages());
    if (!columns) return;
    // captions needs at least one entry per column of the set, as it is indexed without a check.
    for (size_t c = 0; c < columns->size(); ++c) {
        const int format = (*columns)[c].format;
        // The first two columns keep the default alignment; the others are centred.
        unsigned f = c < 2 ? 0u : ui::kColCenter;
        if (format == kColumnFormatCheckBox) f |= ui::kColCheckBox | ui::kColEditable;
        if (format == SummaryColumnTable::kFormatIcon) f |= ui::kColImage;
        page.InsertColumn(listId, int(c), captions[c], kSummaryListColumnWidth, f);
    }
}

void LayoutSummaryList(ui::Window& page, int listId, int margin, const ParameterColumnList* columns,
                       int minimumWide) {
    if (!page.HasItem(listId)) return;
    const ui::Rect c = page.GetClientRect();
    page.MoveItem(listId, {c.left + margin, c.top + margin, c.right - margin, c.bottom - margin});
    if (!columns || columns->empty()) return;
    // The narrow columns first; the others share what they leave.
    ListTextWidths widths;
    // 0 marks a text column. A narrow column is at least kSummaryListNarrowColumn wide, so the two
    // cannot be confused when the zeros are counted below.
    std::vector<int> narrow(columns->size(), 0);
    int narrowTotal = 0;
    for (size_t i = 0; i < columns->size() && int(i) < page.GetColumnCount(listId); ++i) {
        if (!IsNarrowSummaryListColumn((*columns)[i].format)) continue;
        narrow[i] = NarrowSummaryColumnWidth(widths, page, listId, int(i));
        narrowTotal += narrow[i];
    }
    const int wide = int(std::count(narrow.begin(), narrow.end(), 0));
    const int rest = std::max(0, page.ItemClientWidth(listId) - narrowTotal);
    // With 500 pixels, two narrow columns of 18 and three text columns, rest is 464 and each text
    // column gets 154; a minimumWide of 160 would win instead. Without text columns the division
    // is skipped.
    const int width = wide > 0 ? std::max(rest / wide, minimumWide) : kSummaryListColumnWidth;
    for (size_t i = 0; i < columns->size(); ++i)
        page.SetColumnWidth(listId, int(i), narrow[i] > 0 ? narrow[i] : width);
    // A column is never narrower than its caption and its texts: the list scrolls
    // sideways instead of cutting them.
    FitSummaryListColumns(page, listId, columns);
}

void FillSummaryList(ui::Window& page, int listId, const std::vector<SummaryRow>& rows,
                     const ParameterColumnList* columns, int entryRows) {
    // Rows are added or removed at the end and the others reused: from 5 rows to 3, row 4 goes and
    // then row 3.
    int count = page.GetItemCount(listId);
    while (count > int(rows.size())) page.DeleteRow(listId, --count);
    while (count < int(rows.size())) page.InsertRow(listId, count++, "");
    for (size_t r = 0; r < rows.size(); ++r) {
        const SummaryRow& row = rows[r];
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const SummaryCell& cell = row.cells[c];
            // A row must not have more cells than the set has columns.
            const int format = columns ? (*columns)[c].format : 0;
            if (format == kColumnFormatCheckBox) {
                // The statistics rows have no box.
                if (int(r) < entryRows) page.SetCellCheck(listId, int(r), int(c), cell.checked);
                else page.HideCellCheck(listId, int(r), int(c));
            } else if (format == SummaryColumnTable::kFormatIcon) {
                page.SetCellImage(listId, int(r), int(c), cell.image);
            } else {
                page.SetRowText(listId, int(r), int(c), cell.text);
            }
        }
        // Set again on every fill, because a reused row may have shown another entry with other
        // colours.
        page.SetCellColors(listId, int(r), -1, ui::Color(row.text), ui::Color(row.background));
    }
    // Must follow the loop, since it measures the texts just written.
    FitSummaryListColumns(page, listId, columns);
}

// The returned number alone tells the choice, so copyCommand must differ from every item's
// command, and none may be 0.
int TrackSummaryColumnMenu(ui::Window& page, const std::vector<SummaryColumnTable::MenuItem>& items,
                           ui::Point at, int copyCommand) {
    ui::Menu menu;
    for (const SummaryColumnTable::MenuItem& item : items)
        menu.Append(item.command, item.text, item.checked ? ui::kMenuChecked : 0u);
    menu.AppendSeparator();
    menu.Append(copyCommand, Localizer::LoadStringUtf8(kStringSummaryListCopy));
    return menu.Track(&page, at);
}

ui::ImageList MakeSummaryToolImages(std::initializer_list<const char*> labels) {
    ui::ImageList images(16, 16);
    const ui::Color face = ui::Color::Rgb(0x46, 0x64, 0x95);
    // Tiles are added in the order of the labels, so a label's position is its image index.
    for (const char* label : labels) images.Add(DrawHelp::LabelTile(face, label));
    return images;
}

ui::Rect LayoutSummaryBars(ui::Window& window, ui::ToolBar& toolbar, int tabStripId) {
    const ui::Rect c = window.GetClientRect();
    const int barHeight = toolbar.ButtonHeight();
    toolbar.Move({c.left, c.top + 1, c.left + toolbar.Width(), c.top + 1 + barHeight});
    const int tabHeight = std::max(window.GetItemRect(tabStripId).Height(), 22);
    // The toolbar and the tabs share this lower edge. In a client area of 600 by 400 with a
    // toolbar of 200 by 24 it is 26: a strip 22 high lies from 201,4 to 599,26 and the pages get
    // 0,26 to 600,400.
    const int rowBottom = c.top + 1 + barHeight + 1;
    const int tabLeft = c.left + toolbar.Width() + 1;
    // In a window narrower than the toolbar the right edge stops at tabLeft, giving an empty strip
    // and not a negative width.
    window.MoveItem(tabStripId,
                    {tabLeft, rowBottom - tabHeight, std::max(tabLeft, c.right - 1), rowBottom});
    window.ShowItem(tabStripId, window.GetItemCount(tabStripId) > 0);
    return {c.left, rowBottom, c.right, c.bottom};
}

bool SelectedSummaryTab(const ui::Window& window, int tabStripId, ui::WindowHandle& page) {
    const int selected = window.GetCurSel(tabStripId);
    // page is left untouched when no tab is selected.
    if (selected < 0) return false;
    page = ui::WindowHandle(window.GetItemData(tabStripId, selected));
    return true;
}

void AddSummaryTab(ui::Window& window, int tabStripId, const std::string& name,
                   ui::WindowHandle page) {
    const int index = window.InsertItemString(tabStripId, window.GetItemCount(tabStripId), name);
    // Stored before the tab is selected, so SelectedSummaryTab finds the page once the tab is
    // current. Showing the strip is left to LayoutSummaryBars, which has to run after the first
    // tab is added.
    window.SetItemData(tabStripId, index, int64_t(page));
    window.SetCurSel(tabStripId, index);
}

void RenameSummaryTab(ui::Window& window, int tabStripId, ui::WindowHandle page,
                      const std::string& name) {
    // Matches by handle, so tabs with equal names are told apart; a page without a tab changes
    // nothing.
    for (int t = 0; t < window.GetItemCount(tabStripId); ++t)
        if (ui::WindowHandle(window.GetItemData(tabStripId, t)) == page)
            window.SetItemString(tabStripId, t, name);
}

}  // namespace tessaro
