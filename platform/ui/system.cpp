#include "platform/ui/system.h"

#include <QtGui/QCursor>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform::ui {

namespace {
int g_beeps = 0;
std::vector<CursorKind> g_cursors;  // overrides, innermost last

QCursor ToCursor(CursorKind c) {
    switch (c) {
    case CursorKind::Wait: return QCursor(Qt::WaitCursor);
    case CursorKind::Hand: return QCursor(Qt::PointingHandCursor);
    case CursorKind::Move: return QCursor(Qt::SizeAllCursor);
    case CursorKind::Arrow: break;
    }
    return QCursor(Qt::ArrowCursor);
}
}  // namespace

void Beep() {
    ++g_beeps;
    QApplication::beep();
}

int BeepCount() { return g_beeps; }

void OverrideCursor(CursorKind cursor) {
    g_cursors.push_back(cursor);
    QApplication::setOverrideCursor(ToCursor(cursor));
}

void RestoreCursor() {
    if (g_cursors.empty()) return;
    g_cursors.pop_back();
    QApplication::restoreOverrideCursor();
}

CursorKind OverriddenCursor() { return g_cursors.empty() ? CursorKind::Arrow : g_cursors.back(); }

Point CursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

bool IsHighContrastMode() {
    const char* theme = std::getenv("GTK_THEME");
    if (!theme) return false;
    std::string t(theme);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return t.find("highcontrast") != std::string::npos;
}

}  // namespace platform::ui
