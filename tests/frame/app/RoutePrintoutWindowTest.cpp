// The route printout in the report window, opened with Route > Print: a route that cannot
// be printed out is said so instead of showing the file an earlier printout left, a route
// whose Add was left for another command is still printed, and "Print" on a station
// without a printer tells the officer that nothing was printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>

#include "BayRouteWindowTest.h"
#include "frame/app/AppWindows.h"
#include "mariner/TDbObj.h"
#include "mariner/TDlgFileEdit.h"
#include "mariner/TSymbDlg.h"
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

// R1 drawn and monitored, Add pressed to join a stored route onto it, and the store's list
// then left another way than by its own OK: the route keeps its place in the store, and
// Route > Print prints it.
TEST_F(RoutePrintoutWindowTest, ARouteWhoseAddIsLeftForAnotherCommandIsStillPrinted) {
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    struct Case {
        const char* how;
        std::function<void()> leave;
    } cases[] = {
        {"the Symbol button",
         [&] {
             ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("SymbolBtn"))));
             ASSERT_TRUE(WaitFor([] { return SymbDlg->isVisible(); }));
             ASSERT_TRUE(testsupport::ClickVisible(SymbDlg->btnHide));
         }},
        {"the Route button, monitoring kept",
         [&] {
             boxes.answer_ = BoxAnswer::No;
             ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("RouteBtn"))));
             boxes.answer_ = BoxAnswer::Yes;
         }},
    };
    const std::uint32_t id = PrimaryRoute.id;
    ASSERT_NE(id, 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(testsupport::ClickVisible(Bar("btnAddRt")));
        ASSERT_TRUE(WaitFor([] { return DbObj->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(c.leave());
        Ticks();
        EXPECT_FALSE(DbObj->isVisible());
        EXPECT_EQ(PrimaryRoute.id, id) << "the route lost its place in the store";
        EXPECT_TRUE(form->WpPanel->isVisible()) << "R1 is no longer monitored";
        ASSERT_TRUE(form->RouteBar->isVisible());
        ASSERT_TRUE(testsupport::ClickVisible(Bar("btnPrintRt")));
        ASSERT_TRUE(WaitFor([] { return DlgFileEdit->isVisible(); })) << "R1 was not printed out";
        EXPECT_TRUE(DlgFileEdit->Memo->toPlainText().contains(QStringLiteral("003: ")));
        ASSERT_TRUE(testsupport::ClickVisible(DlgFileEdit->CancelBtn));
    }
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
