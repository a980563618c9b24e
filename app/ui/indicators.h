// Indicators: the panel under the side bar's status strip: up to three text cells
// chosen by a bit mask (base radio signal 0x40, rover radio signal 0x80, compass alert
// 0x100 with its magnetic/tilt counts). An alerted compass cell is red until clicked,
// then a darker red until the next alert; hovering over it explains the counts. The
// cells, their texts and places are IndicatorsModel's; this window draws them.
//
// Owned by the side bar, which creates the window "IndicatorsWindow", pushes the five
// status bytes and asks Layout for the panel's height. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ui/draw_help.h"
#include "catalogue/side_bar_model.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/window.h"

namespace tessaro {

class Indicators final : public platform::ui::Window {
public:
    Indicators() = default;
    ~Indicators() override;

    // Changes the mask (see IndicatorsModel::SetBits); the window is shown while the
    // mask is not 0.
    void SetBits(uint32_t bits, bool add);
    uint32_t GetBits() const { return model_.GetBits(); }
    void SetStatus(const IndicatorStatusBytes& status);
    void ResetCompassCounts() { model_.ResetCompassCounts(); }
    void SetRadioFlag(bool flag) { model_.SetRadioFlag(flag); }
    void Rebuild();
    // Places the cells in the width and answers the panel's height.
    int Layout(int width);
    const IndicatorsModel& Model() const { return model_; }
    // The text the tooltip shows now (empty when hidden); tests.
    std::string TooltipText() const { return tooltip_ ? tooltip_->Text() : std::string(); }

protected:
    bool OnCreate() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;
    void OnMouse(const platform::ui::MouseEvent& e) override;

private:
    IndicatorsModel model_;
    DrawHelp::sIndirectPaint paint_;
    std::unique_ptr<platform::ui::Tooltip> tooltip_;
};

}  // namespace tessaro
