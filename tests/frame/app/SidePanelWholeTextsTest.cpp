// The side panel's texts on the 1280 x 1024 console, seen whole where the officer sees
// them: the alarm banner's notice of two lines, the tool pages' captions and the 2D/3D
// page in both languages with the 2D/3D link installed, the depth-recording box in the
// tide button's place, and the rows of the chart-set list.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>

#include "BundledChartWindowTest.h"
#include "ProgramFolderLibraries.h"
#include "ToolPagesAndDaylight.h"
#include "alarms/AlarmCode.h"
#include "frame/app/AppPalette.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/Registry.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WholeTexts.h"

namespace {

const QSize kConsole(1280, 1024);

class SidePanelWholeTextsTest : public BundledChartWindowTest {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(kConsole))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BundledChartWindowTest::SetUp();
        if (HasFatalFailure()) return;
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        BundledChartWindowTest::TearDown();
        RestoreAppPalette();
        link.reset();
    }

    // Shown over the whole console, as the program shows itself there.
    void ShowOnTheConsole(TForm1& f) {
        ASSERT_TRUE(WaitUntilMainWindowShown(f));
        f.showNormal();
        f.setGeometry(0, 0, kConsole.width(), kConsole.height());
        ASSERT_TRUE(WaitFor([&] { return f.width() == kConsole.width() && f.MainPanel->isVisible(); }));
        f.iTimers1Timer1();
    }

    std::unique_ptr<FakeLinkLibrary> link;
};

// A label's text whole in its inner rectangle, every line of it, and the label on the
// screen.
::testing::AssertionResult SeenWhole(const QLabel* label) {
    const QSize needed = QFontMetrics(label->font()).size(0, label->text());
    const QRect room = label->contentsRect();
    const QRect onScreen(label->mapToGlobal(QPoint(0, 0)), label->size());
    if (needed.width() > room.width() || needed.height() > room.height())
        return ::testing::AssertionFailure()
               << "\"" << label->text().toStdString() << "\" needs " << needed.width() << " x " << needed.height()
               << " px, has " << room.width() << " x " << room.height();
    if (!label->screen()->geometry().contains(onScreen))
        return ::testing::AssertionFailure() << "\"" << label->text().toStdString() << "\" lies off the screen";
    return ::testing::AssertionSuccess();
}

// Every shown caption of the tool pages whole in its tab, every tab within the caption
// bar, and the bar within the page control.
::testing::AssertionResult CaptionsWhole(QTabWidget* pages) {
    QTabBar* bar = pages->tabBar();
    if (bar->x() < 0 || bar->geometry().right() >= pages->width())
        return ::testing::AssertionFailure() << "the caption bar reaches beyond the pages";
    const QFontMetrics metrics(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QRect tab = bar->tabRect(i);
        if (!bar->rect().contains(tab))
            return ::testing::AssertionFailure() << "tab \"" << bar->tabText(i).toStdString() << "\" at " << tab.x()
                                                 << ".." << tab.right() << " in a bar " << bar->width() << " px wide";
        if (metrics.horizontalAdvance(bar->tabText(i)) > tab.width())
            return ::testing::AssertionFailure() << "tab \"" << bar->tabText(i).toStdString() << "\" cut";
    }
    return ::testing::AssertionSuccess();
}

// The texts of a page's shown labels, boxes and buttons whole in their rooms.
std::vector<std::string> PageFindings(QWidget* page) {
    std::vector<std::string> found;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString text;
        const int room = testsupport::TextRoom(w, text);
        if (room < 0 || text.trimmed().isEmpty()) continue;
        const int needed = testsupport::WidestLine(QFontMetrics(w->font()), text);
        if (needed > room)
            found.push_back(testsupport::Where(w) + ": \"" + text.toStdString() + "\" needs " + std::to_string(needed) +
                            " px, has " + std::to_string(room));
    }
    return found;
}

// The room a closed list box leaves for the entry it shows.
int EntryRoom(QComboBox* box) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // The entry is drawn a pixel in from each side of the field.
    return field.width() - 2;
}

}  // namespace

// A start on an installation without the weather subscription lists that weather
// downloads are not available; the banner shows the notice's two lines whole on the
// screen.
TEST_F(SidePanelWholeTextsTest, TheBannersNoticeOfTwoLinesIsSeenWhole) {
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.chartset[0] = 1;
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    TForm1& f = OpenMainWindow(form);
    platform::Registry().DeleteValue(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum",
                                     "SystemID");
    {
        HeldDrawing held;
        f.iTimers1Timer3();
    }
    ASSERT_TRUE(WaitFor([] { return ChartReady.load() || FatalErrorShown; }));
    f.iTimers1Timer3();
    f.iTimers1Timer3();
    ASSERT_TRUE(StartupComplete && !FatalErrorShown);
    StopMessageTimers(f);
    ASSERT_NO_FATAL_FAILURE(ShowOnTheConsole(f));
    ASSERT_TRUE(f.Notice->isVisible());
    ASSERT_TRUE(f.Notice->text().contains(QLatin1Char('\n'))) << f.Notice->text().toStdString();
    ASSERT_TRUE(f.Notice->text().contains(QStringLiteral("not available"))) << f.Notice->text().toStdString();
    EXPECT_TRUE(SeenWhole(f.Notice));
}

// With the 2D/3D link installed the tool pages have eight captions, and the 2D/3D page
// its controls: in English and in Norwegian, chosen with the Setup page's box, every
// caption is seen whole across the side panel, the Log page opens by its caption where it
// is seen, and the 2D/3D page's texts are whole.
TEST_F(SidePanelWholeTextsTest, TheToolPagesAndThe3DPageReadWholeInBothLanguages) {
    link = std::make_unique<FakeLinkLibrary>(folder.Path());
    TForm1& f = Start();
    ASSERT_NO_FATAL_FAILURE(ShowOnTheConsole(f));
    ASSERT_TRUE(f.ToolDlg->isTabVisible(TForm1::kPage3D)) << "the start did not take the 2D/3D link";
    for (const char* language : {"norsk", "english"}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(f, language));
        EXPECT_TRUE(CaptionsWhole(f.ToolDlg));
        ASSERT_NO_FATAL_FAILURE(OpenToolPage(f, TForm1::kPageLog));
        ASSERT_NO_FATAL_FAILURE(OpenToolPage(f, TForm1::kPage3D));
        const auto* colour = f.Tab3D->findChild<QLabel*>(QStringLiteral("tx3DCont"));
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->text(), QString::fromUtf8(std::string(language) == "norsk" ? "Farge" : "Colour"));
        const auto* exaggeration = f.Tab3D->findChild<QLabel*>(QStringLiteral("tx3DDepth"));
        ASSERT_NE(exaggeration, nullptr);
        EXPECT_EQ(exaggeration->text(),
                  QString::fromUtf8(std::string(language) == "norsk" ? "Overdrivelse" : "Exaggeration"));
        const std::vector<std::string> findings = PageFindings(f.Tab3D);
        EXPECT_TRUE(findings.empty()) << testsupport::Joined(findings);
    }
}

// The depth-recording box that takes the tide button's place with the 2D/3D link shows
// each of its entries whole.
TEST_F(SidePanelWholeTextsTest, TheDepthRecordingBoxShowsItsEntriesWhole) {
    link = std::make_unique<FakeLinkLibrary>(folder.Path());
    TForm1& f = Start();
    ASSERT_NO_FATAL_FAILURE(ShowOnTheConsole(f));
    QComboBox* box = f.findChild<QComboBox*>(QStringLiteral("cmbDepthSave"));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible()) << "the start did not take the 2D/3D link";
    EXPECT_FALSE(f.btnTide->isVisible());
    const QFontMetrics metrics(box->font());
    for (int i = 0; i < box->count(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(box->itemText(i)), EntryRoom(box))
            << "\"" << box->itemText(i).toStdString() << "\"";
    // It lies beside the depth readout and the GPS readout, over neither.
    EXPECT_FALSE(box->geometry().intersects(f.txGPS->geometry()));
}

// Four chart databases in the Setup page's list, with as many rows in sight as the alarm
// type gives: the rows in sight are whole (a row the list has no room for is scrolled to,
// never shown half), and the list ends above the draught.
struct ChartSetListCase {
    const char* name;
    std::uint8_t alarmType;
    int rowsInSight;
};

class ChartSetListTest : public SidePanelWholeTextsTest, public ::testing::WithParamInterface<ChartSetListCase> {};

TEST_P(ChartSetListTest, TheRowsInSightAreWhole) {
    const ChartSetListCase& c = GetParam();
    for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
        std::string error;
        ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / (std::string(name) + ".db"), &error))
            << error;
    }
    TForm1& f = Start([&](SettingsRecordData& s) { s.AlarmSoundOutput = c.alarmType; });
    ASSERT_NO_FATAL_FAILURE(ShowOnTheConsole(f));
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(f, TForm1::kPageSetup));
    QListWidget* list = f.cklDataSet;
    ASSERT_EQ(list->count(), 4);
    const QRect sight = list->viewport()->rect();
    int whole = 0;
    for (int row = 0; row < list->count(); ++row) {
        const QRect shown = list->visualItemRect(list->item(row));
        if (!shown.intersects(sight)) continue;
        EXPECT_TRUE(sight.contains(shown)) << "row \"" << list->item(row)->text().toStdString() << "\" shown "
                                           << (shown & sight).height() << " of " << shown.height() << " px";
        ++whole;
    }
    EXPECT_EQ(whole, c.rowsInSight);
    const QWidget* draught = f.TabSetup->findChild<QWidget*>(QStringLiteral("txDraught"));
    ASSERT_NE(draught, nullptr);
    EXPECT_LE(list->geometry().bottom(), draught->y());
}

INSTANTIATE_TEST_SUITE_P(AlarmTypes, ChartSetListTest,
                         ::testing::Values(ChartSetListCase{"ThreeRows", 0, 3}, ChartSetListCase{"AllFour", 1, 4}),
                         [](const ::testing::TestParamInfo<ChartSetListCase>& info) {
                             return std::string(info.param.name);
                         });
