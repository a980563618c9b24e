// The parts of a discharge summary window that the moving-boat program's
// DischargeSummaryWindow and the stationary program's StationDischargeSummaryWindow
// share: the page's report list built from a SummaryColumnTable's columns and rows (check
// box, icon and text columns; a check-box or icon column as narrow as its box or
// picture unless its caption needs more, the others sharing the width), its right-click
// column menu, and the tab strip beside the window's toolbar.
// Each function works on the window given; none keeps it. User-interface thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "catalogue/display_settings.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "reports/summary_column_table.h"

namespace tessaro {

// Makes the page's list control again (the list has no column removal) over its old
// place, or the page's client area the first time, with the summary images and one
// column per column of the set; headerDrag lets the user reorder the columns.
void CreateSummaryList(platform::ui::Window& page, int listId, const ParameterColumnList* columns,
                       const std::vector<std::string>& captions, bool headerDrag);
// Places the list inside the page's margin; check-box and icon columns are as narrow as
// their box or picture unless their caption needs more, the others share the rest of the
// width (each at least minimumWide pixels). No column is left narrower than any line of
// its caption or any of its texts: the list scrolls sideways instead.
void LayoutSummaryList(platform::ui::Window& page, int listId, int margin,
                       const ParameterColumnList* columns, int minimumWide);
// Shows the rows: as many list rows as table rows, each cell by its column's format
// (boxes only in the first entryRows rows), the row colours.
void FillSummaryList(platform::ui::Window& page, int listId, const std::vector<SummaryRow>& rows,
                     const ParameterColumnList* columns, int entryRows);
// The column menu (every item, a separator, "Copy" as copyCommand) at a point of the
// page; the command chosen, 0 for none.
int TrackSummaryColumnMenu(platform::ui::Window& page,
                           const std::vector<SummaryColumnTable::MenuItem>& items,
                           platform::ui::Point at, int copyCommand);

// The toolbar's pictures: one labelled tile per button.
platform::ui::ImageList MakeSummaryToolImages(std::initializer_list<const char*> labels);
// Puts the toolbar at the window's top left and the tab strip beside it (shown once it
// has a tab); answers the area under them, where the pages go.
platform::ui::Rect LayoutSummaryBars(platform::ui::Window& window, platform::ui::ToolBar& toolbar,
                                     int tabStripId);
// The page of the selected tab; false while no tab is selected.
bool SelectedSummaryTab(const platform::ui::Window& window, int tabStripId,
                        platform::ui::WindowHandle& page);
// Appends a tab for a page and selects it.
void AddSummaryTab(platform::ui::Window& window, int tabStripId, const std::string& name,
                   platform::ui::WindowHandle page);
// Gives the tab of a page its (new) name.
void RenameSummaryTab(platform::ui::Window& window, int tabStripId, platform::ui::WindowHandle page,
                      const std::string& name);

}  // namespace tessaro
