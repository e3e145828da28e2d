// The route printout in the report window, opened with Route > Print: a route that cannot
// be printed out is said so instead of showing the file an earlier printout left, a route
// whose Add was left for another command is still printed, "Print" on a station without a
// printer tells the officer that nothing was printed, and in Norwegian the printout's date
// and words are Norwegian.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include <QDate>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>

#include "BayRouteWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "frame/app/AppWindows.h"
#include "mariner/TDbObj.h"
#include "mariner/TDlgFileEdit.h"
#include "mariner/TSymbDlg.h"
#include "platform/win/IniFile.h"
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

// Norwegian chosen in the Setup page's language box, Route > Print: the printout's date
// names the day and month in Norwegian, its column heads and total are the Norwegian
// file's, with no English heading left, and the total distance still ends in the legs'
// distance column under its longer caption.
TEST_F(RoutePrintoutWindowTest, InNorwegianThePrintoutsDateAndWordsAreNorwegian) {
    const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
    for (const char* name : {"english.lng", "norsk.lng"})
        std::filesystem::copy_file(assets / name, folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(testsupport::ClickVisible(Bar("btnPrintRt")));
    ASSERT_TRUE(WaitFor([] { return DlgFileEdit->isVisible(); }));

    const platform::IniFile norsk(folder.Path() / "norsk.lng");
    const QStringList lines = DlgFileEdit->Memo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8) << DlgFileEdit->Memo->toPlainText().toStdString();
    const QLocale norwegian(QLocale::NorwegianBokmal, QLocale::Norway);
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(lines[0].startsWith(norwegian.dayName(today.dayOfWeek()))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(norwegian.monthName(today.month()))) << lines[0].toStdString();
    EXPECT_TRUE(lines.contains(QString::fromStdString(norsk.ReadString("RoutePrint", "1", "(none)"))))
        << DlgFileEdit->Memo->toPlainText().toStdString();
    for (const char* english : {"Lat.", "Lon.", "Leg time", "Total:"})
        EXPECT_FALSE(DlgFileEdit->Memo->toPlainText().contains(QString::fromLatin1(english))) << english;
    const QString caption = QString::fromStdString(norsk.ReadString("RoutePrint", "2", "(none)"));
    QString total;
    for (const QString& line : lines)
        if (line.startsWith(caption)) total = line;
    ASSERT_FALSE(total.isEmpty()) << DlgFileEdit->Memo->toPlainText().toStdString();
    // "Total:" and its distance take 39 characters, the legs' distances end there too.
    EXPECT_EQ(total.indexOf(QStringLiteral(" Nm")), 39) << total.toStdString();
}

}  // namespace
