// StatusDlg: the modeless progress window for long operations on the user-interface
// thread. It shows a status line, an optional progress bar, an optional cancel
// button and an optional message list with an icon per message, and runs its own
// message pump so that the operation can keep it alive and poll for cancellation.
// Nested operations share the window through the controller's nesting count.
//
// StatusDlgController is the application's owner of the one dialog: it holds the
// owner window, the nesting count, the two option flags and the pending messages
// that the dialog's operations use. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status_message.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class StatusDlgController;

class StatusDlg : public platform::ui::Dialog {
public:
    // Control ids of the dialog.
    static constexpr int kStatusLine = 236;
    static constexpr int kProgressBar = 1018;
    static constexpr int kHiddenCancel = 2;
    static constexpr int kCancelButton = 257;
    static constexpr int kListFrame = 1048;
    static constexpr int kMessageList = 7101;
    // In the status line's place when a message is taller than the screen lets the
    // window grow: the same text, scrolling.
    static constexpr int kStatusScroll = 7102;

    explicit StatusDlg(StatusDlgController& controller);
    ~StatusDlg() override;

    // The dialog as data (dialog units).
    static platform::ui::DialogTemplate Template();

    void Begin(platform::ui::Window* owner, const std::u16string& text, bool showCancel,
               bool showProgress, bool showList);
    void Show(const std::u16string& buttonText);
    // Lowers the nesting by one (forced: to 0); at 0 the window is hidden and its
    // messages cleared. Returns the levels still open.
    int Hide(bool force);
    int NestingCount() const;
    void SetStatusText(const std::u16string& text);
    void SetProgressRange(int low, int high);
    void SetProgressPos(int pos);
    void ShowProgressBar(bool show);
    void ShowCancelButton(bool show);
    void ShowMessageList(bool show);

    bool IsProgressBarShown() const { return showProgress_; }
    bool IsCancelButtonShown() const { return showCancel_; }
    bool IsMessageListShown() const { return showList_; }
    int GetProgressPos() const { return pos_; }
    void GetProgressRange(int* low, int* high) const {
        *low = low_;
        *high = high_;
    }
    bool IsCancelled() const { return cancelled_; }
    void ClearCancel() { cancelled_ = false; }
    // Cancels the running operation as the cancel button does, also while the window is
    // hidden (its owner closed): the next pump answers cancelled at once.
    void Cancel() { cancelled_ = true; }
    const std::u16string& StatusText() const { return statusText_; }

    void AddMessage(const StatusMessage& message);
    void CopyPendingMessages();
    void ClearMessages();
    const std::vector<StatusMessage>& Messages() const { return messages_; }

    // Runs the window's messages for ms milliseconds or until cancel; true when
    // cancelled (a quit request cancels too; it is passed on to the loop outside). With
    // the window not shown it still hears a close or a quit for that long, but drops key
    // and mouse input and runs no timer; off the user-interface thread it only sleeps.
    bool PumpMessages(uint32_t ms);
    // Shows the final text, relabels the button and waits until it is pressed; then
    // hides the window and resets the nesting, the messages and the cancel flag. Under
    // the controller's waitClosesOneLevel the press closes one level only, and the
    // window stays up (its messages kept) while an outer level is open.
    void WaitForButton(const std::u16string& text, const std::u16string& buttonText);

    // The image a message kind is listed with.
    static int ImageOfKind(int32_t kind);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnDestroy() override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    void SetProgressRangeImpl(int low, int high);
    void SetProgressPosImpl(int pos);
    void ShowProgressBarImpl(bool show);
    void SetFlag(bool& flag, bool value);
    void Layout();
    // The pixels the status line grows by to show its whole text, and whether the text
    // needs the scrolling box because the window would not fit the screen.
    void FitStatusText(int* extra, bool* scroll);
    // Lays the window out again when the status text needs another height.
    void RefitStatusText();
    // A final message's button (or Return) was pressed.
    void PressFinalButton();
    // Under the modal dialog that runs (if any) while shown; back under the owner when
    // hidden.
    void FollowModalDialog();
    void ReturnToOwner();
    void RepaintOwner();

    StatusDlgController& controller_;
    platform::ui::Rect dialogRect_;
    platform::ui::Rect cancelRect_, progressRect_, frameRect_, statusRect_;
    std::vector<StatusMessage> messages_;
    size_t pendingIndex_ = 0;
    int low_ = 0, high_ = 100, pos_ = 0;
    bool showProgress_ = false, showCancel_ = false, showList_ = false;
    bool cancelled_ = false;
    bool waitingForButton_ = false;
    int statusExtra_ = 0;
    bool statusScrolled_ = false;
    std::u16string statusText_;
};

class StatusDlgController {
public:
    StatusDlgController();
    // Closes the dialog window when it exists and empties the pending messages.
    ~StatusDlgController();
    StatusDlgController(const StatusDlgController&) = delete;
    StatusDlgController& operator=(const StatusDlgController&) = delete;

    StatusDlg& Dialog() { return dialog_; }

    platform::ui::Window* ownerWindow = nullptr;
    int nestingCount = 0;
    bool mirrorPending = true;  // pending messages are copied into the shown list
    bool logStatus = true;      // status texts are also listed as messages
    // The stationary program's rule: a final text closes the level of the operation
    // that shows it, not the levels of the operations around it.
    bool waitClosesOneLevel = false;
    std::vector<StatusMessage> pendingMessages;

private:
    StatusDlg dialog_;
};

// The 16 x 16 icon of one of the dialog's icon resources (223, 314, 221, 264, 235).
platform::ui::Bitmap StatusIcon(int resource);

}  // namespace tessaro
