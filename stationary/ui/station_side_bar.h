// StationSideBar: the panel at the left of a stationary session window. From top to
// bottom: the status strip of the current sample with the station countdown at its
// right, the indicator cells (radio signal strength, compass alert), the two-column list
// of the current sample's values grouped by catalogue group (a right click on a row
// opens its menu), and the two step buttons that send the change-process-step message
// to the session window.
//
// What it shows is station_side_bar_model.h's; the compass alert is this side bar's own,
// so each session keeps its alerts, and its limits are read again when a measurement
// starts. Lifecycle: made over the host (registers with the session and the catalogue) ->
// created as a child "SideBar" of the session window -> destroyed with the window. The step buttons send their message
// last. User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "app/ui/indicators.h"
#include "app/ui/timer_window.h"
#include "measurement/session_listeners.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_side_bar_model.h"
#include "stationary/ui/station_view_state.h"

namespace tessaro {

// The status strip: one 32 x 32 picture per status cell of the current sample.
class StationStatusWindow final : public platform::ui::Window {
public:
    void SetPictures(const std::array<uint16_t, StationStatusStrip::kCellCount>& pictures);
    const std::array<uint16_t, StationStatusStrip::kCellCount>& Shown() const { return shown_; }

protected:
    void OnPaint(platform::ui::Graphics& g) override;

private:
    std::array<uint16_t, StationStatusStrip::kCellCount> shown_{};
};

class StationSideBar final : public platform::ui::Window,
                             public SessionEventHandler,
                             public StationUiEventHandler {
public:
    static constexpr int kListId = 5002;
    static constexpr int kButton1Id = 5003;
    static constexpr int kButton2Id = 5004;
    static constexpr int kButtonHeight = 24;
    static constexpr int kBlinkTimerId = 5010;

    explicit StationSideBar(const StationPageHost& host);
    ~StationSideBar() override;

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;
    // The session window's command-state flags (0x100 compass, 0xC0 radio link) and the
    // radio status blocks of a radio link's timer.
    void SetCommandState(uint32_t flags);
    void SetRadioStatus(const uint8_t* record, const uint8_t* report);

    void UpdateStepButtons();
    void RefreshList();
    void Layout();
    void UpdateCountdown();
    void RenderStatus();
    // A command of the row menu (an id, 5001 add all, 6001 reset); 5001 and 6001 ask
    // first.
    void RunMenuCommand(int command);
    void ShowRowMenu(int row, platform::ui::Point screen);
    void OnStepButton1();
    void OnStepButton2();

    const StepButtons& Buttons() const { return buttons_; }
    const std::vector<SideBarRow>& ShownRows() const { return shown_; }
    const StationCompassAlert& Alert() const { return alert_; }
    Indicators& IndicatorPanel() { return indicators_; }
    TimerWindow& Countdown() { return countdown_; }
    StationStatusWindow& Status() { return status_; }
    // The sample the side bar shows: the one under the sample list's cursor, else the
    // last sample (the station entry processed from it while a station records), else
    // the current station.
    const StationRecord* CurrentSample() const;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int, int) override { Layout(); }
    void OnPaint(platform::ui::Graphics& g) override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void OnTimer(int id) override;

private:
    StationViewState View() const { return host_.View(); }
    void CheckNewSample();
    void ScanStoredSamples();
    void ShowBaseSignal();
    void SendStep(const StepButton& button);
    void SetColumnWidths();

    StationPageHost host_;
    StationSideBarTable table_;
    StationStatusStrip strip_;
    StationStatusWindow status_;
    Indicators indicators_;
    TimerWindow countdown_;
    StationCompassAlert alert_;
    StepButtons buttons_;
    bool startEdgeArmed_ = false;
    bool created_ = false;
    int32_t lastStep_ = -1;
    std::vector<SideBarRow> shown_;
    platform::ui::Rect listRect_;
    // A kept sample read as a record (its profile clear): the list keeps no profiles.
    mutable std::unique_ptr<StationRecord> sampleRecord_;
};

}  // namespace tessaro
