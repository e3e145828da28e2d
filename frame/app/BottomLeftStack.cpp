#include "frame/app/BottomLeftStack.h"

#include <algorithm>

#include <QWidget>

#include "frame/app/AppWindows.h"

void StackAtBottomLeft(QWidget* window) {
    if (window == nullptr || !window->isVisible()) return;
    const QRect placed = window->frameGeometry();
    int top = placed.bottom() + 1;
    for (QWidget* other :
         {static_cast<QWidget*>(DockingForm), static_cast<QWidget*>(RadarDlg), static_cast<QWidget*>(ReplayDlg)}) {
        if (other == nullptr || other == window || !other->isVisible()) continue;
        const QRect o = other->frameGeometry();
        // Side by side with the window, and reaching into its rows or below them.
        const bool sameColumn = o.left() <= placed.right() && o.right() >= placed.left();
        if (sameColumn && o.bottom() >= placed.top()) top = std::min(top, o.top());
    }
    const int y = top - placed.height();
    // A stack taller than the screen keeps the window where it was shown.
    if (y < placed.top() && y >= 0) window->move(placed.left(), y);
}
