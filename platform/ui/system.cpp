/*
 * Wraps desktop-wide Qt services in plain functions and keeps a little state of its own beside
 * them: a beep count, a stack of cursor kinds that mirrors Qt's override stack, and the hook that
 * stands in for the desktop opener. OpenWithDesktop first checks the target, then builds a URL,
 * and only then gives it to the hook or to QDesktopServices, so refused targets reach neither.
 */
#include "platform/ui/system.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QCursor>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/ui_private.h"

namespace platform::ui {

namespace {
int g_beeps = 0;
std::vector<CursorKind> g_cursors;  // overrides, innermost last
}  // namespace

void Beep() {
    ++g_beeps;
    QApplication::beep();
}

int BeepCount() { return g_beeps; }

bool FocusIsEditable() {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus)) return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
    // Not one of the Qt edit controls above: the program's own window that holds the focused
    // widget decides, and no such window means not editable.
    const Window* window = WindowOfWidget(focus);
    return window && window->HasEditableFocus();
}

void OverrideCursor(CursorKind cursor) {
    g_cursors.push_back(cursor);
    QApplication::setOverrideCursor(ToQtCursor(cursor));
}

void RestoreCursor() {
    // A call without a matching override is ignored, which keeps this stack and Qt's at the same
    // depth.
    if (g_cursors.empty()) return;
    g_cursors.pop_back();
    QApplication::restoreOverrideCursor();
}

CursorKind OverriddenCursor() { return g_cursors.empty() ? CursorKind::Arrow : g_cursors.back(); }

Point CursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void SetCursorPos(Point screen) { QCursor::setPos(screen.x, screen.y); }

bool IsHighContrastMode() {
    const char* theme = std::getenv("GTK_THEME");
    if (!theme) return false;
    std::string t(theme);
    // Lowered first, so "HighContrastInverse" becomes "highcontrastinverse" and matches.
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return t.find("highcontrast") != std::string::npos;
}

namespace {
DesktopOpenHook& OpenHook() {
    static DesktopOpenHook hook;
    return hook;
}
}  // namespace

void SetDesktopOpenHook(DesktopOpenHook hook) { OpenHook() = std::move(hook); }

bool IsWebAddress(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    // The host test refuses a bare "http:" and forms such as "mailto:name".
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenWithDesktop(DesktopTarget kind, const std::string& target) {
    QUrl url;
    if (kind == DesktopTarget::WebAddress) {
        if (!IsWebAddress(target)) return false;
        url = QUrl(QString::fromStdString(target), QUrl::StrictMode);
    } else {
        const QFileInfo info(QString::fromStdString(target));
        // The kind must match what is on disk: a file asked for as a Folder (true != false) or a
        // directory asked for as a Document (false != true) is refused.
        if (!info.exists() || (kind == DesktopTarget::Folder) != info.isDir()) return false;
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    if (OpenHook()) return OpenHook()(kind, url.toString().toStdString());
    return QDesktopServices::openUrl(url);
}

}  // namespace platform::ui
