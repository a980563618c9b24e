// The three pages of the stationary processing toolbox: "System Settings" (tagline
// azimuth, salinity, discharge method, track and depth references, user temperature and
// fixed sound speed), "Thresholds" (beam SNR, cell and correlation screening) and the
// CTD sound-speed correction (the cast and how it corrects). Each page is a child window
// of the toolbox that follows the active session window of the stationary container
// (container events 1 and 4), shows that measurement's values with every control
// disabled while it is connected, and binds its controls to the window-free page of
// stationary/reports/station_tool_pages.h, which checks, stores and resets the values.
//
// Lifecycle: constructed by the toolbox with the container and the catalogue (the
// constructor registers with both) -> Create as a child of the toolbox -> destroyed with
// it (unregisters). User-interface thread only; the container and the catalogue outlive
// the page. A page never keeps a session: it asks the container for the active one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/ui/processing_control_receiver.h"
#include "dialogs/ui/tool_page_layout.h"
#include "platform/ui/toolbar.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/reports/station_tool_pages.h"
#include "stationary/ui/station_window_container.h"

namespace tessaro {

class StationToolPageWindow : public ProcessingControlEventReceiver<StationToolPageWindow>,
                              public StationUiEventHandler {
public:
    StationToolPageWindow(StationWindowContainer* container, StationParameterCatalog& catalog);
    ~StationToolPageWindow() override;

    // Fills the controls from the active session (cleared without one).
    virtual void Load() = 0;
    // Reads and checks the controls and keeps the values; false after telling the user.
    virtual bool Validate() { return true; }
    // Writes the kept values into the session.
    virtual void Store(StationSession& s) = 0;
    // Puts the page's settings of the session back to those of the field.
    virtual void ResetToField(StationSession&) {}
    // Enables the controls for the active session.
    virtual void Refresh() = 0;

    // Events 1 (the active window changed) and 4 (a window's title or step changed).
    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    // Code 1: units or language changed: translate and reload.
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;

    IStationSessionWindow* ActiveWindow() const;
    StationSession* ActiveSession() const;
    // A session is attached and it is not connected.
    bool Usable() const;

protected:
    virtual void Retranslate() = 0;
    void OnDestroy() override;
    bool Metric() const { return catalog_.unitSystem != kUnitsEnglish; }
    const Localizer& Language() const { return catalog_.GetLocalizer(); }
    double Number(int id) const;
    void SetNumber(int id, double value, int decimals);
    platform::ui::Rect Du(int x, int y, int cx, int cy) const {
        return platform::ui::Dialog::MapDialogRect({x, y, x + cx, y + cy}, 8);
    }
    // Value controls keep their width at the right edge; their labels end before them.
    using Row = ToolPageRow;
    virtual std::vector<Row> RightColumn() const { return {}; }
    // Controls that stretch to the right edge.
    virtual std::vector<int> WideControls() const { return {}; }
    void OnSize(int width, int height) override;

    StationWindowContainer* stations_;
    StationParameterCatalog& catalog_;

private:
    bool listening_ = true;
};

// Page 1 (dialog 246).
class StationToolSystemWindow final : public StationToolPageWindow {
public:
    static constexpr int kAzimuthLabel = 1252, kAzimuth = 242;
    static constexpr int kSalinityLabel = 1036, kSalinity = 1035;
    static constexpr int kMethodLabel = 1069, kMethod = 1031;
    static constexpr int kTrackLabel = 1066, kTrackPlace = 1041;
    static constexpr int kDepthLabel = 1067, kDepthPlace = 1043;
    static constexpr int kSoundGroup = 26392;
    static constexpr int kTemperatureCheck = 1163, kTemperatureLabel = 1070, kTemperature = 1037;
    static constexpr int kSpeedCheck = 1164, kSpeedLabel = 1071, kSoundSpeed = 1038;
    // The buttons of the two reference bars; each pair acts as one choice.
    static constexpr int kSystem = 26082, kBottomTrack = 26083;
    static constexpr int kVerticalBeam = 26086, kBottomTrackDepth = 26087;
    static constexpr int kTrackBarId = 0xE801, kDepthBarId = 0xE802;

    StationToolSystemWindow(StationWindowContainer* container, StationParameterCatalog& catalog);

    void Load() override;
    bool Validate() override;
    void Store(StationSession& s) override;
    void ResetToField(StationSession& s) override;
    void Refresh() override;
    StationToolSystemForm ReadForm() const;
    platform::ui::ToolBar& TrackBar() { return trackBar_; }
    platform::ui::ToolBar& DepthBar() { return depthBar_; }

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    void Retranslate() override;
    std::vector<Row> RightColumn() const override;
    std::vector<int> WideControls() const override { return {kMethod, kSoundGroup}; }

private:
    StationToolSystemPage page_;
    StationToolSystemForm kept_;
    platform::ui::ToolBar trackBar_, depthBar_;
};

// Page 2 (dialog 323).
class StationToolThresholdsWindow final : public StationToolPageWindow {
public:
    static constexpr int kMinBeamSnrText = 26382, kMinBeamSnr = 1095;
    static constexpr int kCellScreening = 26383;
    static constexpr int kCorrelationGroup = 26386, kCorrelationScreening = 26387;
    static constexpr int kMethodText = 26388, kMethod = 1027;
    static constexpr int kMinimumText = 26389, kMinimum = 1096;
    static constexpr int kMaximumText = 26390, kMaximum = 1097;
    static constexpr int kStrengthText = 26391, kStrengthBar = 1158, kStrength = 1098;
    static constexpr int kStrengthMax = 10;

    // adminLevel: the application's access level (the correlation group from level 1).
    StationToolThresholdsWindow(StationWindowContainer* container, StationParameterCatalog& catalog,
                                int adminLevel);

    void Load() override;
    bool Validate() override;
    void Store(StationSession& s) override { StoreStationThresholds(kept_, s); }
    void ResetToField(StationSession& s) override;
    void Refresh() override;
    ThresholdsForm ReadForm() const;

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void Retranslate() override;
    std::vector<Row> RightColumn() const override;

private:
    ThresholdsForm kept_;
    int adminLevel_ = 0;
};

// Page 3 (dialog 401).
class StationToolCtdWindow final : public StationToolPageWindow {
public:
    static constexpr int kUseCtd = 1175;
    static constexpr int kModeText = 1176, kMode = 1177;
    static constexpr int kListPlace = 1178, kCastList = 4203;
    static constexpr int kDepthText = 1173, kDepth = 1174;

    StationToolCtdWindow(StationWindowContainer* container, StationParameterCatalog& catalog);

    void Load() override;
    void Store(StationSession& s) override;
    void Refresh() override;
    // Every cast of the active session by name, its selected cast (0 when none) chosen.
    void FillCastList();

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void Retranslate() override;
    void OnSize(int width, int height) override;

private:
    void UpdateEnables();
    bool filling_ = false;
};

}  // namespace tessaro
