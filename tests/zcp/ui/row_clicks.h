// Clicks on a report-list row as the user makes them (the layer's SelectRow is silent,
// like a program's own selection).
#pragma once

#include <QtTest/QTest>
#include <QtWidgets/QTreeWidget>

#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace tessaro {

inline void ClickRow(platform::ui::Window& window, int listId, int row, bool doubleClick = false) {
    auto* tree = qobject_cast<QTreeWidget*>(platform::ui::NativeItem(window, listId));
    if (!tree || row < 0 || row >= tree->topLevelItemCount()) return;
    const QPoint at = tree->visualItemRect(tree->topLevelItem(row)).center();
    if (doubleClick) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    } else {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
}

}  // namespace tessaro
