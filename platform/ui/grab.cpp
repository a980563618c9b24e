/*
 * Renders widgets or the screen to PNG files, and finds or closes the modal dialogs and popups a
 * screenshot script has to deal with. Nothing is stored here: each call asks Qt for the window
 * that is active at that moment.
 */
#include "platform/ui/grab.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

#include "platform/ui/ui_private.h"

namespace platform::ui {

bool GrabToPng(const Window& window, const std::string& path) {
    QWidget* w = NativeWidget(window);
    if (!w) return false;
    // Has the widget paint itself into a pixmap, so windows lying over it do not show in the
    // picture.
    return w->grab().save(QString::fromStdString(path), "PNG");
}

bool GrabScreenToPng(const std::string& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QPixmap shot = screen->grabWindow(0);
    return !shot.isNull() && shot.save(QString::fromStdString(path), "PNG");
}

Window* ActiveModal() {
    QWidget* w = QApplication::activeModalWidget();
    return w ? WindowOfWidget(w) : nullptr;
}

bool GrabModalToPng(const std::string& path) {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->grab().save(QString::fromStdString(path), "PNG");
}

bool CloseActivePopups() {
    // The limit also ends the loop when a popup refuses to close and stays the active one.
    bool closed = false;
    // A sub-menu closes its parent menu with it; at most a few levels are open.
    for (int level = 0; level < 8; ++level) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
        closed = true;
    }
    return closed;
}

}  // namespace platform::ui
