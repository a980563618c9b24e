// The discharge summary window's report commands as the program runs them: the text
// export's file names, its overwrite prompt through the file-dialog hook and a full
// disk; the warning without an included transect; the results dialog first for an old
// data file, its score and verdict, and Cancel; the report needing a session window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "dialogs/ui/dlg_results.h"
#include "dialogs/ui/summary_commands.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "reports/ui/discharge_summary_window.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/summary_measurement.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// One frame for the suite: a destroyed frame ends the toolkit's loops for good.
class SummaryCommandsTest : public ::testing::Test {
protected:
    // Runs once, in dependency order: the frame needs the application, and the sessions fill
    // Transects(0) before the window is built on that list. The refresh event is sent by hand at
    // the end, when the window already exists to receive it.
    static void SetUpTestSuite() {
        app = new Application;
        app->Language().SetLanguage(0);
        frame = new CMainFrame(*app);
        ASSERT_TRUE(frame->CreateFrame());
        frame->Catalog().AppendDefaultLists();
        sessions = new std::vector<std::unique_ptr<Session>>;
        ASSERT_TRUE(FillSummaryMeasurement(frame->Catalog(), app->Transects(0), *sessions));
        window = new DischargeSummaryWindow(frame->Catalog(), app->Transects(1), app->Transects(0));
        ASSERT_TRUE(window->Create(nullptr, {0, 0, 900, 300}, "summary",
                                   ui::kStyleCaption | ui::kStyleVisible));
        window->OnSwcEvent(kSwcRefreshed, 0, 0);
    }
    // Undoes the setup in reverse. The window goes while the catalog and lists it refers to still
    // exist, and the list is emptied before the sessions filled in with it are freed.
    static void TearDownTestSuite() {
        window->Destroy();
        delete window;
        app->Transects(0).RemoveAll();
        delete sessions;
        frame->Destroy();
        delete frame;
        delete app;
    }
    // The hooks are global and capture this test's object, so the destructor has to clear them;
    // otherwise a later message box would write into a destroyed fixture.
    SummaryCommandsTest() {
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return ui::kIdOk;
        });
        // The application outlives each test, and the old-file test lowers this version to 150, so
        // every test sets it again.
        app->SetDataFormatVersion(412);
    }
    ~SummaryCommandsTest() override { ui::ClearTestHooks(); }

    // The export with the save dialog answering `chosen`; the request is kept.
    bool Export(const std::string& chosen) {
        // The hook takes its own copy of `chosen`, because it stays installed after this call
        // returns. An empty `chosen` stands for a dialog closed without a name.
        ui::SetFileDialogHook([this, chosen](const ui::FileDialogRequest& r) {
            requests.push_back(r);
            return chosen;
        });
        return RunSummaryCommand(*app, frame->Catalog(), *window,
                                 DischargeSummaryWindow::kExportAscii);
    }

    // Static because the test framework builds a new fixture for each test, while these four are
    // shared. The folder and the two vectors below belong to one test and start out empty.
    static Application* app;
    static CMainFrame* frame;
    static DischargeSummaryWindow* window;
    static std::vector<std::unique_ptr<Session>>* sessions;
    TempFolder folder;
    std::vector<std::string> messages;
    std::vector<ui::FileDialogRequest> requests;
};
Application* SummaryCommandsTest::app = nullptr;
CMainFrame* SummaryCommandsTest::frame = nullptr;
DischargeSummaryWindow* SummaryCommandsTest::window = nullptr;
std::vector<std::unique_ptr<Session>>* SummaryCommandsTest::sessions = nullptr;

TEST_F(SummaryCommandsTest, TheExportSavesAsNamedWithTheDisExtension) {
    ASSERT_NE(window->ShownPage(), nullptr);
    // Only the end of the name counts, and case is ignored: "summary.DIS" is kept as it is, while
    // "summary.dis.txt" ends in another extension and gets ".dis" added.
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {{"summary", "summary.dis"},
                 {"summary.DIS", "summary.DIS"},
                 {"report.dis", "report.dis"},
                 {"summary.dis.txt", "summary.dis.txt.dis"}};
    for (const Case& c : cases) {
        const std::string chosen = folder.Path() + "/" + c.chosen;
        EXPECT_TRUE(Export(chosen)) << c.chosen;
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/" + c.written)) << c.chosen;
    }
    // The dialog adds the extension itself, so its overwrite prompt sees the final name.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].defaultExtension, "dis");
    EXPECT_EQ(requests[0].kind, ui::FileDialogKind::Save);
    EXPECT_EQ(requests[0].filter, "ASCII Discharge Summary Files (*.dis)");
    EXPECT_EQ(requests[0].title, "Save");
    EXPECT_EQ(requests[0].suggestedName, "Bridge_000.dis") << "the first transect's name, not the pattern";
    // Opened as binary so the carriage return survives. getline removes only the newline, which is
    // why the expected first line ends in "\r".
    std::ifstream in(folder.Path() + "/summary.dis", std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "Discharge Measurement Summary\r");
    EXPECT_TRUE(messages.empty());
}

TEST_F(SummaryCommandsTest, AnExistingFileIsReplacedOnlyWhenTheDialogAgrees) {
    const std::string path = folder.Path() + "/summary.dis";
    // The temporary stream closes at the end of this statement, so the three bytes are on disk
    // before the export runs.
    std::ofstream(path) << "old";
    // The save dialog's overwrite prompt answered No: the dialog gives no name.
    EXPECT_FALSE(Export(""));
    std::ifstream kept(path);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "old");
    // Answered Yes: the dialog gives the name, and the file is replaced.
    EXPECT_TRUE(Export(path));
    // The old content was 3 bytes, so a size above 1000 can only come from a written report.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
}

TEST_F(SummaryCommandsTest, AFullDiskShowsTheErrorAndLeavesNoFile) {
    const std::string path = folder.Path() + "/full.dis";
    bool exported = true;
    {
        // The limit lasts for this block only. A report runs to more than 1000 bytes, so with 256
        // allowed the writing fails partway, and the export must then remove what it has begun.
        FileSizeLimit limit(256);
        ASSERT_TRUE(limit.set);
        exported = Export(path);
    }
    EXPECT_FALSE(exported);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(messages, std::vector<std::string>{"Error opening output file " + path});
}

TEST_F(SummaryCommandsTest, WithoutAnIncludedTransectBothCommandsWarn) {
    TransectList& list = app->Transects(0);
    // The transects are shared by the suite, so their use marks are saved here and put back before
    // the last check. The checks in between are EXPECTs, which do not leave the test before that.
    std::vector<uint32_t> uses;
    for (int i = 0; i < list.Count(); ++i) {
        uses.push_back(list.GetItem(i)->record.use);
        list.GetItem(i)->record.use = 0;
    }
    EXPECT_FALSE(Export(folder.Path() + "/none.dis"));
    EXPECT_TRUE(requests.empty());  // no save dialog
    for (size_t i = 0; i < uses.size(); ++i) list.GetItem(int(i))->record.use = uses[i];
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Please enable a transect to display discharge summary report"});
}

TEST_F(SummaryCommandsTest, WithoutASessionWindowTheReportDoesNothing) {
    bool dialog = false;
    // The hook cancels a dialog that should not appear, so a wrong result shows as a failed check
    // and not as a dialog waiting for input.
    ui::SetDialogHook([&](ui::Dialog& d) {
        dialog = true;
        d.EndDialog(ui::kIdCancel);
    });
    EXPECT_FALSE(
        RunSummaryCommand(*app, frame->Catalog(), *window, DischargeSummaryWindow::kReport));
    EXPECT_FALSE(dialog);
}

TEST_F(SummaryCommandsTest, AnOldDataFileAsksForTheResultsFirst) {
    const std::string compass = folder.Path() + "/CompassCal2024.05.17_sn42.txt";
    std::ofstream(compass, std::ios::binary) << "Calibration score: M12.34Q3H1V2\r\n";
    const std::string test = folder.Path() + "/SystemTest_1.txt";
    // The length is given because the text holds zero bytes, which would end a plain C string.
    // Seven letters of two bytes each make 14.
    std::ofstream(test, std::ios::binary) << std::string("B\0a\0t\0t\0e\0r\0y\0", 14);
    app->SetDataFormatVersion(150);
    std::vector<std::string> scores;
    // One hook serves three requests: the save dialog is known by its kind, the two open dialogs
    // by their title.
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
        if (r.kind == ui::FileDialogKind::Save) return folder.Path() + "/old.dis";
        return r.title == "CompassCal Files" ? compass : test;
    });
    ui::SetDialogHook([&](ui::Dialog& d) {
        // The hook removes itself, so it answers one dialog only. The second half of the test
        // installs its own.
        ui::SetDialogHook({});
        EXPECT_EQ(d.GetText(), "Load Results");
        EXPECT_EQ(d.GetItemText(DlgResults::kVerdict), "Not Loaded");
        d.ClickItem(DlgResults::kOpenCompass);
        d.ClickItem(DlgResults::kOpenSystemTest);
        // Read before OK is clicked, while the dialog still has its items; the checks follow after
        // the command returns.
        scores = {d.GetItemText(DlgResults::kMScore), d.GetItemText(DlgResults::kQScore),
                  d.GetItemText(DlgResults::kVerdict)};
        d.ClickItem(DlgResults::kOk);
    });
    EXPECT_TRUE(
        RunSummaryCommand(*app, frame->Catalog(), *window, DischargeSummaryWindow::kExportAscii));
    EXPECT_EQ(scores,
              (std::vector<std::string>{
                  "12.34", "3", "System Test: FAIL\rBattery voltage is less than 12 volts"}));
    EXPECT_NE(app->compassCalResultText.find("Calibration score: M12.34Q3"), std::string::npos);
    // A search from the end that is limited to position 0 gives 0 only if the text begins with
    // this header.
    EXPECT_EQ(app->systemTestResultText.rfind("File name: SystemTest_1.txt\r\r", 0), 0u);

    // Cancel after loading both files: both texts "Not Loaded", the file still written.
    std::filesystem::remove(folder.Path() + "/old.dis");
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        d.ClickItem(DlgResults::kOpenCompass);
        d.ClickItem(DlgResults::kOpenSystemTest);
        d.ClickItem(DlgResults::kCancel);
    });
    // Cancel drops the results but does not stop the export, so the command still returns true.
    // The old file was removed above, so the one found below is from this run.
    EXPECT_TRUE(
        RunSummaryCommand(*app, frame->Catalog(), *window, DischargeSummaryWindow::kExportAscii));
    EXPECT_EQ(app->compassCalResultText, "Not Loaded");
    EXPECT_EQ(app->systemTestResultText, "Not Loaded");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/old.dis"));
    std::ifstream in(folder.Path() + "/old.dis", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Compass Calibration\r\nNot Loaded"), std::string::npos);
}

}  // namespace
}  // namespace tessaro
