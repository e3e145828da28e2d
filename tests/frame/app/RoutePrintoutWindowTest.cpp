// The route printout in the report window, opened with Route > Print: a route that cannot
// be printed out is said so instead of showing the file an earlier printout left, and
// "Print" on a station without a printer tells the officer that nothing was printed.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>

#include "BayRouteWindowTest.h"
#include "frame/app/AppWindows.h"
#include "mariner/TDlgFileEdit.h"
#include "tests/support/VisibleClick.h"

namespace {

class RoutePrintoutWindowTest : public BayRouteWindowTest {
protected:
    // The warning boxes shown since the test began, by their texts.
    bool Warned(const std::string& text) const {
        for (const MessageBoxRequest& box : boxes.boxes)
            if (box.text == text && box.icon == BoxIcon::Warning) return true;
        return false;
    }
};

TEST_F(RoutePrintoutWindowTest, AnUnprintableRouteIsSaidSoInsteadOfAnEarlierPrintout) {
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    // R1's printout in the window, then the window closed.
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnPrintRt")));
    ASSERT_TRUE(WaitFor([] { return DlgFileEdit->isVisible(); }));
    const QString r1 = DlgFileEdit->Memo->toPlainText();
    ASSERT_TRUE(r1.contains(QStringLiteral("003: "))) << r1.toStdString();
    ASSERT_TRUE(testsupport::ClickVisible(DlgFileEdit->CancelBtn));
    ASSERT_FALSE(DlgFileEdit->isVisible());
    ASSERT_FALSE(Bar("btnPrintRt")->isChecked());

    // R2 holds no route: its printout cannot be made.
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnR2")));
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnPrintRt")));
    EXPECT_TRUE(Warned("The route printout was not made: the current route is not a stored route with waypoints."))
        << "no word that the printout was not made";
    EXPECT_FALSE(DlgFileEdit->isVisible() && DlgFileEdit->Memo->toPlainText() == r1) << "R1's printout is shown for R2";
    EXPECT_FALSE(DlgFileEdit->isVisible());
    EXPECT_FALSE(Bar("btnPrintRt")->isChecked()) << "Print stays down with nothing shown";
}

TEST_F(RoutePrintoutWindowTest, PrintWithoutAPrinterTellsTheOfficer) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this station has a printer";
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnPrintRt")));
    ASSERT_TRUE(WaitFor([] { return DlgFileEdit->isVisible(); }));

    ASSERT_TRUE(testsupport::ClickVisible(DlgFileEdit->PrintBtn));
    EXPECT_TRUE(Warned("Nothing was printed: no printer could be used.")) << "nothing said when nothing was printed";
    // The printout stays in the window for another try.
    EXPECT_TRUE(DlgFileEdit->isVisible());
    EXPECT_TRUE(DlgFileEdit->Memo->toPlainText().contains(QStringLiteral("003: ")));
}

}  // namespace
