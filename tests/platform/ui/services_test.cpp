/*
 * Drives the UI services through their public calls and checks the results, in part against the Qt
 * objects beneath them. Dialog tests install a hook that records each request and supplies the
 * answer, so no dialog waits for a person. Pointer tests create a Recorder window, send synthetic
 * Qt events to its native widget and compare what reached the handler or callback. Hooks and
 * cursor overrides outlive the call that sets them, so scope objects undo them before the next
 * test runs.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include <QtCore/QPointer>
#include <QtGui/QFontDatabase>
#include <QtGui/QHelpEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/ui/clipboard.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/graphics.h"
#include "platform/ui/printer.h"
#include "platform/ui/system.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;

namespace {

// Removes the hooks on every way out of a test, including the early return of a failed ASSERT. The
// hooks capture test locals by reference, so one left installed would use dead objects when a
// later test opened a dialog.
struct HookGuard {
    ~HookGuard() { ui::ClearTestHooks(); }
};

class Recorder : public ui::Window {
public:
    std::vector<ui::MouseEvent> mouse;
    // Set this only on a Recorder made with new: the handler then runs delete this, which is
    // undefined for a window on the stack.
    bool deleteOnPress = false;

protected:
    void OnMouse(const ui::MouseEvent& e) override {
        // Stored before the possible delete, because the vector is a member and goes away with the
        // window.
        mouse.push_back(e);
        if (deleteOnPress && e.message == ui::kMsgLButtonDown) delete this;  // a close from its own handler
    }
};

}  // namespace

// The language menu names Chinese, Korean and Japanese in their own scripts: some
// installed face must have their glyphs for the fallback from the fixed font to find
// (scripts/install-deps.sh installs one), or they show as boxes.
TEST(Fonts, SomeInstalledFaceCoversChineseKoreanAndJapanese) {
    for (QFontDatabase::WritingSystem system :
         {QFontDatabase::SimplifiedChinese, QFontDatabase::Korean, QFontDatabase::Japanese}) {
        // EXPECT rather than ASSERT, so one missing script doesn't hide the others; the message
        // names the script that failed.
        EXPECT_FALSE(QFontDatabase::families(system).isEmpty())
            << QFontDatabase::writingSystemName(system).toStdString();
    }
}

TEST(Clipboard, TextAndPicturesRoundTrip) {
    // Tabs, line ends and UTF-8 bytes outside ASCII must all come back unchanged, including the
    // final newline.
    ASSERT_TRUE(ui::SetClipboardText("Q\tArea\n[m\xC2\xB3/s]\t[m\xC2\xB2]\n12.5\t40.1\n"));
    EXPECT_EQ(ui::GetClipboardText(), "Q\tArea\n[m\xC2\xB3/s]\t[m\xC2\xB2]\n12.5\t40.1\n");

    // Width and height differ, and the marked pixel lies off the diagonal, so a swap of the axes
    // would show.
    ui::Bitmap picture(6, 4, ui::Color::Rgb(255, 255, 255));
    picture.SetPixel(2, 1, ui::Color::Rgb(255, 0, 255));
    ASSERT_TRUE(ui::SetClipboardImage(picture));
    ui::Bitmap back;
    ASSERT_TRUE(ui::GetClipboardImage(&back));
    EXPECT_EQ(back.Width(), 6);
    EXPECT_EQ(back.Height(), 4);
    EXPECT_EQ(back.GetPixel(2, 1), ui::Color::Rgb(255, 0, 255));
    EXPECT_EQ(back.GetPixel(0, 0), ui::Color::Rgb(255, 255, 255));
    // A default-constructed bitmap is refused, not put on the clipboard as an empty picture.
    EXPECT_FALSE(ui::SetClipboardImage(ui::Bitmap()));
}

TEST(FileDialogs, BarFiltersConvertToTheToolkitsForm) {
    // The bar form alternates description and patterns. Each pair becomes "description
    // (patterns)", pairs are joined by ";;", blanks replace the semicolons and "*.*" becomes "*".
    // Patterns already named in the description aren't added again, but "(*.dbf)" with "*.shp"
    // keeps both because they differ. A description without patterns gives nothing, and the
    // closing bar is optional.
    const struct {
        const char* bar;
        const char* toolkit;
    } cases[] = {
        {"Data files|*.tsd;*.tsdr|All files|*.*|", "Data files (*.tsd *.tsdr);;All files (*)"},
        {"Shape files (*.shp)|*.shp", "Shape files (*.shp)"},
        {"(*.statemp)|*.statemp|", "(*.statemp)"},
        {"Shape files (*.dbf)|*.shp", "Shape files (*.dbf) (*.shp)"},
        // Patterns named with ";" in the description: once, blank-separated.
        {"Firmware Files (*.a79;*.bin)|*.a79;*.bin|", "Firmware Files (*.a79 *.bin)"},
        {"(*.a79;*.bin)|*.a79;*.bin|", "(*.a79 *.bin)"},
        {"dangling|", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::ConvertFilter(c.bar), c.toolkit) << c.bar;
}

TEST(FileDialogs, EveryKindIsAnsweredByTheHook) {
    HookGuard guard;
    std::vector<ui::FileDialogRequest> asked;
    std::string answer;
    // The answer is captured by reference, so assigning it between calls scripts the next dialog.
    // It holds one path per line, and an empty string stands for cancel.
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    answer = "/data/a.tsd\n/data/b.tsd";
    EXPECT_EQ(ui::AskOpenFileNames(nullptr, {"Open", "Data files|*.tsd|", "/data", true}),
              (std::vector<std::string>{"/data/a.tsd", "/data/b.tsd"}));
    // The hook still answers with two paths; the request's last field, now false, cuts the result
    // to the first.
    EXPECT_EQ(ui::AskOpenFileNames(nullptr, {"Open", "Data files|*.tsd|", "/data", false}),
              (std::vector<std::string>{"/data/a.tsd"}));  // one file only
    answer.clear();
    EXPECT_TRUE(ui::AskOpenFileNames(nullptr, {"Open", "", "", true}).empty());  // cancelled
    answer = "/data/site.TQ";
    EXPECT_EQ(ui::AskSaveFile(nullptr, {"Save", "Discharge|*.TQ|", "20261215.TQ", "/data", "TQ"}), "/data/site.TQ");
    answer = "/data/zips";
    EXPECT_EQ(ui::AskFolder(nullptr, "Folder", "/data"), "/data/zips");

    // ASSERT, since the indexing below would run past the end of a shorter vector. The calls are
    // recorded in order: 0 and 1 open, 2 cancelled, 3 save, 4 folder.
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].kind, ui::FileDialogKind::Open);
    EXPECT_TRUE(asked[0].multiple);
    // The hook sees the filter already converted, so the callers' bar form never reaches it.
    EXPECT_EQ(asked[0].filter, "Data files (*.tsd)");
    EXPECT_EQ(asked[0].initialFolder, "/data");
    EXPECT_FALSE(asked[1].multiple);
    EXPECT_EQ(asked[3].kind, ui::FileDialogKind::Save);
    EXPECT_EQ(asked[3].suggestedName, "20261215.TQ");
    EXPECT_EQ(asked[3].defaultExtension, "TQ");
    EXPECT_EQ(asked[4].kind, ui::FileDialogKind::Folder);
    EXPECT_EQ(asked[4].title, "Folder");
}

TEST(Printer, TheDialogHookChoosesOrCancelsAndPagesPrintInOrder) {
    HookGuard guard;
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/printer_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string pdf = std::string(tmpl) + "/out.pdf";
    std::vector<ui::PrintDialogRequest> asked;
    bool accept = false;
    ui::SetPrintDialogHook([&](ui::PrintDialogRequest& r) {
        // The copy is taken before the file name is filled in, so it holds the request as the
        // printer sent it.
        asked.push_back(r);
        r.outputFile = pdf;
        return accept;
    });
    ui::Printer printer;
    // The hook sets an output file even when it returns false, so this run proves that the printer
    // drops the hook's changes on cancel.
    EXPECT_FALSE(printer.ChooseWithDialog(nullptr, 1, 1000));
    EXPECT_TRUE(printer.OutputFile().empty());  // a cancelled dialog changes nothing
    accept = true;
    EXPECT_TRUE(printer.ChooseWithDialog(nullptr, 1, 1000));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].minPage, 1);
    EXPECT_EQ(asked[1].maxPage, 1000);
    EXPECT_EQ(printer.OutputFile(), pdf);
    EXPECT_GT(printer.Resolution(), 0);
    EXPECT_GT(printer.PageRect().Height(), printer.PageRect().Width());

    std::vector<int> pages;
    // Page numbers passed to the callback count from 0, unlike the dialog's range, which starts at
    // 1: three pages arrive as 0, 1, 2.
    EXPECT_TRUE(printer.Print("PrintEx HTML", 3, [&](ui::Graphics& g, int page) {
        g.FillRectangle(ui::Brush::Solid(ui::Color::Rgb(0, 0, 0)), {100, 100, 200, 200});
        pages.push_back(page);
    }));
    EXPECT_EQ(pages, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(std::filesystem::exists(pdf));
    std::filesystem::remove_all(tmpl);
}

TEST(Cursors, WindowCursorsOverridesAndBeeps) {
    Recorder w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 100, 80}, "cursor", ui::kStyleVisible));
    const struct {
        ui::CursorKind kind;
        Qt::CursorShape shape;
    } cases[] = {{ui::CursorKind::Hand, Qt::PointingHandCursor},
                 {ui::CursorKind::Move, Qt::SizeAllCursor},
                 {ui::CursorKind::Wait, Qt::WaitCursor},
                 {ui::CursorKind::Arrow, Qt::ArrowCursor}};
    for (const auto& c : cases) {
        w.SetCursor(c.kind);
        EXPECT_EQ(ui::NativeWidget(w)->cursor().shape(), c.shape);
    }
    {
        // Overrides nest. The scope object sets Wait, Move goes on top, RestoreCursor uncovers
        // Wait again, and leaving the block removes the last one. With none left, OverriddenCursor
        // reports Arrow and Qt holds no override.
        ui::WaitCursor wait;
        EXPECT_EQ(ui::OverriddenCursor(), ui::CursorKind::Wait);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        ui::OverrideCursor(ui::CursorKind::Move);
        EXPECT_EQ(ui::OverriddenCursor(), ui::CursorKind::Move);
        ui::RestoreCursor();
        EXPECT_EQ(ui::OverriddenCursor(), ui::CursorKind::Wait);
    }
    EXPECT_EQ(ui::OverriddenCursor(), ui::CursorKind::Arrow);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Compared with an earlier reading because the count may already include beeps from other
    // tests in the process.
    const int before = ui::BeepCount();
    ui::Beep();
    EXPECT_EQ(ui::BeepCount(), before + 1);
}

TEST(Capture, ADragStaysInsideItsConfinementUntilReleased) {
    Recorder w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 200, 150}, "drag", ui::kStyleVisible));
    QWidget* widget = ui::NativeWidget(w);
    // Left, top, right and bottom, with the right and bottom edges outside the area. A move to
    // (180, 140) is therefore reported as (109, 59), and one to (2, 3) as (10, 10).
    const ui::Rect confine{10, 10, 110, 60};
    w.SetCapture(&confine);
    EXPECT_TRUE(w.HasCapture());
    QTest::mouseMove(widget, QPoint(180, 140));
    QTest::mouseMove(widget, QPoint(2, 3));
    w.ReleaseCapture();
    EXPECT_FALSE(w.HasCapture());
    // Repeats the first position after the release; it must add no third entry to the recorded
    // moves.
    QTest::mouseMove(widget, QPoint(180, 140));
    std::vector<std::pair<int, int>> moves;
    for (const ui::MouseEvent& e : w.mouse)
        if (e.message == ui::kMsgMouseMove) moves.emplace_back(e.pos.x, e.pos.y);
    // Moves without a button reach the window only while it holds the mouse.
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{109, 59}, {10, 10}}));
}

TEST(Tooltip, TitleAndLinesWrapAtTheMaximumWidthAndFollowTheSource) {
    ui::Tooltip tip;
    tip.SetMaxWidth(200);
    tip.Show({50, 60}, "Contour", "Ensemble 214\nDepth 3.25 m\nVelocity 0.412 m/s, a long line that has to wrap");
    EXPECT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.Title(), "Contour");
    EXPECT_EQ(tip.Text(), "Ensemble 214\nDepth 3.25 m\nVelocity 0.412 m/s, a long line that has to wrap");
    EXPECT_LE(tip.Geometry().Width(), 200);
    // The title and the three lines of text make four rows, so a height above four rows fits the
    // long line having wrapped.
    EXPECT_GT(tip.Geometry().Height(), 4 * QFontMetrics(QApplication::font()).height());
    tip.Hide();
    EXPECT_FALSE(tip.IsShown());

    Recorder owner;
    ASSERT_TRUE(owner.Create(nullptr, {0, 0, 200, 150}, "plot", ui::kStyleVisible));
    std::vector<std::pair<int, int>> asked;
    // The callback leaves both strings alone from x = 100 on, and an empty text hides the tip. The
    // first hover at x = 20 shows it, the second at x = 150 takes it away.
    tip.Attach(owner, [&](ui::Point p, std::string* title, std::string* text) {
        asked.emplace_back(p.x, p.y);
        if (p.x < 100) {
            *title = "Track";
            *text = "E 412.5\nN 88.0";
        }
    });
    QWidget* w = ui::NativeWidget(owner);
    // sendEvent delivers at once, so the tip's state can be checked on the next line without
    // running the event loop.
    QHelpEvent hover(QEvent::ToolTip, QPoint(20, 30), w->mapToGlobal(QPoint(20, 30)));
    QApplication::sendEvent(w, &hover);
    EXPECT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.Text(), "E 412.5\nN 88.0");
    QHelpEvent empty(QEvent::ToolTip, QPoint(150, 30), w->mapToGlobal(QPoint(150, 30)));
    QApplication::sendEvent(w, &empty);
    EXPECT_FALSE(tip.IsShown());  // no text there
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{20, 30}, {150, 30}}));
}

TEST(Window, AWindowDeletedInItsOwnMouseHandlerGoesAfterTheEvent) {
    // Made with new and never deleted here, since the press handler deletes it. After the press w
    // dangles, and only the guarded widget pointer may be used.
    auto* w = new Recorder;
    ASSERT_TRUE(w->Create(nullptr, {0, 0, 100, 80}, "self", ui::kStyleVisible));
    w->deleteOnPress = true;
    // QPointer turns null when the widget is destroyed, which lets the test see the moment of
    // deletion.
    QPointer<QWidget> widget = ui::NativeWidget(*w);
    QTest::mousePress(widget.data(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(widget.isNull());  // still there while its event ran
    // Deferred deletes are requested by type because Qt handles them apart from ordinary posted
    // events; this stands in for the return to the main loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}
