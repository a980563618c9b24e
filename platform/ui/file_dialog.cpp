#include "platform/ui/file_dialog.h"

#include <QtWidgets/QFileDialog>

#include "platform/ui/ui_private.h"

namespace platform::ui {

std::string AskSaveFileName(Window* owner, const std::string& suggestedName, const std::string& filter) {
    if (const FileDialogHook& hook = CurrentFileDialogHook()) return hook(FileDialogRequest{suggestedName, filter});
    QWidget* parent = owner ? NativeWidget(*owner) : nullptr;
    return FromQt(QFileDialog::getSaveFileName(parent, QString(), ToQt(suggestedName), ToQt(filter)));
}

}  // namespace platform::ui
