/*
 * Draws the fixed chart overlays (NAVTEX markers, north arrow, bearing lines, marked position)
 * into an 800 x 600 white image and reads single pixels back to see what was painted. The fixture
 * first sets the palette and a plain linear view, so a test can name a place by its pixel and
 * expect an exact colour there. Drawing adds to the shared image, so a test that draws repeatedly
 * has to whiten it in between if old marks could mislead it. Notice texts, store time windows and
 * route pixels are checked by return value and written fields, without an image.
 */
#include "chartdisplay/StaticLayerItems.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "frame/core/R_typ.h"

namespace {

class StaticLayerItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        SetInitialOverlayColours();
        // These entries must be set after SetInitialOverlayColours, which fills the palette. Their
        // colours differ from each other and from the white background, so a pixel tells which
        // entry was used.
        OverlayColors[1] = RgbToTColor(255, 0, 0);
        OverlayColors[2] = RgbToTColor(0, 160, 0);
        OverlayColors[6] = RgbToTColor(0, 0, 255);
        // 1000 engine units per pixel around (0, 0) at pixel (400, 300).
        view.centre = {0, 0};
        view.centrePixel = {400, 300};
        view.unitsPerPixel = 1000.0;
        image = QImage(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
        ctx.view = &view;
        ctx.clientRect = QRect(0, 0, 800, 600);
        ctx.onChartBitmap = true;
    }

    // Position of a pixel of the fake view, in engine units.
    static EnginePosition At(int x, int y) { return EnginePosition{(x - 400) * 1000, (300 - y) * 1000}; }

    static navtexmsgtyp Message(const char* code, int x, int y) {
        navtexmsgtyp m;
        std::strncpy(m.id, code, sizeof m.id - 1);
        const EnginePosition p = At(x, y);
        m.coordinate1 = p.lon;
        m.coordinate2 = p.lat;
        m.inCurrentList = 1;
        // A start value that no test position maps to, so a later check can tell whether drawing
        // has written a pixel here.
        m.receptionMarks = {-100, -100};
        return m;
    }

    static NavtexStation Station(std::int16_t number, const char* name, char letter1, char letter2, int x, int y) {
        NavtexStation s{};
        s.number = number;
        std::strncpy(s.name, name, sizeof s.name - 1);
        s.idLetter1 = static_cast<std::uint8_t>(letter1);
        s.idLetter2 = static_cast<std::uint8_t>(letter2);
        const EnginePosition p = At(x, y);
        s.lon = p.lon;
        s.lat = p.lat;
        return s;
    }

    // Paints one pass at the given scale step onto the image without clearing it. The messages are
    // handed over as the fixture's own vector, so pixels written to receptionMarks can be read
    // after the call.
    NavtexChartDrawn DrawNavtex(int scaleStep) {
        NavtexChartDrawn drawn;
        QPainter painter(&image);
        OverlayPainter op(painter, ctx);
        NavtexChartInputs in;
        in.view = &view;
        in.clientRect = ctx.clientRect;
        in.scaleStep = scaleStep;
        in.windowColour = Qt::white;
        in.grayText = Qt::gray;
        DrawNavtexOnChart(op, painter, in, messages, stations, &drawn);
        return drawn;
    }

    bool Coloured(int x, int y, const QColor& colour) const { return image.pixelColor(x, y) == colour; }

    FakeChartView view;
    OverlayContext ctx;
    QImage image;
    std::vector<navtexmsgtyp> messages = std::vector<navtexmsgtyp>(kNavtexRingSize);
    std::vector<NavtexStation> stations = std::vector<NavtexStation>(kNavtexStationCount);
};

TEST_F(StaticLayerItemsTest, NavtexShowsMessagesUpToStep16AndStationsFrom17) {
    messages[0] = Message("NA01", 100, 100);
    messages[5] = Message("NB02", 900, 100);  // outside the chart box
    messages[7] = Message("NC03", 200, 200);
    messages[7].inCurrentList = 0;  // not listed
    messages[9] = Message("ND04", 300, 300);
    // At(300, 300) already gives latitude (300 - 300) * 1000 = 0; the assignment makes the
    // condition explicit. The longitude of -100000 does not count as a position by itself.
    messages[9].coordinate2 = 0;  // no position
    stations[3] = Station(12, "Cullercoats", 'G', 'U', 500, 400);

    const NavtexChartDrawn step16 = DrawNavtex(16);
    EXPECT_FALSE(step16.stations);
    // Slots 5, 7 and 9 are left out for different reasons, which leaves the one from slot 0. A
    // mismatch ends the test here, before the marker list is indexed.
    ASSERT_EQ(step16.labels, std::vector<QString>{QStringLiteral("NA01")});
    EXPECT_EQ(step16.markers.at(0), QPoint(100, 100));
    // The message outside the box keeps its pixel for the chart clicks.
    EXPECT_EQ(messages[5].receptionMarks[0], 900);
    EXPECT_EQ(messages[5].receptionMarks[1], 100);
    EXPECT_EQ(messages[9].receptionMarks[0], -100);

    const NavtexChartDrawn step17 = DrawNavtex(17);
    EXPECT_TRUE(step17.stations);
    ASSERT_EQ(step17.labels, std::vector<QString>{QStringLiteral("Cullercoats (G/U)")});
    EXPECT_EQ(step17.markers.at(0), QPoint(500, 400));
}

TEST_F(StaticLayerItemsTest, NavtexMarkerColourFollowsKeptAndReadFlags) {
    struct Case {
        std::uint8_t kept, read;
        QColor colour;
    };
    // The kept flag goes first: with both flags set the ring takes palette entry 2, not the gray
    // of a read message. With neither set it takes entry 6.
    const Case cases[] = {{1, 1, QColor(0, 160, 0)}, {0, 1, QColor(Qt::gray)}, {0, 0, QColor(0, 0, 255)}};
    for (const Case& c : cases) {
        image.fill(Qt::white);
        messages[0] = Message("NA01", 100, 100);
        messages[0].listFlag1 = c.kept;
        messages[0].listFlag2 = c.read;
        DrawNavtex(16);
        // The ring of radius 10 around the marker, on its left.
        EXPECT_TRUE(Coloured(90, 100, c.colour)) << int{c.kept} << int{c.read};
    }
}

TEST_F(StaticLayerItemsTest, StationLabelLeavesOutABlankSecondLetter) {
    struct Case {
        char second;
        const char* label;
    };
    // A space, a zero byte and a line feed all count as no second letter, and the slash goes with
    // it.
    const Case cases[] = {{'B', "Niton (K/B)"}, {' ', "Niton (K)"}, {'\0', "Niton (K)"}, {'\n', "Niton (K)"}};
    for (const Case& c : cases)
        EXPECT_EQ(NavtexStationLabel(Station(1, "Niton", 'K', c.second, 0, 0)), QString::fromLatin1(c.label))
            << int{c.second};
}

TEST_F(StaticLayerItemsTest, NorthArrowOnlyInInt1AndTurnedByTheRotation) {
    {
        // The inner scope destroys the painter, which ends painting on the image before it is
        // compared.
        QPainter painter(&image);
        EXPECT_FALSE(DrawNorthArrow(painter, 0, 0.0f));
    }
    QImage blank(image.size(), image.format());
    blank.fill(Qt::white);
    EXPECT_EQ(image, blank);

    // Element 5 is the tip, 41 px above (50, 50), and element 4 lies 31 px above it. A quarter
    // turn to the left puts them 41 and 31 px left of that centre, at x = 9 and x = 19.
    EXPECT_EQ(NorthArrowPoints(0.0f)[5], QPoint(50, 9));
    EXPECT_EQ(NorthArrowPoints(0.0f)[4], QPoint(50, 19));
    // Rotated 90 degrees the tip points left (the corners round as trunc(v + 0.5)).
    const auto turned = NorthArrowPoints(90.0f);
    EXPECT_EQ(turned[4], QPoint(19, 50));
    EXPECT_EQ(turned[5], QPoint(9, 50));
    {
        QPainter painter(&image);
        EXPECT_TRUE(DrawNorthArrow(painter, 1, 90.0f));
    }
    // The northern half (red) lies left of the centre, the southern (green) right of it.
    EXPECT_TRUE(Coloured(30, 48, QColor(255, 0, 0)));
    EXPECT_TRUE(Coloured(70, 48, QColor(0, 160, 0)));
}

TEST_F(StaticLayerItemsTest, NoticeModeAndText) {
    struct Case {
        int mode;
        bool replay;
        int shown;
    };
    // Replay wins over the mode: 1 and 5 both become 4. Without replay 0 to 2 show nothing, while
    // 3 and 5 pass unchanged.
    const Case cases[] = {{0, false, 0}, {1, false, 0}, {2, false, 0}, {3, false, 3},
                          {5, false, 5}, {1, true, 4},  {5, true, 4}};
    for (const Case& c : cases) EXPECT_EQ(EffectiveChartNoticeMode(c.mode, c.replay), c.shown) << c.mode << c.replay;

    const std::vector<std::string> texts = {"t0", "t1", "<b>unofficial</b>", "replay", "t4", "t5"};
    // Modes 3 and 4 take the entry one below their number, indices 2 and 3, but mode 5 takes index
    // 5. A list cut to four entries therefore has nothing for mode 5.
    EXPECT_EQ(ChartNoticeText(3, texts), QStringLiteral("<b>unofficial</b>"));
    EXPECT_EQ(ChartNoticeText(4, texts), QStringLiteral("replay"));
    EXPECT_EQ(ChartNoticeText(5, texts), QStringLiteral("t5"));
    EXPECT_TRUE(ChartNoticeText(0, texts).isEmpty());
    EXPECT_TRUE(ChartNoticeText(6, texts).isEmpty());
    // A missing entry gives an empty notice.
    EXPECT_TRUE(ChartNoticeText(5, std::span(texts).first(4)).isEmpty());
}

TEST_F(StaticLayerItemsTest, BearingLinesSkipUnsetOrigins) {
    BearingLine lines[kBearingLineCount];
    lines[1] = BearingLine{At(100, 500), At(300, 500)};
    lines[2] = BearingLine{EnginePosition{At(100, 100).lon, 0}, At(300, 100)};  // unset: latitude 0
    {
        QPainter painter(&image);
        DrawBearingLines(painter, view, lines);
    }
    const QColor red(255, 0, 0);
    EXPECT_TRUE(Coloured(200, 500, red));
    EXPECT_TRUE(Coloured(100, 496, red));  // the circle around the origin
    // The unset line, drawn at latitude 0, would cross y = 300.
    EXPECT_FALSE(Coloured(200, 300, red));
}

TEST_F(StaticLayerItemsTest, MarkedPositionIsACrossWithACircle) {
    {
        QPainter painter(&image);
        DrawMarkedPosition(painter, view, At(200, 200));
    }
    const QColor red(255, 0, 0);
    // The arms reach at least 20 px from the centre in all four directions; 30 px to the right is
    // already clear.
    for (const QPoint p : {QPoint(180, 200), QPoint(220, 200), QPoint(200, 180), QPoint(200, 220)})
        EXPECT_TRUE(Coloured(p.x(), p.y(), red)) << p.x() << "," << p.y();
    EXPECT_FALSE(Coloured(230, 200, red));
}

}  // namespace

namespace {

// Day numbers of the settings' dates (days since 30 December 1899).
double DayOf(int year, int month, int day) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
}
std::int32_t StartOfDay(int year, int month, int day) {
    // One second past midnight in local time, so the expected values follow the time zone of the
    // machine. Seconds since 1970 fit 32 bits for the dates used here.
    return static_cast<std::int32_t>(QDateTime(QDate(year, month, day), QTime(0, 0, 1)).toSecsSinceEpoch());
}

TEST(StoreTimeWindowsTest, FixedDatesOrTheTrackTimeBox) {
    StoreSelectionDates dates;
    EXPECT_EQ(ObjectWindowOf(dates), StoreTimeWindow{});
    dates.objectFixed = true;
    dates.objectFrom = DayOf(2026, 1, 1);
    dates.objectTo = DayOf(2026, 2, 1);
    dates.objectAfter = DayOf(2025, 12, 1);
    EXPECT_EQ(ObjectWindowOf(dates),
              (StoreTimeWindow{StartOfDay(2026, 1, 1), StartOfDay(2026, 2, 1), StartOfDay(2025, 12, 1)}));

    const double today = DayOf(2026, 12, 13);
    struct Case {
        int index;
        std::int32_t after;
    };
    // Index 0 starts today, 4 goes back 7 days and 7 goes back 90 days, from 13 December to 14
    // September. Indices 8 and 9 set no limit.
    for (const Case& c : {Case{0, StartOfDay(2026, 12, 13)}, Case{4, StartOfDay(2026, 12, 6)},
                          Case{7, StartOfDay(2026, 9, 14)}, Case{8, kNoTimeLimit}, Case{9, kNoTimeLimit}}) {
        SCOPED_TRACE(c.index);
        dates.trackLastIndex = c.index;
        const StoreTimeWindow window = TrackWindowOf(dates, today);
        EXPECT_EQ(window.from, kNoTimeLimit);
        EXPECT_EQ(window.to, kNoTimeLimit);
        EXPECT_EQ(window.after, c.after);
    }
    dates.trackFixed = true;
    dates.trackFrom = DayOf(2026, 3, 1);
    dates.trackTo = DayOf(2026, 4, 1);
    dates.trackAfter = DayOf(2026, 3, 15);
    // trackLastIndex still holds 9 from the loop, which by itself would mean no limit; the fixed
    // dates take precedence.
    EXPECT_EQ(TrackWindowOf(dates, today),
              (StoreTimeWindow{StartOfDay(2026, 3, 1), StartOfDay(2026, 4, 1), StartOfDay(2026, 3, 15)}));
}

TEST(RoutePixelsTest, PixelsOfEveryWaypointAndTheSumOfItsLegs) {
    FakeChartView view;
    auto route = std::make_unique<R_typ>();
    route->count = 3;
    const int xs[3] = {100, 300, 500};
    for (int i = 0; i < 3; ++i) {
        route->wp[i].lon = (xs[i] - 400) * 1000;
        route->wp[i].lat = 0;
        // The legs are 1.5, 3.0 and 4.5. The 4.5 of the last waypoint must stay out of the sum.
        route->wp[i].legDistance = 1.5f * static_cast<float>(i + 1);
    }
    EXPECT_FLOAT_EQ(RefreshRoutePixels(*route, view), 1.5f + 3.0f);  // the last leg goes nowhere
    // Unary plus hands EXPECT_EQ a copy, as it would otherwise bind a reference to the struct's
    // field.
    EXPECT_EQ(+route->wp[1].screenX, 300);
    EXPECT_EQ(+route->wp[2].screenY, 300);
    route->count = 0;
    EXPECT_FLOAT_EQ(RefreshRoutePixels(*route, view), 0.0f);
}

}  // namespace
