// The file manager's tool window in the main frame: Ctrl+M shows it over recordings
// written the way the simulated instrument's are recorded, its Open and Compress hand
// the chosen files to the frame as "a|b" and "a|b[zip]", the frame checks every path,
// closing only hides it, and its culture follows the language.
#include "app/ui/host_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "tests/support/site_recording.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Sets up a real main frame and the file manager's window over a temporary folder with two
// recordings. Opening and compressing are replaced by hooks that log the operation and its text,
// and message boxes are answered at once, so a test clicks in the window and then reads what
// reached the frame. The frame has to exist before the file manager is connected to it, and on the
// way out the tool window goes before the frame.
struct FileManagerFixture : ::testing::Test {
    FileManagerFixture() {
        app.Language().SetLanguage(0);
        app.SetLanguage(0);
        frame = std::make_unique<CMainFrame>(app);
        EXPECT_TRUE(frame->CreateFrame());
        // Every hook returns 0 and only records, so no session is opened and nothing is
        // compressed.
        for (FrameOp op : {FrameOp::kOpenFile, FrameOp::kCompressActiveFiles})
            frame->SetHook(op, [this, op](const std::string& text, int) {
                hooked.push_back({op, text});
                return 0;
            });
        ConnectFileManager(*frame, host, app);
        std::filesystem::create_directories(folder.File("2026-12-15"));
        for (const char* name : {"2026-12-15/run1.tsdr", "2026-12-15/run2.tsdr"}) {
            // The site name goes into the recording itself; the list's site column is later
            // expected to show it.
            EXPECT_TRUE(WriteSiteRecording(folder.File(name), "Rio Sim"));
            files.push_back(folder.File(name));
        }
        // Without this hook a refusal would wait for a person to press OK.
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return ui::kIdOk;
        });
    }
    ~FileManagerFixture() override {
        // The message box hook captures this fixture, so it has to go before the members it writes
        // to.
        ui::ClearTestHooks();
        host.Destroy();
        frame->Destroy();
        frame.reset();
        // Delivers what the destroyed windows left in the queue while the application object still
        // exists.
        ui::Application::Instance()->ProcessPendingEvents();
    }
    // The command comes first because it brings up the window whose folder is then set. A test
    // that checks kept content runs the command alone the second time, since setting the folder
    // again could hide a loss.
    void Show() {
        frame->RunWindowCommand(cmd::kFileManager);
        host.SetFolder(folder.Path());
    }

    // Declared first and so destroyed last: the frame is built on a reference to it.
    Application app;
    std::unique_ptr<CMainFrame> frame;
    HostMgr host;
    TempFolder folder;
    std::vector<std::string> files;
    std::vector<std::pair<FrameOp, std::string>> hooked;
    std::vector<std::string> messages;
};

TEST_F(FileManagerFixture, ShowsTheRecordingsAndOpensTheChosenOnesThroughTheFrameThenHides) {
    Show();
    ASSERT_TRUE(host.IsWindow());
    EXPECT_TRUE(host.IsVisible());
    EXPECT_EQ(host.GetText(), "Bravik File Manager");
    const ui::Rect r = host.GetClientRect();
    EXPECT_GT(r.right, 0);
    ASSERT_EQ(host.GetItemCount(HostMgr::kFileList), 2);
    EXPECT_EQ(host.GetRowText(HostMgr::kFileList, 0, HostMgr::kColName), "run1.tsdr");
    EXPECT_EQ(host.GetRowText(HostMgr::kFileList, 0, HostMgr::kColDayFolder), "2026-12-15");
    EXPECT_EQ(host.GetRowText(HostMgr::kFileList, 1, HostMgr::kColSite), "Rio Sim");

    host.SelectRow(HostMgr::kFileList, 0);
    // Selecting a second row adds to the selection, which is why both files are handed over.
    host.SelectRow(HostMgr::kFileList, 1);
    host.ClickItem(HostMgr::kOpen);
    // One click gives two calls: the frame splits the joined list and opens each path separately,
    // in list order.
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked[0], std::make_pair(FrameOp::kOpenFile, files[0]));
    EXPECT_EQ(hooked[1], std::make_pair(FrameOp::kOpenFile, files[1]));
    EXPECT_FALSE(host.IsVisible());
    // The window also remembers that it was hidden as if closed, not merely made invisible.
    EXPECT_TRUE(host.HiddenByClose());
    EXPECT_TRUE(messages.empty());
}

TEST_F(FileManagerFixture, CompressHandsBothFilesOverAndOpensNothing) {
    Show();
    host.SelectRow(HostMgr::kFileList, 0);
    host.SelectRow(HostMgr::kFileList, 1);
    host.ClickItem(HostMgr::kCompress);
    ASSERT_EQ(hooked.size(), 1u);
    // Compressing is a single call with both paths still joined, and the "[zip]" mark is gone by
    // the time the hook sees the text.
    EXPECT_EQ(hooked[0], std::make_pair(FrameOp::kCompressActiveFiles, files[0] + "|" + files[1]));
    EXPECT_TRUE(host.IsVisible());
}

TEST_F(FileManagerFixture, APathOutsideTheRulesIsRefusedAndNamed) {
    Show();
    const std::string outside = folder.File("2026-12-15/notes.txt");
    TempFolder::WriteBytes(outside, {1});
    // Three paths go in: an existing file with another extension, a recording, and an absolute
    // path without an extension. Only the middle one is opened.
    frame->OnFileManagerFiles(outside + "|" + files[0] + "|/etc/passwd");
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].second, files[0]);
    // Both refused paths are named in one box, so a long list does not bring up one box per file.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(outside), std::string::npos);
    EXPECT_NE(messages[0].find("/etc/passwd"), std::string::npos);
}

TEST_F(FileManagerFixture, ShowCloseShowMakesTheWindowOnceAndKeepsItsContent) {
    Show();
    // Kept for comparison: the same handle after the second show proves that no new window was
    // made.
    const ui::WindowHandle handle = host.Handle();
    host.SelectRow(HostMgr::kFileList, 1);
    host.HideAsClosed();  // what the title bar's close runs
    ui::Application::Instance()->ProcessPendingEvents();
    EXPECT_TRUE(host.IsWindow());
    EXPECT_FALSE(host.IsVisible());
    frame->RunWindowCommand(cmd::kFileManager);
    EXPECT_TRUE(host.IsVisible());
    EXPECT_EQ(host.Handle(), handle);
    EXPECT_EQ(host.ExplorerCount(), 1);
    EXPECT_EQ(host.Folder(), folder.Path());
    EXPECT_EQ(host.GetSelectedRows(HostMgr::kFileList), std::vector<int>{1});
}

TEST_F(FileManagerFixture, TheCultureFollowsTheLanguage) {
    // Set before the window exists, so the culture has to be picked up when it is first shown; the
    // later switches reach it while it is open.
    app.SetLanguage(6);
    Show();
    EXPECT_EQ(host.Culture(), "de");
    frame->SwitchLanguage(5);
    EXPECT_EQ(host.Culture(), "fr");
    frame->SwitchLanguage(16);
    EXPECT_EQ(host.Culture(), "ru");
}

TEST_F(FileManagerFixture, ItsButtonsAndListHeadsFollowTheLanguage) {
    // The strings are loaded as well as the language number, because this test reads texts and not
    // just the culture. SwitchLanguage below does both in one call.
    app.Language().SetLanguage(6);
    app.SetLanguage(6);
    Show();
    EXPECT_EQ(host.GetItemText(HostMgr::kBrowse), "Durchsuchen...");
    EXPECT_EQ(host.GetItemText(HostMgr::kCompress), "Komprimieren");
    EXPECT_EQ(host.GetColumnTitle(HostMgr::kFileList, HostMgr::kColDayFolder), "Tagesordner");
    frame->SwitchLanguage(16);
    EXPECT_EQ(host.GetItemText(HostMgr::kFolderLabel), "Папка:");
    EXPECT_EQ(host.GetColumnTitle(HostMgr::kFileList, HostMgr::kColSite), "Створ");
    frame->SwitchLanguage(0);
    EXPECT_EQ(host.GetItemText(HostMgr::kOpen), "Open");
    EXPECT_EQ(host.GetColumnTitle(HostMgr::kFileList, HostMgr::kColName), "Name");
}

}  // namespace
}  // namespace tessaro
