#include "platform/ui/grab.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>

#include "platform/ui/ui_private.h"

namespace platform::ui {

bool GrabToPng(const Window& window, const std::string& path) {
    QWidget* w = NativeWidget(window);
    if (!w) return false;
    return w->grab().save(QString::fromStdString(path), "PNG");
}

Window* ActiveModal() {
    QWidget* w = QApplication::activeModalWidget();
    return w ? WindowOfWidget(w) : nullptr;
}

bool GrabModalToPng(const std::string& path) {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace platform::ui
