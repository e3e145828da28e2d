// The route questions and warnings take the pointer 25 pixels left of and 60 below the
// middle of the screen before they open: a real box comes up there, whichever window of
// the workstation was active, so that the pointer rests on the box and not on the chart.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "../support/WidgetApplication.h"
#include "platform/libs/MessageBox.h"

namespace {

TEST(RouteQuestionBoxTest, BoxesComeUpUnderTheMessagePositionWhicheverWindowIsActive) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    SetMessageBoxHandler({});
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPoint pointer = screen->geometry().center() + QPoint(-25, 60);

    // Small windows near the corners have the focus, as the route bar or a docked window would.
    const QRect area = screen->geometry();
    const QPoint corners[] = {area.topLeft() + QPoint(10, 10), area.bottomRight() - QPoint(200, 150)};
    for (const QPoint& corner : corners) {
        SCOPED_TRACE(testing::Message() << "active window at " << corner.x() << ", " << corner.y());
        QWidget active;
        active.setGeometry(QRect(corner, QSize(120, 80)));
        active.show();
        active.activateWindow();
        QRect seen;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            seen = box->frameGeometry();
            box->button(QMessageBox::Yes)->click();
        });
        answer.start();
        const BoxAnswer answered = ShowMessageBox("The monitored route will be dropped. Continue?", "Route",
                                                  BoxIcon::Question, BoxButtons::YesNo);
        answer.stop();
        EXPECT_EQ(answered, BoxAnswer::Yes);
        EXPECT_TRUE(seen.contains(pointer))
            << "box at " << seen.x() << ", " << seen.y() << " size " << seen.width() << " x " << seen.height()
            << "; pointer at " << pointer.x() << ", " << pointer.y();
    }
}

}  // namespace
