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
