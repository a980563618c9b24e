#include "platform/ui/grab.h"

#include <QtGui/QPixmap>

#include "platform/ui/ui_private.h"

namespace platform::ui {

bool GrabToPng(const Window& window, const std::string& path) {
    QWidget* w = NativeWidget(window);
    if (!w) return false;
    return w->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace platform::ui
