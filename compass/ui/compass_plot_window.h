// CCompassPlotWindow: the compass rose of the calibration dialogs, a child window that
// draws its CompassRose (compass/compass_rose.h): the visited sectors, the circle, the
// spokes and the pointer. It renders into an off-screen bitmap on Redraw and copies that
// bitmap when painted, so a repaint costs no drawing. The dialog owns the window, sets
// its mode and limits through Rose(), counts angles with AddHeading and redraws it with
// RedrawAt (or Redraw with segments of its own).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "compass/compass_rose.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class CCompassPlotWindow : public platform::ui::Window {
public:
    // Background opaque black until created (then white), no sectors.
    CCompassPlotWindow() = default;
    ~CCompassPlotWindow() override = default;

    // Creates the child window on rect (the parent's client coordinates).
    bool CreateOn(platform::ui::Window* parent, const platform::ui::Rect& rect);

    CompassRose& Rose() { return rose_; }
    const CompassRose& Rose() const { return rose_; }
    // The sector's count after the angle was counted (CompassRose::AddHeading).
    int32_t AddHeading(double radians) { return rose_.AddHeading(radians); }
    // All sectors back to 0; the window repaints.
    void ResetSectors();
    // Renders the sectors, the circle, the ticks and the pointer into a new off-screen
    // bitmap and repaints.
    void Redraw(const RoseSegments& segments);
    // Redraw with the spokes and the pointer at the angle (fraction of the radius the
    // pointer starts at on the far side: 0.2 a needle, 1.0 a diameter).
    void RedrawAt(double radians, double fraction);

    platform::ui::Color Background() const { return background_; }
    const platform::ui::Bitmap& Picture() const { return picture_; }

protected:
    bool OnCreate() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    CompassRose rose_;
    platform::ui::Color background_{0xFF000000u};
    platform::ui::Bitmap picture_;
};

}  // namespace tessaro
