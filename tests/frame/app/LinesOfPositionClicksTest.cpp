// Lines of position taken as the navigator takes them on the running workstation over the
// shipped chart: Calc, the "LOP" tab, "*" of a bearing line and two clicks on the chart.
// The stored line runs from the first click to the second, the chart draws it there, and
// "Auto DR" fixes the EP where two such lines cross.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "BayRouteWindowTest.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppWindows.h"
#include "routes/LopTab.h"
#include "routes/TMarCalc.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

// The workstation's screen: the calculator stands beside the lines on the chart.
class LinesOfPositionClicksTest : public BayRouteWindowTest {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1920, 1080)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BayRouteWindowTest::SetUp();
    }
    template <typename W>
    W* InCalc(const char* name) {
        W* w = MarCalc->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Calc pressed and the LOP tab chosen where they are seen.
    void OpenLopTab() {
        ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("CalcBtn"))));
        ASSERT_TRUE(MarCalc->isVisible());
        auto* tabs = MarCalc->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        int lop = -1;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i).trimmed() == QStringLiteral("LOP")) lop = i;
        ASSERT_GE(lop, 0);
        ASSERT_TRUE(testsupport::ClickVisibleAt(bar, bar->tabRect(lop).center()));
        ASSERT_TRUE(MarCalc->Lop()->isVisible());
    }
    // The stored point lies on the clicked pixel (within one).
    bool OnPixel(const geodesy::UnitPoint& p, const QPoint& clicked) const {
        const QPoint at = PixelOf(geodesy::FromUnits(p));
        return std::abs(at.x() - clicked.x()) <= 1 && std::abs(at.y() - clicked.y()) <= 1;
    }
};

TEST_F(LinesOfPositionClicksTest, TwoChartClicksGiveTheLineTheChartDrawsAndAutoDrFixesTheEpWhereTwoCross) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheBay());
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_NO_FATAL_FAILURE(OpenLopTab());
    LinesOfPosition& lines = MarCalc->Lop()->Lines();

    // Two bearing lines crossing at 38.940 N 76.400 W, clear of the own ship.
    struct Line {
        const char* button;
        const char* tick;
        const char* value;
        geodesy::LatLon from, to;
    } const taken[] = {
        {"btnLop1", "ckLop1", "pnVal1", {38.940, -76.425}, {38.940, -76.380}},
        {"btnLop2", "ckLop2", "pnVal2", {38.926, -76.400}, {38.954, -76.400}},
    };
    // The display ticks run between the clicks as they do on board.
    for (std::size_t i = 0; i < 2; ++i) {
        const Line& l = taken[i];
        SCOPED_TRACE(l.button);
        ASSERT_TRUE(testsupport::ClickVisible(InCalc<QToolButton>(l.button)));
        Ticks(2);
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, PixelOf(l.from)));
        Ticks(2);
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, PixelOf(l.to)));
        Ticks(2);
        EXPECT_EQ(LopPickSlot, 0);
        EXPECT_TRUE(InCalc<QCheckBox>(l.tick)->isChecked());
        EXPECT_TRUE(OnPixel(lines.start[i], PixelOf(l.from))) << "the line does not start at the first click";
        EXPECT_TRUE(OnPixel(lines.end[i], PixelOf(l.to))) << "the line does not end at the second click";
        EXPECT_FALSE(InCalc<QLabel>(l.value)->text().trimmed().isEmpty()) << "no bearing shown";
        EXPECT_FALSE(form->CrossPanel->isVisible());
    }

    // The chart shows each line from click to click in the line colour.
    OverlayRedrawPending = true;
    Ticks(2);
    const QImage chart = form->Frame().FrameBitmap().copy();
    const QColor ink = OverlayColour(26);
    for (const Line& l : taken) {
        SCOPED_TRACE(l.button);
        const QPoint a = PixelOf(l.from), b = PixelOf(l.to);
        int inked = 0;
        for (int k = 1; k < 20; ++k) {
            const QPoint p = a + (b - a) * k / 20;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = chart.valid(p.x() + dx, p.y() + dy) &&
                            chart.pixelColor(p.x() + dx, p.y() + dy).rgb() == ink.rgb();
            inked += found ? 1 : 0;
        }
        EXPECT_GE(inked, 15) << "the line is not drawn between the clicks";
    }

    // Auto DR: the EP where the lines cross, the ship dead-reckoned from it, one log entry.
    QPushButton* autoDr = InCalc<QPushButton>("btnAutoDR");
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer3();
        return autoDr->isEnabled();
    })) << "two lines ticked, Auto DR stays off";
    ASSERT_TRUE(testsupport::ClickVisible(autoDr));
    EXPECT_NEAR(OwnShipState.position1Lat, 38.940, 0.0003);
    EXPECT_NEAR(OwnShipState.position1Lon, -76.400, 0.0003);
    EXPECT_TRUE(form->pnDR->isVisible());
    int entries = 0;
    for (const auto& f : std::filesystem::directory_iterator(folder.Path() / "Log")) {
        if (f.path().filename().string().rfind("DR", 0) != 0) continue;
        std::ifstream in(f.path());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Auto DR start from LOP's", 0) == 0) ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace
