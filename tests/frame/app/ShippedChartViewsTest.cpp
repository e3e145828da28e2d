// The main chart of the running workstation over the chart it ships (US4MD81M): its
// colours come from the colour tables of the program folder, by day and by night; the
// legend names the cell's magnetic variation and its tab marks the cell on the chart;
// the chart box shows the busy cursor while a picture is drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QCursor>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "../../support/VisibleClick.h"
#include "BundledChartWindowTest.h"
#include "ColourTableFiles.h"
#include "chartdata/windows/TLegend.h"
#include "chartview/MapView.h"
#include "chartview/TMapLegendData.h"
#include "frame/app/AppWindows.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/WorldChart.h"

namespace {

constexpr double kChannelLat = 38.95, kChannelLon = -76.40;
constexpr double kNorthEdgeLat = 39.05;  // the cell ends at 39.053 N

bool SameRgb(QRgb a, QRgb b) { return (a & 0xFFFFFFu) == (b & 0xFFFFFFu); }

class ShippedChartViewsTest : public BundledChartWindowTest {
protected:
    MapView* MainView() { return dynamic_cast<ChartCoreAdapter*>(form->Chart())->View(ChartViewId::Main); }
    QRgb ChartPixelAt(double lat, double lon) {
        IntPoint p;
        EXPECT_TRUE(form->Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits({lat, lon}), p));
        return form->Frame().ChartBitmap().pixel(p.x, p.y);
    }
    // The depth-area token drawn in `colour`, by the view's colours; none when no
    // depth area has it.
    std::optional<chartengine::ColourToken> DepthTokenOf(QRgb colour) {
        const chartengine::ColourTable table = MainView()->ColourTable();
        for (chartengine::ColourToken t :
             {chartengine::DEPIT, chartengine::DEPVS, chartengine::DEPMS, chartengine::DEPMD, chartengine::DEPDW})
            if (SameRgb(table[t], colour)) return t;
        return std::nullopt;
    }
    // The legend shown from the Chart page's button, clicked where the side panel shows
    // it, its list filled by display ticks.
    TLegend* ShowLegend() {
        // The tick after the one that takes a picture takes its scale answers, the legend's
        // datasets among them.
        EXPECT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return Legend != nullptr && !Legend->LegendData().empty();
        }));
        if (!form->ToolDlg->isVisible())
            EXPECT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        QTabBar* pages = form->ToolDlg->tabBar();
        EXPECT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(TForm1::kPageChart).center()));
        EXPECT_TRUE(testsupport::ClickVisible(form->btnLegend));
        EXPECT_TRUE(Legend != nullptr && Legend->isVisible());
        return Legend;
    }
    // Clicks the legend's tab named `text` where it is seen; `tab` is its index.
    void ChooseTab(TLegend* legend, const QString& text, int* tab) {
        *tab = -1;
        for (int i = 0; i < legend->tcDataSet->count(); ++i)
            if (legend->tcDataSet->tabText(i) == text) *tab = i;
        ASSERT_GE(*tab, 0) << "no tab " << text.toStdString();
        ASSERT_TRUE(testsupport::ClickVisibleAt(legend->tcDataSet, legend->tcDataSet->tabRect(*tab).center()));
        ASSERT_EQ(legend->tcDataSet->currentIndex(), *tab);
    }
};

TEST_F(ShippedChartViewsTest, TheChartIsDrawnInTheColourTablesOfTheProgramFolderByDayAndByNight) {
    Start();
    ASSERT_TRUE(ShowChartAt(kChannelLat, kChannelLon, 60000));
    const std::optional<chartengine::ColourToken> water = DepthTokenOf(ChartPixelAt(kChannelLat, kChannelLon));
    ASSERT_TRUE(water) << "no depth area in the channel";
    const std::string name(chartengine::ColourTokenName(*water));

    // The navigator's colour table gives that water red; the next start draws with it.
    form.reset();
    chartengine::ChartStore::PurgeCache();
    ResetAppGlobals();
    const std::filesystem::path colour = folder.Path() / "Color";
    ASSERT_TRUE(Recolour(colour / "S52-DAY.PAL", name, 255, 0, 0));
    Start();
    ASSERT_TRUE(ShowChartAt(kChannelLat, kChannelLon, 60000));
    EXPECT_TRUE(SameRgb(ChartPixelAt(kChannelLat, kChannelLon), qRgb(255, 0, 0)))
        << name << " is " << std::hex << ChartPixelAt(kChannelLat, kChannelLon);

    // By night the same water has the night table's colour, as dark as the table makes
    // it: the monitor's brightening of other presentations does not reach the chart.
    const std::optional<QRgb> night = TableColour(colour / "S52-NIGHT.PAL", name);
    ASSERT_TRUE(night);
    // Night is the box's last entry (the arrow keys move the chart, not the box).
    form->Daylight->setFocus();
    QTest::keyClick(form->Daylight, Qt::Key_End);
    ASSERT_EQ(form->Daylight->currentIndex(), 2);
    ASSERT_TRUE(TakeCurrentPicture());
    EXPECT_TRUE(SameRgb(ChartPixelAt(kChannelLat, kChannelLon), *night))
        << std::hex << ChartPixelAt(kChannelLat, kChannelLon) << " for " << *night;
    EXPECT_LT(qGray(ChartPixelAt(kChannelLat, kChannelLon)), 60) << "night water is dark";
}

TEST_F(ShippedChartViewsTest, TheLegendGivesTheCellsMagneticVariationAndItsTabHatchesTheCell) {
    // The World shorelines under the cell: beyond the cell's northern edge they are a
    // second dataset in view, and the legend marks the one whose tab is chosen.
    std::string error;
    ASSERT_TRUE(chartengine::BuildWorldChart(folder.Path() / "Charts" / "World.db", &error)) << error;
    Start([](SettingsRecordData& s) { s.chartset[1] = 1; });
    ASSERT_TRUE(ShowChartAt(kChannelLat, kChannelLon, 60000));
    TLegend* legend = ShowLegend();
    ASSERT_NE(legend, nullptr);
    int cell = -1;
    ASSERT_NO_FATAL_FAILURE(ChooseTab(legend, QStringLiteral("US4MD81M"), &cell));
    // The cell's magnetic variation where the view is centred: 12 degrees west.
    EXPECT_EQ(legend->Grid->item(9, 1)->text(), QStringLiteral("-12.0"));

    ASSERT_TRUE(ShowChartAt(kNorthEdgeLat, kChannelLon, 60000));
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return legend->tcDataSet->count() >= 2;
    })) << "the shorelines beyond the cell are not in the legend";
    ASSERT_NO_FATAL_FAILURE(ChooseTab(legend, QStringLiteral("US4MD81M"), &cell));
    const TMapLegendData& entry = legend->LegendData()[static_cast<std::size_t>(cell)];
    ASSERT_EQ(MainView()->ActiveDataset(), entry.dataset) << "the view was given another reference";
    const QRgb hatch = MainView()->ColourTable()[chartengine::CHRED];
    const QRegion region = MainView()->FrontEngineScene()->Scene().DrawnRegion(entry.dataset);
    ASSERT_FALSE(region.isEmpty());
    auto hatched = [&] {
        const QImage& chart = form->Frame().ChartBitmap();
        int inside = 0;
        const QRect box = region.boundingRect().intersected(chart.rect());
        for (int y = box.top(); y <= box.bottom(); y += 2)
            for (int x = box.left(); x <= box.right(); x += 2)
                if (region.contains(QPoint(x, y)) && SameRgb(chart.pixel(x, y), hatch)) ++inside;
        return inside;
    };
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return hatched() > 200;
    })) << "no hatch over the cell";
}

TEST_F(ShippedChartViewsTest, TheChartBoxShowsTheBusyCursorWhileAPictureIsDrawn) {
    Start();
    ASSERT_TRUE(ShowChartAt(kChannelLat, kChannelLon, 60000));
    // Every cursor the chart box shows, in order.
    struct CursorLog : QObject {
        std::vector<QCursor> shown;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::CursorChange) shown.push_back(static_cast<QWidget*>(o)->cursor());
            return false;
        }
    } log;
    // The start-up gave the main view the chart's waiting cursor.
    const QCursor waiting = form->ChartCursor(10);
    // No pass is drawing: the box shows its own cursor.
    ASSERT_TRUE(WaitFor([&] { return !(form->MapBox->cursor() == waiting); }));
    form->MapBox->installEventFilter(&log);
    const QCursor before = form->MapBox->cursor();
    ASSERT_TRUE(ShowChartAt(kChannelLat, kChannelLon, 40000));
    QCoreApplication::processEvents();
    form->MapBox->removeEventFilter(&log);
    bool sawWaiting = false;
    for (const QCursor& c : log.shown) sawWaiting = sawWaiting || c == waiting;
    EXPECT_TRUE(sawWaiting) << log.shown.size() << " cursor changes";
    // The drawing thread puts it back as its pass ends, just after it reported the picture.
    EXPECT_TRUE(WaitFor([&] { return form->MapBox->cursor() == before; }))
        << "the cursor is put back after the picture";
}

}  // namespace
