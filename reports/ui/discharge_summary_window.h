// The discharge summary window: a tool window of the main frame with a toolbar (report,
// ASCII export, delete selected, delete all, highlight) and a tab strip over two
// pages, "Real-Time" (the transects of connected instruments, the application's list
// 1) and "Post-Processing" (the measurements opened from files, list 0). Each page is
// a DischargeSummaryTab: a report list of the catalogue's column set 4 (check box,
// icon and text columns, two-line captions, row colours, header drag, right-click
// column menu, copy to the clipboard) over a DischargeSummaryTable.
//
// A page's tab appears with its first transect. Closing the window hides it and tells
// its owner (ToolWindowT). Lifecycle: construct (registers with the catalogue) ->
// Create as a child of the frame's area -> SetContainer -> shown and hidden by the
// frame -> destroyed with the frame (unregisters from catalogue and container, so the
// objects may outlive both).
// User-interface thread only; the catalogue, the lists and the container outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/listeners.h"
#include "app/ui/session_host.h"
#include "base/ui/tool_window.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/transect_list.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window.h"
#include "reports/discharge_summary_table.h"

namespace tessaro {

// What the summary asks of the program around it.
struct SummaryHost {
    ISessionWindowContainer* container = nullptr;
    // The container's loop-test window holds a session; the application holds an SMBA test.
    std::function<bool()> loopTestLoaded;
    std::function<bool()> smbaTestLoaded;
    // Selects the session tab of the container's window index in the main frame.
    std::function<void(int)> selectSessionTab;
    // The report and the ASCII discharge summary export (commands 27253, 27255).
    std::function<void(int)> runReportCommand;
};

// The 22 images of the icon columns, drawn in code (16 x 16).
platform::ui::ImageList MakeSummaryImages();

class DischargeSummaryTab final : public SwcEventHandler,
                                  public UiEventHandler,
                                  public platform::ui::Window {
public:
    static constexpr int kListId = 4004;
    static constexpr int kLayoutWindowId = 1792;
    static constexpr int kMargin = 2;
    static constexpr int kCommandCopy = 5501;

    DischargeSummaryTab(std::string name, ParameterCatalog& catalog, TransectList& list);
    ~DischargeSummaryTab() override;

    void SetHost(const SummaryHost* host);
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TransectList& List() { return list_; }
    DischargeSummaryTable& Table() { return table_; }

    // Columns from the set, then every row from the table.
    void CreateColumns();
    void FillRows();
    void SetHighlight(bool on);
    void DeleteSelected();
    void DeleteAll();
    // Copies the list as text (SetClipboardText); false when the clipboard refused.
    bool CopyToClipboard();
    int CurrentRow() const { return currentRow_; }

    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    // The column menu's command (parameter id + 8001, or 5501).
    void RunMenuCommand(int command);

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;

private:
    void Layout();
    SummaryContext Context() const;

    std::string name_;
    ParameterCatalog& catalog_;
    TransectList& list_;
    DischargeSummaryTable table_;
    const SummaryHost* host_ = nullptr;
    int currentRow_ = -1;
    int filling_ = 0;
    bool listening_ = true;  // registered with the catalogue
};

class DischargeSummaryWindow final : public SwcEventHandler,
                                     public UiEventHandler,
                                     public platform::ui::Window,
                                     public ToolWindowT<DischargeSummaryWindow> {
public:
    static constexpr int kTabStripId = 1501;
    static constexpr int kToolBarId = 230;
    static constexpr int kReport = 27253;
    static constexpr int kExportAscii = 27255;
    static constexpr int kDeleteSelected = 27254;
    static constexpr int kDeleteAll = 27256;
    static constexpr int kHighlight = 27257;

    // realTime: the application's list 1; postProcessing: list 0.
    DischargeSummaryWindow(ParameterCatalog& catalog, TransectList& realTime,
                           TransectList& postProcessing);
    ~DischargeSummaryWindow() override;

    void SetHost(SummaryHost host);
    // Empties the post-processing page (its list emptied, the page refilled).
    void ClearPostProcessingList();

    DischargeSummaryTab& Page(int index) { return *pages_[size_t(index)]; }
    int PageCount() const { return int(pages_.size()); }
    // The page shown now; null while no tab is selected.
    DischargeSummaryTab* ShownPage();
    platform::ui::ToolBar& Tools() { return toolbar_; }
    bool Highlight() const { return highlight_; }

    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    bool RunCommand(int id);

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;
    void OnClose() override;

private:
    void Layout();
    void AddTabs();

    ParameterCatalog& catalog_;
    SummaryHost host_;
    platform::ui::ToolBar toolbar_;
    bool highlight_ = true;
    std::vector<std::unique_ptr<DischargeSummaryTab>> pages_;
    std::vector<bool> hasTab_;
    bool listening_ = true;  // registered with the catalogue
};

}  // namespace tessaro
