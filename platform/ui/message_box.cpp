/*
 * Turns the type bits into a list of button ids, and that one list drives the rest: the shown
 * texts, the default button and the answer for a box closed without a button. The request is
 * complete before any widget exists, so a test hook gets the same texts and default id as the real
 * box. Without a hook a QMessageBox runs its own loop, and a map from button to id turns the click
 * back into the answer.
 */
#include "platform/ui/message_box.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <map>
#include <vector>

#include "platform/ui/ui_private.h"

namespace platform::ui {

std::string StandardButtonText(int id) {
    static const char* const kTexts[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "Close", "Help"};
    return id >= 1 && id <= 9 ? kTexts[id] : "";
}

int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type,
               const ButtonTextSource& buttonTexts) {
    std::vector<int> ids;
    switch (type & 0xF) {
    case kMbOkCancel: ids = {kIdOk, kIdCancel}; break;
    case kMbAbortRetryIgnore: ids = {kIdAbort, kIdRetry, kIdIgnore}; break;
    case kMbYesNoCancel: ids = {kIdYes, kIdNo, kIdCancel}; break;
    case kMbYesNo: ids = {kIdYes, kIdNo}; break;
    case kMbRetryCancel: ids = {kIdRetry, kIdCancel}; break;
    default: ids = {kIdOk}; break;
    }
    MessageBoxRequest req;
    req.text = text;
    req.caption = caption;
    req.type = type;
    for (int id : ids) {
        std::string shown = buttonTexts ? buttonTexts(id) : std::string();
        req.buttons.emplace_back(id, shown.empty() ? StandardButtonText(id) : shown);
    }
    // An index past the set falls back to the first button: 0x201 is OK and Cancel with index 2,
    // so OK becomes the default, while 0x101 gives index 1, Cancel.
    const size_t def = (type & kMbDefButton3) ? 2 : (type & kMbDefButton2) ? 1 : 0;
    req.defaultId = ids[def < ids.size() ? def : 0];
    if (const MessageBoxHook& hook = CurrentMessageBoxHook()) return hook(req);

    // On the heap and watched: the owner may go while the box runs its loop (a window
    // closed by a timer meanwhile), and the box goes with it.
    QPointer<QMessageBox> guard = new QMessageBox(owner ? NativeWidget(*owner) : nullptr);
    QMessageBox& box = *guard;
    box.setWindowTitle(ToQt(caption));
    box.setText(ToQt(text));
    // The icon is compared as a whole field, since 0x30 (warning) holds the bits of both 0x10
    // (error) and 0x20 (question).
    switch (type & 0xF0) {
    case kMbIconError: box.setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case kMbIconWarning: box.setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    std::map<QAbstractButton*, int> byButton;
    for (const auto& [id, shown] : req.buttons) {
        const QMessageBox::ButtonRole role = id == kIdCancel ? QMessageBox::RejectRole
                                             : id == kIdNo   ? QMessageBox::NoRole
                                             : id == kIdYes  ? QMessageBox::YesRole
                                                             : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(ToQt(shown), role);
        byButton[b] = id;
        if (id == req.defaultId) box.setDefaultButton(b);
        if (id == kIdCancel || ids.size() == 1) box.setEscapeButton(b);
    }
    {
        const ModalInputScope input;
        box.exec();
    }
    const int dismissed = ids.size() == 1 ? ids[0] : kIdCancel;
    // The box is gone with its owner here, so box and the keys of byButton dangle; only the guard
    // may be asked.
    if (!guard) return dismissed;
    auto it = byButton.find(guard->clickedButton());
    const int answer = it != byButton.end() ? it->second : dismissed;
    delete guard.data();
    return answer;
}

}  // namespace platform::ui
