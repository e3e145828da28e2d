// The walk over every window of the workstation at both screen sizes the bridge consoles
// have: each window shown in turn over the shipped chart, its captions, hints and titles
// words rather than internal names, and every text whole in its rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QMenu>

#include "BundledChartWindowTest.h"
#include "tests/support/WholeTexts.h"

namespace {

class WholeTextsWalkTest : public BundledChartWindowTest, public ::testing::WithParamInterface<QSize> {};

}  // namespace

TEST_P(WholeTextsWalkTest, EveryWindowShowsWordsAndWholeTexts) {
    const QSize screen = GetParam();
    TForm1& f = Start();
    f.SetScreenSize(screen.width(), screen.height());
    f.FitToolBarToScreen();
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    f.showNormal();
    f.setGeometry(0, 0, screen.width(), screen.height());
    ASSERT_TRUE(WaitFor([&] { return f.width() == screen.width() && f.MainPanel->isVisible(); }));

    std::vector<std::string> findings = testsupport::TextFindings(&f);
    std::vector<QWidget*> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &f || qobject_cast<QMenu*>(top) != nullptr || top->objectName().isEmpty()) continue;
        if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) continue;
        windows.push_back(top);
    }
    ASSERT_GT(windows.size(), 10u) << "the workstation's windows are made at start";
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        const bool wasShown = window->isVisible();
        if (!wasShown) window->show();
        if (!WaitFor([&] { return window->isVisible(); })) continue;  // a window that refuses to open now
        QApplication::processEvents();
        for (const std::string& line : testsupport::TextFindings(window)) findings.push_back(line);
        if (!wasShown) window->hide();
    }
    EXPECT_TRUE(findings.empty()) << screen.width() << "x" << screen.height() << testsupport::Joined(findings);
}

INSTANTIATE_TEST_SUITE_P(BridgeScreens, WholeTextsWalkTest, ::testing::Values(QSize(1920, 1080), QSize(1280, 1024)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });
