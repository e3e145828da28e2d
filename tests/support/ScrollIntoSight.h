#pragma once
// Brings a control of a scroll area whole into sight as the officer does: clicks on the
// arrows of the scroll bar that lies towards it. A control wider than the view counts as
// in sight with its start and its whole height. Needs Qt6::Widgets and Qt6::Test; GUI thread.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include "tests/support/VisibleClick.h"

namespace testsupport {

inline bool InSightIn(const QScrollArea* scroll, const QWidget* w) {
    const QRect seen = w->visibleRegion().boundingRect();
    const int view = scroll != nullptr ? scroll->viewport()->width() : 1 << 20;
    return seen == w->rect() ||
           (w->width() > view && seen.height() == w->height() && seen.left() == 0 && !seen.isEmpty());
}

inline void ScrollIntoSight(QScrollArea* scroll, QWidget* control) {
    if (scroll == nullptr) return;
    // The scroll bars show and hide with the page's size once the events are handled.
    QApplication::processEvents();
    for (int click = 0; click < 200 && !InSightIn(scroll, control); ++click) {
        const QRect at(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        const QRect view = scroll->viewport()->rect();
        const bool vertical = at.top() < view.top() || at.bottom() > view.bottom();
        QScrollBar* bar = vertical ? scroll->verticalScrollBar() : scroll->horizontalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << control->objectName().toStdString() << " out of sight with no scroll bar";
        // A control wider than the view comes in with its start.
        const bool forward = vertical
                                 ? at.bottom() > view.bottom()
                                 : (at.width() > view.width() ? at.left() > view.left() : at.right() > view.right());
        const QPoint arrow = vertical ? QPoint(bar->width() / 2, forward ? bar->height() - 3 : 2)
                                      : QPoint(forward ? bar->width() - 3 : 2, bar->height() / 2);
        ASSERT_TRUE(SeenAt(bar, arrow));
        QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
        QApplication::processEvents();
    }
}

// The point of `control` the officer clicks: its middle, or, only in part in sight, near
// the start of the part seen (where a check box or a radio button has its mark).
inline QPoint ClickPoint(const QWidget* control) {
    const QRect seen = control->visibleRegion().boundingRect();
    if (seen == control->rect()) return seen.center();
    return QPoint(seen.left() + std::min(8, seen.width() / 2), seen.center().y());
}

}  // namespace testsupport
