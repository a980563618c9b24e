// The discharge tool window over a container of its own: the buttons follow the
// active session, the lock button locks and shows it, closing hides the window and
// tells its owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "dialogs/ui/discharge_tool_window.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "tests/support/file_session_windows.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

using DischargeToolContainer = FileWindowContainer;

// Records the tool-window messages it receives.
class Owner final : public ui::Window {
public:
    std::vector<uint32_t> messages;

protected:
    int64_t OnMessage(uint32_t id, int64_t, int64_t, bool& handled) override {
        messages.push_back(id);
        handled = true;
        return 0;
    }
};

TEST(DischargeToolWindow, ButtonsFollowTheActiveSessionAndCloseTellsTheOwner) {
    TempFolder folder;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList files;
    DischargeToolContainer container;
    Owner owner;
    std::vector<std::string> messages;
    ui::SetMessageBoxHook([&messages](const ui::MessageBoxRequest& r) {
        messages.push_back(r.text);
        return ui::kIdOk;
    });
    ASSERT_TRUE(
        owner.Create(nullptr, {0, 0, 400, 700}, "frame", ui::kStyleCaption | ui::kStyleVisible));
    {
        DischargeToolWindow window(catalog, files, 0);
        window.ownerWindow = &owner;
        ASSERT_TRUE(
            window.Create(&owner, {0, 0, 260, 600}, "tools", ui::kStyleChild | ui::kStyleVisible));
        window.SetContainer(&container);
        ASSERT_EQ(window.PageCount(), 6);
        EXPECT_EQ(window.GetItemCount(DischargeToolWindow::kPageCombo), 6);
        // No measurement: Apply, Apply to all and the lock are disabled.
        EXPECT_FALSE(window.IsItemEnabled(DischargeToolWindow::kApply));
        EXPECT_FALSE(window.IsItemEnabled(DischargeToolWindow::kApplyAll));
        EXPECT_FALSE(window.Tools().IsButtonEnabled(DischargeToolWindow::kLock));
        EXPECT_EQ(window.GetItemText(DischargeToolWindow::kApply), "Apply");

        container.windows.push_back(
            std::make_unique<FileWindow>(Utf8ToUtf16(folder.Path() + "/Bridge_000.tsdr")));
        container.Activate(0);
        EXPECT_TRUE(window.IsItemEnabled(DischargeToolWindow::kApply));
        EXPECT_TRUE(window.Tools().IsButtonEnabled(DischargeToolWindow::kLock));
        window.Tools().PressButton(DischargeToolWindow::kLock);
        EXPECT_EQ(container.windows[0]->session.locked, 1);
        EXPECT_TRUE(window.Tools().IsButtonChecked(DischargeToolWindow::kLock));
        window.RunCommand(DischargeToolWindow::kApply);
        EXPECT_EQ(container.windows[0]->session.modified, 1);
        EXPECT_TRUE(messages.empty());

        // Full access granted while it runs: beam offsets and averaging appear, the page
        // shown stays; taken back, they go.
        window.SelectPage(DischargeToolWindow::kPageThresholds);
        window.SetAdminLevel(16);
        EXPECT_EQ(window.PageCount(), 8);
        EXPECT_EQ(window.GetItemCount(DischargeToolWindow::kPageCombo), 8);
        EXPECT_EQ(window.CurrentPage(), DischargeToolWindow::kPageThresholds);
        window.SelectPage(DischargeToolWindow::kPageAveraging);
        window.SetAdminLevel(0);
        EXPECT_EQ(window.PageCount(), 6);
        EXPECT_EQ(window.CurrentPage(), 0);
        EXPECT_TRUE(window.IsItemEnabled(DischargeToolWindow::kApply));

        window.RunCommand(DischargeToolWindow::kCommandClose);
        EXPECT_FALSE(window.IsVisible());
        EXPECT_EQ(owner.messages, std::vector<uint32_t>{DischargeToolWindow::CloseMessage()});
        window.RunCommand(DischargeToolWindow::kCommandMinimize);
        EXPECT_EQ(owner.messages.back(), DischargeToolWindow::MinimizeMessage());
        window.Destroy();
        EXPECT_TRUE(container.handlers.empty());  // the window and its pages unregistered
    }
    ui::ClearTestHooks();
}

}  // namespace
}  // namespace tessaro
