// The processing-tool pages of the discharge tool window whose values feed the discharge
// and the sound-speed correction: "Edge Estimates" (page 1), "Profile Extrapolation"
// (2), "Kestrin CTD Sound Speed Correction" (4) and "Heading Correction and GPS Offsets"
// (5). Like the other pages (tool_page_windows.h) each follows the active session, shows
// its values with every control disabled while that session cannot be changed, and
// binds its controls to its window-free model (dialogs/tool_pages.h), which checks,
// stores and resets the values. The CTD page also needs a CTD window with casts, and its
// switch and a hand-picked cast act on the measurement at once.
//
// Lifecycle and threads as for every page (tool_page_windows.h).
#pragma once

#include <cstdint>
#include <vector>

#include "dialogs/tool_pages.h"
#include "dialogs/ui/extrapolation_controls.h"
#include "dialogs/ui/tool_page_windows.h"

namespace tessaro {

// Page 1: per bank the edge method, the distance to the bank and the flow estimate.
class CDlgToolEdgeEstimates final : public ToolPageWindow<CDlgToolEdgeEstimates> {
public:
    static constexpr int kLeftGroup = 26111, kRightGroup = 26112;
    static constexpr int kLeftMethod = 1029, kLeftMethodCaption = 1085;
    static constexpr int kLeftDistance = 1038, kLeftDistanceCaption = 1077;
    static constexpr int kLeftEstimate = 1039, kLeftEstimateCaption = 1082;
    static constexpr int kRightMethod = 1028, kRightMethodCaption = 1086;
    static constexpr int kRightDistance = 1008, kRightDistanceCaption = 1078;
    static constexpr int kRightEstimate = 1040, kRightEstimateCaption = 1083;

    CDlgToolEdgeEstimates(ISessionWindowContainer* container, const ToolPageContext& context);

    bool Load() override;
    bool Store(Session* s) override { return model_.Store(s); }
    bool ResetToField(Session* s) override;
    bool Validate() override;

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    void Refresh() override;
    void Retranslate() override;
    std::vector<Row> RightColumn() const override;
    std::vector<int> WideControls() const override { return {kLeftGroup, kRightGroup}; }

private:
    EdgeEstimatesForm ReadForm() const;
    void UpdateEnables();

    EdgeEstimatesModel model_;
};

// Page 5: magnetic declination, heading corrections and the GPS antenna offsets.
class CDlgToolHeading final : public ToolPageWindow<CDlgToolHeading> {
public:
    static constexpr int kDeclination = 1010, kDeclinationCaption = 1250;
    static constexpr int kHeadingCorrection = 1096, kHeadingCorrectionCaption = 1252;
    static constexpr int kHdtCorrection = 1097, kHdtCorrectionCaption = 1253;
    static constexpr int kOffsetX = 1098, kOffsetXCaption = 1254;
    static constexpr int kOffsetY = 1099, kOffsetYCaption = 1255;

    CDlgToolHeading(ISessionWindowContainer* container, const ToolPageContext& context);

    bool Load() override;
    bool Store(Session* s) override { return model_.Store(s); }
    bool ResetToField(Session* s) override;
    bool Validate() override;

protected:
    bool OnCreate() override;
    void Refresh() override { EnableChildWindows(*this, Usable()); }
    std::vector<Row> RightColumn() const override;

private:
    HeadingModel model_;
};

// Page 2: the top and bottom fits, their cells and the cells discarded at the end.
class CDlgToolProfileExtrapolation final : public ToolPageWindow<CDlgToolProfileExtrapolation> {
public:
    CDlgToolProfileExtrapolation(ISessionWindowContainer* container,
                                 const ToolPageContext& context);

    bool Load() override;
    bool Store(Session* s) override { return model_.Store(s); }
    bool ResetToField(Session* s) override;
    bool Validate() override;

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    void OnSize(int width, int) override { controls_.Fit(width); }
    void Refresh() override { controls_.UpdateEnables(Usable()); }
    void Retranslate() override;

private:
    ProfileExtrapolationModel model_;
    ExtrapolationControls controls_{*this};
};

// Page 4: the CTD sound-speed correction from a cast of the container's CTD window.
class CDlgToolCtd final : public ToolPageWindow<CDlgToolCtd> {
public:
    static constexpr int kUseCtd = 1169;
    static constexpr int kDepthText = 1165, kDepth = 1166;
    static constexpr int kSoundSpeedText = 1170, kSoundSpeed = 1171;
    static constexpr int kMethodText = 1172, kMethod = 1173;
    static constexpr int kListPlace = 1174, kCastList = 4202;

    CDlgToolCtd(ISessionWindowContainer* container, const ToolPageContext& context);

    bool Load() override;
    bool Store(Session* s) override;
    const CtdPageModel& Model() const { return model_; }

protected:
    bool OnCreate() override;
    bool OnCommand(int id, int code) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    void OnSize(int width, int height) override;
    // After a session change or a reload: the controls, then the cast list again.
    void Refresh() override;
    void Retranslate() override;
    std::vector<Row> RightColumn() const override { return {{kDepthText, kDepth}}; }
    std::vector<int> WideControls() const override {
        return {kUseCtd, kSoundSpeed, kMethod, kCastList};
    }

private:
    void UpdateControls();
    void UpdateChoiceEnables();
    void FillCastList();
    void ShowDepth(Session* s);

    CtdPageModel model_;
};

}  // namespace tessaro
