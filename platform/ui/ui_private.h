// Internal to the user-interface layer (includes Qt): the bridges between our window
// objects and their Qt widgets. Only the layer itself and tests that drive widgets
// with QTest include this file.
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

#include "platform/ui/dialog_hooks.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

class QCursor;
class QPainter;
class QImage;
class QPrinter;
class QString;

namespace platform::ui {

// Calls the protected event slots of windows on behalf of the layer.
struct WindowAccess {
    static bool Create(Window& w) { return w.OnCreate(); }
    static void Destroyed(Window& w) { w.OnDestroy(); }
    static void Size(Window& w, int cx, int cy) { w.OnSize(cx, cy); }
    static void Paint(Window& w, Graphics& g) { w.OnPaint(g); }
    static void Shown(Window& w, bool shown) { w.OnShown(shown); }
    static bool Command(Window& w, int id, int code) { return w.OnCommand(id, code); }
    static int64_t Notify(Window& w, int id, platform::ui::Notify& n) { return w.OnNotify(id, n); }
    static void Timer(Window& w, int id) { w.OnTimer(id); }
    static int64_t Message(Window& w, uint32_t id, int64_t a, int64_t b, bool& handled) {
        return w.OnMessage(id, a, b, handled);
    }
    static void Close(Window& w) { w.OnClose(); }
    static void Mouse(Window& w, const MouseEvent& e) { w.OnMouse(e); }
    static bool Key(Window& w, const KeyEvent& e) { return w.OnKey(e); }
    static void Focus(Window& w, bool gained) { w.OnFocus(gained); }
    static void ContextMenu(Window& w, Point p) { w.OnContextMenu(p); }
    static bool InitDialog(Dialog& d) { return d.OnInitDialog(); }
};

// The Qt widget of a window (null when it has none).
QWidget* NativeWidget(const Window& w);
// The Qt widget of one control of a window (null when there is no such control).
QWidget* NativeItem(const Window& w, int id);
// The window whose widget is or contains the given widget, or null.
Window* WindowOfWidget(const QWidget* widget);

QString ToQt(const std::string& utf8);
std::string FromQt(const QString& text);

// Runs draw with a Graphics over a painter that is already active.
void PaintWith(QPainter* painter, const std::function<void(Graphics&)>& draw);
QImage& BitmapImage(const Bitmap& bitmap);
// The painter a Graphics draws with (never null while the Graphics lives).
QPainter* NativePainter(Graphics& g);
class Printer;
QPrinter* NativePrinter(Printer& printer);

QCursor ToQtCursor(CursorKind cursor);

// Held for the length of a modal loop of the layer (a message box, a modal dialog, a file
// or print dialog): the loop takes key and mouse input again, whatever a wait outside it
// drops, and the toolkit's modality keeps that input to the modal window. A box that work
// posted to a waiting operation opens thus answers its buttons and keys; inside such a
// wait the message filters (the program's own keys) still do not see that input. A wait
// that runs inside the loop drops input again for its own length.
class ModalInputScope {
public:
    ModalInputScope();
    ~ModalInputScope();
    ModalInputScope(const ModalInputScope&) = delete;
    ModalInputScope& operator=(const ModalInputScope&) = delete;

private:
    bool pushed_ = false;
};

// Translates between key codes and Qt keys.
// The key code of a Qt key; keypad (Qt::KeypadModifier in modifiers) tells the
// numeric pad's plus and minus from the main keyboard's.
int KeyCodeFromQt(int qtKey, bool keypad = false);
int64_t ModifiersFromQt(int qtModifiers);

}  // namespace platform::ui
