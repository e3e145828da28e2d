// The Setup and Data pages of the workstation as it starts and as the officer uses them:
// the Data page shows the start's mode In as its controls say, a value typed and ended
// with Return stays in its box (the chart does not take the Return as a click), and the
// refusals of a typed draught or offset, and the panel of a turn that does not fit, are
// worded in the language in use.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "RunningWorkstation.h"
#include "frame/core/ShipDraught.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/TypedKeys.h"
#include "tests/support/VisibleClick.h"

namespace {

using namespace runningworkstation;
using testsupport::ClickVisible;
using testsupport::ClickVisibleAt;

class SetupAndDataPagesStarted : public RunningWorkstationFixture {
protected:
    void InstallLanguageFiles() {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // Started, placed by a fix and on the screen.
    TForm1& Started(const std::function<void(SettingsRecordData&)>& settings = {}) {
        TForm1& f = Start(settings);
        EXPECT_TRUE(FirstFix(kStartLat, kStartLon));
        EXPECT_TRUE(WaitUntilShown());
        return f;
    }
    // A tool page opened by its tab, as the officer does.
    void OpenPage(int page) {
        if (!form->ToolDlg->isVisible()) {
            ASSERT_TRUE(ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* tabs = form->ToolDlg->tabBar();
        ASSERT_TRUE(ClickVisibleAt(tabs, tabs->tabRect(page).center()));
        ASSERT_EQ(form->ToolDlg->currentIndex(), page);
    }
    // `text` typed into `box` (its text replaced) and ended with Return.
    void TypeAndReturn(QLineEdit* box, const QString& text, bool replace = true) {
        ASSERT_TRUE(ClickVisible(box));
        if (replace) {
            box->selectAll();
        } else {
            box->setCursorPosition(0);
        }
        testsupport::TypeKeys(box, text);
        testsupport::EndEntry(box, Qt::Key_Return);
    }
    std::string LastBoxText() const { return boxes.boxes.empty() ? std::string() : boxes.boxes.back().text; }
};

TEST_F(SetupAndDataPagesStarted, TheDataPageStartsInModeInWithoutDateOrDisplaySelection) {
    TForm1& f = Started([](SettingsRecordData& s) { s.DataSelectionBits = 2; });  // display selection stored
    ASSERT_NO_FATAL_FAILURE(OpenPage(TForm1::kPageData));
    EXPECT_TRUE(f.rbDataIn->isChecked());
    EXPECT_EQ(+SettingsRecord.DataCopyMode, 1);
    // What mode In allows: all objects, no date limit, every kind of object.
    EXPECT_FALSE(f.dtCopyFrom->isVisible()) << "mode In copies whatever the date";
    EXPECT_FALSE(f.rbDataShown->isEnabled());
    EXPECT_TRUE(f.rbDataAll->isChecked());
    EXPECT_EQ(SettingsRecord.DataSelectionBits & 3, 1);
    // Out, as the officer clicks it, brings the date and the display selection.
    ASSERT_TRUE(ClickVisible(f.rbDataOut));
    EXPECT_TRUE(f.dtCopyFrom->isVisible());
    EXPECT_TRUE(f.rbDataShown->isEnabled());
}

TEST_F(SetupAndDataPagesStarted, ADraughtEndedWithReturnLeavesTheChartWhereItIs) {
    TForm1& f = Started();
    ASSERT_TRUE(AutoBtn()->isChecked());
    ASSERT_TRUE(CurrentPicture());
    // The pointer has crossed the chart: the chart cursor stands off the ship.
    const QPoint off(f.MapBox->width() / 5, f.MapBox->height() / 5);
    QTest::mouseMove(f.MapBox, off);
    f.iTimers1Timer1();
    std::int32_t lon0 = 0, lat0 = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon0, lat0));

    ASSERT_NO_FATAL_FAILURE(OpenPage(TForm1::kPageSetup));
    ASSERT_NO_FATAL_FAILURE(TypeAndReturn(f.edDraught, QStringLiteral("4.5")));
    EXPECT_EQ(ShipDraughtsDm.draughtDm, 45);
    for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(CurrentPicture());
    EXPECT_TRUE(AutoBtn()->isChecked()) << "the chart still follows the ship";
    std::int32_t lon1 = 0, lat1 = 0;
    ASSERT_TRUE(f.Chart()->ViewCentre(ChartViewId::Main, lon1, lat1));
    EXPECT_EQ(lon1, lon0);
    EXPECT_EQ(lat1, lat0);
}

TEST_F(SetupAndDataPagesStarted, TypedDraughtAndOffsetRefusalsSpeakTheLanguageInUse) {
    InstallLanguageFiles();
    TForm1& f = Started([](SettingsRecordData& s) { s.language = 1; });  // english, norsk
    ASSERT_EQ(f.cmbLanguage->currentText(), QStringLiteral("norsk"));
    const struct Case {
        const char* language;
        const char* offsetLabel;
        const char* draught;  // the box's text for "75"
        const char* offset;   // the box's text for "01.30' Q" in the north box
        const char* caption;
        const char* invalidTurn;  // the panel of a turn that does not fit
    } cases[] = {
        {"norsk", "Forsk. N/S",
         "Dypgang: \"75\" tas ikke.\nSkriv en verdi fra 1.0 til 50.0 m, med høyst 1 desimal.\nVerdien er uendret.",
         "Forsk. N/S: \"01.30' Q\" tas ikke.\nSkriv bueminutter fra 00.00 til 99.99 med N eller S.\n"
         "Forskyvningen er uendret.",
         "Verdien tas ikke", "Ugyldig sving !"},
        {"english", "Offset N/S",
         "Draught: \"75\" is not taken.\nType a value from 1.0 to 50.0 m, with at most 1 decimal.\nThe value is "
         "unchanged.",
         "Offset N/S: \"01.30' Q\" is not taken.\nType minutes of arc from 00.00 to 99.99 with N or S.\n"
         "The offset is unchanged.",
         "Value not taken", "Invalid turn !"},
    };
    ASSERT_NO_FATAL_FAILURE(OpenPage(TForm1::kPageSetup));
    ASSERT_TRUE(ClickVisible(f.btnPosOffset));
    ASSERT_TRUE(f.mePosOffsN->isVisible());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(testsupport::ChooseByKeys(f.cmbLanguage, QString::fromLatin1(c.language)));
        const auto* label = f.OffsetPanel->findChild<QLabel*>(QStringLiteral("txOffsN"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), c.offsetLabel);
        const auto* turn = f.WpErrPanel->findChild<QLabel*>(QStringLiteral("lbWpErr"));
        ASSERT_NE(turn, nullptr);
        EXPECT_EQ(turn->text().toStdString(), c.invalidTurn);

        boxes.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(TypeAndReturn(f.edDraught, QStringLiteral("75")));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(LastBoxText(), c.draught);
        EXPECT_EQ(boxes.boxes.back().caption, c.caption);

        boxes.boxes.clear();
        ASSERT_NO_FATAL_FAILURE(TypeAndReturn(f.mePosOffsN, QStringLiteral("0130Q"), false));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(LastBoxText(), c.offset);
        EXPECT_EQ(boxes.boxes.back().caption, c.caption);
        EXPECT_EQ(f.mePosOffsN->text(), QStringLiteral("00.00' N")) << "the offset is unchanged";
    }
}

}  // namespace
