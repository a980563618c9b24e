// The discharge summary window of the stationary program, the frame's summary pane: a
// toolbar (the summary report and the ".dis" export of the active measurement) and a tab
// strip over two pages, "Real-Time" (measurements with a live link) and
// "Post-Processing" (measurements opened from files). Each page is a
// StationDischargeSummaryTab: a report list of the catalogue's discharge summary column
// set over a StationDischargeSummary (check box, icon and text columns, two-line
// captions, the four statistics rows, right-click column menu, copy to the clipboard).
//
// A page's tab appears with its first measurement. The pages follow the container's
// events (a window opened, closed or activated, and every data event of a session), the
// catalogue's language and column changes. Lifecycle: construct -> Create as a child of
// the frame's summary pane -> SetContainer -> destroyed before the container and the
// catalogue (it unregisters from both). User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/listeners.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/reports/station_discharge_summary.h"

namespace tessaro {

class StationWindowContainer;

class StationDischargeSummaryTab final : public StationUiEventHandler, public platform::ui::Window {
public:
    static constexpr int kListId = 4004;
    static constexpr int kMargin = 2;
    static constexpr int kCommandCopy = 5501;

    StationDischargeSummaryTab(std::string name, StationParameterCatalog& catalog);
    ~StationDischargeSummaryTab() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    StationDischargeSummary& Summary() { return summary_; }

    // The list from the sessions, then the rows.
    void Refresh(const std::vector<const StationSession*>& sessions);
    // Columns from the set, then every row.
    void CreateColumns();
    void FillRows();
    // The column menu's command (parameter id + 8001, or 5501).
    void RunMenuCommand(int command);

    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;

private:
    void Layout();

    std::string name_;
    StationParameterCatalog& catalog_;
    StationDischargeSummary summary_;
    int filling_ = 0;
    bool listening_ = true;  // registered with the catalogue
};

class StationDischargeSummaryWindow final : public SwcEventHandler,
                                            public StationUiEventHandler,
                                            public platform::ui::Window {
public:
    static constexpr int kTabStripId = 1501;
    static constexpr int kToolBarId = 230;
    static constexpr int kReport = 27253;
    static constexpr int kExportAscii = 27255;

    explicit StationDischargeSummaryWindow(StationParameterCatalog& catalog);
    ~StationDischargeSummaryWindow() override;

    // The container whose session windows the pages list (null: none); refreshes.
    void SetContainer(StationWindowContainer* container);
    // The report and export buttons run this (the frame's commands 27253 and 27255).
    std::function<void(int)> runCommand;

    StationDischargeSummaryTab& Page(int index) { return *pages_[size_t(index)]; }
    int PageCount() const { return int(pages_.size()); }
    // The page shown now; null while no tab is selected.
    StationDischargeSummaryTab* ShownPage();
    // Re-reads the container's sessions into both pages.
    void Refresh();
    // The report or export button (27253, 27255): runCommand; false for another id.
    bool RunCommand(int id);

    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;

private:
    void Layout();
    void AddTabs();

    StationParameterCatalog& catalog_;
    StationWindowContainer* container_ = nullptr;
    platform::ui::ToolBar toolbar_;
    std::vector<std::unique_ptr<StationDischargeSummaryTab>> pages_;
    std::vector<bool> hasTab_;
    bool listening_ = true;  // registered with the catalogue
};

}  // namespace tessaro
