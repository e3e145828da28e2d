#pragma once
// Clicks a control where the navigator sees it: at its centre, and only when the widget
// found at that spot of the screen is the control (or a part of it). A control covered by
// another widget, hidden or outside its window fails the click instead of being pressed
// behind the navigator's back. Needs Qt6::Test.
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <functional>

#include <gtest/gtest.h>

namespace testsupport {

inline QString WidgetName(const QWidget* w) {
    if (w == nullptr) return QStringLiteral("nothing");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The control is seen at `at` (its own coordinates): the widget there is it or its part.
inline ::testing::AssertionResult SeenAt(QWidget* control, const QPoint& at) {
    if (control == nullptr) return ::testing::AssertionFailure() << "no control";
    if (!control->isVisible())
        return ::testing::AssertionFailure() << WidgetName(control).toStdString() << " is not shown";
    QWidget* there = QApplication::widgetAt(control->mapToGlobal(at));
    if (there != control && !control->isAncestorOf(there))
        return ::testing::AssertionFailure()
               << WidgetName(control).toStdString() << " is covered by " << WidgetName(there).toStdString();
    return ::testing::AssertionSuccess();
}

// Clicks `control` at its visible centre with the left button.
inline ::testing::AssertionResult ClickVisible(QWidget* control) {
    if (control == nullptr) return ::testing::AssertionFailure() << "no control";
    const QPoint centre = control->rect().center();
    ::testing::AssertionResult seen = SeenAt(control, centre);
    if (!seen) return seen;
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, centre);
    return ::testing::AssertionSuccess();
}

// Clicks `area` at the pixel `at` (its own coordinates), where the navigator sees it.
inline ::testing::AssertionResult ClickVisibleAt(QWidget* area, const QPoint& at) {
    if (area == nullptr) return ::testing::AssertionFailure() << "no control";
    if (!area->rect().contains(at))
        return ::testing::AssertionFailure()
               << "(" << at.x() << ", " << at.y() << ") lies outside " << WidgetName(area).toStdString();
    ::testing::AssertionResult seen = SeenAt(area, at);
    if (!seen) return seen;
    QTest::mouseMove(area, at);
    QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
    return ::testing::AssertionSuccess();
}

// Clicks `area` at the pixel `aim` gives (its own coordinates) once the spot has come to
// rest under the pointer: the pointer goes there, and while a row or control moved on
// meanwhile (events run while the pointer travels) it goes to the new spot. The press
// follows the last look at once, as the navigator's hand follows the eye.
inline ::testing::AssertionResult ClickVisibleAtRest(QWidget* area, const std::function<QPoint()>& aim) {
    if (area == nullptr) return ::testing::AssertionFailure() << "no control";
    for (int moves = 0; moves < 50; ++moves) {
        const QPoint at = aim();
        if (!area->rect().contains(at))
            return ::testing::AssertionFailure()
                   << "(" << at.x() << ", " << at.y() << ") lies outside " << WidgetName(area).toStdString();
        QTest::mouseMove(area, at);
        if (aim() != at) continue;
        ::testing::AssertionResult seen = SeenAt(area, at);
        if (!seen) return seen;
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, at);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the spot in " << WidgetName(area).toStdString() << " never came to rest";
}

}  // namespace testsupport
