/*
 * Gives the user a raw line to the instrument: what the port receives is shown and logged, and
 * typed commands, Esc, a break or a whole script are sent. A reader works on the port and queues
 * chunks; Drain takes them on the window's thread and appends them to the display. Keys for the
 * command box are caught by a message filter before the dialog handles them. The reader uses the
 * port, the log, the transcript and this object, so it must be stopped before any of them is
 * closed or goes away.
 */
#include "utilities/ui/terminal_dlg.h"

#include <chrono>
#include <thread>

#include "base/localizer.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "utilities/data_folders.h"
#include "utilities/ui/dialog_items.h"
#include "utilities/ui/main_dlg.h"
#include "utilities/utilities_settings.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kScriptFilter = "Command scripts (*.cmd)|*.cmd|All files (*.*)|*.*|";
constexpr int kRecentBase = 10000;
// "Unable to create file !", "Create command file".
constexpr uint32_t kStrScriptNotCreated = 27773, kStrScriptCreateCaption = 27774;

}  // namespace

// The port is borrowed, not owned, and must stay valid until the reader has stopped. Input that
// waited there from before the terminal is dropped.
CDlgTerminal::CDlgTerminal(CMainDlg& main, ComPortDriver& port) : main_(main), port_(port) {
    port_.DiscardInput();
}

// The reader's callback touches drainPosted_ in this object, so the reader stops first. The filter
// is removed here only if OnDestroy has not done so; otherwise the application would keep a
// pointer to a destroyed dialog.
CDlgTerminal::~CDlgTerminal() {
    reader_.Stop();
    if (filtering_) ui::Application::Instance()->RemoveMessageFilter(this);
}

ui::DialogTemplate CDlgTerminal::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = terminal_text::kCaption;
    t.cx = 454;
    t.cy = 238;
    t.style = ui::kStyleCaption;
    t.fontPoints = 8;
    auto& v = t.items;
    // The items whose stringId is set to 0 here have no caption of their own: they show input,
    // output or a text set at run time, or are a mere line.
    ui::DialogItem display =
        UtilitiesItem(K::Edit, kDisplay, 7, 7, 250, 150, ui::kCtlMultiline | ui::kCtlReadOnly);
    display.stringId = 0;
    v.push_back(display);
    ui::DialogItem command = UtilitiesItem(K::ComboEdit, kCommand, 7, 162, 250, 13);
    command.stringId = 0;
    v.push_back(command);
    ui::DialogItem link = UtilitiesItem(K::Static, kLinkText, 7, 180, 250, 10);
    link.stringId = 0;
    v.push_back(link);
    v.push_back(UtilitiesItem(K::Button, kClear, 7, 194, 70, 14));
    v.push_back(UtilitiesItem(K::Button, kToggle, 82, 194, 90, 14));
    v.push_back(UtilitiesItem(K::GroupBox, kEditorGroup, 264, 7, 180, 201));
    ui::DialogItem frame = UtilitiesItem(K::Frame, kToolbarFrame, 270, 18, 168, 14);
    frame.style = 0;  // a hidden place holder
    v.push_back(frame);
    ui::DialogItem editor = UtilitiesItem(K::Edit, kEditor, 270, 34, 168, 150, ui::kCtlMultiline);
    editor.stringId = 0;
    v.push_back(editor);
    v.push_back(UtilitiesItem(K::Button, kRun, 270, 188, 80, 14));
    ui::DialogItem line = UtilitiesItem(K::Frame, kSeparator, 7, 214, 437, 1);
    line.stringId = 0;
    v.push_back(line);
    v.push_back(UtilitiesItem(K::Button, kClose, 394, 219, 50, 14));
    return t;
}

int CDlgTerminal::Run() { return DoModal(&main_, Template()); }

bool CDlgTerminal::OnInitDialog() {
    ui::Application* app = ui::Application::Instance();
    app->AddMessageFilter(this);
    filtering_ = true;
    CenterOnParent();
    for (int id : ItemIds()) LocalizerUi::TranslateControl(*this, id);
    SetText(Localizer::LoadStringUtf8(terminal_text::kCaption));

    toolbar_ = std::make_unique<ui::ToolBar>();
    // The toolbar takes the rectangle of the hidden place holder. It is created before Layout,
    // which shows or hides it together with the editor.
    if (toolbar_->Create(this, kToolbar, GetItemRect(kToolbarFrame), ui::ImageList(16, 16))) {
        toolbar_->AddButton(kOpen, -1, 0, Localizer::LoadStringUtf8(terminal_text::kOpenTip));
        toolbar_->AddButton(kHistory, -1, ui::kTbWholeDropDown, "\u25BE");
        toolbar_->AddButton(kSave, -1, 0, Localizer::LoadStringUtf8(terminal_text::kSaveTip));
        toolbar_->AddButton(kSaveAs, -1, 0, Localizer::LoadStringUtf8(terminal_text::kSaveAsTip));
        toolbar_->Show(true);
    }
    Layout(true);
    ShowLinkText();
    SetTimer(kLinkWatchTimer, kLinkWatchMs);
    // The history is loaded from the settings before the combo is filled, so the box offers
    // earlier commands at once.
    history_.Load(main_.Settings().Root());
    RefreshCombo();
    // Whatever arrived while the window was being built is dropped too, so the display and the log
    // begin with the reader's start.
    port_.DiscardInput();

    CalendarTime now{};
    TimeToCalendar(LocalTimeUs(), &now);
    // An empty logPath_ means that there is no log. The terminal works without one; the reader
    // gets the transcript only if that could be opened as well.
    if (!OpenTerminalLog(log_, now, documentsFolder, &logPath_)) logPath_.clear();
    if (!logPath_.empty() && transcript_.Open(logPath_)) reader_.SetTranscript(&transcript_);
    // The reader only queues; the window takes the chunks on its own thread.
    reader_.Start(&port_, &log_, [this, app, handle = Handle()] {
        // Only the first chunk after a drain posts a message; later ones find the flag set and
        // just wait in the queue, so a fast stream does not flood the message loop.
        if (drainPosted_.exchange(true)) return;
        app->Post([handle] {
            // The window is looked up again by its handle when the message runs, since the dialog
            // may be gone by then; in that case nothing happens.
            if (auto* self = dynamic_cast<CDlgTerminal*>(ui::Window::FromHandle(handle)))
                self->Drain();
        });
    });
    FocusItem(kCommand);
    return true;
}

void CDlgTerminal::ShowLinkText() {
    const std::string port = std::to_string(main_.Connector().SelectedDevice().port);
    // A port that hung up has no rate to show: the instrument is gone from it.
    linkLostShown_ = PortGone();
    SetItemText(kLinkText, linkLostShown_
                               ? Localizer::LoadStringUtf8(utilities_text::kLinkLost, port)
                               : Localizer::LoadStringUtf8(utilities_text::kConnectedTo, port,
                                                           std::to_string(port_.GetBaudRate())));
}

// Both tests are needed, as a port can still count as open after its device has hung up.
bool CDlgTerminal::PortGone() { return !port_.IsOpen() || port_.HungUp(); }

void CDlgTerminal::OnTimer(int id) {
    // The text is rewritten only when the state changes, in either direction, and ShowLinkText
    // then stores the state it showed.
    if (id == kLinkWatchTimer && PortGone() != linkLostShown_)
        ShowLinkText();
}

void CDlgTerminal::Drain() {
    // The flag is cleared before the queue is taken. A chunk arriving during the loop then posts a
    // new drain; cleared afterwards, it could stay unseen until more data came.
    drainPosted_ = false;
    for (const std::vector<uint8_t>& chunk : reader_.Take()) {
        const std::string added = display_.Append(chunk.data(), chunk.size());
        // The pane's text is limited to kMaxChars, so a long session does not let it grow without
        // end.
        AppendItemText(kDisplay, TerminalPaneText(added), int(TerminalDisplay::kMaxChars));
    }
}

// The filter acts only while the command box has the focus; in the script editor Return and Esc
// keep their usual effect.
bool CDlgTerminal::PreTranslateMessage(const ui::Message& msg) {
    if (msg.target != Handle() || FocusedItem() != kCommand) return false;
    if (msg.id == ui::kMsgKeyDown && msg.a == ui::kKeyEscape) {
        SendEscape();
        return true;  // the dialog stays open
    }
    // The command goes out when Return is released. The press is swallowed as well, so that the
    // dialog does not take it for a button press.
    if (msg.a == ui::kKeyReturn && (msg.id == ui::kMsgKeyDown || msg.id == ui::kMsgKeyUp)) {
        if (msg.id == ui::kMsgKeyUp) SendCommandLine();
        return true;
    }
    if (msg.id == ui::kMsgKeyUp && msg.a == 'B' && (msg.b & ui::kModControl)) {
        SendBreak();
        return true;
    }
    return false;
}

// Esc is sent as the single byte 0x1B, without a line end, and enters the transcript only if the
// write succeeded.
void CDlgTerminal::SendEscape() {
    const uint8_t escape = 0x1B;
    if (port_.Write(&escape, 1)) transcript_.Sent("[Esc]", LocalTimeUs());
}

// A break is a state of the line and not a character, so it is switched on, held for kBreakMs and
// switched off. The wait runs on the window's thread, which handles no messages meanwhile.
void CDlgTerminal::SendBreak() {
    port_.SetBreak(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(kBreakMs));
    port_.SetBreak(false);
    transcript_.Sent("[Break]", LocalTimeUs());
}

// The text is cut to 260 bytes. It enters the history before it is sent, so a command that failed
// can be recalled, but it is echoed in the display only after a successful send.
void CDlgTerminal::SendCommandLine() {
    const std::string text = GetItemText(kCommand).substr(0, 260);
    history_.Add(text);
    if (SendTerminalLine(port_, text, &transcript_))
        AppendItemText(kDisplay, TerminalPaneText(display_.Echo(text)),
                       int(TerminalDisplay::kMaxChars));
    ResetItemContent(kCommand);
    SetItemText(kCommand, "");
    RefreshCombo();
}

// Offers the history entries that match what is typed. Resetting the list can disturb the edit
// text, so it is saved and put back; refreshing_ keeps OnCommand from starting another refresh
// through the changes made here.
void CDlgTerminal::RefreshCombo() {
    refreshing_ = true;
    const std::string typed = GetItemText(kCommand);
    ResetItemContent(kCommand);
    for (const std::string& entry : history_.Matching(typed)) AddItemString(kCommand, entry);
    SetItemText(kCommand, typed);
    refreshing_ = false;
}

std::vector<std::string> CDlgTerminal::EditorLines() const {
    std::vector<std::string> lines;
    const std::string text = GetItemText(kEditor);
    size_t start = 0;
    // Empty lines between others are kept, but a final line end adds none: "a\n\nb\n" gives "a",
    // "" and "b", and then start is 5, the size of the text, which ends the loop.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void CDlgTerminal::RunCommands() { RunTerminalCommands(port_, EditorLines(), &transcript_); }

bool CDlgTerminal::OpenScript(const std::string& path) {
    ui::WaitCursor wait;
    SetItemText(kEditor, "");
    std::vector<std::string> lines;
    if (!LoadTerminalScript(path, &lines)) return false;
    std::string text;
    // Each line gets a '\n', the mark at which EditorLines splits the text again for running or
    // saving.
    for (const std::string& line : lines) text += line + "\n";
    SetItemText(kEditor, text);
    RememberTerminalScript(main_.Settings().Root(), path);
    scriptPath_ = path;
    return true;
}

bool CDlgTerminal::SaveScript(const std::string& path) {
    ui::WaitCursor wait;
    std::vector<std::string> lines = EditorLines();
    // After a failed write scriptPath_ keeps its old value, so the next Save still goes to the
    // file used before.
    if (!SaveTerminalScript(path, lines)) {
        ui::MessageBox(this, Localizer::LoadStringUtf8(kStrScriptNotCreated),
                       Localizer::LoadStringUtf8(kStrScriptCreateCaption),
                       ui::kMbOk | ui::kMbIconWarning);
        return false;
    }
    scriptPath_ = path;
    return true;
}

// Shows or hides the script editor and fits the window to what is left. readKey takes the choice
// from the settings, with shown as the default; the toggle passes false, as it has just changed
// showEditor_ itself and the stored value would undo that.
void CDlgTerminal::Layout(bool readKey) {
    VexLib::CollectionRef root = main_.Settings().Root();
    if (readKey)
        showEditor_ = root.GetValue("ShowCommands", VexLib::Variant::Int(1)).ToInt64() != 0;
    for (int id : {kEditorGroup, kEditor, kRun}) ShowItem(id, showEditor_);
    if (toolbar_) toolbar_->Show(showEditor_);
    // The right edge of the widest visible part decides the rest: the separator ends there and
    // Close moves there with its width unchanged.
    const int r = (showEditor_ ? GetItemRect(kEditorGroup) : GetItemRect(kDisplay)).right;
    SetItemText(kToggle, Localizer::LoadStringUtf8(terminal_text::kCommandFiles) +
                             (showEditor_ ? " <<" : " >>"));
    ui::Rect sep = GetItemRect(kSeparator);
    sep.right = r;
    MoveItem(kSeparator, sep);
    ui::Rect close = GetItemRect(kClose);
    const int width = close.right - close.left;
    close.right = r;
    close.left = r - width;
    MoveItem(kClose, close);
    ui::Rect window = GetWindowRect();
    // The window is wider than its client area by its borders. With r = 500 and borders of 6 in
    // all, the new width is 500 + 10 + 6 = 516.
    const int frame = (window.right - window.left) - GetClientRect().right;
    window.right = window.left + r + 10 + frame;
    Move(window);
    root.SetValue("ShowCommands", VexLib::Variant::Int(showEditor_ ? 1 : 0));
}

bool CDlgTerminal::OnCommand(int id, int code) {
    switch (id) {
        case kCommand:
            if (code == 5 && !refreshing_) RefreshCombo();
            return true;
        case kRun: RunCommands(); return true;
        case kClear:
            display_.Clear();
            SetItemText(kDisplay, "");
            return true;
        case kToggle:
            showEditor_ = !showEditor_;
            Layout(false);
            return true;
        case kOpen: {
            ui::OpenFileOptions options;
            options.filter = kScriptFilter;
            const std::vector<std::string> chosen = ui::AskOpenFileNames(this, options);
            if (!chosen.empty()) OpenScript(chosen.front());
            return true;
        }
        case kSave:
        case kSaveAs: {
            // Save reuses the current path and asks only when there is none; Save As starts with
            // an empty path, so it asks each time and suggests the current one. A cancelled
            // question leaves the path empty and nothing is written.
            std::string path = id == kSave ? scriptPath_ : std::string();
            if (path.empty()) {
                ui::SaveFileOptions options;
                options.filter = kScriptFilter;
                options.suggestedName = scriptPath_;
                options.defaultExtension = "cmd";
                path = ui::AskSaveFile(this, options);
            }
            if (!path.empty()) SaveScript(path);
            return true;
        }
        case kClose:
        case ui::kIdCancel: Close(id); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

int64_t CDlgTerminal::OnNotify(int id, ui::Notify& notify) {
    if (id == kToolbar && notify.code == ui::kTtnGetDispInfo) {
        const uint32_t tip = notify.item == kOpen      ? terminal_text::kOpenTip
                             : notify.item == kHistory ? terminal_text::kHistoryTip
                             : notify.item == kSave    ? terminal_text::kSaveTip
                                                       : terminal_text::kSaveAsTip;
        notify.text = Localizer::LoadStringUtf8(tip);
        return 0;
    }
    if (id == kToolbar && notify.code == ui::kTbnDropDown && notify.item == kHistory) {
        const std::vector<std::string> recent = RecentTerminalScripts(main_.Settings().Root());
        if (recent.empty()) return 0;
        ui::Menu menu;
        for (size_t i = 0; i < recent.size(); ++i) menu.Append(kRecentBase + int(i), recent[i]);
        const ui::Point corner = ClientToScreen({notify.rect.left, notify.rect.bottom});
        const int chosen = menu.Track(this, corner);
        // The menu ids are kRecentBase plus the index, so 10002 opens recent[2]. A result outside
        // that range, as when nothing was picked, opens no script.
        if (chosen >= kRecentBase && size_t(chosen - kRecentBase) < recent.size())
            OpenScript(recent[size_t(chosen - kRecentBase)]);
        return 0;
    }
    return Dialog::OnNotify(id, notify);
}

// The reader stops before the log and the transcript close, because it writes to both.
void CDlgTerminal::Close(int id) {
    KillTimer(kLinkWatchTimer);
    reader_.Stop();
    log_.Close();
    transcript_.Close();
    EndDialog(id);
}

// Repeats the clean-up of Close for a window that is destroyed without it. Clearing filtering_
// tells the destructor that the filter is already removed.
void CDlgTerminal::OnDestroy() {
    KillTimer(kLinkWatchTimer);
    reader_.Stop();
    log_.Close();
    transcript_.Close();
    if (filtering_) ui::Application::Instance()->RemoveMessageFilter(this);
    filtering_ = false;
}

}  // namespace tessaro
