// The discharge tool window ("Processing Toolbox"): a tool window of the main frame
// that changes the processing settings of stored measurements. A combo chooses the
// page shown; "Apply" and "Apply to all" below it write the page's values into the
// active or every open measurement and reprocess them; a toolbar above offers "Lock
// Measurement", "Reset to Field" and the MATLAB and ASCII exports of one or all
// measurements. It always works on the active session; a measurement whose instrument
// link is open is shown with disabled controls and never changed. The work itself is
// DischargeTools'; this window binds it to controls.
//
// Lifecycle: construct -> Create as a child of the frame's area -> SetContainer (also
// makes the pages) -> shown and hidden by the frame -> destroyed with the frame
// (unregisters from catalogue and container). User-interface thread only; the
// catalogue, the file list and the container outlive the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/listeners.h"
#include "app/ui/session_host.h"
#include "base/ui/tool_window.h"
#include "dialogs/discharge_tools.h"
#include "dialogs/processing_control.h"
#include "dialogs/tool_pages.h"
#include "dialogs/ui/processing_control_receiver.h"
#include "dialogs/ui/toolbox_frame.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"

namespace tessaro {

class DischargeToolWindow final : public SwcEventHandler,
                                  public UiEventHandler,
                                  public ISessionExportOwner,
                                  public platform::ui::Window,
                                  public ToolWindowT<DischargeToolWindow>,
                                  public ToolboxControls {
public:
    static constexpr int kExportAscii = 26714;
    static_assert(kCloseButton == kCommandClose);
    // The window's width and height in dialog units.
    static constexpr int kWidthDu = 201;
    static constexpr int kHeightDu = 552;

    // adminLevel: the application's access level (pages above 15 only).
    DischargeToolWindow(ParameterCatalog& catalog, TransectList& files, int adminLevel);
    // A level granted or taken in the running program: the pages are made again for it,
    // the one shown stays shown where it still exists.
    void SetAdminLevel(int level);
    ~DischargeToolWindow() override;

    // Registers with the container and makes the pages (once the window exists).
    void SetContainer(ISessionWindowContainer* container);
    // Who shows the status dialog and asks questions; unset parts use message boxes.
    void SetServices(ToolServices services);
    // Where the pages take the moving-bed corrections from: the container's loop-test
    // session, the loop test's file name and the application's analysed SMBA tests.
    void SetCorrectionSources(std::function<Session*()> loopSession,
                              std::function<std::string()> loopFileName,
                              const SmbaResultList* smbaResults);
    // Where the CTD page takes its casts from: the session of the container's CTD window.
    void SetCtdSource(std::function<Session*()> ctdSession);
    // The pages in the order of the combo: 0 system settings, 1 edge estimates, 2 profile
    // extrapolation, 3 thresholds, 4 CTD, 5 heading and GPS offsets, and above access
    // level 15 also 6 beam offsets and 7 averaging.
    static constexpr int kPageSystemSettings = 0;
    static constexpr int kPageEdgeEstimates = 1;
    static constexpr int kPageExtrapolation = 2;
    static constexpr int kPageThresholds = 3;
    static constexpr int kPageCtd = 4;
    static constexpr int kPageHeading = 5;
    static constexpr int kPageBeamOffsets = 6;
    static constexpr int kPageAveraging = 7;

    int PageCount() const { return int(pages_.size()); }
    IProcessingControl& PageAt(int index) { return *pages_[size_t(index)].page; }
    int CurrentPage() const { return currentPage_; }
    void SelectPage(int index);
    platform::ui::ToolBar& Tools() { return toolbar_; }
    DischargeTools& Work() { return *tools_; }

    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    void ShowWarning(uint32_t textId, uint32_t captionId) override;
    // The window's commands (buttons, toolbar, drop-down items); true when handled.
    bool RunCommand(int id);
    // A drop-down export choice: item kApply (this measurement) or kApplyAll (all).
    void RunExport(int button, int item);
    void UpdateButtons(Session* s);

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
        std::unique_ptr<IProcessingControl> page;
        uint32_t titleId = 0;
        platform::ui::Window* window = nullptr;
    };
    class Sessions;

    void CreatePages();
    // Destroys the pages' windows; the pages themselves go at once, or once the
    // command that runs in one of them is over (the window may be destroyed under a
    // page's message box, the program closed meanwhile).
    void DestroyPages();
    void FillPageCombo();
    void Layout();
    void ShowCurrentPage();
    Session* ActiveSession();

    ParameterCatalog& catalog_;
    TransectList& files_;
    int adminLevel_ = 0;
    ISessionWindowContainer* container_ = nullptr;
    std::unique_ptr<Sessions> sessions_;
    std::unique_ptr<DischargeTools> tools_;
    ToolServices services_;
    // What the pages use; it outlives them (they go with the window, before it).
    ToolPageContext pageContext_;
    platform::ui::ToolBar toolbar_;
    int currentPage_ = 0;
    std::vector<ToolPage> pages_;
    std::vector<ToolPage> retiredPages_;  // destroyed while a command ran in them
    int commandDepth_ = 0;                // commands running (nested loops count)
    int maxPageWidth_ = 0;
    int maxPageHeight_ = 0;
};

}  // namespace tessaro
