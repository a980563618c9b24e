// The processing-tool pages in the discharge tool window, headless, on recordings of a
// synthetic river opened from files: the page combo at both access levels, refusals
// through the message-box hook with the entry left in its box, the reference bars as
// radio groups, the thresholds' correlation group, averaging and the beam offsets; the
// edge, heading, extrapolation and CTD pages and the extrapolation dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "dialogs/ui/correction_pages.h"
#include "dialogs/ui/discharge_tool_window.h"
#include "dialogs/ui/dlg_profile_extrapolation.h"
#include "dialogs/ui/tool_page_windows.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/file_session_windows.h"
#include "tests/support/recording_file.h"
#include "tests/support/session_events.h"
#include "tests/support/synthetic_transect.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using Page = CDlgToolSystemSettings;

using ToolPageContainer = FileWindowContainer;

// A test writes recordings with Open, builds the tool window with MakeWindow and activates a
// measurement, which fills the pages. It then edits controls, runs kApply, and reads back the
// messages, the session and the boxes.
class ToolPageWindowsTest : public ::testing::Test {
protected:
    // Message boxes are answered OK and recorded, so a test can check the refusals in order. The
    // owner window must exist before MakeWindow, which creates the tool window as its child.
    void SetUp() override {
        localizer.SetLanguage(0);
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            captions.push_back(r.caption);
            return ui::kIdOk;
        });
        ASSERT_TRUE(owner.Create(nullptr, {0, 0, 420, 900}, "frame", ui::kStyleCaption));
        river.samples = 24;
    }
    // The tool window goes first, while the hooks and the objects it was given are still in place.
    // The hooks capture this fixture and so must not outlive it.
    void TearDown() override {
        window.reset();
        ui::ClearTestHooks();
    }

    // Writes a recording of river.samples samples, 24 by default, and opens it in a new window of
    // the container. The order of the calls gives the index for SessionAt and Activate: the first
    // file is 0, the second 1.
    void Open(const std::string& name) {
        const std::string path = folder.File(name);
        ASSERT_TRUE(WriteRecordingFile(path, uint32_t(river.samples), [&](uint32_t n) {
            return river.RecordedSample(int32_t(n));
        }));
        container.windows.push_back(std::make_unique<FileWindow>(Utf8ToUtf16(path)));
        ASSERT_EQ(container.windows.back()->session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    }

    // The level decides which pages exist. The container is attached after creation, and the pages
    // show a measurement once a test calls Activate. The correction sources give no session and an
    // empty string, so a loop correction finds no loop test.
    void MakeWindow(int adminLevel) {
        window = std::make_unique<DischargeToolWindow>(catalog, files, adminLevel);
        ASSERT_TRUE(
            window->Create(&owner, {0, 0, 400, 880}, "tools", ui::kStyleChild | ui::kStyleVisible));
        window->SetContainer(&container);
        window->SetCorrectionSources([] { return nullptr; }, [] { return std::string(); }, &smba);
    }

    // The cast checks that the page at this index has the expected class. The reference belongs to
    // the current tool window and must be fetched again after MakeWindow builds another.
    template <class T>
    T& PageOf(int index) {
        auto* page = dynamic_cast<T*>(&window->PageAt(index));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    Session& SessionAt(int i) { return container.windows[size_t(i)]->session; }
    // Reads a stored setup value back from session i, not from the page's box. With a unit name,
    // such as "m" or "cms", the number is asked for in that unit.
    double Value(int i, int32_t id, const char* units = nullptr) {
        ZtsValue v;
        EXPECT_TRUE(SessionAt(i).Transect().setup.GetValue(id, v, units));
        return v.ToDouble();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // localizer outlives the catalog made from it, and the tool window goes before the container
    // and its owner.
    TempFolder folder;
    SyntheticTransect river;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList files;
    SmbaResultList smba;
    ToolPageContainer container;
    ui::Window owner;
    std::unique_ptr<DischargeToolWindow> window;
    std::vector<std::string> messages, captions;
};

TEST_F(ToolPageWindowsTest, ThePageComboHasSixEntriesAtLevelZeroAndEightAtSixteen) {
    MakeWindow(0);
    EXPECT_EQ(window->PageCount(), 6);
    EXPECT_EQ(window->GetItemCount(DischargeToolWindow::kPageCombo), 6);
    EXPECT_EQ(window->GetItemString(DischargeToolWindow::kPageCombo, 0), "System Settings");
    EXPECT_EQ(window->GetItemString(DischargeToolWindow::kPageCombo, 3), "Thresholds");
    // Freed first because the assignment in MakeWindow builds the new window before it drops the
    // old one; both would otherwise exist under one owner for a moment.
    window.reset();
    MakeWindow(16);
    EXPECT_EQ(window->GetItemCount(DischargeToolWindow::kPageCombo), 8);
    EXPECT_EQ(window->GetItemString(DischargeToolWindow::kPageCombo, 6), "Beam Offsets");
    EXPECT_EQ(window->GetItemString(DischargeToolWindow::kPageCombo, 7), "Averaging");
    // These two calls are here for the type check inside PageOf. The extra pages follow the six
    // common ones, so the lower indices mean the same page at both levels.
    PageOf<CDlgToolBeamOffsets>(6);
    PageOf<CDlgToolAveraging>(7);
}

TEST_F(ToolPageWindowsTest, SystemSettingsRefuseAnEntryThroughItsMessageAndStoreAnAcceptedOne) {
    Open("Bridge_000.tsdr");
    MakeWindow(0);
    container.Activate(0);
    Page& page = PageOf<Page>(0);
    EXPECT_TRUE(page.IsItemEnabled(Page::kSalinity));
    EXPECT_EQ(page.GetItemText(Page::kTransducerDepthCaption), "Transducer Depth (m)");
    EXPECT_TRUE(page.ReferenceBar().IsButtonChecked(Page::kBottomTrack));
    EXPECT_TRUE(page.CoordinateBar().IsButtonChecked(Page::kEnu));

    // 45 is the highest salinity accepted: 45.1 is refused here, and exactly 45 goes through
    // below.
    page.SetItemText(Page::kSalinity, "45.1");
    window->RunCommand(DischargeToolWindow::kApply);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Salinity must be between 0 and 45");
    EXPECT_EQ(captions[0], "Invalid data entry");
    EXPECT_EQ(page.GetItemText(Page::kSalinity), "45.1");  // the entry stays in its box
    EXPECT_EQ(SessionAt(0).modified, 0);                   // nothing stored or reprocessed

    page.SetItemText(Page::kSalinity, "45");
    window->RunCommand(DischargeToolWindow::kApply);
    // The count is still 1, so the accepted entry brought up no further message.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_NEAR(Value(0, tool_setup::kSalinity), 45, 1e-9);
    EXPECT_EQ(SessionAt(0).modified, 1);

    // The bars are radio groups; "Loop Method" presses "Bottom-Track" too, and without a
    // loop test Apply warns and releases it.
    page.ReferenceBar().PressButton(Page::kGpsGga);
    EXPECT_TRUE(page.ReferenceBar().IsButtonChecked(Page::kGpsGga));
    EXPECT_FALSE(page.ReferenceBar().IsButtonChecked(Page::kBottomTrack));
    // Sets up the conflict for Apply: the GPS reference pressed above needs ENU coordinates, and
    // this press releases ENU.
    page.CoordinateBar().PressButton(Page::kBeam);
    EXPECT_FALSE(page.CoordinateBar().IsButtonChecked(Page::kEnu));
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(messages.back(),
              "GPS track references can only be selected with ENU coordinate system.");
    // ENU is restored before the loop button is pressed, so the next refusal can only be about the
    // missing loop file and not about the coordinate system.
    page.CoordinateBar().PressButton(Page::kEnu);
    page.ReferenceBar().PressButton(Page::kLoop);
    EXPECT_TRUE(page.ReferenceBar().IsButtonChecked(Page::kBottomTrack));
    EXPECT_FALSE(page.ReferenceBar().IsButtonChecked(Page::kGpsGga));
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(messages.back(),
              "Please open a loop method file to calculate loop corrected discharge");
    EXPECT_EQ(captions.back(), "Warning");
    EXPECT_FALSE(page.ReferenceBar().IsButtonChecked(Page::kLoop));

    // The sound-speed box takes over from the temperature and the salinity.
    page.ClickItem(Page::kSoundSpeedCheck);
    EXPECT_TRUE(page.IsItemEnabled(Page::kFixedSoundSpeed));
    EXPECT_FALSE(page.IsItemEnabled(Page::kSalinity));
    EXPECT_FALSE(page.IsItemEnabled(Page::kTemperatureCheck));
    EXPECT_FALSE(page.IsItemChecked(Page::kTemperatureCheck));
}

// The program closed while Apply's refusal is up (composite tracks asked for a
// loop-corrected measurement): the tool window and the measurement's window go under
// the box, and neither the page nor the measurement is touched after it.
TEST_F(ToolPageWindowsTest, AMeasurementClosedUnderTheThresholdsRefusalIsLeftAlone) {
    Open("Bridge_000.tsdr");
    // Marks the measurement as already loop corrected. Together with the composite tracks box
    // checked below, this is the combination Apply refuses.
    SessionAt(0).loopCorrectionApplied = 1;
    MakeWindow(0);
    container.Activate(0);
    window->SelectPage(DischargeToolWindow::kPageThresholds);
    auto& page = PageOf<CDlgToolThresholds>(DischargeToolWindow::kPageThresholds);
    page.CheckItem(CDlgToolThresholds::kCompositeTracks, true);
    // Replaces the fixture's hook. The text is recorded first, then both windows are taken away
    // while Apply is still waiting for the answer, so everything Apply does after this hook
    // returns runs without them.
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        owner.Destroy();            // the frame, and the tool window in it
        container.windows.clear();  // the measurement's window
        return ui::kIdOk;
    });
    window->RunCommand(DischargeToolWindow::kApply);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("moving bed correction applied"), std::string::npos) << messages[0];
    // The tool window's C++ object is still held by the fixture, so it can be asked about its
    // state; only its window and its pages are gone. The `page` reference must not be used from
    // here on.
    EXPECT_FALSE(window->IsWindow());
    EXPECT_EQ(window->PageCount(), 0);
}

TEST_F(ToolPageWindowsTest, ThresholdsShowCorrelationFromLevelOneAndTheSliderItsNumber) {
    Open("Bridge_000.tsdr");
    // Set before the window is built and the measurement activated, since that is when the page
    // reads its values. Screening 1 and minimum 17 are what the hidden controls have to carry
    // through Apply.
    SessionAt(0).Transect().processingSettings.thresholds.correlationScreening = 1;
    SessionAt(0).Transect().processingSettings.thresholds.minCorrelation = 17;
    MakeWindow(0);
    container.Activate(0);
    auto& level0 = PageOf<CDlgToolThresholds>(3);
    EXPECT_FALSE(level0.IsItemVisible(CDlgToolThresholds::kCorrelationScreening));
    EXPECT_TRUE(level0.IsItemEnabled(CDlgToolThresholds::kMinBeamSnr));
    // Hidden, but its values are still written back.
    window->SelectPage(3);
    window->RunCommand(DischargeToolWindow::kApply);
    // Apply counts as a change even though no value was edited.
    EXPECT_EQ(SessionAt(0).modified, 1);
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.correlationScreening, 1);
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.minCorrelation, 17);

    // The level is fixed when the window is built, so seeing the correlation group takes a new
    // window, a new Activate to fill it and a new page reference.
    window.reset();
    MakeWindow(1);
    container.Activate(0);
    auto& page = PageOf<CDlgToolThresholds>(3);
    EXPECT_TRUE(page.IsItemVisible(CDlgToolThresholds::kCorrelationScreening));
    EXPECT_EQ(page.GetItemText(CDlgToolThresholds::kMinimum), "17");
    EXPECT_TRUE(page.IsItemEnabled(CDlgToolThresholds::kMethod));
    EXPECT_TRUE(page.IsItemEnabled(CDlgToolThresholds::kMaximum));
    EXPECT_FALSE(page.IsItemEnabled(CDlgToolThresholds::kStrength));
    // "Constant" disables the maximum and the strength (the enables are read again when
    // the correlation box is clicked off and on).
    page.SetCurSel(CDlgToolThresholds::kMethod, 1);
    // The first click turns screening off, which disables the method as well; the second turns it
    // on again and applies the rules for the method now selected.
    page.ClickItem(CDlgToolThresholds::kCorrelationScreening);
    EXPECT_FALSE(page.IsItemEnabled(CDlgToolThresholds::kMethod));
    page.ClickItem(CDlgToolThresholds::kCorrelationScreening);
    EXPECT_TRUE(page.IsItemEnabled(CDlgToolThresholds::kMinimum));
    EXPECT_FALSE(page.IsItemEnabled(CDlgToolThresholds::kMaximum));
    EXPECT_FALSE(page.IsItemEnabled(CDlgToolThresholds::kStrengthBar));
    // The number beside the slider shows its position.
    EXPECT_EQ(page.GetItemText(CDlgToolThresholds::kStrength), "5");
    EXPECT_EQ(page.GetPos(CDlgToolThresholds::kStrengthBar), 5);
    window->SelectPage(3);
    window->RunCommand(DischargeToolWindow::kApply);
    // The strength control is disabled under "Constant", yet its value of 5 is stored along with
    // the method.
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.correlationStrength, 5);
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.correlationMethod, 1);
}

TEST_F(ToolPageWindowsTest, AveragingRefusesZeroAndTheBeamOffsetsStayForTheNextMeasurement) {
    Open("Bridge_000.tsdr");
    // The second recording is there for the switch at the end, which tells values held by a
    // measurement from values held by a page.
    Open("Bridge_001.tsdr");
    MakeWindow(16);
    container.Activate(0);
    window->SelectPage(DischargeToolWindow::kPageAveraging);
    auto& averaging = PageOf<CDlgToolAveraging>(DischargeToolWindow::kPageAveraging);
    EXPECT_EQ(averaging.GetItemText(CDlgToolAveraging::kSamples), "1");
    // One is the smallest number allowed. After the refusal the same box takes 3, and the next
    // Apply stores it in the transect.
    averaging.SetItemText(CDlgToolAveraging::kSamples, "0");
    window->RunCommand(DischargeToolWindow::kApply);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Sample averaging must be over one or more samples");
    EXPECT_EQ(captions[0], "Input Error");
    averaging.SetItemText(CDlgToolAveraging::kSamples, "3");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(SessionAt(0).Transect().averagingCount, 3);

    window->SelectPage(DischargeToolWindow::kPageBeamOffsets);
    auto& offsets = PageOf<CDlgToolBeamOffsets>(DischargeToolWindow::kPageBeamOffsets);
    // kOffsets[2] is the control's identifier, while Offset(2) below gives the number the page
    // took from it.
    offsets.SetItemText(CDlgToolBeamOffsets::kOffsets[2], "-12");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(offsets.Offset(2), -12);
    // Activating the other measurement refills the averaging box with that transect's own count,
    // 1, and not the 3 stored in the first. The beam offset is kept by the page and stays at -12.
    container.Activate(1);
    EXPECT_EQ(offsets.GetItemText(CDlgToolBeamOffsets::kOffsets[2]), "-12");
    EXPECT_EQ(averaging.GetItemText(CDlgToolAveraging::kSamples), "1");
}

// Returns void because ASSERT_TRUE can only be used in such a function. A failure there leaves
// this helper, not the calling test, and prints the identifier.
void SetSetup(Session& s, int32_t id, double x) {
    ASSERT_TRUE(s.Transect().setup.SetValue(id, ZtsValue(x), nullptr, true)) << id;
}

TEST_F(ToolPageWindowsTest, EdgePageRefusesTheLeftDistanceFirstAndFollowsTheMethods) {
    using Edges = CDlgToolEdgeEstimates;
    Open("Bridge_000.tsdr");
    // The two sides start with different methods to show both states: the estimate box is open
    // only for method 0, so here the right one is enabled and the left one is not.
    SetSetup(SessionAt(0), tool_setup::kLeftMethod, 1);  // "Vertical Bank"
    SetSetup(SessionAt(0), tool_setup::kRightMethod, 0);
    MakeWindow(0);
    container.Activate(0);
    window->SelectPage(DischargeToolWindow::kPageEdgeEstimates);
    auto& page = PageOf<Edges>(DischargeToolWindow::kPageEdgeEstimates);
    EXPECT_EQ(window->GetItemString(DischargeToolWindow::kPageCombo, 1), "Edge Estimates");
    EXPECT_EQ(page.GetItemString(Edges::kLeftMethod, 1), "Vertical Bank");
    EXPECT_EQ(page.GetItemText(Edges::kLeftDistance), "4.00");
    EXPECT_FALSE(page.IsItemEnabled(Edges::kLeftEstimate));
    EXPECT_TRUE(page.IsItemEnabled(Edges::kRightEstimate));
    // ChooseItem acts like a choice made by the user, so the page reacts and enables or disables
    // the estimate box at once, without Apply.
    page.ChooseItem(Edges::kLeftMethod, 0);  // "User Input"
    EXPECT_TRUE(page.IsItemEnabled(Edges::kLeftEstimate));
    page.ChooseItem(Edges::kRightMethod, 2);
    EXPECT_FALSE(page.IsItemEnabled(Edges::kRightEstimate));

    // Both distances are wrong on purpose. Apply stops at the left one, so there is a single
    // message, and since all entries are checked before storing, nothing is changed.
    page.SetItemText(Edges::kLeftDistance, "0");
    page.SetItemText(Edges::kRightDistance, "-2");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(messages, std::vector<std::string>{"Left edge distance must be greater than zero."});
    EXPECT_EQ(captions, std::vector<std::string>{"Input Error"});
    EXPECT_EQ(SessionAt(0).modified, 0);
    // With the left side corrected, the check reaches the right distance of -2 and reports that
    // one. The third Apply finds both valid and stores them, leaving the count at two messages.
    page.SetItemText(Edges::kLeftDistance, "2.5");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(messages.back(), "Right edge distance must be greater than zero.");
    page.SetItemText(Edges::kRightDistance, "6");
    page.SetItemText(Edges::kLeftEstimate, "1.5");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(SessionAt(0).modified, 1);
    // These are the methods chosen on the page, not the 1 and 0 stored before the window was
    // opened.
    EXPECT_EQ(Value(0, tool_setup::kLeftMethod), 0);
    EXPECT_EQ(Value(0, tool_setup::kRightMethod), 2);
    EXPECT_NEAR(Value(0, tool_setup::kLeftDistance, "m"), 2.5, 1e-6);
    EXPECT_NEAR(Value(0, tool_setup::kLeftEstimate, "cms"), 1.5, 1e-6);

    // The heading page stores its five values in their units.
    using Heading = CDlgToolHeading;
    window->SelectPage(DischargeToolWindow::kPageHeading);
    auto& heading = PageOf<Heading>(DischargeToolWindow::kPageHeading);
    EXPECT_FALSE(heading.GetItemText(Heading::kOffsetXCaption).empty());
    EXPECT_TRUE(heading.IsItemEnabled(Heading::kOffsetX));
    // The minus sign must survive the way through the box: the declination is read back as -7.5.
    heading.SetItemText(Heading::kDeclination, "-7.5");
    heading.SetItemText(Heading::kOffsetY, "0.75");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_NEAR(Value(0, tool_setup::kMagneticDeclination), -7.5, 1e-6);
    EXPECT_NEAR(Value(0, tool_setup::kOffsetY, "m"), 0.75, 1e-6);
}

TEST_F(ToolPageWindowsTest, ExtrapolationPageShowsNoSlipWithTwentyPercentAndStoresItAgain) {
    namespace c = extrapolation_ctl;
    namespace x = extrapolation_setup;
    Open("Bridge_000.tsdr");
    // The bottom fit is stored with a percentage of 0. The page cannot use that for "No Slip" and
    // shows 20 in its place.
    SetSetup(SessionAt(0), x::kBottomFitType, 1);
    SetSetup(SessionAt(0), x::kBottomEntireProfile, 2);
    SetSetup(SessionAt(0), x::kBottomPercentage, 0);
    SetSetup(SessionAt(0), x::kTopFitType, 1);
    MakeWindow(0);
    container.Activate(0);
    window->SelectPage(DischargeToolWindow::kPageExtrapolation);
    auto& page = PageOf<CDlgToolProfileExtrapolation>(DischargeToolWindow::kPageExtrapolation);
    EXPECT_EQ(page.GetItemString(c::kBottomMethod, page.GetCurSel(c::kBottomMethod)), "No Slip");
    EXPECT_EQ(page.GetItemString(c::kBottomCells, page.GetCurSel(c::kBottomCells)), "Only Use");
    EXPECT_EQ(page.GetItemText(c::kBottomPercentage), "20");
    EXPECT_EQ(page.GetItemText(c::kBottomCellsUnit), "%");
    EXPECT_TRUE(page.IsItemVisible(c::kBottomPercentage));
    // The bottom extent has one box for a percentage and one for a number of cells, and the unit
    // text beside them changes too. With "No Slip" the percentage is shown and the cell count
    // hidden.
    EXPECT_FALSE(page.IsItemVisible(c::kBottomCellCount));
    EXPECT_FALSE(page.IsItemEnabled(c::kBottomCells));
    // Nothing was edited, but Apply stores what the page shows, so the 0 set above becomes 20.
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(Value(0, x::kBottomFitType), 1);
    EXPECT_EQ(Value(0, x::kBottomEntireProfile), 2);
    EXPECT_EQ(Value(0, x::kBottomPercentage), 20);

    // "Constant" at the top forces "Only Use" and its cell count; "3-pt Slope" the
    // entire profile without a coefficient; "Power Fit" at the bottom shows the cells.
    page.ChooseItem(c::kTopMethod, kTopConstant);
    // Choosing a method sets the cells selection too and decides which boxes are open. The three
    // top methods are gone through in turn, because each one has to undo the enables left by the
    // one before.
    EXPECT_EQ(page.GetCurSel(c::kTopCells), kCellsOnlyUse);
    EXPECT_TRUE(page.IsItemEnabled(c::kTopCellCount));
    EXPECT_FALSE(page.IsItemEnabled(c::kTopExponent));
    page.ChooseItem(c::kTopMethod, kTopThreePoint);
    EXPECT_EQ(page.GetCurSel(c::kTopCells), kCellsEntireProfile);
    EXPECT_FALSE(page.IsItemEnabled(c::kTopExponent));
    EXPECT_FALSE(page.IsItemEnabled(c::kTopCellCount));
    page.ChooseItem(c::kTopMethod, kTopPowerFit);
    EXPECT_TRUE(page.IsItemEnabled(c::kTopExponent));
    page.ChooseItem(c::kBottomMethod, kBottomPowerFit);
    EXPECT_EQ(page.GetItemText(c::kBottomCellsUnit), "cell(s)");
    EXPECT_TRUE(page.IsItemVisible(c::kBottomCellCount));
    page.ChooseItem(c::kDiscard, kDiscardPercentItem);
    EXPECT_TRUE(page.IsItemVisible(c::kDiscardPercent));
    EXPECT_FALSE(page.IsItemVisible(c::kDiscardCells));
    // The two discard boxes occupy the same rectangle, so exactly one may be visible at a time.
    EXPECT_EQ(page.GetItemRect(c::kDiscardPercent), page.GetItemRect(c::kDiscardCells));
}

TEST_F(ToolPageWindowsTest, ExtrapolationPageStartsTheConstantTopAtTheFirstCell) {
    // A stored top cell count of 0 would average no cell under "Constant" with "Only
    // Use" and drop the top discharge: the page shows it as 1, a typed 0 goes in as 1
    // and the box says so, and the transect's total is the one of the first cell.
    namespace c = extrapolation_ctl;
    namespace x = extrapolation_setup;
    Open("Bridge_000.tsdr");
    SetSetup(SessionAt(0), x::kTopFitType, 1);
    // The count of 0 is the case under test. Activate below makes the page read it, and the box
    // must show 1 before anything is typed.
    SetSetup(SessionAt(0), x::kTopCells, 0);
    MakeWindow(0);
    container.Activate(0);
    window->SelectPage(DischargeToolWindow::kPageExtrapolation);
    auto& page = PageOf<CDlgToolProfileExtrapolation>(DischargeToolWindow::kPageExtrapolation);
    EXPECT_EQ(page.GetItemText(c::kTopCellCount), "1");
    // Takes the total from the last active sample's current result. Without a sample or a result
    // it gives NaN, which fails both comparisons at the end, so a missing result cannot pass as an
    // equal one.
    const auto total = [&] {
        const SampleRecord* last = SessionAt(0).Transect().ActiveSamples().Last();
        const ConfigurationResult* r = last ? last->processed.Current() : nullptr;
        return r ? r->total : std::nan("");
    };
    double typedTotals[2] = {};
    // Both passes must end with the same stored values and the same box text, whichever digit was
    // typed.
    for (const char* typed : {"0", "1"}) {
        page.ChooseItem(c::kTopMethod, kTopConstant);
        page.SetItemText(c::kTopCellCount, typed);
        window->RunCommand(DischargeToolWindow::kApply);
        EXPECT_EQ(Value(0, x::kTopFitType), 0) << typed;
        EXPECT_EQ(Value(0, x::kTopEntireProfile), 1) << typed;
        EXPECT_EQ(Value(0, x::kTopCells), 1) << typed;
        EXPECT_EQ(page.GetItemText(c::kTopCellCount), "1") << typed;
        // The typed digit is the index: "0" goes to element 0 and "1" to element 1.
        typedTotals[typed[0] - '0'] = total();
    }
    // Needed beside the equality below: two totals of zero would be equal as well.
    EXPECT_GT(typedTotals[1], 0);
    EXPECT_EQ(typedTotals[0], typedTotals[1]);
}

TEST_F(ToolPageWindowsTest, CtdPageListsTheCastsAndActsOnTheMeasurementAtOnce) {
    using Ctd = CDlgToolCtd;
    Session casts(Utf8ToUtf16(folder.File("casts.ctd")), u"casts", nullptr, nullptr);
    Open("Bridge_000.tsdr");
    MakeWindow(0);
    // The source is asked again when needed and gives null while no cast is loaded, so one window
    // can be tested in both states.
    window->SetCtdSource(
        [&casts]() -> Session* { return casts.CtdCasts().empty() ? nullptr : &casts; });
    container.Activate(0);
    window->SelectPage(DischargeToolWindow::kPageCtd);
    auto& page = PageOf<Ctd>(DischargeToolWindow::kPageCtd);
    // No cast loaded: every control disabled, no depth shown.
    EXPECT_FALSE(page.IsItemEnabled(Ctd::kUseCtd));
    EXPECT_EQ(page.GetItemText(Ctd::kDepth), "");
    EXPECT_EQ(page.GetItemText(Ctd::kUseCtd), "Use Kestrin CTD Sound Speed Correction");

    for (int i = 0; i < 2; ++i) {
        std::vector<CtdRow> rows;
        // Each file has 21 rows. The fourth value rises from 0.05 at n = 0 to 4.05 at n = 10 and
        // falls back to 0.05 at n = 20, a cast down and up again. The third is 8 in the first file
        // and 18 in the second.
        for (int n = 0; n <= 20; ++n)
            rows.push_back(
                {n + 1, 300, 8.0f + 10 * i, 0.05f + 0.4f * float(10 - std::abs(10 - n)), 20});
        const std::string path = folder.File("cast" + std::to_string(i) + ".ctd");
        ASSERT_TRUE(WriteCtdCastFile(path, rows, {{8.5, 47.25, 400, 1, 2, 9}}, 100, 100));
        ASSERT_EQ(casts.LoadFile(Utf8ToUtf16(path), nullptr, true), 1);
    }
    // Loading the casts does not refill the page in this test; activating the same measurement
    // again makes it read the list and select the first row.
    container.Activate(0);
    EXPECT_EQ(page.GetItemCount(Ctd::kCastList), 2);
    EXPECT_EQ(page.GetRowText(Ctd::kCastList, 1, 0), "cast1.ctd");
    EXPECT_EQ(page.GetSelectedRows(Ctd::kCastList), std::vector<int>{0});
    EXPECT_EQ(SessionAt(0).selectedCast, 0);
    EXPECT_EQ(page.GetItemText(Ctd::kDepthText), "Transducer Depth (m)");
    EXPECT_EQ(page.GetItemText(Ctd::kDepth), "0.25");
    EXPECT_TRUE(page.IsItemEnabled(Ctd::kUseCtd));
    // The method and the list stay disabled until the correction is switched on, although casts
    // are now available.
    EXPECT_FALSE(page.IsItemEnabled(Ctd::kMethod));
    EXPECT_FALSE(page.IsItemEnabled(Ctd::kCastList));

    SessionEventLog events;
    // The log is attached after the page was filled, so it holds only what the two actions below
    // send: one event with code 2 for the click and one for the choice, both before Apply.
    SessionAt(0).AddEventHandler(&events);
    page.ClickItem(Ctd::kUseCtd);
    EXPECT_EQ(SessionAt(0).castOption, 1);
    EXPECT_TRUE(page.IsItemEnabled(Ctd::kMethod));
    EXPECT_TRUE(page.IsItemEnabled(Ctd::kCastList));
    page.ChooseItem(Ctd::kCastList, 1);
    EXPECT_EQ(SessionAt(0).selectedCast, 1);
    EXPECT_EQ(events.seen, (std::vector<int32_t>{2, 2}));
    window->RunCommand(DischargeToolWindow::kApply);
    // A reference, so the checks after the second Apply read the new values from the same object.
    const SampleReprocessor& block = SessionAt(0).Transect().reprocessor;
    EXPECT_EQ(block.ctdCorrection, 1);
    EXPECT_DOUBLE_EQ(block.userSoundSpeed, CastSoundSpeedAt(SessionAt(0), casts, 1));
    // The comparison above would also hold if both speeds were zero; this rules that out.
    EXPECT_GT(block.userSoundSpeed, 0);

    // By time stamp the list is disabled and the store selects the nearest cast's row.
    page.ChooseItem(Ctd::kMethod, kCtdByTimeStamp);
    EXPECT_FALSE(page.IsItemEnabled(Ctd::kCastList));
    // Cast 0 gets the time of the first sample and cast 1 gets 0, so cast 0 is the nearest. Row 1
    // was selected until now, so the move to row 0 must come from the time stamps.
    casts.CtdCasts()[0].time = SessionAt(0).Transect().ActiveSamples().At(0)->data.sampleTime;
    casts.CtdCasts()[1].time = 0;
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(SessionAt(0).selectedCast, 0);
    EXPECT_EQ(page.GetSelectedRows(Ctd::kCastList), std::vector<int>{0});
    EXPECT_DOUBLE_EQ(block.userSoundSpeed, CastSoundSpeedAt(SessionAt(0), casts, 0));

    // In English units the depth shows in feet.
    catalog.unitSystem = kUnitsEnglish;
    // Tells the pages that the display units have changed. The depth of 0.25 m becomes 0.25 /
    // 0.3048 = 0.82 ft.
    catalog.Notify(kUiDisplayChanged, 0);
    EXPECT_EQ(page.GetItemText(Ctd::kDepthText), "Transducer Depth (ft)");
    EXPECT_EQ(page.GetItemText(Ctd::kDepth), "0.82");
    // The log is a local object, while the session lives on in the fixture, so it has to be taken
    // off before the test returns.
    SessionAt(0).RemoveEventHandler(&events);
}

TEST_F(ToolPageWindowsTest, TheExtrapolationDialogStoresOnOkOnlyAndKeepsAConstantBottomFit) {
    namespace c = extrapolation_ctl;
    namespace x = extrapolation_setup;
    Open("Bridge_000.tsdr");
    Session& s = SessionAt(0);
    SetSetup(s, x::kBottomFitType, 1);
    SetSetup(s, x::kBottomEntireProfile, 2);
    // The same stored state as in the page's test: the dialog must show 20 for this 0 and store 20
    // on OK.
    SetSetup(s, x::kBottomPercentage, 0);
    std::string caption, percent, unit, bottom;
    int topItems = 0;
    // Run does not return until the dialog is closed, so the hook does the reading and the
    // clicking from inside it. The texts are copied to locals and checked afterwards.
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        caption = d.GetText();
        topItems = d.GetItemCount(c::kTopMethod);
        bottom = d.GetItemString(c::kBottomMethod, d.GetCurSel(c::kBottomMethod));
        percent = d.GetItemText(c::kBottomPercentage);
        unit = d.GetItemText(c::kBottomCellsUnit);
        d.ClickItem(CDlgProfileExtrapolationSettings::kOk);
    });
    CDlgProfileExtrapolationSettings dlg(catalog, s);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_EQ(caption, "Profile Extrapolation");
    EXPECT_EQ(topItems, 3);  // offline: "3-pt Slope" and "No Slip" are offered
    EXPECT_EQ(bottom, "No Slip");
    EXPECT_EQ(percent, "20");
    EXPECT_EQ(unit, "%");
    EXPECT_EQ(Value(0, x::kBottomFitType), 1);
    EXPECT_EQ(Value(0, x::kBottomEntireProfile), 2);
    EXPECT_EQ(Value(0, x::kBottomPercentage), 20);

    // Cancel stores nothing; a constant bottom fit shows no method and stays constant.
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        d.ChooseItem(c::kTopMethod, kTopConstant);
        d.ClickItem(CDlgProfileExtrapolationSettings::kCancel);
    });
    CDlgProfileExtrapolationSettings cancelled(catalog, s);
    EXPECT_EQ(cancelled.Run(&owner), ui::kIdCancel);
    // The constant choice would have stored 0 here, so the 1 shows that Cancel dropped it.
    EXPECT_EQ(Value(0, x::kTopFitType), 1);
    SetSetup(s, x::kBottomFitType, 0);
    SetSetup(s, x::kBottomEntireProfile, 0);
    // Starts at 0, a valid row, so the -1 expected below must have come from the combo box, where
    // it means that nothing is selected.
    int bottomSelection = 0;
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        bottomSelection = d.GetCurSel(c::kBottomMethod);
        d.ChooseItem(c::kTopMethod, kTopConstant);
        d.ClickItem(CDlgProfileExtrapolationSettings::kOk);
    });
    CDlgProfileExtrapolationSettings constant(catalog, s);
    EXPECT_EQ(constant.Run(&owner), ui::kIdOk);
    EXPECT_EQ(bottomSelection, -1);
    // OK with no bottom method selected leaves the constant fit as it was, while the top choice
    // made in the same dialog is stored.
    EXPECT_EQ(Value(0, x::kBottomFitType), 0);
    EXPECT_EQ(Value(0, x::kTopFitType), 0);
    // "Constant" at the top brings "Only Use" with it, stored as 1, just as on the page.
    EXPECT_EQ(Value(0, x::kTopEntireProfile), 1);
}

}  // namespace
}  // namespace tessaro
