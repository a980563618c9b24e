// SideBar: the panel at the left of every session window. From top to bottom: the
// status strip (StatusWindow2), the indicator cells (Indicators), the tabular data of
// the current sample and the set-up (a two-column list, grouped by catalogue group,
// with a right-click menu of the parameters), the quality-control window's place when
// the display option ShowQCWindow is on, the two step buttons that send the
// change-process-step message to the session window, and a profile plot in the bottom
// third. It runs the compass alert test on every new sample and, once, over every
// sample of an opened file, and feeds the indicators.
//
// What it shows is SideBarTable's, StepButtonsFor's and LayoutSideBar's (app/); this
// class binds them to the controls. Lifecycle: constructed with the catalogue ->
// SetSession (registers the side bar, the strip and the QC window with the session) ->
// created as the child "SideBar" -> destroyed with the session window. Callbacks may
// destroy nothing of it: the step buttons send their message last.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/ui/indicators.h"
#include "app/ui/qc_window.h"
#include "app/ui/status_window2.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/side_bar_model.h"
#include "measurement/session.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace platform::ui {
class Menu;
}

namespace tessaro {

class ProfileHandler;

class SideBar final : public SessionEventHandler,
                      public UiEventHandler,
                      public platform::ui::Window {
public:
    static constexpr int kListId = 5002;
    static constexpr int kButton1Id = 5003;
    static constexpr int kButton2Id = 5004;
    static constexpr int32_t kLayoutId = 2048;
    static constexpr int kButtonHeight = 24;

    explicit SideBar(ParameterCatalog& catalog);
    ~SideBar() override;
    SideBar(const SideBar&) = delete;
    SideBar& operator=(const SideBar&) = delete;

    // Stores the session and registers the side bar, its strip and its QC window.
    void SetSession(Session* session);

    void SetIndicatorBits(uint32_t mask, bool add);
    uint32_t GetIndicatorBits() const { return indicators_->GetBits(); }
    // The radio status record (11 bytes) and report (12 bytes) read once a second.
    void SetRadioStatus(const uint8_t* statusA, const uint8_t* statusB);

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    void UpdateStepButtons();
    void RefreshList();
    void Layout();
    // A command of the list's menu (an id, 5001 add all, 6001 reset, 7001 QC window);
    // the questions of 5001 and 6001 are asked first.
    void RunMenuCommand(int command);
    // The right-click menu over a list row (nothing for a negative row).
    void ShowTabularMenu(int row, platform::ui::Point screen);
    void OnStepButton1();
    void OnStepButton2();

    StatusWindow2& Status() { return status_; }
    Indicators& IndicatorPanel() { return *indicators_; }
    QcWindow& Qc() { return qc_; }
    SideBarTable& Table() { return table_; }
    const StepButtons& Buttons() const { return buttons_; }
    bool StartEdgeArmed() const { return startEdgeArmed_; }
    ProfileHandler* Profile() const { return profile_.get(); }
    const std::vector<SideBarRow>& ShownRows() const { return shown_; }

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int, int) override { Layout(); }
    void OnPaint(platform::ui::Graphics& g) override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;

private:
    int ProcessIndex() const;
    const SampleRecord* CurrentSample() const;
    void CommonPart();
    void CheckCurrentSample();
    void RecountAllSamples();
    void ShowCurrentSampleRssi();
    void RemoveCompassCellIfOffline();
    void PushStatus();
    void SetColumnWidths();
    void SendStep(const StepButton& button);

    ParameterCatalog& catalog_;
    Session* session_ = nullptr;
    SideBarTable table_;
    StatusWindow2 status_;
    std::unique_ptr<Indicators> indicators_;
    QcWindow qc_;
    std::unique_ptr<ProfileHandler> profile_;
    platform::ui::Font font_;
    StepButtons buttons_;
    bool startEdgeArmed_ = false;
    bool firstDataPending_ = false;
    std::vector<SideBarRow> shown_;
    platform::ui::Rect listRect_;
};

// Brings a side bar's two-column list (caption, value) to rows; shown holds what the
// list shows and is updated. Surplus rows go from the top, missing ones are appended, and
// only changed cells are written (group headers white on blue).
void WriteSideBarRows(platform::ui::Window& owner, int listId, std::vector<SideBarRow>& shown,
                      std::vector<SideBarRow> rows);

// The list's two columns, half its inner width each (nothing when the list is missing).
void SetSideBarColumnWidths(platform::ui::Window& owner, int listId);

// Where a side-bar layout places a child, as a window rectangle.
platform::ui::Rect SideBarPlaceRect(const PanelRect& r);

// The list's right-button menu: a submenu of each group, then "Reset to Default" and "Add
// All", each after a separator.
void AppendSideBarMenu(platform::ui::Menu& menu, const std::vector<SideBarMenuGroup>& groups);

// Asks before "Add All" or "Reset to Default" changes the list (Yes and No, a warning);
// true for Yes and for every other command.
bool ConfirmSideBarCommand(platform::ui::Window& owner, int command);

// Sends a step button's step to the session window as the change-process-step message,
// unless the button sends none or a tablet tap came too soon after the last. Sent last by
// the caller: the step change may rebuild everything the side bar shows.
void SendSideBarStep(platform::ui::Window* target, const StepButton& button);

}  // namespace tessaro
