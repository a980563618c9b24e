// StationSamplesTab: the "Samples" page of a stationary session window: the table of
// the section's stations (one row per station, the columns of the catalogue's station
// column set and an "edit station" link) over the section's contour. What the cells
// show is StationTable's (station_table.h); the page binds it to its report list,
// keeping what the list shows so a refresh writes only the cells that changed.
//
// The list: a click on a row selects the station (event 1); the "Use" box switches a
// station on or off (event 2); the link asks the session window to edit the station
// ("Tessaro.EditStation"); a right click on the header opens the column menu with
// "Save to Clipboard"; a header drag moves the column. Lifecycle: made over the
// host (registers with the session and the catalogue) -> created as a child of the
// session window -> destroyed with it. User-interface thread
// only.
#pragma once

#include <memory>
#include <vector>

#include "measurement/session_listeners.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "stationary/catalogue/station_table.h"
#include "stationary/ui/station_contour_handler.h"
#include "stationary/ui/station_view_state.h"

namespace tessaro {

class StationSamplesTab final : public platform::ui::Window,
                                public SessionEventHandler,
                                public StationUiEventHandler {
public:
    static constexpr int32_t kKind = 0x100;
    static constexpr uint32_t kTitle = 27080;  // "Samples"
    static constexpr int kListId = 4003;
    static constexpr int kMargin = 2;
    static constexpr int32_t kContourKind = 0x20;

    explicit StationSamplesTab(const StationPageHost& host);
    ~StationSamplesTab() override;

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;

    // Brings the list to the stations: rows added and removed, then with rewrite every
    // changed cell written.
    void Refresh(bool rewrite);
    void RebuildColumns();
    // The list's notifications, as the report list sends them.
    void OnRowSelected(int row);
    void OnCellClicked(int row, int column);
    void OnCellChanged(int row, int column, const std::string& text);
    void OnRightClick(int row, platform::ui::Point screen);
    void RunMenuCommand(int command);
    bool CopyToClipboard();
    // True when the edit request was sent.
    bool RequestEdit(int row);

    const StationTable& Table() const { return table_; }
    const std::vector<std::vector<StationCell>>& Shown() const { return shown_; }
    StationContourHandler* Contour() const { return contour_.get(); }

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int, int) override { Layout(); }
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;

private:
    StationViewState View() const { return host_.View(); }
    StationTableState TableState() const;
    void Layout();
    void InsertColumns();
    void WriteCell(int row, int column, const StationCell& cell);
    void AppendRow(const std::vector<StationCell>& cells);

    StationPageHost host_;
    StationTable table_;
    std::unique_ptr<StationContourHandler> contour_;
    platform::ui::Font font_;
    std::vector<std::vector<StationCell>> shown_;
    bool resetPending_ = false;
};

}  // namespace tessaro
