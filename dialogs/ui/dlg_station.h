// DlgStation: the modal station dialog of a section measured station by station. It
// edits the station's location, depths, averaging time, velocity correction, ice and
// slush dimensions and surface type in its 44-byte header, beside CDepthWindow, a
// schematic of the water column that points with a red arrow at the dimension whose
// field has the keyboard focus. Results: kIdOk, kStationEnd ("End", which also ends the
// station series) or kIdCancel (nothing stored). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/depth_window.h"
#include "dialogs/station_model.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class ParameterCatalog;

// The depth picture: drawn into an off-screen bitmap on every change and copied on paint.
class CDepthWindow : public platform::ui::Window {
public:
    static constexpr uint32_t kBackground = 0xFFFFFFFF;

    CDepthWindow() { SetDefaults(); }
    // The picture's starting values (its background among them).
    void SetDefaults() { values_.SetDefaults(); }
    const DepthWindowValues& Values() const { return values_; }

    // Stores both and redraws.
    void SetPicture(int surface, int highlight);
    const DepthPictureState& State() const { return state_; }
    const platform::ui::Bitmap& Picture() const { return picture_; }
    // Draws the schematic into the rectangle of g (public for tests and exports).
    void DrawPicture(platform::ui::Graphics& g, const DepthRect& area) const;

protected:
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    void Redraw();

    DepthWindowValues values_;
    DepthPictureState state_;
    platform::ui::Bitmap picture_;
};

class DlgStation : public platform::ui::Dialog {
public:
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;
    static constexpr int kEnd = 1114;
    static constexpr int kSurface = 1027;
    static constexpr int kSurfaceLabel = 1256;
    static constexpr int kPictureFrame = 1120;
    static constexpr int kStationEnd = 100;

    // header: the station's 44 bytes, edited in place on OK and End.
    DlgStation(ParameterCatalog& catalog, uint8_t* header, int32_t process, int32_t step);
    ~DlgStation() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    CDepthWindow& Picture() { return picture_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void ApplySurfaceType();
    void ApplyStepTexts();
    void Store();

    ParameterCatalog& catalog_;
    uint8_t* header_;
    int32_t process_, step_;
    CDepthWindow picture_;
    // Each field's value as read and the text it was shown with: a field left as shown
    // keeps its stored value exactly.
    std::vector<std::pair<double, std::string>> shown_;
};

}  // namespace tessaro
