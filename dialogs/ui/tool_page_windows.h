// The processing-tool pages of the discharge tool window: "System Settings" (page 0),
// "Thresholds" (3), "Beam Offsets" (6) and "Averaging" (7). Each page is a child window
// of the tool window that follows the active session (container events 1 and 4), shows
// its values with every control disabled while that session cannot be changed, and
// binds its controls to its window-free model (dialogs/tool_pages.h), which checks,
// stores and resets the values.
//
// Lifecycle: constructed by the tool window with the container, catalogue and context
// (the constructor registers with the container and the catalogue) -> Create as a child
// of the tool window -> destroyed with it (unregisters). User-interface thread only;
// the container, catalogue and context outlive the page.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/ui/session_host.h"
#include "base/ui/draw_help.h"
#include "dialogs/processing_control.h"
#include "dialogs/tool_pages.h"
#include "dialogs/ui/processing_control_receiver.h"
#include "dialogs/ui/tool_page_layout.h"
#include "platform/ui/toolbar.h"

namespace tessaro {

// What every page window shares: its session, the catalogue registration and the
// reloading on container and catalogue events.
template <class T>
class ToolPageWindow : public IProcessingControl, public ProcessingControlEventReceiver<T> {
public:
    ToolPageWindow(ISessionWindowContainer* container, const ToolPageContext& context)
        : ProcessingControlEventReceiver<T>(container), context_(context) {
        context_.catalog->AddListener(this);
    }
    ~ToolPageWindow() override {
        this->Destroy();
        if (listening_) context_.catalog->RemoveListener(this);
    }

    // Events 1 (the active window changed) and 4 (a window's title or step changed).
    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;
    // Code 1: settings were applied elsewhere (units, language): translate and reload.
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    Session* CurrentSession() const { return session_; }

protected:
    // The page's own refresh after a session change or a reload.
    virtual void Refresh() = 0;
    // Translates the page's texts and refills its lists.
    virtual void Retranslate();
    void OnDestroy() override {
        ProcessingControlEventReceiver<T>::OnDestroy();
        context_.catalog->RemoveListener(this);
        listening_ = false;
    }
    // The page is as wide as the tool window: the value controls keep their width at
    // the right edge, their labels end before them, and the wide controls stretch.
    using Row = ToolPageRow;
    void OnSize(int width, int height) override;
    virtual std::vector<Row> RightColumn() const { return {}; }
    virtual std::vector<int> WideControls() const { return {}; }
    bool Usable() const { return session_ && !session_->IsConnected(); }
    // The session of the container's active window, and that window's handle.
    Session* ActiveSession() const;
    int32_t ActiveWindowHandle() const;
    const Localizer& Language() const { return context_.catalog->GetLocalizer(); }
    platform::ui::Rect Du(int x, int y, int cx, int cy) const {
        return platform::ui::Dialog::MapDialogRect({x, y, x + cx, y + cy}, 8);
    }

    const ToolPageContext& context_;
    Session* session_ = nullptr;

private:
    bool listening_ = true;
};

// Page 0: transducer depth, screening distance, salinity, heading source, the three
// reference bars (track reference with the loop and SMBA corrections, depth reference,
// coordinate system) and the user temperature and fixed sound speed.
class CDlgToolSystemSettings final : public ToolPageWindow<CDlgToolSystemSettings> {
public:
    static constexpr int kTransducerDepth = 1321, kTransducerDepthCaption = 1251;
    static constexpr int kScreeningDistance = 1296, kScreeningDistanceCaption = 1249;
    static constexpr int kSalinity = 1035, kSalinityCaption = 1036;
    static constexpr int kHeadingSource = 1215, kHeadingSourceCaption = 1214;
    static constexpr int kReferenceCaption = 1066, kDepthCaption = 1067, kCoordinateCaption = 1065;
    static constexpr int kReferencePlace = 1041, kCoordinatePlace = 1042, kDepthPlace = 1043;
    static constexpr int kTemperatureCheck = 1148, kUserTemperature = 1039,
                         kTemperatureCaption = 1037;
    static constexpr int kSoundSpeedCheck = 1149, kFixedSoundSpeed = 1040,
                         kSoundSpeedCaption = 1038;
    static constexpr int kSoundSpeedGroup = 26392;
    // Reference bar, depth bar, coordinate bar buttons.
    static constexpr int kSystem = 26082, kBottomTrack = 26083, kGpsGga = 26084, kGpsVtg = 26085;
    static constexpr int kLoop = 26091, kSmba = 26094;
    static constexpr int kDepthVerticalBeam = 26086, kDepthBottomTrack = 26087;
    static constexpr int kBeam = 26088, kXyz = 26089, kEnu = 26090;
    static constexpr int kToolBarId = 0xE800;

    CDlgToolSystemSettings(ISessionWindowContainer* container, const ToolPageContext& context);

    bool Load() override;
    bool Store(Session* s) override;
    bool ResetToField(Session* s) override;
    bool Validate() override;
    void OnSwcEvent(int32_t event, int32_t a, int32_t b) override;

    platform::ui::ToolBar& ReferenceBar() { return referenceBar_; }
    platform::ui::ToolBar& DepthBar() { return depthBar_; }
    platform::ui::ToolBar& CoordinateBar() { return coordinateBar_; }

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    void Refresh() override;
    void Retranslate() override;
    std::vector<Row> RightColumn() const override;
    std::vector<int> WideControls() const override { return {kHeadingSource, kSoundSpeedGroup}; }

private:
    SystemSettingsForm ReadForm() const;
    void ShowForm(const SystemSettingsForm& form);
    void ShowBars(const SystemSettingsForm& form);
    void UpdateEnables();

    SystemSettingsPageModel model_;
    DrawHelp::EditBoxUsgsHack depthEdit_;
    platform::ui::ToolBar referenceBar_, coordinateBar_, depthBar_;
};

// Page 3: minimum beam SNR, cell screening, composite tracks and (access level 1 and
// above) correlation screening with its method, thresholds and strength.
class CDlgToolThresholds final : public ToolPageWindow<CDlgToolThresholds> {
public:
    static constexpr int kMinBeamSnrText = 26382, kMinBeamSnr = 1095;
    static constexpr int kCellScreening = 26383, kCompositeTracks = 26385;
    static constexpr int kCorrelationGroup = 26386, kCorrelationScreening = 26387;
    static constexpr int kMethodText = 26388, kMethod = 1027;
    static constexpr int kMinimumText = 26389, kMinimum = 1140;
    static constexpr int kMaximumText = 26390, kMaximum = 1141;
    static constexpr int kStrengthText = 26391, kStrengthBar = 1144, kStrength = 1143;
    static constexpr int kStrengthMax = 10;

    CDlgToolThresholds(ISessionWindowContainer* container, const ToolPageContext& context,
                       int adminLevel);

    bool Load() override;
    bool Store(Session* s) override;
    bool ResetToField(Session* s) override;
    bool Validate() override;

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void Refresh() override { UpdateEnables(); }
    void Retranslate() override;
    std::vector<Row> RightColumn() const override {
        return {{kMinBeamSnrText, kMinBeamSnr},
                {kMethodText, kMethod},
                {kMinimumText, kMinimum},
                {kMaximumText, kMaximum},
                {kStrengthBar, kStrength}};
    }
    std::vector<int> WideControls() const override {
        return {kCellScreening, kCompositeTracks, kCorrelationGroup};
    }

private:
    ThresholdsForm ReadForm() const;
    void UpdateEnables();

    ThresholdsModel model_;
    int adminLevel_ = 0;
    bool correlationOn_ = false;
};

// Page 7: the number of samples averaged into one processed sample.
class CDlgToolAveraging final : public ToolPageWindow<CDlgToolAveraging> {
public:
    static constexpr int kSamplesText = 26313, kSamples = 1096;

    CDlgToolAveraging(ISessionWindowContainer* container, const ToolPageContext& context);

    bool Load() override;
    bool Store(Session* s) override { return model_.Store(s); }
    bool ResetToField(Session* s) override;
    bool Validate() override;

protected:
    bool OnCreate() override;
    void Refresh() override { EnableChildWindows(*this, Usable()); }
    std::vector<Row> RightColumn() const override { return {{kSamplesText, kSamples}}; }

private:
    AveragingModel model_;
};

// Page 6: four beam offsets the page keeps for itself; they are shown again for every
// measurement and stored nowhere.
class CDlgToolBeamOffsets final : public ToolPageWindow<CDlgToolBeamOffsets> {
public:
    static constexpr int kOffsetTexts[4] = {1124, 1125, 1126, 1127};
    static constexpr int kOffsets[4] = {1128, 1129, 1130, 1009};

    CDlgToolBeamOffsets(ISessionWindowContainer* container, const ToolPageContext& context);

    bool Load() override;
    bool Store(Session* s) override { return s != nullptr; }
    bool ResetToField(Session* s) override;
    bool Validate() override;
    int16_t Offset(int beam) const { return offsets_[beam]; }

protected:
    bool OnCreate() override;
    void Refresh() override { EnableChildWindows(*this, Usable()); }
    std::vector<Row> RightColumn() const override {
        std::vector<Row> rows;
        for (int i = 0; i < 4; ++i) rows.push_back({kOffsetTexts[i], kOffsets[i]});
        return rows;
    }

private:
    int16_t offsets_[4] = {};
};

}  // namespace tessaro
