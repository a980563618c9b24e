// The application's status and error handlers over the progress dialog, run headless:
// what long operations report reaches the dialog, and the dialog's cancel button
// reaches them as an abort request.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/application.h"
#include "app/ui/program_profile.h"
#include "base/localizer.h"
#include "platform/ui/application.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

class StatusHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.Language().SetLanguage(0);
        app.WireStatusHandlers();
    }
    void TearDown() override { dlg().Hide(true); }

    StatusDlg& dlg() { return app.StatusDialog().Dialog(); }
    ui::Application& toolkit() { return *ui::Application::Instance(); }

    Application app;
};

// A library operation that reports through the narrow interface, as the transfer and
// download code does: progress per step, a status text, and an abort poll between steps.
int RunSteps(IStatusHandler* status, int steps, int* seenAt) {
    for (int i = 0; i < steps; ++i) {
        ShowProgress(status, uint32_t(i), uint32_t(steps));
        ShowStatusText(status, ("step " + std::to_string(i)).c_str());
        if (AskAbort(status, 20)) {
            *seenAt = i;
            return i;
        }
    }
    return steps;
}

TEST_F(StatusHandlersTest, BridgeShowsProgressAndTextsInTheDialog) {
    app.ShowStatus(u"Downloading", true, true, true);
    EXPECT_TRUE(dlg().IsVisible());
    EXPECT_TRUE(dlg().IsProgressBarShown());
    EXPECT_EQ(dlg().GetProgressPos(), 0);
    int low = -1, high = -1;
    dlg().GetProgressRange(&low, &high);
    EXPECT_EQ(high, 100);

    StatusHandlerBridge& bridge = app.StatusBridge();
    bridge.SetProgress(3, 8);
    dlg().GetProgressRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 8);
    EXPECT_EQ(dlg().GetProgressPos(), 3);
    EXPECT_EQ(dlg().GetPos(StatusDlg::kProgressBar), 3);  // the bar itself

    bridge.SetStatusText("K\xC3\xBChlung");  // UTF-8 in, shown as it reads
    EXPECT_EQ(dlg().StatusText(), u"K\u00FChlung");
    EXPECT_EQ(dlg().GetItemText(StatusDlg::kStatusLine), "K\xC3\xBChlung");
    bridge.SetDetailText("Saving ");  // the detail slot replaces the status line
    EXPECT_EQ(dlg().StatusText(), u"Saving ");

    // An error through the bridge is listed as a message of the dialog.
    const size_t before = dlg().Messages().size();
    ReportStatusError(&bridge, 754, "Response timeout.");
    EXPECT_FALSE(bridge.IsAborted(0));
    ASSERT_EQ(dlg().Messages().size(), before + 1);
    EXPECT_EQ(dlg().Messages().back().text, u"Response timeout.");
}

TEST_F(StatusHandlersTest, CancelButtonReachesTheAbortPoll) {
    app.ShowStatus(u"Formatting", true, true, false);
    int seenAt = -1;
    // The user presses Cancel while the operation runs its steps.
    toolkit().Post([this] { dlg().ClickItem(StatusDlg::kCancelButton); });
    const int done = RunSteps(&app.StatusBridge(), 1000, &seenAt);
    EXPECT_LT(done, 1000);
    EXPECT_EQ(seenAt, done);
    EXPECT_TRUE(dlg().IsCancelled());
    // The wide handler gives the same answer.
    EXPECT_TRUE(app.StatusWrapper().IsAborted(0));
}

TEST_F(StatusHandlersTest, MessagesByIdFillTheArgumentsInOrder) {
    app.ShowStatus(u"", false, false, false);
    // String 29901 has two arguments: an empty second one stops the chain, so "%2"
    // is left as it stands.
    app.StatusBridge().ShowMessageById(Application::kStringSettingsUnreadable, "a.conf", "", "x",
                                       nullptr, nullptr);
    const std::u16string line = dlg().StatusText();
    EXPECT_NE(line.find(u"a.conf could not be read (%2)"), std::u16string::npos)
        << Utf16ToUtf8(line);
    app.StatusWrapper().ShowMessageById(25008, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dlg().StatusText(), u"Close");
    app.StatusBridge().ShowMessageById(1, "unused", nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dlg().StatusText(), u"");  // no such string
}

TEST_F(StatusHandlersTest, UnwiredHandlersAnswerQuietly) {
    StatusHandlerBridge lone;
    EXPECT_FALSE(lone.IsAborted(0));
    lone.SetStatusText("dropped");
    lone.ReportError(1, "dropped");
    lone.ShowMessageById(25008, nullptr, nullptr, nullptr, nullptr, nullptr);
    StatusHandlerWrapper wrapper;
    EXPECT_FALSE(wrapper.IsAborted(0));
    wrapper.SetStatusText(u"dropped");
    wrapper.ReportError(1, u"dropped");
}

TEST_F(StatusHandlersTest, FinishStatusWaitsForClose) {
    app.ShowStatusById(25002, true, false, false);
    EXPECT_EQ(dlg().StatusText(), u"Cancel");
    toolkit().Post([this] {
        EXPECT_EQ(dlg().GetItemText(StatusDlg::kCancelButton), "Close");
        dlg().ClickItem(StatusDlg::kCancelButton);
    });
    app.FinishStatusById(25008);
    EXPECT_EQ(dlg().StatusText(), u"Close") << "the text, without its string number";
    EXPECT_FALSE(dlg().IsVisible());
    EXPECT_EQ(app.StatusDialog().nestingCount, 0);
}

// A program other than the moving-boat one (the stationary program): a result closes
// the level of the operation that shows it, so the operation around it keeps its window.
TEST(StatusResultsOfTheStationaryProgram, AResultClosesOnlyItsOwnOperationsLevel) {
    static const ProgramProfile stationary = [] {
        ProgramProfile p = MovingBoatProfile();
        p.movingBoat = false;
        return p;
    }();
    Application app{stationary};
    app.Language().SetLanguage(0);
    app.WireStatusHandlers();
    StatusDlg& dlg = app.StatusDialog().Dialog();
    const auto pressClose = [&] {
        ui::Application::Instance()->Post([&] { dlg.ClickItem(StatusDlg::kCancelButton); });
    };
    struct Case {
        int shownBefore;  // levels open when the result is shown
        int openAfter;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownBefore);
        for (int i = 0; i < c.shownBefore; ++i) app.ShowStatusById(25002, true, false, false);
        // A cancel pressed during the operation is not the press that closes its result.
        if (c.shownBefore > 0) dlg.ClickItem(StatusDlg::kCancelButton);
        pressClose();
        app.FinishStatusById(25008);
        EXPECT_EQ(app.StatusDialog().nestingCount, c.openAfter);
        EXPECT_EQ(dlg.IsVisible(), c.openAfter > 0);
        EXPECT_FALSE(dlg.IsCancelled());
        dlg.Hide(true);
    }
}

}  // namespace
}  // namespace tessaro
