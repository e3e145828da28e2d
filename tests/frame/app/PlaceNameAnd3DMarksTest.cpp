// The place-name program and the 3D viewer on the chart, over stand-ins of their link
// libraries in the program folder: every new chart picture tells the place-name program
// the chart's bounds and range; while it waits for a position a chart click gives it
// that position instead of zooming; its mark blinks where it puts it, 7 ticks on and 4
// off. With "User" down the 3D viewer's cursor is a cross on the chart.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "BayRouteWindowTest.h"
#include "CrossPixels.h"
#include "FakeLink3DLibrary.h"
#include "FakePlaceNameLibrary.h"
#include "ProgramFolderLibraries.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/Clip3DFile.h"
#include "routes/CursorReadouts.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace fs = std::filesystem;

namespace {

// Pixels of `colour` on the two diagonals of an X around `centre`, the middle left out.
int OnDiagonals(const QImage& image, IntPoint centre, QRgb colour) {
    int hits = 0;
    for (int d = 3; d <= 8; ++d)
        for (const IntPoint p : {IntPoint{centre.x + d, centre.y + d}, IntPoint{centre.x - d, centre.y - d},
                                 IntPoint{centre.x + d, centre.y - d}, IntPoint{centre.x - d, centre.y + d}})
            hits += image.valid(p.x, p.y) && (image.pixel(p.x, p.y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return hits;
}

std::int32_t StoreUnits(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 600000.0)); }

class PlaceNameLinkTest : public BayRouteWindowTest {
protected:
    void SetUp() override {
        BayRouteWindowTest::SetUp();
        library = std::make_unique<PlaceNameLibraryCopy>(folder.Path());
    }
    void TearDown() override {
        // The program's handle goes before the test's.
        BayRouteWindowTest::TearDown();
        library.reset();
    }
    // The workstation started with the stand-in loaded, over the bay at 1:`scale`.
    void StartOverTheChart(std::uint32_t scale = 60000) {
        // No own ship yet: nothing moves the chart but the test.
        ASSERT_NO_FATAL_FAILURE(StartShown());
        link = library->State();
        ASSERT_NE(link, nullptr) << "the start did not load the place-name link";
        EXPECT_EQ(link->wposCalls, 1) << "the start tells the link once";
        ASSERT_TRUE(ShowChartAt(38.935, -76.400, scale));
    }
    IChartViewForDisplay& View() { return *form->Chart()->DisplayView(ChartViewId::Main); }
    bool FrameShowsMarkAt(IntPoint pixel) {
        return OnDiagonals(form->Frame().FrameBitmap(), pixel, OverlayColour(1).rgb()) >= 20;
    }

    std::unique_ptr<PlaceNameLibraryCopy> library;
    FakePlaceNameState* link = nullptr;
};

TEST_F(PlaceNameLinkTest, EachPictureGivesTheProgramTheChartsBoundsAndRange) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheChart());
    struct Case {
        std::uint32_t scale;
        std::int32_t range;
    } cases[] = {{40000, 100000}, {10000, 50000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const int before = link->limitCalls;
        ASSERT_TRUE(ShowChartAt(38.935, -76.400, c.scale));
        EXPECT_GT(link->limitCalls, before);
        EXPECT_EQ(link->range, c.range);
        // The bounds are those of the chart box's corners.
        geodesy::UnitPoint topLeft, bottomRight;
        ASSERT_TRUE(View().PixelToPosition({0, 0}, topLeft));
        ASSERT_TRUE(View().PixelToPosition({form->MapBox->width(), form->MapBox->height()}, bottomRight));
        const std::int32_t pixelUnits = (link->north - link->south) / std::max(1, form->MapBox->height());
        EXPECT_NEAR(link->north, PositionTextUnits(topLeft.lat), 2 * pixelUnits);
        EXPECT_NEAR(link->south, PositionTextUnits(bottomRight.lat), 2 * pixelUnits);
        EXPECT_NEAR(link->west, PositionTextUnits(topLeft.lon), 4 * pixelUnits);
        EXPECT_NEAR(link->east, PositionTextUnits(bottomRight.lon), 4 * pixelUnits);
        EXPECT_LT(link->south, StoreUnits(38.935));
        EXPECT_GT(link->north, StoreUnits(38.935));
    }
}

TEST_F(PlaceNameLinkTest, WhileTheProgramWaitsAClickGivesItThePositionAndDoesNotZoom) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheChart());
    const QPoint at = PixelOf(kBayRoute[1]);
    geodesy::UnitPoint clicked;
    ASSERT_TRUE(View().PixelToPosition({at.x(), at.y()}, clicked));
    const float scale = View().GetScale();

    link->active = kPlaceNameWaitsForPosition;
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, at));
    Ticks();
    EXPECT_EQ(link->cursorCalls, 1);
    EXPECT_EQ(link->cursorLon, PositionTextUnits(clicked.lon));
    EXPECT_EQ(link->cursorLat, PositionTextUnits(clicked.lat));
    EXPECT_EQ(View().GetScale(), scale) << "the click also zoomed";

    // The program has its position: the next click is the chart's own again.
    link->active = 0;
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, at));
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return View().GetScale() < scale;
    })) << "a click without the program waiting zooms in";
    EXPECT_EQ(link->cursorCalls, 1);
}

TEST_F(PlaceNameLinkTest, TheMarkBlinksWhereTheProgramPutsItWhileItIsActive) {
    ASSERT_NO_FATAL_FAILURE(StartOverTheChart());
    const geodesy::LatLon first{38.940, -76.410}, second{38.930, -76.390};
    const QPoint firstPixel = PixelOf(first), secondPixel = PixelOf(second);
    ASSERT_TRUE(form->MapBox->rect().contains(firstPixel) && form->MapBox->rect().contains(secondPixel));
    const IntPoint a{firstPixel.x(), firstPixel.y()}, b{secondPixel.x(), secondPixel.y()};
    ASSERT_FALSE(FrameShowsMarkAt(a)) << "the chart has the mark's colour there already";

    link->markLon = StoreUnits(first.lon);
    link->markLat = StoreUnits(first.lat);
    link->hasMark = true;
    link->active = 1;
    std::vector<bool> shown;
    for (int tick = 0; tick < 30; ++tick) {
        form->iTimers1Timer1();
        shown.push_back(FrameShowsMarkAt(a));
    }
    std::size_t on = 0;
    while (on < shown.size() && !shown[on]) ++on;
    ASSERT_LE(on, 3u) << "the mark never showed";
    for (std::size_t i = on; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i], (i - on) % 11 < 7) << "tick " << i - on << " of the blink";
    }

    // A new mark moves it; the program no longer active takes it away.
    link->markLon = StoreUnits(second.lon);
    link->markLat = StoreUnits(second.lat);
    bool seenAtB = false;
    for (int tick = 0; tick < 12 && !seenAtB; ++tick) {
        form->iTimers1Timer1();
        seenAtB = FrameShowsMarkAt(b);
        if (seenAtB) {
            EXPECT_FALSE(FrameShowsMarkAt(a)) << "the old mark stayed";
        }
    }
    EXPECT_TRUE(seenAtB);
    link->active = 0;
    form->iTimers1Timer1();
    EXPECT_FALSE(FrameShowsMarkAt(b));
    for (int tick = 0; tick < 12; ++tick) {
        form->iTimers1Timer1();
        EXPECT_FALSE(FrameShowsMarkAt(b)) << tick;
    }
}

// The 3D view needs a screen of the workstation's size (the 2D/3D option is off on a
// small one) and its viewer program, here a stand-in that only runs.
class View3DMarkTest : public BayRouteWindowTest {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1920, 1080)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BayRouteWindowTest::SetUp();
        library = std::make_unique<FakeLinkLibrary>(folder.Path());
        const fs::path viewer = folder.Path() / "Q3DView";
        std::ofstream(viewer) << "#!/bin/sh\nexec sleep 300\n";
        fs::permissions(viewer, fs::perms::owner_all);
    }
    void TearDown() override {
        BayRouteWindowTest::TearDown();
        library.reset();
    }
    std::unique_ptr<FakeLinkLibrary> library;
};

TEST_F(View3DMarkTest, TheViewersCursorIsACrossOnTheChartWhileUserIsDown) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    form->showNormal();
    form->setGeometry(0, 0, 1920, 1080);
    ASSERT_TRUE(WaitFor([&] { return form->width() == 1920; }));
    FakeLink3DState* link = library->State();
    ASSERT_NE(link, nullptr) << "the start did not load the 2D/3D link";
    // The ship in the bay, the chart held still around it at 1:40 000.
    ASSERT_TRUE(TakeFix(38.935, -76.400, 0.0f, 0.0f));
    ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
    ASSERT_TRUE(ShowChartAt(38.935, -76.400, 40000));
    ASSERT_LE(form->Scale.scaleStep, 12);

    QToolButton* user = form->ToolButton(QStringLiteral("Show3DBtn"));
    ASSERT_TRUE(testsupport::ClickVisible(user));
    ASSERT_TRUE(user->isChecked()) << "the viewer did not start";
    geodesy::GeoRect clipRect;
    ASSERT_TRUE(form->Chart()->ViewGeoRect(ChartViewId::Main, clipRect));
    // The viewer offers its picture; taken, the fixes go to the viewer from now on.
    link->statusB = 0x100;
    ASSERT_TRUE(QMetaObject::invokeMethod(form.get(), "iTimers1Timer2", Qt::DirectConnection));
    ASSERT_TRUE(form->Link3DPictureLoaded);
    Ticks();

    // The viewer's cursor in its clip, and the pointer resting off the chart.
    const geodesy::LatLon pointed{38.940, -76.405};
    const Clip3DArea clip = Clip3DAreaOf(clipRect);
    const geodesy::UnitPoint units = geodesy::ToUnits(pointed);
    const std::int32_t viewer[2] = {Clip3DLocalX(clip, units.lon), Clip3DLocalY(clip, units.lat)};
    std::memcpy(link->record + 116, viewer, sizeof viewer);
    const QPoint at = PixelOf(pointed);
    const IntPoint centre{at.x(), at.y()};
    const QRgb cross = OverlayColour(1).rgb();
    const auto crossShown = [&] { return OnCross(form->Frame().FrameBitmap(), centre, cross) >= 50; };
    ASSERT_FALSE(crossShown()) << "the chart has the cross's colour there already";
    const auto restingFixes = [&] {
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(TakeFix(38.935, -76.400, 0.0f, 0.0f));
    };
    ASSERT_NO_FATAL_FAILURE(restingFixes());
    ASSERT_TRUE(form->ViewerCursor.has_value()) << "the viewer's cursor was not taken";
    EXPECT_TRUE(crossShown()) << "no cross at the viewer's cursor";

    // The pointer moving over the chart takes the cursor back: the cross goes.
    QTest::mouseMove(form->MapBox, QPoint(at.x() + 200, at.y() + 100));
    QTest::mouseMove(form->MapBox, QPoint(at.x() + 210, at.y() + 110));
    EXPECT_FALSE(form->ViewerCursor.has_value());
    EXPECT_FALSE(crossShown());

    // At rest again it comes back; "User" up takes it away.
    ASSERT_NO_FATAL_FAILURE(restingFixes());
    EXPECT_TRUE(crossShown());
    ASSERT_TRUE(testsupport::ClickVisible(user));
    ASSERT_FALSE(user->isChecked());
    EXPECT_FALSE(crossShown());
}

}  // namespace
