// The tide stations of the harmonics file over the shipped chart, switched on as the
// navigator does it, with the side panel's tide button. Hundreds of them line the bay's
// shores: from far out the picture keeps a thinned set of station symbols without names,
// closer in the names come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "chartdata/TideStationDatabase.h"
#include "chartdata/windows/TTideWin.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "platform/tide/TideDatabase.h"
#include "platform/tide/TideStationExport.h"

namespace {

// Mid-bay, between Annapolis and the Patuxent.
constexpr double kBayLat = 38.60;
constexpr double kBayLon = -76.40;
// Pixels from a station's position that its symbol reaches (half its diamond and the pen).
constexpr double kSymbolReach = 10.0;
// Stations this close are one place here (one drawn hides the others' pixels); two
// symbols drawn lie at least the engine's 32 pixels apart (less the places' own spread),
// so that no two diamonds touch, and a station left out lies near one drawn
constexpr double kSamePlace = 4.0;
constexpr double kLeastApart = 32.0 - 2 * kSamePlace;
// (A symbol over ink of its own colour may go unseen here: twice the spacing.)
constexpr double kMostToKept = 2 * 32.0;

double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

class TideStationsOnChartTest : public BundledChartWindowTest {
protected:
    void SetUp() override {
        BundledChartWindowTest::SetUp();
        if (HasFatalFailure()) return;
        const auto tcd = tide::TideDatabase::FindDefaultFile();
        if (tcd.empty()) GTEST_SKIP() << "xtide-data is not installed";
        const auto harmonics = tide::TideDatabase::Open(tcd);
        ASSERT_TRUE(harmonics);
        stations = tide::ExportTideStations(*harmonics, 1.7e9);
        const auto file = folder.Path() / "Charts" / "Professional+.db";
        std::string error;
        ASSERT_TRUE(chartdata::BuildTideStationDatabase(*harmonics, file, "Professional+", 1.7e9, &error)) << error;
        // The navigator has the tide data set off until the tide button shows a station.
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(file, false));
        ASSERT_TRUE(store.PutSupplementary({tide::kTideSupplementaryDataSet, "Tide information", false}));
    }
    void TearDown() override {
        BundledChartWindowTest::TearDown();
        RestoreAppPalette();
    }

    // The stations' pixels on the main chart that lie inside `rect`; with `places`, one
    // for the stations of one place.
    std::vector<QPointF> StationPixels(const QRect& rect, bool places) const {
        std::vector<QPointF> out;
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        for (const tide::TideStationObject& s : stations) {
            IntPoint p;
            if (!display->PositionToPixel(s.position, p) || !rect.contains(p.x, p.y)) continue;
            // Stations of one place (the tide and the stream at several depths) are one.
            const QPointF at(p.x, p.y);
            if (!places ||
                std::none_of(out.begin(), out.end(), [at](QPointF o) { return Distance(o, at) <= kSamePlace; }))
                out.push_back(at);
        }
        return out;
    }

    std::vector<tide::TideStationObject> stations;
};

// Pixels within `reach` of `at` in which `a` and `b` differ.
int ChangedAround(const QImage& a, const QImage& b, QPointF at, double reach) {
    int n = 0;
    const int r = static_cast<int>(reach);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const QPoint p(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy);
            if (dx * dx + dy * dy <= r * r && a.valid(p) && a.pixel(p) != b.pixel(p)) ++n;
        }
    return n;
}

TEST_F(TideStationsOnChartTest, FarOutTheStationsAreThinnedAndUnnamedCloserInNamed) {
    TForm1& f = Start([](SettingsRecordData& s) { s.chartset[1] = 1; });
    ASSERT_TRUE(WaitUntilMainWindowShown(f));
    // Names shown: the Text item ticked, and the supervision's seconds pass.
    f.cklChart->item(0)->setCheckState(Qt::Checked);
    for (int k = 0; k < 3; ++k) f.iTimers1Timer3();
    struct Case {
        std::uint32_t scale;
        bool named;
    };
    const Case cases[] = {{150000, true}, {1000000, false}, {10000000, false}};
    std::vector<QImage> without;
    for (const Case& c : cases) {
        ASSERT_TRUE(ShowChartAt(kBayLat, kBayLon, c.scale));
        without.push_back(f.Frame().ChartBitmap().copy());
    }
    // The tide button, clicked where it is seen, shows the station nearest the centre and
    // switches the stations on.
    const QPoint at = f.btnTide->mapTo(&f, f.btnTide->rect().center());
    ASSERT_EQ(QApplication::widgetAt(f.mapToGlobal(at)), f.btnTide);
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(WaitFor([] { return TideWin != nullptr && TideWin->isVisible(); }));

    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE("1:" + std::to_string(c.scale));
        ASSERT_TRUE(ShowChartAt(kBayLat, kBayLon, c.scale));
        const QImage with = f.Frame().ChartBitmap().copy();
        ASSERT_EQ(with.size(), without[k].size());
        const std::vector<QPointF> inView = StationPixels(with.rect(), true);
        // Those just outside the picture reach into it too.
        const std::vector<QPointF> reaching = StationPixels(with.rect().adjusted(-12, -12, 12, 12), false);
        ASSERT_GT(inView.size(), 20u) << "the bay's shores hold many stations";
        // A place's symbol is drawn where its diamond's four corners and its centre
        // changed (a neighbour's diamond passes through some of them only).
        std::vector<QPointF> drawn, leftOut;
        for (const QPointF& p : inView) {
            bool all = ChangedAround(with, without[k], p, 1) > 0;
            for (QPointF corner : {QPointF(7, 0), QPointF(-7, 0), QPointF(0, 7), QPointF(0, -7)})
                all = all && ChangedAround(with, without[k], p + corner, 1) > 0;
            (all ? drawn : leftOut).push_back(p);
        }
        EXPECT_GE(drawn.size(), 3u) << "the stations are still seen";
        if (c.named) drawn.clear(), leftOut.clear();
        for (std::size_t i = 0; i < drawn.size(); ++i)
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_GE(Distance(drawn[i], drawn[j]), kLeastApart)
                    << "two symbols drawn at (" << drawn[i].x() << ", " << drawn[i].y() << ") and (" << drawn[j].x()
                    << ", " << drawn[j].y() << ")";
        // One left out lies near one kept (away from the picture's edges, where the one
        // kept may lie just outside).
        const QRectF inner = QRectF(with.rect()).adjusted(60, 60, -60, -60);
        for (const QPointF& p : leftOut) {
            if (!inner.contains(p)) continue;
            double nearest = 1e9;
            for (const QPointF& d : drawn) nearest = std::min(nearest, Distance(p, d));
            EXPECT_LE(nearest, kMostToKept) << "station at (" << p.x() << ", " << p.y() << ") left out alone";
        }
        // Changed pixels beyond every symbol's reach are the names.
        int beyond = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) == without[k].pixel(x, y)) continue;
                bool near = false;
                for (const QPointF& p : reaching) near = near || Distance(p, QPointF(x, y)) <= kSymbolReach;
                beyond += near ? 0 : 1;
            }
        if (c.named)
            EXPECT_GT(beyond, 200) << "the names of the stations";
        else
            EXPECT_EQ(beyond, 0) << "no names this far out";
    }
}

}  // namespace
