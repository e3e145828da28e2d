#include "frame/app/BottomLeftStack.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "frame/app/AppWindows.h"

namespace {

template <typename Stack>
void StackOn(QWidget* window, const Stack& stack) {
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

// The route table, the NAVTEX window and the weather panel as they were shown, the
// earliest first.
std::vector<QPointer<QWidget>>& ShownOrder() {
    static std::vector<QPointer<QWidget>> order;
    return order;
}

}  // namespace

void StackAtBottomLeft(QWidget* window) {
    StackOn(window, std::initializer_list<QWidget*>{static_cast<QWidget*>(DockingForm), static_cast<QWidget*>(RadarDlg),
                                                    static_cast<QWidget*>(ReplayDlg)});
    // The replay window stands on the route table, the NAVTEX window and the weather panel
    // too, leaving their strips and column heads in sight.
    if (window != nullptr && window == static_cast<QWidget*>(ReplayDlg))
        StackOn(window, std::initializer_list<QWidget*>{static_cast<QWidget*>(WpDlg), static_cast<QWidget*>(NavtexDlg),
                                                        static_cast<QWidget*>(WeatherDlg2)});
    // A report open at the chart's bottom-left (beside a wide alarm list) stands on the
    // window instead of lying under it with its buttons covered.
    QWidget* report = DlgFileEdit;
    if (window == nullptr || !window->isVisible() || report == nullptr || !report->isVisible()) return;
    const QRect under = window->frameGeometry();
    const QRect placed = report->frameGeometry();
    if (!placed.intersects(under)) return;
    const int y = under.top() - placed.height();
    if (y >= 0) report->move(placed.left(), y);
}

bool StandsOnBottomWindows(const QWidget* window) {
    return window != nullptr &&
           (window == static_cast<const QWidget*>(WpDlg) || window == static_cast<const QWidget*>(NavtexDlg) ||
            window == static_cast<const QWidget*>(WeatherDlg2));
}

void StackOnBottomWindows(QWidget* window) {
    if (!StandsOnBottomWindows(window)) return;
    std::vector<QPointer<QWidget>>& order = ShownOrder();
    order.erase(std::remove_if(order.begin(), order.end(),
                               [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); }),
                order.end());
    if (window->isVisible() && std::find(order.begin(), order.end(), window) == order.end()) order.emplace_back(window);
    // Each stands on those shown before it: one that moves or grows (a language's longer
    // texts, the route table's keys) lifts the later ones instead of climbing over them.
    std::vector<QWidget*> earlier;
    for (const QPointer<QWidget>& w : order) {
        StackOn(w.data(), earlier);
        earlier.push_back(w.data());
    }
}
