#include "base/ui/status_dlg.h"

#include <algorithm>

#include "base/localizer.h"
#include "platform/kernel/sync.h"
#include "platform/ui/application.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Icon resources of images 0..6 of the message list.
constexpr int kImageResources[7] = {223, 314, 221, 264, 314, 235, 235};
constexpr uint32_t kStatusCancelCaption = 25002;  // "Cancel"

ui::Rect Offset(ui::Rect r, int dy) {
    r.top += dy;
    r.bottom += dy;
    return r;
}

}  // namespace

StatusDlg::StatusDlg(StatusDlgController& controller) : controller_(controller) {}

StatusDlg::~StatusDlg() { Destroy(); }

ui::DialogTemplate StatusDlg::Template() {
    ui::DialogTemplate t;
    // A pop-up with a modal frame and no caption that stays above other windows.
    t.style = ui::kStyleTopmost;
    t.cx = 265;
    t.cy = 193;
    t.fontPoints = 8;
    using K = ui::ControlKind;
    const uint32_t visible = ui::kStyleVisible;
    // The list, the status line and the progress bar keep the 7-unit margins of a
    // normal dialog from the frame.
    t.items = {
        {K::Static, kStatusLine, 7, 151, 251, 11, "Status text", visible},
        {K::Progress, kProgressBar, 7, 163, 251, 11, "", visible},
        {K::Button, kHiddenCancel, 21, 177, 48, 13, "Cancel", 0},
        {K::PushCheckBox, kCancelButton, 108, 177, 48, 13, "Cancel", visible},
        {K::Frame, kListFrame, 7, 7, 251, 141, "", 0},
    };
    return t;
}

int StatusDlg::ImageOfKind(int32_t kind) {
    switch (kind) {
        case 1: return 3;
        case 3: return 1;
        case 4: return 2;
        default: return 6;
    }
}

bool StatusDlg::OnInitDialog() {
    CenterOnParent();
    CreateControl(ui::ControlKind::ListView, kMessageList, GetItemRect(kListFrame), "",
                  ui::kStyleVisible | ui::kCtlNoHeader);
    ui::ImageList images(16, 16);
    for (int res : kImageResources) images.Add(StatusIcon(res));
    SetImageList(kMessageList, images);
    InsertColumn(kMessageList, 0, "", 80);
    CreateControl(ui::ControlKind::Edit, kStatusScroll, GetItemRect(kStatusLine), "",
                  ui::kCtlMultiline | ui::kCtlReadOnly);
    dialogRect_ = GetWindowRect();
    cancelRect_ = GetItemRect(kCancelButton);
    progressRect_ = GetItemRect(kProgressBar);
    frameRect_ = GetItemRect(kListFrame);
    statusRect_ = GetItemRect(kStatusLine);
    SetRange(kProgressBar, low_, high_);
    SetPos(kProgressBar, pos_);
    SetItemText(kStatusLine, Utf16ToUtf8(statusText_));
    cancelled_ = false;
    Layout();
    return true;
}

bool StatusDlg::OnCommand(int id, int code) {
    if (id == ui::kIdOk) {
        // Return closes a final message; while an operation runs it does nothing.
        if (waitingForButton_) PressFinalButton();
        return true;
    }
    if (id == ui::kIdCancel) {
        cancelled_ = true;
        CheckItem(kCancelButton, true);
        return true;
    }
    if (id == kCancelButton && code == ui::kBnClicked) {
        // Every press counts: a second click on Cancel does not take the first one back,
        // and a press on a final message's Close ends it whatever the button's state.
        cancelled_ = true;
        CheckItem(kCancelButton, true);
        return true;
    }
    return false;
}

void StatusDlg::PressFinalButton() {
    cancelled_ = true;
    CheckItem(kCancelButton, true);
}

void StatusDlg::OnDestroy() { DestroyItem(kMessageList); }

void StatusDlg::OnPaint(ui::Graphics& g) {
    // The modal frame of a captionless pop-up.
    const ui::Rect r = GetClientRect();
    g.DrawRectangle(ui::Pen(ui::Color::Rgb(0x69, 0x69, 0x69)),
                    {0.5f, 0.5f, float(r.Width() - 1), float(r.Height() - 1)});
}

void StatusDlg::FitStatusText(int* extra, bool* scroll) {
    *extra = 0;
    *scroll = false;
    if (!IsWindow()) return;
    const int have = statusRect_.Height();
    const int need = ItemTextHeight(kStatusLine, statusRect_.Width());
    if (need <= have) return;
    // The window grows by what the text needs, up to the height of the screen; a text
    // taller than that scrolls in a box of the largest height that fits.
    int rest = dialogRect_.Height() - have;
    if (!showList_) rest -= statusRect_.top - frameRect_.top;
    if (!showProgress_) rest -= progressRect_.top - cancelRect_.top;
    if (!showCancel_) rest -= cancelRect_.Height();
    const ui::Application* app = ui::Application::Instance();
    const int screen = app ? app->ScreenSize().cy : 0;
    if (screen > 0 && rest + need > screen) {
        *extra = std::max(0, screen - rest - have);
        *scroll = true;
        return;
    }
    *extra = need - have;
}

void StatusDlg::RefitStatusText() {
    if (!IsWindow()) return;
    int extra = 0;
    bool scroll = false;
    FitStatusText(&extra, &scroll);
    if (scroll) SetItemText(kStatusScroll, Utf16ToUtf8(statusText_));
    if (extra != statusExtra_ || scroll != statusScrolled_) Layout();
}

void StatusDlg::Layout() {
    if (!IsWindow()) return;
    ui::Rect status = statusRect_, progress = progressRect_, cancel = cancelRect_;
    int bottom = dialogRect_.bottom;
    if (showList_) {
        ShowItem(kMessageList, true);
    } else {
        const int dy = frameRect_.top - statusRect_.top;
        status = Offset(status, dy);
        progress = Offset(progress, dy);
        cancel = Offset(cancel, dy);
        bottom += dy;
        ShowItem(kMessageList, false);
    }
    // A message of several lines: everything below the status line moves down.
    FitStatusText(&statusExtra_, &statusScrolled_);
    status.bottom += statusExtra_;
    progress = Offset(progress, statusExtra_);
    cancel = Offset(cancel, statusExtra_);
    bottom += statusExtra_;
    MoveItem(kStatusLine, status);
    MoveItem(kStatusScroll, status);
    if (statusScrolled_) SetItemText(kStatusScroll, Utf16ToUtf8(statusText_));
    ShowItem(kStatusLine, !statusScrolled_);
    ShowItem(kStatusScroll, statusScrolled_);
    if (showProgress_) {
        MoveItem(kProgressBar, progress);
        ShowItem(kProgressBar, true);
    } else {
        const int dy = progress.top - cancel.top;
        cancel = Offset(cancel, dy);
        bottom += dy;
        ShowItem(kProgressBar, false);
    }
    if (showCancel_) {
        MoveItem(kCancelButton, cancel);
        ShowItem(kCancelButton, true);
    } else {
        bottom -= cancel.Height();
        ShowItem(kCancelButton, false);
    }
    const ui::Rect now = GetWindowRect();
    const int height = bottom - dialogRect_.top;
    int top = now.top;
    // A window grown past the screen's bottom edge moves up into it.
    const ui::Application* app = ui::Application::Instance();
    const int screen = app ? app->ScreenSize().cy : 0;
    if (screen > 0 && top + height > screen) top = std::max(0, screen - height);
    Move({now.left, top, now.left + dialogRect_.Width(), top + height});
    Invalidate();
}

void StatusDlg::RepaintOwner() {
    if (controller_.ownerWindow && controller_.ownerWindow->IsWindow())
        controller_.ownerWindow->Update();
}

void StatusDlg::Begin(ui::Window* owner, const std::u16string& text, bool showCancel,
                      bool showProgress, bool showList) {
    controller_.ownerWindow = owner;
    SetFlag(showCancel_, showCancel);
    SetFlag(showList_, showList);
    SetFlag(showProgress_, showProgress);
    if (showProgress) {
        SetProgressRangeImpl(0, 100);
        SetProgressPosImpl(0);
        RepaintOwner();
    }
    Show(Localizer::LoadStringW(kStatusCancelCaption));
    SetStatusText(text);
}

void StatusDlg::Show(const std::u16string& buttonText) {
    if (!IsWindow()) {
        Create(controller_.ownerWindow, Template());
        CenterOnParent();
        Update();
        if (showCancel_) PumpMessages(0);
    }
    if (controller_.nestingCount == 0) {
        ClearMessages();
        controller_.pendingMessages.clear();
    }
    ++controller_.nestingCount;
    FollowModalDialog();
    Window::Show(true);
    cancelled_ = false;
    CheckItem(kCancelButton, false);
    SetItemText(kCancelButton, Utf16ToUtf8(buttonText));
    RepaintOwner();
}

int StatusDlg::Hide(bool force) {
    controller_.nestingCount = force ? 0 : std::max(0, controller_.nestingCount - 1);
    if (controller_.nestingCount == 0) {
        if (IsVisible()) Window::Show(false);
        ClearMessages();
        ReturnToOwner();
    }
    return controller_.nestingCount;
}

int StatusDlg::NestingCount() const { return controller_.nestingCount; }

void StatusDlg::SetStatusText(const std::u16string& text) {
    if (controller_.mirrorPending) CopyPendingMessages();
    statusText_ = text;
    if (IsWindow()) {
        SetItemText(kStatusLine, Utf16ToUtf8(text));
        RefitStatusText();
        UpdateItem(kStatusLine);
    }
    // A status line cleared (or blank) says nothing: it is not listed as an empty row.
    const bool blank = text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
    if (controller_.logStatus && showList_ && !blank) AddMessage(StatusMessage(text, 2));
    RepaintOwner();
}

void StatusDlg::SetProgressRangeImpl(int low, int high) {
    if (low == low_ && high == high_ && showProgress_) return;
    low_ = low;
    high_ = high;
    ShowProgressBarImpl(true);
    if (IsWindow()) SetRange(kProgressBar, low, high);
}

void StatusDlg::SetProgressPosImpl(int pos) {
    if (pos == pos_) return;
    pos_ = pos;
    if (!showProgress_) ShowProgressBarImpl(true);
    if (IsWindow()) SetPos(kProgressBar, pos);
}

void StatusDlg::ShowProgressBarImpl(bool show) { SetFlag(showProgress_, show); }

void StatusDlg::SetFlag(bool& flag, bool value) {
    const bool changed = flag != value;
    flag = value;
    if (changed && IsWindow()) Layout();
}

void StatusDlg::SetProgressRange(int low, int high) { SetProgressRangeImpl(low, high); }

void StatusDlg::SetProgressPos(int pos) {
    SetProgressPosImpl(pos);
    RepaintOwner();
}

void StatusDlg::ShowProgressBar(bool show) {
    ShowProgressBarImpl(show);
    RepaintOwner();
}

void StatusDlg::ShowCancelButton(bool show) { SetFlag(showCancel_, show); }
void StatusDlg::ShowMessageList(bool show) { SetFlag(showList_, show); }

void StatusDlg::AddMessage(const StatusMessage& message) {
    messages_.push_back(message);
    StatusMessage& m = messages_.back();
    if (IsWindow() && HasItem(kMessageList)) {
        m.index = InsertRow(kMessageList, GetItemCount(kMessageList), Utf16ToUtf8(m.text),
                            ImageOfKind(m.kind));
        SetColumnWidth(kMessageList, 0, ItemClientWidth(kMessageList));
        EnsureRowVisible(kMessageList, m.index);
    }
}

void StatusDlg::CopyPendingMessages() {
    const std::vector<StatusMessage>& pending = controller_.pendingMessages;
    // Pending messages keep their own kind: a reported failure must not show as a
    // success.
    for (size_t i = pendingIndex_; i < pending.size(); ++i)
        AddMessage(StatusMessage(pending[i].text, pending[i].kind));
    pendingIndex_ = pending.size();
}

void StatusDlg::ClearMessages() {
    if (IsWindow()) DeleteAllRows(kMessageList);
    messages_.clear();
    pendingIndex_ = 0;
}

bool StatusDlg::PumpMessages(uint32_t ms) {
    if (controller_.mirrorPending) CopyPendingMessages();
    if (cancelled_) return true;
    ui::Application* app = ui::Application::Instance();
    const bool shown = controller_.nestingCount > 0 && IsWindow();
    if (!app || (!shown && !app->IsUiThread())) {
        if (ms != 0) platform::SleepMs(ms);
        return false;
    }
    const auto stop = [this] { return cancelled_; };
    bool quit = false;
    if (!shown) {
        // No window of ours is up, yet an operation waiting on an instrument that froze
        // must not make the program deaf: the windows repaint, and a close or a stop
        // signal is heard and cancels the wait. Key and mouse input is dropped, as it is
        // for other windows while this window is up, and no timer fires meanwhile: nothing
        // the user or a timer would start runs inside the wait.
        quit = app->PumpEventsWithoutInput(ms, stop);
    } else {
        // Input for other windows is dropped meanwhile; everything else runs.
        quit = app->PumpEvents(ms, this, stop);
    }
    if (quit) {
        // The program is ending (its main window went while this waited): the wait is
        // cancelled and the quit goes on to the loop outside, which would otherwise never
        // see it.
        cancelled_ = true;
        app->PostQuit(app->PumpedQuitCode());
    }
    return cancelled_;
}

void StatusDlg::WaitForButton(const std::u16string& text, const std::u16string& buttonText) {
    if (controller_.mirrorPending) CopyPendingMessages();
    statusText_ = text;
    if (IsWindow()) {
        SetItemText(kStatusLine, Utf16ToUtf8(text));
        RefitStatusText();
        UpdateItem(kStatusLine);
    }
    RepaintOwner();
    // Without a shown window there is no button to wait for.
    if (IsWindow() && controller_.nestingCount > 0) {
        // The user needs a button to press.
        if (!showCancel_) SetFlag(showCancel_, true);
        SetItemText(kCancelButton, Utf16ToUtf8(buttonText));
        // The window takes the keyboard and its button the focus, so that Space and
        // Return answer it whatever window was active before.
        cancelled_ = false;
        CheckItem(kCancelButton, false);
        BringToTop();
        FocusItem(kCancelButton);
        waitingForButton_ = true;
        // A window hidden or destroyed meanwhile (the program closing under it) has no
        // button left to press: the wait ends with it.
        while (IsWindow() && controller_.nestingCount > 0 && !PumpMessages(1000)) {}
        waitingForButton_ = false;
    }
    cancelled_ = false;
    if (IsWindow()) CheckItem(kCancelButton, false);
    if (controller_.waitClosesOneLevel) {
        // One level closes; an outer operation keeps its window and its messages.
        Hide(false);
        return;
    }
    controller_.nestingCount = 0;
    if (IsVisible()) Window::Show(false);
    ClearMessages();
    ReturnToOwner();
}

void StatusDlg::FollowModalDialog() {
    if (!IsWindow()) return;
    // An operation started from a modal dialog (a tool's window) shows this window while
    // that dialog blocks every window but its own: the window becomes the dialog's, so
    // that its Cancel and Close take clicks and keys.
    ui::Application* app = ui::Application::Instance();
    ui::Window* modal = app ? app->ActiveModalWindow() : nullptr;
    ui::Window* owner = modal && modal != this ? modal : controller_.ownerWindow;
    if (Parent() != owner) SetOwner(owner);
}

void StatusDlg::ReturnToOwner() {
    if (IsWindow() && Parent() != controller_.ownerWindow) SetOwner(controller_.ownerWindow);
}

StatusDlgController::StatusDlgController() : dialog_(*this) {}

StatusDlgController::~StatusDlgController() {
    dialog_.Destroy();
    pendingMessages.clear();
}

}  // namespace tessaro
