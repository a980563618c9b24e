/*
 * Moves text and pictures between the program's own types and Qt's clipboard, looking the
 * clipboard up afresh in each call so that no pointer to it is kept.
 */
#include "platform/ui/clipboard.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "platform/ui/graphics.h"
#include "platform/ui/ui_private.h"

namespace platform::ui {

namespace {
// Null while no Qt application object exists; the functions below then answer false or an empty
// string.
QClipboard* Board() { return QGuiApplication::instance() ? QGuiApplication::clipboard() : nullptr; }
}  // namespace

bool SetClipboardText(const std::string& utf8) {
    QClipboard* c = Board();
    if (!c) return false;
    c->setText(ToQt(utf8));
    return true;
}

std::string GetClipboardText() {
    QClipboard* c = Board();
    return c ? FromQt(c->text()) : std::string();
}

bool SetClipboardImage(const Bitmap& image) {
    QClipboard* c = Board();
    if (!c || image.IsNull()) return false;
    c->setImage(BitmapImage(image));
    return true;
}

bool GetClipboardImage(Bitmap* image) {
    QClipboard* c = Board();
    if (!c || !image) return false;
    const QImage got = c->image();
    if (got.isNull()) return false;
    Bitmap copy(got.width(), got.height());
    // Converts to the pixel format the Bitmap constructor chose, whatever format the picture
    // arrived in.
    BitmapImage(copy) = got.convertToFormat(BitmapImage(copy).format());
    *image = copy;
    return true;
}

}  // namespace platform::ui
