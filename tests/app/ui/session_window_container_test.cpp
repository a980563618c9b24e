// The session-window container over measurements recorded from the simulated
// instrument: opening (method files refused as ordinary files, unreadable files), the
// indexes and moving-bed corrections on close, the tab every window follows, the start
// page with its recent files, the archive list, and a window that closes itself from a
// link of its own page.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window_container.h"
#include "base/collection_data.h"
#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/html/html_panel.h"
#include "tests/measurement/live_session_fixture.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

// A session window with a Session over its file, a number of tabs and, on request, a
// page with one link whose named command the test handles.
class TestWindow final : public ui::Window, public ISessionWindow {
public:
    // The session is built from path_ and base_, which works because both are declared before
    // session_. The counter belongs to the factory, so a test can tell whether a window still
    // exists after its own pointer has become useless.
    TestWindow(std::string path, std::string base, int tabs, int* alive)
        : path_(std::move(path)), base_(std::move(base)), tabs_(tabs), alive_(alive),
          session_(Utf8ToUtf16(path_), Utf8ToUtf16(base_), nullptr, nullptr) {
        ++*alive_;
    }
    ~TestWindow() override {
        // Called here, while the members of this class still exist, and not left to the base
        // destructor, which runs after they are gone.
        Destroy();
        --*alive_;
    }

    void Run(SessionOp, int32_t, int32_t) override {}
    int32_t MeasurementMethodStatus() const override { return 0; }
    std::string GetTitle() const override { return base_; }
    int32_t ProcessNumber() const override { return 1; }
    bool HasLiveLink() const override { return false; }
    int TabCount() const override { return tabs_; }
    int SelectedTab() const override { return selected; }
    // An index outside the tabs leaves the selection as it was: with one tab, a request for tab 3
    // keeps tab 0.
    void SelectTab(int index) override {
        if (index >= 0 && index < tabs_) selected = index;
    }
    void NotifySession(int32_t event, int32_t a, int32_t b) override {
        session_.Notify(event, a, b);
    }
    Session* GetSession() override { return &session_; }
    std::string GetPath() const override { return path_; }
    ui::Window* GetWindow() override { return this; }
    // Records which kind of views the container asked for. A cast wins over a data file, and
    // "none" stands for a window with neither, as a connection window has.
    bool CreateViews(bool hasDataFile, bool ctd) override {
        views = ctd ? "ctd" : hasDataFile ? "data" : "none";
        if (pageRegistry) {
            page = std::make_unique<HtmlWnd>();
            page->SetCommandRegistry(pageRegistry);
            page->Create(*this, {0, 0, 400, 200});
            page->Document().Parse(
                "<html><body><a id=\"close\" href=\"CloseMe\">Close this window</a></body></html>");
            page->Panel().Update();
        }
        return true;
    }

    int selected = 0;
    std::string views;
    CommandRegistry* pageRegistry = nullptr;
    std::unique_ptr<HtmlWnd> page;

private:
    std::string path_;
    std::string base_;
    int tabs_;
    int* alive_;
    Session session_;
};

// Hands out TestWindows and keeps two counts: made grows with each request, alive falls again when
// a window is destroyed. Comparing them tells a file refused before a window was made from one
// whose window was made and then dropped. The tabs and pageRegistry values are read at the moment
// of making, so a test sets them before it opens a file.
class TestFactory final : public ISessionWindowFactory {
public:
    std::unique_ptr<ISessionWindow> MakeSessionWindow(Application&, ParameterCatalog&,
                                                      const std::string& path,
                                                      const std::string& base, int32_t) override {
        ++made;
        auto w = std::make_unique<TestWindow>(path, base, tabs, &alive);
        // Must be set before the container calls CreateViews, which builds the page with the link
        // only when a registry is present.
        w->pageRegistry = pageRegistry;
        return w;
    }
    int made = 0;
    int alive = 0;
    int tabs = 1;
    CommandRegistry* pageRegistry = nullptr;
};

// Records one three-sample measurement through the live session fixture, then gives each test a
// container inside a plain window. The tests open copies of that recording under names of their
// choice, so the name and the request flags decide how a file is treated, not its content. Message
// boxes are answered by a hook and collected in boxes.
class ContainerTest : public LiveSessionTest {
protected:
    void SetUp() override {
        LiveSessionTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, and the lines below
        // need the session it prepares.
        if (HasFatalFailure()) return;
        session->SystemInfo().definitionVersion = 151;
        // Puts the numbering just before sample 1, so the recording of 1, 2 and 3 has no gap to
        // warn of when a copy is opened.
        session->lastRecordedNumber = 0;
        ASSERT_TRUE(session->NewInstrumentFile(u""));
        for (uint32_t n : {1u, 2u, 3u}) ASSERT_TRUE(Feed(Numbered(n)));
        session->StopRecording();
        // recordedPath is a stem without the suffix. It is used after StopRecording, when the file
        // is complete and can be copied.
        recorded = Utf16ToUtf8(session->recordedPath) + "r.tsdr";
        ASSERT_TRUE(fs::exists(recorded));

        // Nobody can press a button here, so each box is stored and answered at once with the
        // current value of answer, which a test may change between two closes.
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r);
            return answer;
        });
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        area.Create(nullptr, {0, 0, 800, 600}, "area", 0);
        area.Show(true);
        container = std::make_unique<SessionWindowContainer>(app, catalog);
        container->SetFactory(&factory);
        ASSERT_EQ(container->CreateIn(area), container.get());
    }
    void TearDown() override {
        // The container goes while everything it was given still exists. Left to the destructors
        // it would outlive boxes, which is declared after it and which the message hook writes to.
        // The hooks capture this fixture and are cleared last.
        container.reset();
        area.Destroy();
        ui::ClearTestHooks();
        LiveSessionTest::TearDown();
    }

    // A copy of the recording under another name (in a subfolder when given).
    std::string Copy(const std::string& name, const std::string& subfolder = "") {
        // The copies get a folder of their own, apart from the recording, so a test can count what
        // opening and closing leaves beside a file.
        const fs::path dir = fs::path(folder.Path()) / "files" / subfolder;
        fs::create_directories(dir);
        const fs::path to = dir / name;
        fs::copy_file(recorded, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    ISessionWindow* Open(const std::string& path, bool loop = false, bool smba = false) {
        OpenRequest r;
        r.path = path;
        r.hasDataFile = true;
        r.activate = true;
        r.loopTest = loop;
        r.smbaTest = smba;
        return container->OpenSessionWindow(r);
    }
    // The tests that close windows run this before they expect alive to be 0, which leaves room
    // for a destruction that is put off to the event queue.
    void Pump() { ui::Application::Instance()->ProcessPendingEvents(); }

    std::string recorded;
    // The catalogue takes its language from the application and the container uses both, so these
    // members have to stay in this order.
    Application app;
    ParameterCatalog catalog{app.Language(), 0};
    ui::Window area;
    TestFactory factory;
    std::unique_ptr<SessionWindowContainer> container;
    std::vector<ui::MessageBoxRequest> boxes;
    int answer = 6;  // Yes
};

TEST_F(ContainerTest, MethodFilesAreRefusedAsOrdinaryFilesAndTakenByTheirOwnRequests) {
    EXPECT_TRUE(container->StartPage().Panel().IsVisible());
    // Both are byte copies of an ordinary recording, so the start of the name is what marks them
    // as method files. The tests use it in upper and lower case, as in smba_ here and Smba_
    // further down.
    const std::string loop = Copy("Loop_20240517120000r.tsdr");
    const std::string smba = Copy("smba_20240517120000r.tsdr");
    EXPECT_EQ(Open(loop), nullptr);
    EXPECT_EQ(Open(smba, true), nullptr);  // the loop request does not take an SMBA test
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("'loop method' data file"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("'smba method' data file"), std::string::npos);
    EXPECT_EQ(boxes[1].caption, "Warning");
    // The refusal comes from the name alone, before the factory is asked for a window.
    EXPECT_EQ(factory.made, 0);
    EXPECT_EQ(container->GetCount(), 0);

    ISessionWindow* l = Open(loop, true);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(static_cast<TestWindow*>(l)->views, "data");
    EXPECT_EQ(container->LoopWindowIndex(), 0);
    EXPECT_EQ(l->GetSession()->isLoopTest, 1);
    // The file name without its folder.
    EXPECT_EQ(app.loopFileName, "Loop_20240517120000r.tsdr");
    ISessionWindow* s = Open(smba, false, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSession()->isSmbaTest, 1);
    EXPECT_EQ(app.smbaFileName, "smba_20240517120000r.tsdr");
    // Both are in the file list, both left out of the summary.
    ASSERT_EQ(app.Transects(0).Count(), 2);
    EXPECT_EQ(int32_t{app.Transects(0).GetItem(0)->record.use}, 0);
    EXPECT_EQ(int32_t{app.Transects(0).GetItem(1)->record.use}, 0);
    EXPECT_EQ(container->GetActiveIndex(), 1);
    EXPECT_FALSE(container->StartPage().Panel().IsVisible());
}

TEST_F(ContainerTest, AFileOnlyLookedAtLeavesItsFolderAsItWasAndAFailedSaveIsReported) {
    // With the export switched on, a close that exported without need would leave a second file
    // and break the count below.
    catalog.automaticMatlabExport = 1;
    const std::string path = Copy("look.tsdr");
    const fs::path wsp = fs::path(folder.Path()) / "files" / "look.wsp";
    ISessionWindow* w = Open(path);
    ASSERT_NE(w, nullptr);
    container->RemoveSessionWindow(w);
    EXPECT_EQ(container->GetCount(), 0);
    // Counts the folder's entries; a default-constructed directory_iterator is the end of the
    // range.
    EXPECT_EQ(std::distance(fs::directory_iterator(wsp.parent_path()), fs::directory_iterator()),
              1)
        << "only the data file";
    EXPECT_TRUE(boxes.empty());

    // Changed, the settings are written; a write that fails is said.
    fs::create_directory(wsp);  // in the way of the settings file
    // The directory named look.wsp does not disturb the open. It blocks the write on close, and
    // that gives the one box expected below.
    w = Open(path);
    ASSERT_NE(w, nullptr);
    w->GetSession()->modified = 1;
    container->RemoveSessionWindow(w);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The changed settings could not be saved to " + wsp.string() + ".");
    // Removes the empty directory, so the same close can now create the settings file in its
    // place.
    fs::remove(wsp);
    w = Open(path);
    ASSERT_NE(w, nullptr);
    w->GetSession()->modified = 1;
    container->RemoveSessionWindow(w);
    EXPECT_TRUE(fs::is_regular_file(wsp));
    // Still the one box from the failed save: a successful one is silent.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ContainerTest, ACutRecordingAndAFileWithoutSamplesSayWhatIsMissing) {
    // The first part of a recording, as a full disk or a crash leaves it: the header
    // and the first samples, no end mark.
    const std::string cut = Copy("cut.tsdr");
    const uint64_t whole = fs::file_size(cut);
    // Takes off the last 20 bytes, so the end is missing while the header and at least one sample
    // stay readable.
    fs::resize_file(cut, whole - 20);
    ASSERT_NE(Open(cut), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    // The count in the message is taken from the opened session, so the test need not know how
    // many samples survive the cut.
    const int kept = container->GetActiveSession()->Transect().listB.Count();
    EXPECT_GT(kept, 0);
    EXPECT_EQ(boxes[0].text, cut + " was cut off before its recording was closed: the " +
                                 std::to_string(kept) +
                                 " samples it holds are shown, whatever was measured after them "
                                 "is missing. The complete transect may still be on the "
                                 "instrument's recorder.");
    // A recording that ended before its first sample.
    ASSERT_TRUE(session->NewInstrumentFile(u"empty"));
    // Stopped before a sample is fed, which leaves a file with its start alone.
    session->StopRecording();
    const std::string empty = Utf16ToUtf8(session->recordedPath) + "r.tsdr";
    // A file without samples still gets a window; the box is a notice and not a refusal.
    ASSERT_NE(Open(empty), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, empty + " holds no samples: only the start of the file was written.");
    // The whole recording says nothing.
    ASSERT_NE(Open(Copy("whole.tsdr")), nullptr);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ContainerTest, AnUnreadableFileIsReportedAndLeavesNoWindow) {
    const fs::path junk = fs::path(folder.Path()) / "junk.tsd";
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("no measurement", f);
        std::fclose(f);
    }
    EXPECT_EQ(Open(junk.string()), nullptr);
    // The same file again, this time as a cast: both ways of opening have to end in the same
    // message.
    OpenRequest cast;
    cast.path = junk.string();
    cast.ctdCast = true;
    cast.activate = true;
    EXPECT_EQ(container->OpenSessionWindow(cast), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "No Tessaro data found in file: " + junk.string());
        EXPECT_EQ(box.caption, "Error opening file");
    }
    // Unlike the method files, these are found unreadable only after a window was made, so the
    // open has to take each window back: two made, none alive.
    EXPECT_EQ(factory.made, 2);
    EXPECT_EQ(factory.alive, 0);
    EXPECT_EQ(container->GetCount(), 0);
    // The failed cast was to be the CTD window, so its index must not be left pointing at a window
    // that is gone.
    EXPECT_EQ(container->CtdWindowIndex(), -1);
    EXPECT_EQ(app.Transects(0).Count(), 0);
}

TEST_F(ContainerTest, TheWindowsGoingWhileTheMissingSamplesBoxIsUpLeavesNoWindow) {
    // A recording with a gap (sample 2 missing); the program closes while the open
    // warns of it: the frame area and the container's window go inside the box.
    session->lastRecordedNumber = 0;
    ASSERT_TRUE(session->NewInstrumentFile(u"gap"));
    for (uint32_t n : {1u, 3u}) ASSERT_TRUE(Feed(Numbered(n)));
    session->StopRecording();
    const std::string gap = Utf16ToUtf8(session->recordedPath) + "r.tsdr";
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back(r);
        // Runs while OpenSessionWindow is still on the stack waiting for the box. After the answer
        // it has to notice that its windows are gone and return null instead of going on with
        // them.
        area.Destroy();
        return ui::kIdOk;
    });
    EXPECT_EQ(Open(gap), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("missing"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_EQ(factory.alive, 0);
    // The entry in the file list has to go together with the window, or it would name a session
    // that no longer exists.
    EXPECT_EQ(app.Transects(0).Count(), 0);

    // The container itself goes inside the box.
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back(r);
        // Destroys the object whose OpenSessionWindow is running. Once the box returns, that call
        // may not touch a member any more.
        container.reset();
        return ui::kIdOk;
    });
    OpenRequest request;
    request.path = gap;
    request.hasDataFile = true;
    request.activate = true;
    // A plain pointer for the call, because the hook empties the unique_ptr during it. Afterwards
    // only the fixture's own counters are read.
    SessionWindowContainer* opening = container.get();
    EXPECT_EQ(opening->OpenSessionWindow(request), nullptr);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(factory.alive, 0);
}

TEST_F(ContainerTest, ALongRecordingShowsProgressAndItsCancelLeavesNoWindowAndNoError) {
    // With 400 samples of 60 cells the read takes long enough for the progress to be shown and for
    // events to run during it.
    SyntheticTransect t;
    t.samples = 400;
    t.cells = 60;
    const std::string path = (fs::path(folder.Path()) / "long.tsd").string();
    ASSERT_TRUE(WriteRecordingFile(path, uint32_t(t.samples),
                                   [&](uint32_t n) { return t.RecordedSample(int32_t(n)); }));
    app.WireStatusHandlers();
    StatusDlg& dlg = app.StatusDialog().Dialog();
    // The dialog exists before the open, as after any earlier status of the run.
    app.ShowStatus(u"", false, false, false);
    dlg.Hide(true);

    // The user presses Cancel while the file is read.
    bool sawProgress = false;
    // The posted call waits until the open itself lets events run, so it acts in the middle of the
    // read. The progress is noted there because the dialog is hidden again by the time the open
    // returns.
    ui::Application::Instance()->Post([&] {
        sawProgress = dlg.IsVisible() && dlg.IsProgressBarShown() && dlg.GetProgressPos() > 0;
        dlg.ClickItem(StatusDlg::kCancelButton);
    });
    EXPECT_EQ(Open(path), nullptr);
    EXPECT_TRUE(sawProgress);
    // A cancel is the user's wish and no error, so no box may appear. The text after << is
    // evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_EQ(factory.alive, 0);
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_EQ(app.Transects(0).Count(), 0);
    EXPECT_FALSE(dlg.IsVisible());

    // Not cancelled, it opens, and the dialog is gone afterwards.
    ISessionWindow* opened = Open(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetSession()->Transect().listB.Count(), 400);
    EXPECT_FALSE(dlg.IsVisible());
}

TEST_F(ContainerTest, ClosingMovesTheIndexesAndTheLastTestWindowClearsItsCorrections) {
    // The windows stand as a 0, Loop_1 1, Smba_1 2, Smba_2 3 and b 4. Each removal below shifts
    // those after it, so the indexes used later are the shifted ones.
    ASSERT_NE(Open(Copy("a.tsdr")), nullptr);
    ASSERT_NE(Open(Copy("Loop_1.tsdr"), true), nullptr);
    ASSERT_NE(Open(Copy("Smba_1.tsdr"), false, true), nullptr);
    ASSERT_NE(Open(Copy("Smba_2.tsdr"), false, true), nullptr);
    ASSERT_NE(Open(Copy("b.tsdr")), nullptr);
    // Both corrections are switched on in all five windows, so each check below can tell a flag
    // that was cleared from one never set.
    for (int i = 0; i < 5; ++i) {
        container->GetWindow(i)->GetSession()->loopCorrectionApplied = 1;
        container->GetWindow(i)->GetSession()->smbaCorrectionApplied = 1;
    }
    // The results refer to their windows by index, 2 and 3 here, and so have to be renumbered
    // along with the windows.
    SmbaResult r2, r3;
    r2.windowIndex = 2;
    r3.windowIndex = 3;
    app.SmbaResults().Add(r2);
    app.SmbaResults().Add(r3);
    ASSERT_EQ(container->LoopWindowIndex(), 1);

    // A window before the loop test moves it down; the others keep their corrections.
    container->RemoveSessionWindow(container->GetWindow(0));
    EXPECT_EQ(container->LoopWindowIndex(), 0);
    EXPECT_EQ(container->GetActiveIndex(), 0);
    // The SMBA windows moved from 2 and 3 to 1 and 2, and their results with them.
    EXPECT_EQ(app.SmbaResults()[0].windowIndex, 1);
    EXPECT_EQ(app.SmbaResults()[1].windowIndex, 2);
    // One of two SMBA windows: both flags stay.
    container->RemoveSessionWindow(container->GetWindow(1));
    // Closing Smba_1 leaves its result in the list as long as another SMBA window is open. Window
    // 2 in the next line is b, an ordinary measurement.
    EXPECT_EQ(app.SmbaResults().GetCount(), 2);
    EXPECT_EQ(container->GetWindow(2)->GetSession()->smbaCorrectionApplied, 1);
    // The last SMBA window empties the list and clears every SMBA correction.
    container->RemoveSessionWindow(container->GetWindow(1));
    // What remains is the loop test at 0 and b at 1. The loop corrections must survive the end of
    // the last SMBA test.
    EXPECT_EQ(app.SmbaResults().GetCount(), 0);
    ASSERT_EQ(container->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(container->GetWindow(i)->GetSession()->smbaCorrectionApplied, 0) << i;
        EXPECT_EQ(container->GetWindow(i)->GetSession()->loopCorrectionApplied, 1) << i;
    }
    // The loop window clears every loop correction.
    container->RemoveSessionWindow(container->GetLoopWindow());
    EXPECT_EQ(container->LoopWindowIndex(), -1);
    ASSERT_EQ(container->GetCount(), 1);
    EXPECT_EQ(container->GetWindow(0)->GetSession()->loopCorrectionApplied, 0);
    EXPECT_EQ(app.Transects(0).Count(), 5);  // entries stay, their sessions detached
    // The entry outlives its window, so its session pointer has to be null and not point to a
    // destroyed session.
    EXPECT_EQ(app.Transects(0).GetItem(0)->session, nullptr);

    // The only window: the start page comes back, nothing is active.
    container->RemoveSessionWindow(container->GetWindow(0));
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_TRUE(container->StartPage().Panel().IsVisible());
    Pump();
    EXPECT_EQ(factory.alive, 0);
}

TEST_F(ContainerTest, CastsGoIntoOneCtdWindowAndOnlyTheLastFileOfASelectionMarksIt) {
    const std::vector<CtdRow> rows = {
        {1, 500, 12, 0.2f, 20}, {2, 500, 12, 1.2f, 21}, {3, 500, 12, 2.4f, 22}};
    const std::vector<FixRow> fixes = {{8.5, 47.25, 400, 1.5f, 2.5f, 9},
                                       {8.6, 47.5, 401, 1, 2, 10}};
    std::vector<std::string> casts;
    for (const char* name : {"cast1.ctd", "cast2.ctd", "cast3.ctd"}) {
        casts.push_back(folder.File(name));
        ASSERT_TRUE(WriteCtdCastFile(casts.back(), rows, fixes, 100, 150));
    }
    ASSERT_NE(Open(Copy("a.tsdr")), nullptr);
    OpenRequest r;
    r.ctdCast = true;
    r.activate = true;
    ISessionWindow* first = nullptr;
    for (size_t i = 0; i < casts.size(); ++i) {
        r.path = casts[i];
        // True just for the third of the three casts. The request is reused, so the flag is set
        // anew for each file.
        r.ctdLast = i + 1 == casts.size();
        ISessionWindow* w = container->OpenSessionWindow(r);
        ASSERT_NE(w, nullptr) << i;
        if (i == 0) first = w;
        EXPECT_EQ(w, first) << "the CTD window is reused";
        // The session's mark follows each request: 0, 0, then 1.
        EXPECT_EQ(w->GetSession()->ctdLast, r.ctdLast ? 1 : 0) << i;
    }
    EXPECT_EQ(factory.made, 2);  // the measurement and one CTD window
    EXPECT_EQ(container->GetCount(), 2);
    EXPECT_EQ(container->CtdWindowIndex(), 1);
    EXPECT_EQ(container->GetCtdSession(), first->GetSession());
    EXPECT_EQ(first->GetSession()->isCtdSession, 1);
    EXPECT_EQ(first->GetSession()->CtdCasts().size(), 3u);
    EXPECT_EQ(static_cast<TestWindow*>(first)->views, "ctd");
    EXPECT_EQ(app.ctdFileName, "cast3.ctd");
    // The one entry is the measurement a.tsdr.
    EXPECT_EQ(app.Transects(0).Count(), 1);  // casts are no transects
    // An unreadable cast leaves the CTD window as it was.
    r.path = folder.File("missing.ctd");
    // An existing CTD window must survive a failed cast; only a window made for that cast would
    // have to go.
    EXPECT_EQ(container->OpenSessionWindow(r), nullptr);
    EXPECT_EQ(container->GetCount(), 2);
    EXPECT_EQ(first->GetSession()->CtdCasts().size(), 3u);
    // Closing the measurement before it moves the CTD index down.
    container->RemoveSessionWindow(container->GetWindow(0));
    EXPECT_EQ(container->CtdWindowIndex(), 0);
}

TEST_F(ContainerTest, AConnectionWindowWaitsHiddenBehindTheStartPageUntilActivated) {
    OpenRequest r;
    // This constant takes the place of a file path. hasDataFile and activate stay unset, so the
    // window gets neither data views nor the active place.
    r.path = SessionWindowContainer::kNewConnection;
    ISessionWindow* w = container->OpenSessionWindow(r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(static_cast<TestWindow*>(w)->views, "none");
    EXPECT_EQ(container->GetCount(), 1);
    // There is one window but no active one, so the count alone does not tell whether the start
    // page is shown.
    EXPECT_EQ(container->GetActiveIndex(), -1);
    EXPECT_TRUE(container->StartPage().Panel().IsVisible());
    EXPECT_FALSE(w->GetWindow()->IsVisible());
    EXPECT_EQ(app.Transects(0).Count(), 0);  // no file behind it
    EXPECT_TRUE(container->CollectArchiveFiles().empty());
    container->Activate(0);
    container->UpdateLayout();
    EXPECT_FALSE(container->StartPage().Panel().IsVisible());
    EXPECT_TRUE(w->GetWindow()->IsVisible());
    container->RemoveSessionWindow(w);
    EXPECT_TRUE(container->StartPage().Panel().IsVisible());
}

TEST_F(ContainerTest, ALockedLoopTestCorrectsTheLockedMeasurementsOpenBeforeIt) {
    // The loop test's sidecar keeps it locked with its correction on.
    const std::string loop = Copy("Loop_1.tsdr");
    {
        // This session lives in its own block, so it has let go of the file and written the
        // sidecar before the container opens the same recording.
        Session s(Utf8ToUtf16(loop), u"loop", nullptr, nullptr);
        ASSERT_EQ(s.OpenDataFile(Utf8ToUtf16(loop), 1, nullptr), 1);
        s.loopCorrectionApplied = 1;
        ASSERT_EQ(s.WriteWspFile(true, 1), 1);
    }
    // A marker value: if it is still there after the loop test opens, the correction was not
    // computed again.
    constexpr double kUntouched = -12345;
    ASSERT_NE(Open(Copy("locked.tsdr")), nullptr);
    ASSERT_NE(Open(Copy("open.tsdr")), nullptr);
    Session* locked = container->GetWindow(0)->GetSession();
    Session* unlocked = container->GetWindow(1)->GetSession();
    for (Session* s : {locked, unlocked}) {
        // Both measurements have the correction switched on, so the lock set on one of them below
        // is the only difference between them.
        s->loopCorrectionApplied = 1;
        s->loopCorrection = kUntouched;
    }
    locked->locked = 1;
    ISessionWindow* l = Open(loop, true);
    ASSERT_NE(l, nullptr);
    // Nothing in the request asks for a lock; it comes from the sidecar written above.
    EXPECT_EQ(l->GetSession()->locked, 1);
    EXPECT_NE(locked->loopCorrection, kUntouched);
    EXPECT_EQ(unlocked->loopCorrection, kUntouched);
}

TEST_F(ContainerTest, ALockedChangedMeasurementClosesOnlyWhenTheUserAgrees) {
    ISessionWindow* w = Open(Copy("a.tsdr"));
    ASSERT_NE(w, nullptr);
    w->GetSession()->locked = 1;
    w->GetSession()->modified = 1;
    answer = 7;  // No
    // A refused question has to leave the window in place, and the false result tells the caller
    // that nothing was closed.
    EXPECT_FALSE(container->CloseSessionWindow(0, true));
    EXPECT_EQ(container->GetCount(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Your changes will not be saved");
    answer = 6;
    EXPECT_TRUE(container->CloseSessionWindow(0, true));
    EXPECT_EQ(container->GetCount(), 0);
    // Not asked, and never saved, when closing without questions.
    ASSERT_NE(Open(Copy("b.tsdr")), nullptr);
    container->GetWindow(0)->GetSession()->locked = 1;
    container->GetWindow(0)->GetSession()->modified = 1;
    // The box count stays at 2, one for each of the two closes that asked. The missing b.wsp shows
    // that the changes were dropped although modified was set.
    container->CloseAll();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "files" / "b.wsp"));
}

TEST_F(ContainerTest, EveryOtherWindowFollowsTheTabOfTheActiveOne) {
    // The factory reads this when a window is made, so a gets one tab while b and c get four.
    factory.tabs = 1;
    ASSERT_NE(Open(Copy("a.tsdr")), nullptr);
    factory.tabs = 4;
    ASSERT_NE(Open(Copy("b.tsdr")), nullptr);
    ASSERT_NE(Open(Copy("c.tsdr")), nullptr);
    // The others follow the active window, so c has to be active before it reports a tab.
    container->Activate(2);
    auto* a = static_cast<TestWindow*>(container->GetWindow(0));
    auto* b = static_cast<TestWindow*>(container->GetWindow(1));
    auto* c = static_cast<TestWindow*>(container->GetWindow(2));
    // Set first and then reported, so the window already shows tab 3 when the container passes it
    // on.
    c->selected = 3;
    c->NotifySession(kSessionTabSelection, 3, 0);
    EXPECT_EQ(b->selected, 3);
    EXPECT_EQ(a->selected, 0);  // beyond its one tab: ignored
    EXPECT_EQ(c->selected, 3);
    c->NotifySession(kSessionTabSelection, 0, 0);
    EXPECT_EQ(b->selected, 0);
    // Following a tab changes the selection of the hidden windows but not which window is shown.
    EXPECT_TRUE(c->IsVisible());
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
}

// Notes each command's number and, when it comes with arguments, the first of them as text; an
// empty collection gives an empty string. A command without arguments adds nothing to texts, so
// the two lists can differ in length.
struct RecordingHandler : ICommandHandler {
    int OnCommand(int number, VexLib::CollectionData* arguments) override {
        numbers.push_back(number);
        if (arguments) {
            VexLib::CollectionRef ref(nullptr);
            ref.Attach(arguments);
            texts.push_back(ref.Count() > 0 ? ref.GetValueAt(0).ToText() : std::string());
        }
        // Runs last, when the command is already noted, because an action may remove the very
        // window the click came from.
        if (action) action();
        return 1;
    }
    std::vector<int> numbers;
    std::vector<std::string> texts;
    std::function<void()> action;
};

void Click(ui::HtmlPanel& panel, ui::HtmlElement* e) {
    const ui::Rect r = panel.ElementRect(e);
    // A width of 0 means the element has no place on the page and could not be hit. The assertion
    // ends only this helper, so the caller's own checks still run.
    ASSERT_GT(r.Width(), 0);
    const ui::Point p{r.left + 2, r.top + r.Height() / 2};
    panel.MouseDown(p);
    panel.MouseUp(p);
}

TEST_F(ContainerTest, TheStartPageListsTheRecentFilesAsLinksThatOpenThem) {
    RecordingHandler handler;
    app.Commands().RegisterApplicationCommands(&handler);
    VexLib::CollectionRef recent = app.Settings().Root().GetNode("RecentFiles");
    for (int i = 1; i <= 5; ++i)
        recent.AppendValue(VexLib::Variant::Text("/data/m" + std::to_string(i) + ".tsd"));
    // The page is built from the settings, so the recent files have to be stored before this call.
    container->BuildStartPage();
    ui::HtmlDocument& page = container->StartPage().Document();
    ui::HtmlElement* block = page.FindById("divRecentFiles");
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->HasAttribute("hidden"));
    std::vector<ui::HtmlElement*> links;
    // Returning true keeps the walk going, so the links are collected in page order.
    block->Walk([&](ui::HtmlElement* e) {
        if (e->Tag() == "a") links.push_back(e);
        return true;
    });
    ASSERT_EQ(links.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const std::string path = "/data/m" + std::to_string(i + 1) + ".tsd";
        EXPECT_EQ(*links[size_t(i)]->GetAttribute("href"), "OpenDataFile");
        EXPECT_EQ(*links[size_t(i)]->GetAttribute("param1"), path);
        // The shortcut counts from 1: the link at index 0 reads "(CTRL+1) /data/m1.tsd".
        EXPECT_EQ(links[size_t(i)]->InnerText(), "(CTRL+" + std::to_string(i + 1) + ") " + path);
        EXPECT_EQ(*links[size_t(i)]->Parent()->GetAttribute("class"), "Indent");
    }
    EXPECT_EQ(page.FindById("aConnect")->InnerText(), "Connect to system (auto detect CTRL+N)");
    EXPECT_EQ(page.FindById("spanVersion")->InnerText(), "4.2");
    EXPECT_FALSE(page.FindById("spanReleaseDate")->InnerText().empty());

    // The links raise their commands: a recent file with its path, "aConnect" FileNew.
    // (Every layout of the empty container loads the page afresh.)
    container->UpdateLayout();
    // The elements collected above belong to the page that was just replaced, so the third link is
    // looked up again in the new one. The last element with the tag "a" is not taken; seen picks
    // the third exactly.
    ui::HtmlElement* third = nullptr;
    int seen = 0;
    container->StartPage().Document().FindById("divRecentFiles")->Walk([&](ui::HtmlElement* e) {
        if (e->Tag() == "a" && ++seen == 3) third = e;
        return true;
    });
    ASSERT_NE(third, nullptr);
    Click(container->StartPage().Panel(), third);
    Click(container->StartPage().Panel(), container->StartPage().Document().FindById("aConnect"));
    // The recent file raises command 2 and "aConnect" raises 3, in the order of the clicks. The
    // path noted first therefore belongs to the recent file.
    ASSERT_EQ(handler.numbers, (std::vector<int>{2, 3}));
    EXPECT_EQ(handler.texts.front(), "/data/m3.tsd");

    // Without recent files the block is hidden.
    app.Settings().Root().GetNode("RecentFiles").RemoveAll();
    container->BuildStartPage();
    EXPECT_EQ(*container->StartPage().Document().FindById("divRecentFiles")->GetAttribute("hidden"),
              "1");
}

TEST_F(ContainerTest, TheArchiveOfMeasurementsInTwoFoldersIsRefused) {
    ASSERT_NE(Open(Copy("a.tsdr")), nullptr);
    ASSERT_NE(Open(Copy("b.tsdr")), nullptr);
    EXPECT_EQ(container->CollectArchiveFiles().size(), 4u);  // the two files and their sidecars
    // Lies in the subfolder "other" while a and b share one folder, which is enough to refuse the
    // archive.
    ASSERT_NE(Open(Copy("c.tsdr", "other")), nullptr);
    boxes.clear();
    // The whole list is withheld, including the two files that could have been packed together.
    EXPECT_TRUE(container->CollectArchiveFiles().empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        "The compression is not available for the data files from different folder locations.");
}

TEST_F(ContainerTest, AWindowClosedFromALinkOfItsOwnPageTouchesNothingAfterwards) {
    CommandRegistry pageCommands;
    RecordingHandler handler;
    pageCommands.Add("CloseMe", 1, &handler);
    // Set before the open, because the window builds its page with the link only while it is being
    // opened.
    factory.pageRegistry = &pageCommands;
    auto* w = static_cast<TestWindow*>(Open(Copy("a.tsdr")));
    ASSERT_NE(w, nullptr);
    // Removes the window from inside the MouseUp of its own panel. The panel's click code is still
    // running at that moment and returns afterwards, so the window must not vanish beneath it.
    handler.action = [&] { container->RemoveSessionWindow(container->GetWindow(0)); };
    container->UpdateLayout();
    w->page->Panel().Move({0, 0, 400, 200});
    Click(w->page->Panel(), w->page->Document().FindById("close"));
    EXPECT_EQ(handler.numbers.size(), 1u);
    // The container forgets the window at once. Whether the object itself is gone is asked only
    // after the pending events have run, when the click has long returned.
    EXPECT_EQ(container->GetCount(), 0);
    Pump();
    EXPECT_EQ(factory.alive, 0);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// The container in the main frame: the start page fills the frame's area and its links
// reach the frame's named commands.
TEST(ContainerInFrame, StartPageLinksRaiseTheFramesCommands) {
    ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return 1; });
    Application app;
    app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
    app.Settings()
        .Root()
        .GetNode("RecentFiles")
        .AppendValue(VexLib::Variant::Text("/data/river.tsd"));
    // The frame comes first because the container is built on its catalogue; at the end they go in
    // the opposite order.
    auto frame = std::make_unique<CMainFrame>(app);
    auto container = std::make_unique<SessionWindowContainer>(app, frame->Catalog());
    std::vector<std::string> opened;
    // Stands in for the frame's opening of a file, so the click can be traced to a path without a
    // file being there.
    frame->SetHook(FrameOp::kOpenFile, [&](const std::string& path, int) {
        opened.push_back(path);
        return 0;
    });
    ASSERT_TRUE(frame->CreateFrame());
    frame->SetSessionWindows(container.get());
    // Makes the frame the receiver of the application commands, which is how a link on the page
    // gets to the hook set above.
    app.Commands().RegisterApplicationCommands(frame.get());
    frame->UpdateLayout();
    ui::Application::Instance()->ProcessPendingEvents();
    EXPECT_EQ(container->Parent(), &frame->ContainerWindow());
    EXPECT_EQ(container->GetClientRect().Width(), frame->ContainerWindow().GetClientRect().Width());
    container->UpdateLayout();

    ui::HtmlElement* recent = nullptr;
    container->StartPage().Document().FindById("divRecentFiles")->Walk([&](ui::HtmlElement* e) {
        // Keeps the last link found, which is the only one as a single recent file was stored.
        if (e->Tag() == "a") recent = e;
        return true;
    });
    ASSERT_NE(recent, nullptr);
    Click(container->StartPage().Panel(), recent);
    EXPECT_EQ(opened, (std::vector<std::string>{"/data/river.tsd"}));
    // Hidden before the click, so its appearance below is the work of the link.
    EXPECT_FALSE(frame->DischargeToolWindow().IsVisible());
    Click(container->StartPage().Panel(),
          container->StartPage().Document().FindById("aShowHideProcessingTools"));
    EXPECT_TRUE(frame->DischargeToolWindow().IsVisible());

    // The container listens to the frame's catalogue: it goes first.
    frame->SetSessionWindows(nullptr);
    container.reset();
    frame.reset();
    // The frame posts the program's quit as it goes: a pump takes it, as the program's
    // loop would. Delivered outside any loop it ends every later modal loop at once.
    ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
    ui::ClearTestHooks();
    bool hooked = false;
    ui::SetDialogHook([&hooked](ui::Dialog& d) {
        hooked = true;
        // Ends the dialog with 7, a value the test can recognise. Had a leftover quit ended the
        // loop first, hooked or the result of DoModal would give it away.
        d.EndDialog(7);
    });
    ui::DialogTemplate plain;
    plain.caption = "after";
    plain.cx = 60;
    plain.cy = 20;
    ui::Dialog after;
    EXPECT_EQ(after.DoModal(nullptr, plain), 7);
    EXPECT_TRUE(hooked) << "a later dialog runs its own loop";
    ui::ClearTestHooks();
}

}  // namespace
}  // namespace tessaro
