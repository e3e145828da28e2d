#include "frame/app/BottomLeftStack.h"

#include <algorithm>
#include <initializer_list>

#include <QWidget>

#include "frame/app/AppWindows.h"

namespace {

void StackOn(QWidget* window, std::initializer_list<QWidget*> stack) {
    if (window == nullptr || !window->isVisible()) return;
    const QRect placed = window->frameGeometry();
    int top = placed.bottom() + 1;
    for (QWidget* other : stack) {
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

}  // namespace

void StackAtBottomLeft(QWidget* window) {
    StackOn(window,
            {static_cast<QWidget*>(DockingForm), static_cast<QWidget*>(RadarDlg), static_cast<QWidget*>(ReplayDlg)});
}

bool StandsOnBottomWindows(const QWidget* window) {
    return window != nullptr &&
           (window == static_cast<const QWidget*>(WpDlg) || window == static_cast<const QWidget*>(NavtexDlg) ||
            window == static_cast<const QWidget*>(WeatherDlg2));
}

void StackOnBottomWindows(QWidget* window) {
    if (!StandsOnBottomWindows(window)) return;
    StackOn(window,
            {static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(NavtexDlg), static_cast<QWidget*>(WeatherDlg2)});
}
