// Built only by the ui_layer_keeps_qt_private test, which expects this file NOT to
// compile: linking the user-interface layer must not bring Qt's headers along.
#include <QtWidgets/QWidget>

#include "platform/ui/window.h"

int main() {
    QWidget* w = nullptr;
    return w ? 1 : 0;
}
