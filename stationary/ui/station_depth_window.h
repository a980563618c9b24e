// The stationary station dialog's depth picture: the water column to scale with the
// surface, ice, slush, bottom and the transducer on its pole with its four beams, and
// the mark of the quantity whose field has the focus. Drawn into an off-screen bitmap on
// every change and copied on paint; the layout is StationDepthLayout's
// (stationary/processing/station_depth_picture.h). User-interface thread only.
#pragma once

#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "stationary/processing/station_depth_picture.h"

namespace tessaro {

class StationDepthWindow : public platform::ui::Window {
public:
    // Each setter stores its value and redraws.
    void SetValues(const StationDepthValues& values);
    void SetMark(int mark);
    void SetSurface(int surface);
    const StationDepthValues& Values() const { return values_; }
    // The layout of the last drawing and the rectangle of the beams it recorded.
    const StationDepthLayout& Layout() const { return layout_; }
    const platform::ui::RectF& BeamRect() const { return beams_; }
    const platform::ui::Bitmap& Picture() const { return picture_; }

    // Draws the picture into (px, py, pw, ph) of g (public for tests and exports).
    void DrawPicture(platform::ui::Graphics& g, int px, int py, int pw, int ph);

protected:
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    void Redraw();

    StationDepthValues values_;
    StationDepthLayout layout_;
    platform::ui::RectF beams_{};
    platform::ui::Bitmap picture_;
};

}  // namespace tessaro
