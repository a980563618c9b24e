/*
 * Runs one instrument test from a modal dialog, with timer_ telling whether a test is being
 * polled. A click on the start button asks for a reconnect, starts the run and the poll timer, and
 * each tick polls until the run has a result for the status line and resultCode_. A click while
 * timer_ is set stops the run instead. Closing returns the cancel id even after a finished test,
 * so a caller has to read the outcome from ResultCode().
 */
#include "dialogs/ui/dlg_system_test.h"

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kSystemTestCheckConnection = 25158;
constexpr uint32_t kSystemTestConnectionError = 25159;

// The status texts break their lines with a carriage return.
std::string StatusText(uint32_t id) {
    std::string text = Localizer::LoadStringUtf8(id);
    for (char& c : text)
        if (c == '\r') c = '\n';
    return text;
}

}  // namespace

CDlgSystemTest::CDlgSystemTest(SystemTestRun& run, uint16_t layoutLength,
                               std::function<bool()> reconnect, bool offerLastTest)
    : run_(run), layout_(layoutLength), reconnect_(std::move(reconnect)),
      offerLastTest_(offerLastTest) {}

// Destroys the window while this class's members and overrides still exist; once the base
// destructor runs, both are gone.
CDlgSystemTest::~CDlgSystemTest() { Destroy(); }

ui::DialogTemplate CDlgSystemTest::Template(bool offerLastTest) {
    ui::DialogTemplate t;
    t.captionId = kStringSystemTestCaption;
    t.cx = 170;
    // The last-test button spans y 64 to 78, so it needs the taller form; the short one ends at
    // 66.
    t.cy = offerLastTest ? 82 : 66;
    t.items = {
        {ui::ControlKind::Static, kStatus, 4, 6, 163, 34, ""},
        {ui::ControlKind::DefButton, kStart, 30, 47, 50, 14, ""},
        {ui::ControlKind::Button, kClose, 90, 47, 50, 14, "&Close"},
    };
    if (offerLastTest) t.items.push_back({ui::ControlKind::Button, kUseLast, 18, 64, 132, 14, ""});
    return t;
}

bool CDlgSystemTest::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, kStringSystemTestCaption);
    SetItemText(kStart, Localizer::LoadStringUtf8(kStringTestStart));
    SetStatus(kStringPressStart);
    resultCode_ = kSystemTestNotRun;
    if (offerLastTest_) {
        SetItemText(kUseLast, Localizer::LoadStringUtf8(kStringUseLastTest));
        // A layout length equal to kSystemResultsLayout still hides the button; only longer ones
        // show it.
        ShowItem(kUseLast, layout_ > kSystemResultsLayout);
    }
    return true;
}

void CDlgSystemTest::SetStatus(uint32_t stringId) { SetItemText(kStatus, StatusText(stringId)); }

void CDlgSystemTest::Start() {
    EnableItem(kUseLast, false);
    // On failure timer_ stays clear, so the next click tries to reconnect again. reconnect_ must
    // hold a function, since calling an empty std::function throws.
    if (!reconnect_()) {
        LocalizerUi::MessageBoxFromStrings(this, kSystemTestCheckConnection,
                                           kSystemTestConnectionError,
                                           ui::kMbOk | ui::kMbIconWarning);
        return;
    }
    SetStatus(kStringTestStarted);
    if (run_.Start()) {
        SetTimer(kPollTimer, kPollMs);
        timer_ = true;
    }
    // Also when the instrument did not take the command: a click then starts again.
    SetItemText(kStart, Localizer::LoadStringUtf8(kStringTestStop));
}

void CDlgSystemTest::Stop() {
    KillTimer(kPollTimer);
    timer_ = false;
    run_.Stop();
    SetStatus(kStringTestIncomplete);
    resultCode_ = kSystemTestIncomplete;
    SetItemText(kStart, Localizer::LoadStringUtf8(kStringTestRepeat));
    EnableItem(kUseLast, false);
}

void CDlgSystemTest::OnTimer(int id) {
    if (id != kPollTimer || !run_.Poll()) return;
    // The timer ends before the message box below can open, so no tick polls a finished run behind
    // it.
    KillTimer(kPollTimer);
    timer_ = false;
    resultCode_ = run_.Result();
    SetStatus(SystemTestStatusString(resultCode_));
    SetItemText(kStart, Localizer::LoadStringUtf8(kStringTestRepeat));
    EnableItem(kUseLast, false);
    if (!run_.ResultsSent())
        LocalizerUi::MessageBoxFromStrings(this, kStringResultsNotSent, kSystemTestConnectionError,
                                           ui::kMbOk | ui::kMbIconWarning);
}

bool CDlgSystemTest::OnCommand(int id, int code) {
    switch (id) {
        case kStart:
            // A refused click counts as handled and is not noted, so it neither starts nor stops a
            // test.
            if (!TabletClickAllowed()) return true;
            NoteTabletClick();
            if (timer_) Stop();
            else Start();
            return true;
        case kUseLast:
            if (!offerLastTest_) return Dialog::OnCommand(id, code);
            resultCode_ = kSystemTestPass;
            EndDialog(ui::kIdOk);
            return true;
        case kClose:
        case ui::kIdCancel:
            // Ends a running test as incomplete before the window goes; after a finished one
            // resultCode_ keeps its result.
            if (timer_) Stop();
            EndDialog(ui::kIdCancel);
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
