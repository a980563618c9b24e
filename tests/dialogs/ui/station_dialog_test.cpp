// The station dialog headless: the surface type enables the ice and slush fields and
// draws their layers, the focused field's arrow, the step's buttons, End's result 100
// with the values stored in the station's header, and spot checks of the depth
// picture's pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/station_model.h"
#include "dialogs/ui/dlg_station.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/graphics.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// The dialog with its command handler reachable: a user's choice in the surface list
// arrives as a selection-change command, which SetCurSel does not send.
class StationDialog : public DlgStation {
public:
    using DlgStation::DlgStation;
    void ChooseSurface(int surface) {
        SetCurSel(kSurface, surface);
        OnCommand(kSurface, ui::kCbnSelChange);
    }
};

class StationDialogTest : public ::testing::Test {
protected:
    StationDialogTest() : catalog(localizer, 0) {
        localizer.SetLanguage(0);
        owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption);
        const uint32_t words[11] = {1, 0, 1250, 600, 0, 350, 700, 4200, 0, 0, 0};
        std::memcpy(header, words, sizeof header);
    }
    ~StationDialogTest() override {
        ui::ClearTestHooks();
        owner.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    // Runs the dialog at the step; the steps see it once it stands.
    int Run(int32_t step, std::function<void(StationDialog&)> steps) {
        StationDialog dlg(catalog, header, 2, step);
        ui::SetDialogHook([steps](ui::Dialog& d) {
            auto* station = dynamic_cast<StationDialog*>(&d);
            if (!station) return;  // another dialog's turn
            const std::function<void(StationDialog&)> run = steps;
            ui::SetDialogHook({});
            run(*station);
            if (!station->Ended()) station->EndDialog(ui::kIdCancel);
        });
        return dlg.Run(&owner);
    }
    static ui::Color At(const CDepthWindow& w, double x, double y) {
        return w.Picture().GetPixel(int(x), int(y));
    }
    // A pixel inside a layer block (away from its outline).
    static ui::Color Inside(const CDepthWindow& w, const DepthRect& r) {
        return At(w, (r.left + r.right) / 2 + 3, (r.top + r.bottom) / 2);
    }
    static DepthLayout LayoutOf(const CDepthWindow& w) {
        const ui::Bitmap& p = w.Picture();
        return LayoutDepthPicture(w.State(), {1, 1, double(p.Width() - 1), double(p.Height() - 1)});
    }

    Localizer localizer;
    ParameterCatalog catalog;
    ui::Window owner;
    uint8_t header[44] = {};
};

TEST_F(StationDialogTest, TheSurfaceTypeEnablesItsFieldsAndDrawsItsLayers) {
    Run(4, [](StationDialog& d) {
        const CDepthWindow& pic = d.Picture();
        ASSERT_FALSE(pic.Picture().IsNull());
        // The window starts from the depth picture's defaults and fills with its background.
        EXPECT_EQ(pic.Values().totalDepth, 7.0);
        EXPECT_EQ(pic.Values().background, CDepthWindow::kBackground);
        struct Case {
            int surface;
            bool ice, slush;
        };
        for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
            SCOPED_TRACE(c.surface);
            d.ChooseSurface(c.surface);
            ui::Application::Instance()->ProcessPendingEvents();
            EXPECT_EQ(pic.State().surface, c.surface);
            EXPECT_EQ(d.IsItemEnabled(kStationEditIceThickness), c.ice);
            EXPECT_EQ(d.IsItemEnabled(kStationEditSurfaceToIce), c.ice);
            EXPECT_EQ(d.IsItemEnabled(kStationEditSurfaceToSlush), c.slush);
            const DepthLayout l = LayoutOf(pic);
            // Below the surface the ice block's gradient (white to sky blue) is lighter
            // than the water's top (sky blue to navy) it covers.
            const DepthRect& block = l.iceBlocks[1];
            const ui::Color ice = At(pic, (block.left + block.right) / 2,
                                     block.top + 0.75 * (block.bottom - block.top));
            EXPECT_EQ(ice.R() > 150, c.ice) << std::hex << ice.argb;
            const ui::Color slush = Inside(pic, l.slushBlocks[1]);
            EXPECT_EQ(slush.argb == 0xFF00FFFF, c.slush) << std::hex << slush.argb;
            // The bottom is grey in every picture.
            EXPECT_EQ(Inside(pic, {l.bottom.right - 20, l.bottom.top, l.bottom.right - 10,
                                   l.bottom.bottom})
                          .argb,
                      0xFF808080u);
        }
    });
}

TEST_F(StationDialogTest, TheFocusedFieldsDimensionGetsTheRedArrow) {
    Run(4, [](StationDialog& d) {
        const CDepthWindow& pic = d.Picture();
        d.ChooseSurface(2);
        d.FocusItem(kStationEditUserDepth);
        ui::Application::Instance()->ProcessPendingEvents();
        EXPECT_EQ(pic.State().highlight, 1);
        DepthLayout l = LayoutOf(pic);
        const ui::Color arrow = At(pic, l.arrowX, (l.arrowFrom + l.arrowTo) / 2);
        EXPECT_EQ(arrow.argb, 0xFFFF0000u);
        d.FocusItem(kStationEditIceThickness);
        ui::Application::Instance()->ProcessPendingEvents();
        EXPECT_EQ(pic.State().highlight, 3);
        // Moving the focus to a button takes the arrow away.
        d.FocusItem(DlgStation::kOk);
        ui::Application::Instance()->ProcessPendingEvents();
        EXPECT_EQ(pic.State().highlight, 0);
        l = LayoutOf(pic);
        EXPECT_NE(At(pic, l.arrowX, (l.water.top + l.bottom.top) / 2).argb, 0xFFFF0000u);
    });
}

TEST_F(StationDialogTest, EndStoresTheValuesAndEndsWith100) {
    const int result = Run(4, [](StationDialog& d) {
        EXPECT_TRUE(d.IsItemVisible(DlgStation::kEnd));
        EXPECT_TRUE(d.IsItemVisible(DlgStation::kOk));
        d.SetItemText(1118, "5.5");  // user depth, m
        d.ChooseSurface(1);
        d.ClickItem(DlgStation::kEnd);
    });
    EXPECT_EQ(result, DlgStation::kStationEnd);
    uint32_t depth = 0, surface = 0;
    std::memcpy(&depth, header + kStationUserDepth * 4, 4);
    std::memcpy(&surface, header + kStationSurface * 4, 4);
    EXPECT_EQ(depth, 5500u);
    EXPECT_EQ(surface, 1u);
}

TEST_F(StationDialogTest, TheStepDecidesTheCaptionAndButtonsAndCancelStoresNothing) {
    uint8_t before[44];
    std::memcpy(before, header, sizeof before);
    const int result = Run(0, [](StationDialog& d) {
        EXPECT_EQ(d.GetText(), "Start Edge");
        EXPECT_FALSE(d.IsItemVisible(DlgStation::kEnd));
        d.SetItemText(1118, "9");
        d.ClickItem(DlgStation::kCancel);
    });
    EXPECT_EQ(result, ui::kIdCancel);
    EXPECT_EQ(std::memcmp(before, header, sizeof before), 0);
    Run(3, [](StationDialog& d) {
        EXPECT_EQ(d.GetText(), "Station at 12.50");
        EXPECT_FALSE(d.IsItemVisible(DlgStation::kOk));
        EXPECT_FALSE(d.IsItemVisible(DlgStation::kEnd));
    });
}

TEST_F(StationDialogTest, OkKeepsTheStoredValuesAndShowsTheDecimalsTheyNeed) {
    // A velocity correction of 0.92 and a user depth of 4.205 m (stored in mm).
    const float correction = 0.92f;
    std::memcpy(header + kStationVelCorrection * 4, &correction, 4);
    const uint32_t depth = 4205;
    std::memcpy(header + kStationUserDepth * 4, &depth, 4);
    uint8_t before[44];
    std::memcpy(before, header, sizeof before);
    Run(4, [](StationDialog& d) {
        EXPECT_EQ(d.GetItemText(1297), "0.92");   // velocity correction
        EXPECT_EQ(d.GetItemText(1118), "4.205");  // user depth, m
        EXPECT_EQ(d.GetItemText(1054), "12.50");  // mid location keeps its two decimals
        d.ClickItem(DlgStation::kOk);
    });
    EXPECT_EQ(std::memcmp(before, header, sizeof before), 0) << "nothing typed, nothing changed";
    // A typed correction is kept as typed.
    Run(4, [](StationDialog& d) {
        d.SetItemText(1297, "0.875");
        d.ClickItem(DlgStation::kOk);
    });
    float stored = 0;
    std::memcpy(&stored, header + kStationVelCorrection * 4, 4);
    EXPECT_EQ(stored, 0.875f);
}

TEST(StationShownDecimals, AtLeastThePrecisionAndAsManyAsTheValueNeeds) {
    struct Case {
        double value;
        int32_t precision, decimals;
    } cases[] = {{0.92f, 0, 2}, {1.0, 0, 0}, {4.205, 2, 3}, {12.5, 2, 2},
                 {1.0 / 3.0, 0, 6}, {-0.4, 1, 1}, {250.1999, 2, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(StationShownDecimals(c.value, c.precision), c.decimals) << c.value;
}

}  // namespace
}  // namespace tessaro
