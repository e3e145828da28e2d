// The chart object the Manual Update window acts on is ringed on the main chart as the
// navigator sees it: the window opened from the Setup list, a buoy clicked on the chart.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "RunningWorkstation.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/ManualUpdateManager.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "platform/chartengine/ColourTokens.h"
#include "tests/support/VisibleClick.h"

namespace {

// Annapolis Harbor Lighted Buoy 2 of the bundled chart, laid all year.
constexpr geodesy::LatLon kBuoy{38.9418108, -76.4261103};

class ManualUpdateHighlight : public RunningWorkstationFixture {
protected:
    // Pixels of the colour within `radius` of `at` in the chart picture the navigator sees.
    int ColourNear(const QColor& colour, QPoint at, int radius) {
        const QImage& image = form->Frame().ChartBitmap();
        int n = 0;
        for (int y = at.y() - radius; y <= at.y() + radius; ++y)
            for (int x = at.x() - radius; x <= at.x() + radius; ++x)
                if (image.rect().contains(x, y) && image.pixelColor(x, y).rgb() == colour.rgb()) ++n;
        return n;
    }
    // "Manual updates" of the Setup page's list, chosen with the keys after a click.
    void OpenManualUpdates() {
        QTabBar* pages = form->ToolDlg->tabBar();
        ASSERT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(TForm1::kPageSetup).center()));
        QComboBox* list = form->cmbSetup;
        const int entry = list->findText(QStringLiteral("Manual updates"));
        ASSERT_GT(entry, 0);
        ASSERT_TRUE(testsupport::ClickVisible(list));
        ASSERT_TRUE(WaitFor([&] { return list->view()->isVisible(); }));
        for (int n = list->currentIndex(); n < entry; ++n) QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([] { return FormMU != nullptr && FormMU->isVisible(); }));
    }
};

TEST_F(ManualUpdateHighlight, DISABLED_ABuoyClickedForTheManualUpdateIsRingedOnTheMainChart) {
    TForm1& f = Start();
    // A new installation with a position input shows its window with the first fix; the
    // ship lies well away from the buoy.
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    // The navigator looks at the buoy closely.
    const geodesy::UnitPoint buoy = geodesy::ToUnits(kBuoy);
    IChartViewForDisplay* display = f.Chart()->DisplayView(ChartViewId::Main);
    display->BeginUpdate();
    f.Chart()->CentreOn(ChartViewId::Main, buoy.lon, buoy.lat);
    display->SetScale(20000, 0);
    display->EndUpdate(false);
    ASSERT_TRUE(NextPicture());
    ASSERT_TRUE(CurrentPicture());
    IntPoint pixel;
    ASSERT_TRUE(display->PositionToPixel(buoy, pixel));
    const QPoint at(pixel.x, pixel.y);
    const QColor red = QColor::fromRgb(Core().View(ChartViewId::Main)->ColourTable()[chartengine::CHRED]);
    // The ring (radius 12 around a point) lies within 16 pixels of the buoy.
    const int before = ColourNear(red, at, 16);

    ASSERT_NO_FATAL_FAILURE(OpenManualUpdates());
    ASSERT_TRUE(testsupport::ClickVisibleAt(f.MapBox, at));
    ASSERT_NE(FormMU->Manager()->HighlightedReference(), chartengine::Guid{}) << "the click picked no object";
    ASSERT_TRUE(NextPicture());
    ASSERT_TRUE(CurrentPicture());
    EXPECT_GT(ColourNear(red, at, 16), before + 30) << "no ring around the picked buoy on the main chart";
}

}  // namespace
