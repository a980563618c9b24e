// Every caption of the moving-boat program's dialogs is translated and fits its control in
// every language the program offers, measured in the fonts the dialogs are drawn with.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "dialogs/ui/program_dialogs.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "tests/support/dialog_captions.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

TEST(CaptionFit, EveryDialogCaptionIsTranslatedAndFitsInEveryLanguage) {
    // Answers message boxes with OK, so none waits for a user.
    ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdOk; });
    Application app;
    CMainFrame frame(app);
    ASSERT_TRUE(frame.CreateFrame());
    InstallProgramDialogs(app, frame);
    SessionWindow window(app, frame.Catalog(), "/data/river.tsd", "river");
    window.GetSession()->SystemInfo().definitionVersion = 160;

    // Filled while choice is 0 and compared against in later passes, so choice 0 has to run first.
    std::map<std::string, std::map<int, std::string>>
        english;  // by the step that opened the dialog
    std::vector<std::string> notes;
    for (int choice = 0; choice < Localizer::kLanguageChoices; ++choice) {
        frame.SwitchLanguage(choice);
        size_t opened = 0;
        // Arms a hook for the next dialog, so it must be called before the command that opens it.
        // The step is captured by copy because the hook runs after measure has returned.
        const auto measure = [&](const std::string& step) {
            ui::SetDialogHook([&, step](ui::Dialog& d) {
                // One dialog per step: the hook disarms itself before measuring.
                ui::SetDialogHook({});
                ++opened;
                if (choice == 0) english[step] = test_support::VisibleCaptions(d);
                test_support::NoteUntranslatedAndClipped(
                    d, "language " + std::to_string(choice) + ", \"" + d.GetText() + "\"",
                    english[step], notes);
                d.EndDialog(ui::kIdCancel);
            });
        };
        measure("settings");
        frame.RunWindowCommand(cmd::kAppSettings);
        measure("about");
        frame.RunWindowCommand(cmd::kAbout);
        // These run the looked-up session operation directly on the window, not through the
        // frame's command dispatch.
        for (int number : {18, 31, 20, 19, 37, 34, 22, 35, 17, 32}) {
            measure(std::to_string(number));
            window.Run(FindFrameCommand(number)->sessionOp, 0, 0);
        }
        measure("edge");
        app.SessionDialogs().runEdgeDialog(&frame, frame.Catalog(), *window.GetSession(), true);
        // Settings, about, ten numbered commands and edge make 13. A step that opens no dialog
        // records no note, so only this count reveals it.
        EXPECT_EQ(opened, 13u) << "language " << choice;
    }
    frame.SwitchLanguage(0);
    ui::ClearTestHooks();
    // Reported after all languages have run, so one bad caption doesn't hide the others.
    for (const std::string& n : notes) ADD_FAILURE() << n;
    frame.Destroy();
}

}  // namespace
}  // namespace tessaro
