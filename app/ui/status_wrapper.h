// StatusHandlerWrapper: the application's wide status and error handler over the one
// progress dialog (StatusDlg). Long operations that take IStatusHandlerW get it
// directly; the narrow StatusHandlerBridge forwards to it.
//
// IsAborted runs the dialog's own message pump for the given time, so the windows stay
// responsive while an operation polls between its steps; a press of the dialog's
// cancel button is the abort request. Errors are listed in the dialog's message list
// (their codes are not shown). Before Setup gives it a dialog controller the wrapper
// answers IsAborted with false and shows nothing. User-interface thread only; the
// controller is not owned.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/handlers.h"

namespace tessaro {

class Localizer;
class StatusDlg;
class StatusDlgController;

// The progress window as the programs open it: the cancel button, the progress bar
// (0..100 at 0) and the message list as asked, the status line, and the window shown
// with the button text "Cancel" (string 25002); nested calls share the window.
void ShowStatusWindow(StatusDlg& dlg, const std::u16string& text, bool cancel, bool progress,
                      bool list);
// Shows the final text with the button "Close" (string 25008) and waits until it is
// pressed; the window is then hidden, its nesting, messages and cancel flag reset. Where
// the press closes one level only (StatusDlgController::waitClosesOneLevel) the result
// closes the level of the operation that shows it; shown on a hidden window, the result
// opens and closes a level of its own.
void FinishStatusWindow(StatusDlg& dlg, const std::u16string& text);

class StatusHandlerWrapper : public IStatusHandlerW, public IErrorHandlerExW {
public:
    StatusHandlerWrapper() = default;
    StatusHandlerWrapper(const StatusHandlerWrapper&) = delete;
    StatusHandlerWrapper& operator=(const StatusHandlerWrapper&) = delete;
    ~StatusHandlerWrapper() override = default;

    // Wires the wrapper and clears its argument buffers.
    void Setup(StatusDlgController* controller, Localizer* localizer);

    // IAbortHandler / IStatusHandlerW
    bool IsAborted(uint32_t ms) override;
    void SetStatusText(const char16_t* text) override;
    // Sets the progress range to 0..total, then the position.
    void SetProgress(uint32_t position, uint32_t total) override;
    void ReportNumber(int32_t value) override {}
    // Replaces the status line exactly as SetStatusText does.
    void SetDetailText(const char16_t* text) override { SetStatusText(text); }
    // The progress window's log of status texts into its message list.
    void SetStatusLogging(bool on) override;
    IErrorHandlerExW* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                         const char* t4, const char* t5) override;

    // IErrorHandlerW / IErrorHandlerExW
    void ReportError(uint32_t code, const char16_t* text) override;
    void ReportErrorEx(uint32_t code, const char16_t* text) override {}

private:
    StatusDlgController* controller_ = nullptr;
    Localizer* localizer_ = nullptr;
    std::array<std::u16string, 5> buffers_;
};

}  // namespace tessaro
