/*
 * Paints lines, labels and text blocks onto a white canvas and counts pixels of one exact ink
 * colour to see what was drawn and where. Most tests paint in an inner block, so that the QPainter
 * has ended before the image is read. Two label tests pass an OverlayLabelMemory from call to
 * call, because whether a label is due depends on the one before it. The bearing text and the
 * rectangle clamp are plain functions and are tested without a canvas.
 */
#include "chartdisplay/OverlayPainter.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"

namespace {

const QColor kInk(0, 0, 255);

QImage Canvas() {
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled before anything is counted on it.
    image.fill(Qt::white);
    return image;
}

// Rows in which column x carries ink, and the count of inked pixels in row y between x0 and x1.
int InkInRow(const QImage& image, int y, int x0, int x1) {
    int n = 0;
    // Both ends are included, so a row without gaps from 30 to 290 counts 261.
    for (int x = x0; x <= x1; ++x) n += image.pixelColor(x, y) == kInk;
    return n;
}

class OverlayPainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetDisplayGlobals();
        SetInitialOverlayColours();
        ctx.clientRect = QRect(0, 0, 400, 400);
        // The context holds a pointer to the fixture's view, so a change to the view is seen
        // through it.
        ctx.view = &view;
        view.centrePixel = {200, 200};
    }
    FakeChartView view;
    OverlayContext ctx;
};

TEST_F(OverlayPainterTest, DashedThreePixelLineIsFiveParallelDashedLines) {
    QImage image = Canvas();
    {
        // The inner block destroys the painter before the pixels are read; the styled line must be
        // complete by then.
        QPainter p(&image);
        OverlayPainter op(p, ctx);
        op.DrawStyledLine(kInk, kLineDash, 20, 100, 300, 100, 3);
    }
    // Offsets (0,0), (0,+1), (+1,0), (0,-1), (-1,0): rows 99..101, each dashed.
    for (int y : {99, 100, 101}) {
        const int ink = InkInRow(image, y, 30, 290);
        // An unbroken row would have 261 inked pixels. The lower limit of 150 shows that the
        // dashes cover more than half of it, and the upper one that gaps remain.
        EXPECT_GT(ink, 150) << y;
        EXPECT_LT(ink, 261) << "row " << y << " must have gaps";
    }
    EXPECT_EQ(InkInRow(image, 98, 0, 399), 0);
    EXPECT_EQ(InkInRow(image, 102, 0, 399), 0);
}

TEST_F(OverlayPainterTest, SolidThreePixelLineIsOneThreePixelPen) {
    QImage image = Canvas();
    {
        QPainter p(&image);
        OverlayPainter op(p, ctx);
        op.DrawStyledLine(kInk, kLineSolid, 20, 100, 300, 100, 3);
    }
    int rows = 0;
    for (int y = 95; y <= 105; ++y) {
        const int ink = InkInRow(image, y, 30, 290);
        // The rows are counted instead of named, so the test does not fix on which side of y 100
        // the pen places them.
        if (ink > 0) {
            ++rows;
            EXPECT_EQ(ink, 261) << "row " << y << " has no gaps";
        }
    }
    EXPECT_EQ(rows, 3);
}

TEST_F(OverlayPainterTest, LineWithEqualEndsDrawsNothing) {
    QImage image = Canvas();
    {
        QPainter p(&image);
        OverlayPainter op(p, ctx);
        // A pen 4 pixels wide could leave a dot at (50, 50), which the count from 40 to 60 would
        // catch.
        op.DrawStyledLine(kInk, kLineSolid, 50, 50, 50, 50, 4);
    }
    EXPECT_EQ(InkInRow(image, 50, 40, 60), 0);
}

// Screen y grows downwards, so a positive dy means south. The text has the bearing first and the
// opposite one in brackets: north-west is 315, and 315 - 180 = 135.
TEST(BearingLineText, BearingAndReciprocalByDirectionOnScreen) {
    struct Case {
        const char* name;
        int dx, dy;
        const char* text;
    };
    const Case cases[] = {
        {"due south", 0, 100, "180.0 (000.0)"}, {"due north", 0, -100, "000.0 (180.0)"},
        {"due east", 100, 0, "090.0 (270.0)"},  {"north-west", -100, -100, "315.0 (135.0)"},
        {"west", -100, 0, "270.0 (090.0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(BearingLineText(200, 200, 200 + c.dx, 200 + c.dy), c.text) << c.name;
}

TEST_F(OverlayPainterTest, BearingLineDueSouthGetsItsLabelOnTheChartBitmapOnly) {
    // Colour 26 gets the ink that InkInRow counts and colour 1 gets red, so that strokes in colour
    // 1 cannot pass for label text.
    OverlayColors[26] = RgbToTColor(0, 0, 255);
    OverlayColors[1] = RgbToTColor(255, 0, 0);
    const geodesy::UnitPoint from{0, 150 * 1000};  // pixel (200, 50)
    const geodesy::UnitPoint to{0, -150 * 1000};   // pixel (200, 350)
    auto labelInk = [&](bool onChart) {
        ctx.onChartBitmap = onChart;
        QImage image = Canvas();
        {
            QPainter p(&image);
            OverlayPainter op(p, ctx);
            op.DrawShape(&from, 21, kShapeBearingLine, &to);
        }
        // The label sits left of the line's middle (m.x - 31 .. m.x - 1).
        int ink = 0;
        // Columns 165 to 195 leave out the line itself at x 200, so the ink found here belongs to
        // the label.
        for (int y = 170; y < 230; ++y) ink += InkInRow(image, y, 165, 195);
        return ink;
    };
    EXPECT_GT(labelInk(true), 10);
    EXPECT_EQ(labelInk(false), 0);
}

TEST_F(OverlayPainterTest, LegLabelNeedsTwoHundredPixelsAndUsesTheVisiblePart) {
    OverlayColors[26] = RgbToTColor(0, 0, 255);
    auto ink = [&](int x1, int y1, int x2, int y2, QRect area) {
        QImage image = Canvas();
        {
            QPainter p(&image);
            OverlayPainter op(p, ctx);
            // The ends go in with the second point first: the call passes (x2, y2) before (x1,
            // y1).
            op.DrawLegLabel(QStringLiteral("0930"), QString(), 90, x2, y2, x1, y1);
        }
        int n = 0;
        // QRect's right() and bottom() are the last column and row inside the rectangle, which
        // fits InkInRow's inclusive range.
        for (int y = area.top(); y <= area.bottom(); ++y) n += InkInRow(image, y, area.left(), area.right());
        return n;
    };
    EXPECT_EQ(ink(10, 200, 205, 200, QRect(0, 0, 400, 400)), 0) << "195 px is too short";
    // 100..300 inside: the label is at the middle (200) less 31 px.
    EXPECT_GT(ink(100, 200, 300, 200, QRect(165, 170, 40, 50)), 5);
    // From 100 to 1100: only 100..400 is visible, middle 250.
    EXPECT_GT(ink(100, 200, 1100, 200, QRect(215, 170, 40, 50)), 5);
    EXPECT_EQ(ink(100, 200, 1100, 200, QRect(560, 0, 1, 1)), 0);
}

TEST(ClampRectangleArea, ShrinksKeepingProportionsAndDirection) {
    // A LatLon starts with the latitude, so this corner is at 10 north, 20 east. It is the fixed
    // one: the limit 8 against an area of 32 gives a factor of sqrt(8 / 32) = 0.5, which moves the
    // other corner to 20 + 4 = 24 east and 10 - 2 = 8 north.
    const geodesy::UnitPoint c1 = geodesy::ToUnits({10.0, 20.0});
    const geodesy::UnitPoint c2 = geodesy::ToUnits({6.0, 28.0});  // 8 deg east, 4 deg south
    const geodesy::LatLon out = geodesy::FromUnits(ClampRectangleArea(c1, c2, 8.0));
    // Area 32 -> 8: both sides halved.
    EXPECT_NEAR(out.lon, 24.0, 1e-6);
    EXPECT_NEAR(out.lat, 8.0, 1e-6);
    // A limit above the area of 32 leaves the corner where it was.
    const geodesy::LatLon same = geodesy::FromUnits(ClampRectangleArea(c1, c2, 100.0));
    EXPECT_NEAR(same.lon, 28.0, 1e-6);
}

TEST_F(OverlayPainterTest, DepthLabelsCloserThanFiftyPixelsGetNoSecondText) {
    OverlayLabelMemory memory;
    QImage image = Canvas();
    QPainter p(&image);
    p.setPen(kInk);
    OverlayPainter op(p, ctx);
    op.DrawDepthLabel(12.0f, 100, 100, memory);
    EXPECT_TRUE(memory.haveDepthLabel);
    // The distance counts per axis: 40 pixels in x and in y is too close, although the diagonal is
    // about 57. The refused label must not replace the remembered one, or (160, 100) would be only
    // 20 and 40 pixels away from it and be refused as well.
    op.DrawDepthLabel(12.0f, 140, 140, memory);
    EXPECT_EQ(memory.lastDepthLabel, (IntPoint{100, 100}));
    op.DrawDepthLabel(12.0f, 160, 100, memory);
    EXPECT_EQ(memory.lastDepthLabel, (IntPoint{160, 100}));
}

TEST_F(OverlayPainterTest, TrackTimeLabelIsNotRepeatedInTheSameMinute) {
    OverlayColors[23] = RgbToTColor(0, 0, 255);
    ctx.scaleStep = 5;
    OverlayLabelMemory memory;
    QImage image = Canvas();
    auto inkNear = [&](int x, int y) {
        int n = 0;
        // The box reaches from 10 pixels left to 40 right of the point; with the points 80 or more
        // apart the boxes do not overlap.
        for (int yy = y - 25; yy < y + 25; ++yy) n += InkInRow(image, yy, x - 10, x + 40);
        return n;
    };
    // Rounded down to a full minute, so that 30 seconds later is surely the same minute and 60
    // seconds later the next.
    const std::time_t t = 1700000000 - 1700000000 % 60;  // start of a minute
    {
        QPainter p(&image);
        OverlayPainter op(p, ctx);
        op.DrawTrackTimeLabel(900, 3, t, 60, 60, memory);
        op.DrawTrackTimeLabel(900, 3, t + 30, 160, 160, memory);  // same minute
        op.DrawTrackTimeLabel(900, 3, t + 60, 260, 260, memory);  // next minute
        ctx.scaleStep = 16;
        // With the memory cleared, a missing label at step 16 can only be due to the scale step.
        // The painter already exists, so the new step has to reach it through the context.
        memory.ForgetTimeLabel();
        op.DrawTrackTimeLabel(900, 3, t, 340, 340, memory);  // step 16: never
    }
    EXPECT_GT(inkNear(60, 60), 5);
    EXPECT_EQ(inkNear(160, 160), 0);
    EXPECT_GT(inkNear(260, 260), 5);
    EXPECT_EQ(inkNear(340, 340), 0);
}

// At Night the system colours are dark on dark: a text block's outline in a fixed black
// would vanish on the night window colour.
TEST_F(OverlayPainterTest, TextBlockOutlineIsTheSystemWindowTextColour) {
    // The palette belongs to the whole application and would carry over into other tests, so it is
    // kept for restoring.
    const QPalette saved = QGuiApplication::palette();
    QPalette night = saved;
    const QColor nightText(96, 80, 0), nightWindow(16, 16, 16);
    night.setColor(QPalette::Text, nightText);
    night.setColor(QPalette::Base, nightWindow);
    QGuiApplication::setPalette(night);
    QImage image = Canvas();
    QRect r;
    {
        QPainter p(&image);
        OverlayPainter op(p, ctx);
        r = op.DrawTextBlock(100, QStringLiteral("Wind 12 m/s\nWave 2.5 m"), nightWindow, 100);
    }
    // Restored before the first assertion, because a failing ASSERT leaves the test at once.
    QGuiApplication::setPalette(saved);
    ASSERT_FALSE(r.isEmpty());
    // The left edge of the box, half way down, away from its rounded corners.
    const int y = (r.top() + r.bottom()) / 2;
    int outline = 0, black = 0;
    // Five columns around x 100 are searched, so the outline may lie a little to either side.
    for (int x = 98; x <= 102; ++x) {
        outline += image.pixelColor(x, y) == nightText;
        black += image.pixelColor(x, y) == QColor(Qt::black);
    }
    EXPECT_GT(outline, 0);
    EXPECT_EQ(black, 0);
}

}  // namespace
