// StationToolboxWindow: the stationary program's "Processing Toolbox", the tool window
// at the right edge of the main frame (Ctrl+T, "DischargeTools") with which the user
// changes the processing settings of a stored stationary measurement and reprocesses
// it. A combo chooses the page shown (system settings, thresholds, CTD correction);
// "Apply" below it stores the page into the active measurement, reprocesses its
// stations and marks it modified ("Apply to all" is hidden in this program); a toolbar
// beside the title offers "Lock Measurement", "Reset to Field" and the MATLAB and ASCII
// exports of the active measurement, each shown under the status dialog with its
// progress.
//
// Every command acts on the active session window's measurement only when it is neither
// connected nor finished (a live measurement that has just ended); otherwise nothing
// happens. The work is stationary/reports/station_tool_pages.h's; this window binds it.
//
// Lifecycle: construct -> Create as a child of the frame's tool area -> SetContainer
// (makes the pages) -> shown and hidden by the frame -> destroyed with the frame
// (unregisters from catalogue and container). User-interface thread only; the
// catalogue and the container outlive the window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/ui/listeners.h"
#include "base/ui/tool_window.h"
#include "dialogs/discharge_tools.h"
#include "dialogs/ui/toolbox_frame.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "stationary/ui/station_toolbox_pages.h"

namespace tessaro {

class StationToolboxWindow final : public SwcEventHandler,
                                   public StationUiEventHandler,
                                   public platform::ui::Window,
                                   public ToolWindowT<StationToolboxWindow>,
                                   public ToolboxControls {
public:
    static constexpr int kExportAscii = 26091;
    static_assert(kCloseButton == kCommandClose);
    // The pages in the order of the combo.
    static constexpr int kPageSystemSettings = 0;
    static constexpr int kPageThresholds = 1;
    static constexpr int kPageCtd = 2;

    // adminLevel: the application's access level (the thresholds' correlation group).
    StationToolboxWindow(StationParameterCatalog& catalog, int adminLevel);
    ~StationToolboxWindow() override;
    StationToolboxWindow(const StationToolboxWindow&) = delete;
    StationToolboxWindow& operator=(const StationToolboxWindow&) = delete;

    // Registers with the container and makes the pages (once the window exists).
    void SetContainer(StationWindowContainer* container);
    // The status dialog of the exports and the reset question; unset parts: no status
    // dialog, a message box for the question.
    void SetServices(ToolServices services);

    int PageCount() const { return int(pages_.size()); }
    StationToolPageWindow& PageAt(int index) { return *pages_[size_t(index)].page; }
    int CurrentPage() const { return currentPage_; }
    void SelectPage(int index);
    platform::ui::ToolBar& Tools() { return toolbar_; }

    // The window's commands (buttons and toolbar); true when handled.
    bool RunCommand(int id);
    // The buttons for the active session window.
    void UpdateButtons();

    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;
    void OnClose() override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    struct ToolPage {
        std::unique_ptr<StationToolPageWindow> page;
        uint32_t titleId = 0;
    };
    // The active measurement when the tools may act on it; null otherwise.
    StationSession* Workable();
    StationSession* WorkableAt(int index);
    void Apply(bool all);
    void Lock();
    void Reset();
    void Export(bool matlab);
    void CreatePages();
    void FillPageCombo();
    void Layout();
    void ShowCurrentPage();
    void Retranslate();

    StationParameterCatalog& catalog_;
    int adminLevel_ = 0;
    StationWindowContainer* container_ = nullptr;
    ToolServices services_;
    platform::ui::ToolBar toolbar_;
    int currentPage_ = 0;
    std::vector<ToolPage> pages_;
    int maxPageHeight_ = 0;
    bool listening_ = false;
};

}  // namespace tessaro
