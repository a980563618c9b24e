// StatusWindow2: the 32-pixel strip at the top of the side bar, one 32 x 32 picture per
// instrument status value of the current sample (wireless link, bottom track, GPS GGA,
// GPS VTG, depth, system, battery, data collection). The states and frames come from
// StatusStripModel; the pictures are drawn in code, one style for all, in the states'
// main colours. Redrawn off screen on the session's cursor, state, new-data and
// link-animation events, painted from that bitmap.
//
// Lifecycle: constructed with the catalogue -> SetSession (registers with the session)
// -> created by the side bar as "StatusWindow" -> destroyed (leaves the session).
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>

#include "catalogue/parameter_catalog.h"
#include "catalogue/side_bar_model.h"
#include "measurement/session.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

// The picture of a status icon id (a null bitmap for an unknown id); made once per id.
const platform::ui::Bitmap& StatusIconPicture(uint16_t id);

class StatusWindow2 final : public SessionEventHandler,
                            public UiEventHandler,
                            public platform::ui::Window {
public:
    explicit StatusWindow2(ParameterCatalog& catalog);
    ~StatusWindow2() override;
    StatusWindow2(const StatusWindow2&) = delete;
    StatusWindow2& operator=(const StatusWindow2&) = delete;

    void SetSession(Session* session);
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t, int32_t) override { return 0; }

    // Draws the strip for the current sample (b 15: the link is silent).
    void Render(int32_t b);
    // The pictures of the last redraw, left to right (0: none).
    const std::array<uint16_t, StatusStripModel::kCellCount>& Shown() const { return shown_; }
    const platform::ui::Bitmap& Picture() const { return bitmap_; }

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    ParameterCatalog& catalog_;
    Session* session_ = nullptr;
    StatusStripModel model_;
    std::array<uint16_t, StatusStripModel::kCellCount> shown_{};
    platform::ui::Bitmap bitmap_;
    int width_ = 0;
    int height_ = 32;
};

}  // namespace tessaro
