#pragma once
// Choosing an entry of a list box as the officer does: the list opened by a click on the
// box, the entry reached with the arrow keys and taken with Enter. Header only; needs
// Qt6::Test.
#include <cstdlib>

#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/EventWait.h"

namespace testsupport {

inline ::testing::AssertionResult ChooseByKeys(QComboBox* box, const QString& entry) {
    if (box == nullptr) return ::testing::AssertionFailure() << "no list box";
    const int index = box->findText(entry);
    if (index < 0) return ::testing::AssertionFailure() << "no entry " << entry.toStdString();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    QAbstractItemView* list = box->view();
    if (!WaitFor([&] { return list->isVisible(); })) return ::testing::AssertionFailure() << "the list did not open";
    const int steps = index - box->currentIndex();
    for (int n = 0; n < std::abs(steps); ++n) QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    if (!WaitFor([&] { return !list->isVisible(); })) return ::testing::AssertionFailure() << "the list stayed open";
    if (box->currentText() != entry)
        return ::testing::AssertionFailure()
               << "the box shows " << box->currentText().toStdString() << ", not " << entry.toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
