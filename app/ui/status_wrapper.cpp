#include "app/ui/status_wrapper.h"

#include "app/status_bridge.h"
#include "base/localizer.h"
#include "base/ui/status_dlg.h"

namespace tessaro {

void ShowStatusWindow(StatusDlg& dlg, const std::u16string& text, bool cancel, bool progress,
                      bool list) {
    dlg.ShowCancelButton(cancel);
    dlg.ShowProgressBar(progress);
    if (progress) {
        dlg.SetProgressRange(0, 100);
        dlg.SetProgressPos(0);
    }
    dlg.ShowMessageList(list);
    dlg.SetStatusText(text);
    dlg.Show(Localizer::LoadStringW(25002));
}

void FinishStatusWindow(StatusDlg& dlg, const std::u16string& text) {
    const bool shown = dlg.NestingCount() > 0;
    dlg.Show(u"");
    // A result of an operation whose window is up takes no level of its own: its wait
    // closes the operation's level (where the press closes one level only).
    if (shown) dlg.Hide(false);
    dlg.WaitForButton(text, Localizer::LoadStringW(25008));
}

void StatusHandlerWrapper::Setup(StatusDlgController* controller, Localizer* localizer) {
    controller_ = controller;
    localizer_ = localizer;
    for (std::u16string& b : buffers_) b.clear();
}

bool StatusHandlerWrapper::IsAborted(uint32_t ms) {
    return controller_ != nullptr && controller_->Dialog().PumpMessages(ms);
}

void StatusHandlerWrapper::SetStatusLogging(bool on) {
    if (controller_) controller_->logStatus = on;
}

void StatusHandlerWrapper::SetStatusText(const char16_t* text) {
    if (controller_) controller_->Dialog().SetStatusText(text ? text : u"");
}

void StatusHandlerWrapper::SetProgress(uint32_t position, uint32_t total) {
    if (!controller_) return;
    StatusDlg& dlg = controller_->Dialog();
    // The bar's range is int; larger totals are held at its limit.
    const auto clamp = [](uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : int(v); };
    dlg.SetProgressRange(0, clamp(total));
    dlg.SetProgressPos(clamp(position));
}

void StatusHandlerWrapper::ShowMessageById(uint32_t id, const char* t1, const char* t2,
                                           const char* t3, const char* t4, const char* t5) {
    if (!controller_) return;
    const std::u16string text = FormatMessageById(id, t1, t2, t3, t4, t5, buffers_);
    controller_->Dialog().SetStatusText(text);
}

void StatusHandlerWrapper::ReportError(uint32_t code, const char16_t* text) {
    // Pending messages join the shown list at the dialog's next text or pump.
    // A reported error is a failure in the list, never a success.
    if (controller_)
        controller_->pendingMessages.push_back(StatusMessage::FromFlag(false, text ? text : u""));
}

}  // namespace tessaro
