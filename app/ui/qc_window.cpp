/*
 * Turns session events into quality checks and shows the resulting messages in a one-column list.
 * An event leads to CheckNewestSample or CheckAllSamples, which gather their inputs through
 * Sources and let the QcState do the checking; when that returns true, the matching Show method
 * updates the rows. The live and the full view share the one list, and shown_, liveRows_ and
 * liveGeneration_ record what it holds, so that the live view can add rows instead of rebuilding.
 * The category menu changes what the state shows and then runs the full check again.
 */
#include "app/ui/qc_window.h"

#include <cmath>

#include "base/localizer.h"
#include "measurement/transect_list.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
const ui::Color kQcWindowBackground = ui::Color::Rgb(255, 255, 255);
constexpr float kListPointSize = 9.0f;  // at least the list's own font
constexpr int kColumnPadding = 12;

// A colour reference (0x00BBGGRR) as a colour.
ui::Color FromColourReference(uint32_t c) {
    // The lowest byte is red: 0x000000FF gives Rgb(255, 0, 0).
    return ui::Color::Rgb(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}
}  // namespace

QcWindow::QcWindow(ParameterCatalog& catalog) : catalog_(catalog) { catalog_.AddListener(this); }

// The catalogue is held by reference and is still used here, so it must outlive this window.
QcWindow::~QcWindow() {
    Destroy();
    catalog_.RemoveListener(this);
}

// Collects pointers into the session, not copies, so the result is made afresh for each check.
// Without a session only the catalogue is set. A loop or SMBA test raises either its file flag or
// its live flag, depending on whether the session is connected.
QcSources QcWindow::Sources(bool live) const {
    QcSources s;
    s.catalog = &catalog_;
    if (!session_) return s;
    s.setup = &session_->Transect().setup;
    s.samples = &session_->Transect().ActiveSamples();
    s.transects = live ? liveList_ : openedList_;
    const bool connected = session_->IsConnected();
    s.flags.loopTestFile = session_->isLoopTest && !connected;
    s.flags.smbaTestFile = session_->isSmbaTest && !connected;
    s.flags.liveLoopTest = session_->isLoopTest && connected;
    s.flags.liveSmbaTest = session_->isSmbaTest && connected;
    s.flags.newCompass = session_->newCompass != 0;
    return s;
}

int32_t QcWindow::OnSessionEvent(int32_t event, int32_t, int32_t) {
    switch (event) {
        // Every sample of a batch is checked as it is taken; the batch's event 3 finds
        // the newest checked already and adds nothing but a transect's end.
        case kSessionSampleTaken:
        case kSessionNewData: CheckNewestSample(); break;
        case kSessionChangedByWindow:
            Layout();
            if (IsWindow()) Invalidate();
            break;
        // Reprocessing while connected is ignored here, so the full list does not replace the live
        // one during a measurement.
        case kSessionProcessingApplied:
            if (session_ && !session_->IsConnected()) CheckAllSamples();
            break;
        default: break;
    }
    return 0;
}

void QcWindow::CheckNewestSample() {
    if (!session_) return;
    if (state_.CheckNewestSample(Sources(true), session_->transectEnded != 0)) ShowLiveMessages();
}

void QcWindow::CheckAllSamples() {
    if (!session_) return;
    if (state_.CheckAllSamples(Sources(false))) ShowAllMessages();
}

// ---- the list ----

void QcWindow::AddRow(int row, const QcMessage& message) {
    InsertRow(kListId, row, message.text);
    FitColumn(message.text);
    SetCellColors(kListId, row, -1, FromColourReference(message.colour), kQcWindowBackground);
}

void QcWindow::FitColumn(const std::string& text) {
    // Characters are at most this wide in the list's font: only a long text is measured.
    constexpr int kNarrowestCharacter = 4;
    if (int(text.size()) * kNarrowestCharacter < columnWidth_ - kColumnPadding) return;
    // The one-pixel bitmap is never shown; it only provides a Graphics to measure with.
    ui::Bitmap scratch(1, 1);
    ui::Graphics g(scratch);
    ui::Font font;
    font.pointSize = kListPointSize;
    const int needed = int(std::ceil(g.MeasureString(text, font).width)) + kColumnPadding;
    if (needed <= columnWidth_) return;
    // The column only grows: a later short message leaves the width alone, and Layout applies the
    // same width again.
    columnWidth_ = needed;
    SetColumnWidth(kListId, 0, columnWidth_);
}

void QcWindow::ShowNoWarnings() {
    DeleteAllRows(kListId);
    InsertRow(kListId, 0, Localizer::LoadStringUtf8(kQcNoWarnings));
    // Marking the list as kNone makes the next live message rebuild it, which removes this
    // placeholder row instead of stacking warnings on top of it.
    shown_ = Shown::kNone;
}

void QcWindow::ShowLiveMessages() {
    if (!IsWindow() || !HasItem(kListId)) return;
    const std::vector<QcMessage>& messages = state_.LiveMessages();
    if (messages.empty()) {
        ShowNoWarnings();
    } else {
        // The rows shown stay when only newer messages came; they go on top.
        const bool append = shown_ == Shown::kLive && liveGeneration_ == state_.LiveGeneration() &&
                            liveRows_ <= messages.size();
        // Rows are kept only if the list already shows live messages of the same generation and no
        // more rows than there are messages now. Otherwise counting restarts at zero and all
        // messages are inserted again.
        if (!append) {
            DeleteAllRows(kListId);
            liveRows_ = 0;
        }
        // Each message goes in at row 0, so the newest ends on top. With 3 rows shown and 5
        // messages, messages 3 and 4 are inserted and the list reads 4, 3, 2, 1, 0.
        for (size_t i = liveRows_; i < messages.size(); ++i) AddRow(0, messages[i]);
        liveRows_ = messages.size();
        liveGeneration_ = state_.LiveGeneration();
        shown_ = Shown::kLive;
    }
    Invalidate();
}

void QcWindow::ShowAllMessages() {
    if (!IsWindow() || !HasItem(kListId)) return;
    const std::vector<QcMessage>& messages = state_.FullMessages();
    if (messages.empty()) {
        ShowNoWarnings();
    } else {
        DeleteAllRows(kListId);
        // Unlike the live view, the rows keep the order of the messages and are rebuilt each time.
        for (size_t i = 0; i < messages.size(); ++i) AddRow(int(i), messages[i]);
        shown_ = Shown::kFull;
    }
    Invalidate();
}

// The "no warnings" placeholder counts as a row here too.
std::vector<std::string> QcWindow::RowTexts() const {
    std::vector<std::string> rows;
    if (!HasItem(kListId)) return rows;
    for (int i = 0; i < GetItemCount(kListId); ++i) rows.push_back(GetRowText(kListId, i, 0));
    return rows;
}

// ---- the category menu ----

void QcWindow::ShowContextMenu(ui::Point screen) {
    if (session_ && session_->IsConnected()) return;
    ui::Menu menu;
    for (QcCategory c : state_.SeenCategories())
        menu.Append(QcMenuCommand(c), Localizer::LoadStringUtf8(QcMenuTextId(c)),
                    state_.Shown(c) ? ui::kMenuChecked : 0);
    if (menu.IsEmpty()) return;
    RunMenuCommand(menu.Track(this, screen));
}

bool QcWindow::RunMenuCommand(int command) {
    QcCategory c;
    if (!QcCategoryOfCommand(command, c)) return false;
    // The choice is flipped before the check, so that the new list already follows it. Without a
    // session the choice still changes, but the list stays as it is.
    state_.SetShown(c, !state_.Shown(c));
    CheckAllSamples();
    return true;
}

// ---- window ----

bool QcWindow::OnCreate() {
    CreateControl(ui::ControlKind::ListView, kListId, {0, 0, 100, 100}, "ListCtrl",
                  ui::kStyleVisible | ui::kCtlNoHeader | ui::kCtlHScroll);
    // The column must exist before ShowNoWarnings inserts the first row.
    InsertColumn(kListId, 0, "QA/QC", columnWidth_);
    ShowNoWarnings();
    Layout();
    return true;
}

void QcWindow::Layout() {
    if (!IsWindow() || !HasItem(kListId)) return;
    // Redrawing is off while the list is moved and its column set, so both changes appear in one
    // paint.
    SetRedraw(false);
    MoveItem(kListId, GetClientRect());
    SetColumnWidth(kListId, 0, columnWidth_);
    SetRedraw(true);
}

int64_t QcWindow::OnNotify(int id, ui::Notify& notify) {
    if (id == kListId && notify.code == ui::kNmRClick) {
        ShowContextMenu({notify.rect.left, notify.rect.top});
        return 0;
    }
    return ui::Window::OnNotify(id, notify);
}

}  // namespace tessaro
