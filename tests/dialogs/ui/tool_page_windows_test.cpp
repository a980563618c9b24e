// The processing-tool pages in the discharge tool window, headless, on recordings of a
// synthetic river opened from files: the page combo at both access levels, refusals
// through the message-box hook with the entry left in its box, the reference bars as
// radio groups, the thresholds' correlation group, averaging and the beam offsets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "dialogs/ui/discharge_tool_window.h"
#include "dialogs/ui/tool_page_windows.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "tests/support/file_session_windows.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using Page = CDlgToolSystemSettings;

using Container = FileWindowContainer;

class ToolPageWindowsTest : public ::testing::Test {
protected:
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
    void TearDown() override {
        window.reset();
        ui::ClearTestHooks();
    }

    void Open(const std::string& name) {
        const std::string path = folder.File(name);
        ASSERT_TRUE(WriteRecordingFile(path, uint32_t(river.samples), [&](uint32_t n) {
            return river.RecordedSample(int32_t(n));
        }));
        container.windows.push_back(std::make_unique<FileWindow>(Utf8ToUtf16(path)));
        ASSERT_EQ(container.windows.back()->session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
    }

    void MakeWindow(int adminLevel) {
        window = std::make_unique<DischargeToolWindow>(catalog, files, adminLevel);
        ASSERT_TRUE(
            window->Create(&owner, {0, 0, 400, 880}, "tools", ui::kStyleChild | ui::kStyleVisible));
        window->SetContainer(&container);
        window->SetCorrectionSources([] { return nullptr; }, [] { return std::string(); }, &smba);
    }

    template <class T>
    T& PageOf(int index) {
        auto* page = dynamic_cast<T*>(&window->PageAt(index));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    Session& SessionAt(int i) { return container.windows[size_t(i)]->session; }
    double Value(int i, int32_t id, const char* units = nullptr) {
        ZtsValue v;
        EXPECT_TRUE(SessionAt(i).Transect().setup.GetValue(id, v, units));
        return v.ToDouble();
    }

    TempFolder folder;
    SyntheticTransect river;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList files;
    SmbaResultList smba;
    Container container;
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
    window.reset();
    MakeWindow(16);
    EXPECT_EQ(window->GetItemCount(DischargeToolWindow::kPageCombo), 8);
    EXPECT_EQ(window->GetItemString(DischargeToolWindow::kPageCombo, 6), "Beam Offsets");
    EXPECT_EQ(window->GetItemString(DischargeToolWindow::kPageCombo, 7), "Averaging");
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

    page.SetItemText(Page::kSalinity, "45.1");
    window->RunCommand(DischargeToolWindow::kApply);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Salinity must be between 0 and 45");
    EXPECT_EQ(captions[0], "Invalid data entry");
    EXPECT_EQ(page.GetItemText(Page::kSalinity), "45.1");  // the entry stays in its box
    EXPECT_EQ(SessionAt(0).modified, 0);                   // nothing stored or reprocessed

    page.SetItemText(Page::kSalinity, "45");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_NEAR(Value(0, tool_setup::kSalinity), 45, 1e-9);
    EXPECT_EQ(SessionAt(0).modified, 1);

    // The bars are radio groups; "Loop Method" presses "Bottom-Track" too, and without a
    // loop test Apply warns and releases it.
    page.ReferenceBar().PressButton(Page::kGpsGga);
    EXPECT_TRUE(page.ReferenceBar().IsButtonChecked(Page::kGpsGga));
    EXPECT_FALSE(page.ReferenceBar().IsButtonChecked(Page::kBottomTrack));
    page.CoordinateBar().PressButton(Page::kBeam);
    EXPECT_FALSE(page.CoordinateBar().IsButtonChecked(Page::kEnu));
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(messages.back(),
              "GPS track references can only be selected with ENU coordinate system.");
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

TEST_F(ToolPageWindowsTest, ThresholdsShowCorrelationFromLevelOneAndTheSliderItsNumber) {
    Open("Bridge_000.tsdr");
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
    EXPECT_EQ(SessionAt(0).modified, 1);
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.correlationScreening, 1);
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.minCorrelation, 17);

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
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.correlationStrength, 5);
    EXPECT_EQ(SessionAt(0).Transect().processingSettings.thresholds.correlationMethod, 1);
}

TEST_F(ToolPageWindowsTest, AveragingRefusesZeroAndTheBeamOffsetsStayForTheNextMeasurement) {
    Open("Bridge_000.tsdr");
    Open("Bridge_001.tsdr");
    MakeWindow(16);
    container.Activate(0);
    window->SelectPage(DischargeToolWindow::kPageAveraging);
    auto& averaging = PageOf<CDlgToolAveraging>(DischargeToolWindow::kPageAveraging);
    EXPECT_EQ(averaging.GetItemText(CDlgToolAveraging::kSamples), "1");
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
    offsets.SetItemText(CDlgToolBeamOffsets::kOffsets[2], "-12");
    window->RunCommand(DischargeToolWindow::kApply);
    EXPECT_EQ(offsets.Offset(2), -12);
    container.Activate(1);
    EXPECT_EQ(offsets.GetItemText(CDlgToolBeamOffsets::kOffsets[2]), "-12");
    EXPECT_EQ(averaging.GetItemText(CDlgToolAveraging::kSamples), "1");
}

}  // namespace
}  // namespace tessaro
