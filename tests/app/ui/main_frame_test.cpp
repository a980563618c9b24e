// The first form of the main frame: its window, the named commands it answers, and
// "hRestart", which stores the other user-interface mode and closes the frame.
#include <gtest/gtest.h>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/program_icon.h"
#include "app/ui/tablet_mode.h"
#include "platform/ui/application.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

TEST(MainFrame, ShowsCaptionAndPictureAndAnswersEveryNamedCommand) {
    Application app;
    app.Language().SetLanguage(0);
    CMainFrame frame(app);
    ASSERT_TRUE(frame.CreateFrame());
    EXPECT_EQ(frame.GetText(), "Tessaro Dido");
    EXPECT_GE(frame.IconSizeCount(), 4);
    EXPECT_TRUE(frame.IsVisible());

    app.Commands().RegisterApplicationCommands(&frame);
    EXPECT_EQ(app.Commands().Count(), 42u);
    // Commands whose targets are still to come are handled without effect.
    for (const char* name : {"FileOpen", "start", "SELECTCTDFILE", "ManualConfiguration"})
        EXPECT_EQ(app.Commands().Dispatch(name, nullptr), 1) << name;
    EXPECT_EQ(app.Commands().Dispatch("NoSuchCommand", nullptr), 0);
    EXPECT_EQ(frame.OnCommand(43, nullptr), 0);
    EXPECT_FALSE(app.GetRestart());
    EXPECT_TRUE(frame.IsWindow());

    // Desktop mode now: "hRestart" asks for tablet mode and a restart, then closes.
    SetTabletMode(false);
    EXPECT_EQ(app.Commands().Dispatch("hRestart", nullptr), 1);
    EXPECT_TRUE(app.GetRestart());
    EXPECT_EQ(app.Settings()
                  .Root()
                  .FindNode("Tablet")
                  .PeekValue("UiMode", VexLib::Variant::Text(""))
                  .ToText(),
              "tablet");
    ui::Application& toolkit = *ui::Application::Instance();
    toolkit.ProcessPendingEvents();  // the close request
    toolkit.ProcessPendingEvents();  // the quit it posts ends no loop here
    EXPECT_FALSE(frame.IsWindow());

    // From tablet mode the other mode is the desktop.
    SetTabletMode(true);
    CMainFrame second(app);
    ASSERT_TRUE(second.CreateFrame());
    second.ToggleUiModeAndRestart();
    EXPECT_EQ(app.Settings()
                  .Root()
                  .FindNode("Tablet")
                  .PeekValue("UiMode", VexLib::Variant::Text(""))
                  .ToText(),
              "PC");
    second.Destroy();
    toolkit.ProcessPendingEvents();
    SetTabletMode(false);
}

TEST(MainFrame, ProgramPictureIsOpaqueInsideItsBadgeOnly) {
    const ui::Bitmap icon = DrawProgramIcon(64);
    ASSERT_EQ(icon.Width(), 64);
    EXPECT_EQ(icon.GetPixel(0, 0).argb >> 24, 0u);       // outside the round badge
    EXPECT_EQ(icon.GetPixel(32, 50).argb >> 24, 0xFFu);  // inside it
}

}  // namespace
}  // namespace tessaro
