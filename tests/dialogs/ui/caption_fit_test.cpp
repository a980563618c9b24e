// Every caption of the moving-boat program's dialogs fits its control in every language
// the program offers, measured in the fonts the dialogs are drawn with.
#include <gtest/gtest.h>

#include <functional>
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

namespace tessaro {
namespace {

namespace ui = platform::ui;

std::string Describe(int choice, const ui::Dialog& d, const ui::Window::ClippedText& c) {
    return "language " + std::to_string(choice) + ", \"" + d.GetText() + "\" control " +
           std::to_string(c.id) + " \"" + c.text + "\": needs " + std::to_string(c.need) +
           " px, has " + std::to_string(c.have);
}

TEST(CaptionFit, EveryDialogCaptionFitsInEveryLanguage) {
    ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdOk; });
    Application app;
    CMainFrame frame(app);
    ASSERT_TRUE(frame.CreateFrame());
    InstallProgramDialogs(app, frame);
    SessionWindow window(app, frame.Catalog(), "/data/river.tsd", "river");
    window.GetSession()->SystemInfo().definitionVersion = 160;

    std::vector<std::string> clipped;
    int choice = 0;
    size_t opened = 0;
    const auto measure = [&] {
        ui::SetDialogHook([&](ui::Dialog& d) {
            ++opened;
            for (const ui::Window::ClippedText& c : d.ClippedTexts())
                clipped.push_back(Describe(choice, d, c));
            d.EndDialog(ui::kIdCancel);
        });
    };
    for (choice = 0; choice < Localizer::kLanguageChoices; ++choice) {
        app.Language().SetLanguage(choice);
        opened = 0;
        measure();
        frame.RunWindowCommand(cmd::kAppSettings);
        measure();
        frame.RunWindowCommand(cmd::kAbout);
        for (int number : {18, 31, 20, 19, 37, 34, 22, 35, 17, 32}) {
            measure();
            window.Run(FindFrameCommand(number)->sessionOp, 0, 0);
        }
        measure();
        app.SessionDialogs().runEdgeDialog(&frame, frame.Catalog(), *window.GetSession(), true);
        EXPECT_EQ(opened, 13u) << "language " << choice;
    }
    ui::ClearTestHooks();
    for (const std::string& c : clipped) ADD_FAILURE() << c;
    frame.Destroy();
}

}  // namespace
}  // namespace tessaro
