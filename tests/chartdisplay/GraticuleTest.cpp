/*
 * Checks the intervals, labels, grid lines, border and latitude bar that DrawGraticule puts over a
 * chart. As a rule Look() sets up an 800 x 600 view together with its extent, Draw() runs the
 * drawing on a plain grey image, and the test then compares both the GraticuleDrawn record and
 * single pixels. Look() has to come before Draw(), which passes on the extent that Look() stored.
 * Because the projection is linear, expected pixel positions can be worked out by hand.
 */
#include "chartdisplay/Graticule.h"

#include <algorithm>
#include <cstdint>
#include <regex>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/OverlayColors.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
// The scale of the view's positions. Intervals and angle labels have their own scale, with 18000
// units to a degree and 300 to a minute.
const double kUnitsPerDegree = static_cast<double>(geodesy::kUnitsPer90Degrees) / 90.0;
const QColor kBackground(200, 200, 200);

// The fake projection, but with longitudes taken the short way round from the centre,
// so that a view across the 180-degree meridian is continuous.
class WrappingView : public FakeChartView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        // Unsigned subtraction wraps modulo 2^32, and the cast back to signed gives the short way
        // round. A plain difference, as in the base class, would put a point just past the
        // 180-degree meridian almost a full turn away.
        const auto dLon =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p.lon) - static_cast<std::uint32_t>(centre.lon));
        pixel.x = centrePixel.x + static_cast<std::int32_t>(dLon / unitsPerPixel);
        pixel.y = centrePixel.y - static_cast<std::int32_t>((static_cast<double>(p.lat) - centre.lat) / unitsPerPixel);
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        // Worked out in double because the sum can leave the int32 range near 180 degrees. Going
        // through int64 and uint32 then wraps it to the other side; casting such a double straight
        // to int32 would be undefined.
        const double lon = centre.lon + (pixel.x - centrePixel.x) * unitsPerPixel;
        p.lon = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(lon)));
        p.lat = centre.lat - static_cast<std::int32_t>((pixel.y - centrePixel.y) * unitsPerPixel);
        return true;
    }
};

class GraticuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        SetInitialOverlayColours();
        // These must follow SetInitialOverlayColours, which would overwrite them. Code 35 gives
        // the black of the frame and the lines, code 6 the red of the bar's steps, and the pixel
        // checks look for both.
        OverlayColors[35] = RgbToTColor(0, 0, 0);
        OverlayColors[6] = RgbToTColor(255, 0, 0);
        OverlayColors[2] = RgbToTColor(0, 160, 0);
        image = QImage(kWidth, kHeight, QImage::Format_ARGB32);
        image.fill(kBackground);
    }

    // A north-up view of kWidth x kHeight pixels centred on (lon, lat), `widthDeg` wide.
    void Look(double lonDeg, double latDeg, double widthDeg) {
        view.centre = geodesy::ToUnits({latDeg, lonDeg});
        view.centrePixel = {kWidth / 2, kHeight / 2};
        view.unitsPerPixel = widthDeg * kUnitsPerDegree / kWidth;
        // The extent is read back from the bottom left and top right corners, so it agrees with
        // the projection. When the view crosses 180 degrees, its west longitude comes out greater
        // than its east one.
        geodesy::UnitPoint sw, ne;
        view.PixelToPosition({0, kHeight}, sw);
        view.PixelToPosition({kWidth, 0}, ne);
        in.extent = {sw.lon, sw.lat, ne.lon, ne.lat};
    }

    void Draw() {
        in.view = &view;
        in.clientRect = QRect(0, 0, kWidth, kHeight);
        in.windowColour = Qt::white;
        in.textColour = Qt::blue;
        QPainter painter(&image);
        painter.setFont(QFont(QStringLiteral("Arial Narrow"), 15, QFont::Bold));
        DrawGraticule(painter, in, &drawn);
    }

    // Meridian labels have the same form of text, so a match counts only if the label is marked as
    // a parallel's.
    bool HasParallelLabel(const std::string& text) const {
        return std::any_of(drawn.labels.begin(), drawn.labels.end(),
                           [&](const GraticuleDrawn::Label& l) { return l.parallel && l.text == text; });
    }

    WrappingView view;
    GraticuleInputs in;
    GraticuleDrawn drawn;
    QImage image;
};

TEST(FormatGraticuleAngle, Labels) {
    // An angle of 54 * 18000 + 6000 units is 54 degrees and 6000 / 300 = 20 minutes. Format 0
    // writes degrees, 1 whole minutes and 2 tenths, where 90 units are 0.3'. With stopAt82 an
    // angle of 82 degrees or more gets no label; the meridian cases leave it off, because
    // longitudes go on to 180.
    struct Case {
        const char* name;
        double units;
        int format;
        bool stopAt82;
        const char* expected;
    } cases[] = {
        {"whole minutes", 54 * 18000.0 + 6000, 1, true, "54 20'"},
        {"degrees only", 5 * 18000.0, 0, true, "5"},
        {"tenths of minutes", 10 * 18000.0 + 90, 2, true, "10 00.3'"},
        {"south or west has no sign", -(33 * 18000.0 + 4500), 1, true, "33 15'"},
        {"last labelled degree", 81 * 18000.0 + 59 * 300, 1, true, "81 59'"},
        {"no label from 82 degrees", 82 * 18000.0, 1, true, ""},
        {"meridian beyond 82 degrees", 120 * 18000.0 + 3000, 1, false, "120 10'"},
        {"beyond half a circle is held to 180", 400 * 18000.0, 0, false, "180"},
        {"unknown format", 10 * 18000.0, 3, true, ""},
        {"negative format", 10 * 18000.0, -1, true, ""},
    };
    for (const Case& c : cases) {
        // The old text shows that the string is replaced, or emptied when there is no label. The
        // return value is 0 in both cases, so a caller can see a missing label only from the empty
        // text.
        std::string text = "stale";
        EXPECT_EQ(FormatGraticuleAngle(c.units, text, c.format, c.stopAt82), 0) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST_F(GraticuleTest, IntervalsFollowTheViewSize) {
    // The expected intervals read as 6000 = 20', 300 = 1', 90 = 0.3' and 180000 = 10 degrees. The
    // first case checks latitude: a width of 4/3 degree gives 4/3 * 3/4 = 1 degree of height.
    struct Case {
        const char* name;
        double widthDeg;
        bool latitude;  // check the latitude (else the longitude) interval
        double interval;
        int format;
    } cases[] = {
        // 800 x 600 px: the height is 3/4 of the width.
        {"1 degree high: 20' parallels", 4.0 / 3.0, true, 6000, 1},
        {"0.05 degree wide: 1' meridians", 0.05, false, 300, 1},
        {"0.02 degree wide: 0.3' meridians", 0.02, false, 90, 2},
        {"40 degrees wide: 10 degree meridians", 40.0, false, 180000, 0},
    };
    for (const Case& c : cases) {
        image.fill(kBackground);
        in.gridLayerOn = true;
        Look(10.0, 54.5, c.widthDeg);
        Draw();
        ASSERT_TRUE(drawn.drewAnything) << c.name;
        EXPECT_DOUBLE_EQ(c.latitude ? drawn.latInterval : drawn.lonInterval, c.interval) << c.name;
        // Ticks divide an interval into five, so 20' lines have a tick every 4'.
        EXPECT_DOUBLE_EQ(c.latitude ? drawn.latTick : drawn.lonTick, c.interval * 0.2) << c.name;
        EXPECT_EQ(c.latitude ? drawn.latFormat : drawn.lonFormat, c.format) << c.name;
    }
}

TEST_F(GraticuleTest, OneDegreeViewLabelsEveryTwentyMinutes) {
    in.gridLayerOn = true;
    // One degree is 600 px here, so 54 20' lies 0.16677 * 600 = 100.06 px below the centre, in row
    // 400. The extra 0.0001 degree keeps a rounding error from cutting that to 99 px.
    Look(10.0, 54.5001, 4.0 / 3.0);
    Draw();
    ASSERT_TRUE(drawn.gridDrawn);
    EXPECT_TRUE(HasParallelLabel("54 20'"));
    EXPECT_TRUE(HasParallelLabel("54 40'"));
    EXPECT_FALSE(HasParallelLabel("54 04'"));  // a tick, not a line
    // 54 20' lies 2/3 of the view below the top: its label sits 23 px above the line.
    const auto it = std::find_if(drawn.labels.begin(), drawn.labels.end(),
                                 [](const GraticuleDrawn::Label& l) { return l.text == "54 20'"; });
    ASSERT_NE(it, drawn.labels.end());
    EXPECT_EQ(it->x, 16);
    EXPECT_NEAR(it->y, 400 - 23, 1);
    // The parallel itself is drawn across the chart in the frame colour.
    EXPECT_EQ(image.pixelColor(kWidth / 2, 400), QColor(0, 0, 0));
    // The double border: dark at 0 and 3, light at 1 and 2.
    EXPECT_EQ(image.pixelColor(kWidth / 2, 0), QColor(0, 0, 0));
    // The two light rows take the window colour, which Draw() sets to white.
    EXPECT_EQ(image.pixelColor(kWidth / 2, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(kWidth / 2, 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(kWidth / 2, 3), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(kWidth - 1, kHeight / 2 + 7), QColor(0, 0, 0));
}

TEST_F(GraticuleTest, NoParallelLabelFrom82Degrees) {
    in.gridLayerOn = true;
    // The view runs from 81 30' to 82 30' and holds parallels at 81 40', 82 00' and 82 20'. The
    // upper two lose their labels but are still drawn, which is why more than two lines are
    // expected.
    Look(10.0, 82.0, 4.0 / 3.0);
    Draw();
    ASSERT_TRUE(drawn.gridDrawn);
    EXPECT_TRUE(HasParallelLabel("81 40'"));
    for (const auto& label : drawn.labels)
        if (label.parallel) {
            // This compares text, not numbers; it works because the labels in this view start with
            // two digits of degrees.
            EXPECT_LT(label.text, "82") << label.text;
        }
    EXPECT_GT(drawn.parallelLines, 2);
}

TEST_F(GraticuleTest, TenthMinuteLabelsHaveTheirFormat) {
    in.gridLayerOn = true;
    // South and west give negative angles, and their labels must come without a sign. The view is
    // 1.2' wide, which leads to lines every 0.3' and so to labels with tenths.
    Look(-70.0, -33.5, 0.02);
    Draw();
    ASSERT_FALSE(drawn.labels.empty());
    const std::regex tenths(R"(\d+ \d\d\.\d')");
    for (const auto& label : drawn.labels) {
        EXPECT_TRUE(std::regex_match(label.text, tenths)) << label.text;
        EXPECT_EQ(label.text.find('-'), std::string::npos) << label.text;
    }
}

TEST_F(GraticuleTest, MeridiansRunThroughThe180DegreeMeridian) {
    in.gridLayerOn = true;
    Look(180.0, 10.0, 0.19);  // 3' meridians
    // West greater than east marks an extent that crosses 180 degrees; without it the test would
    // not reach the case it is about.
    ASSERT_GT(in.extent.westLon, in.extent.eastLon);
    Draw();
    ASSERT_TRUE(drawn.gridDrawn);
    std::vector<std::string> meridians;
    std::vector<int> xs;
    for (const auto& label : drawn.labels)
        if (!label.parallel) {
            meridians.push_back(label.text);
            xs.push_back(label.x);
        }
    // The view reaches 5.7' to each side of 180 degrees, so 179 54' lies 0.3', about 21 px, left
    // of its edge: the meridians begin with the last multiple of 3' before the view. Past 180
    // degrees the numbers fall again.
    const std::vector<std::string> expected = {"179 54'", "179 57'", "180 00'", "179 57'"};
    EXPECT_EQ(meridians, expected);
    // Rising x positions show that the meridians east of 180 degrees continue to the right and do
    // not jump back across the view.
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
}

TEST_F(GraticuleTest, OnlyTheBarWithoutTheGrid) {
    struct Case {
        const char* name;
        bool layerOn, base, northUpEntry;
        float rotation;
        int foot;
    } cases[] = {
        {"layer item off", false, false, true, 0.0f, kHeight},
        {"base category", true, true, true, 0.0f, kHeight},
        {"rotated chart", true, false, false, 30.0f, kHeight - 30},
    };
    for (const Case& c : cases) {
        image.fill(kBackground);
        // Each pass sets all four switches, because `in` keeps its values from the pass before.
        in.gridLayerOn = c.layerOn;
        in.baseCategory = c.base;
        in.northUpEntry = c.northUpEntry;
        in.chartRotation = c.rotation;
        in.scaleStep = 11;
        Look(10.0, 54.5, 4.0 / 3.0);
        Draw();
        EXPECT_FALSE(drawn.gridDrawn) << c.name;
        EXPECT_TRUE(drawn.labels.empty()) << c.name;
        EXPECT_EQ(drawn.barFoot, c.foot) << c.name;
        ASSERT_FALSE(drawn.barSegments.empty()) << c.name;
        // No border: the top row away from the bar keeps the picture.
        EXPECT_EQ(image.pixelColor(kWidth / 2, 0), kBackground) << c.name;
        // The bar's frame down to its foot, and the line across the foot.
        EXPECT_EQ(image.pixelColor(7, c.foot - 1), QColor(0, 0, 0)) << c.name;
        EXPECT_EQ(image.pixelColor(13, c.foot - 1), QColor(0, 0, 0)) << c.name;
        // When the foot is at 600 its row lies outside the image, so the line across it can be
        // checked only for the rotated chart, whose foot is at 570.
        if (c.foot < kHeight) {
            EXPECT_EQ(image.pixelColor(3, c.foot), QColor(0, 0, 0)) << c.name;
        }
    }
    // Rotated: the bar starts at its foot with the step colour and climbs to the top.
    EXPECT_TRUE(drawn.barSegments.front().stepColour);
    EXPECT_EQ(drawn.barSegments.front().y1, kHeight - 30);
    EXPECT_LE(drawn.barSegments.back().y2, 0);
}

TEST_F(GraticuleTest, NorthUpBarAlternatesFromTheWindowColour) {
    in.scaleStep = 11;  // 10' steps in colour 6
    Look(10.0, 54.5001, 4.0 / 3.0);
    Draw();
    // From 54 00' at the bottom edge upward in 10' steps of 100 px.
    ASSERT_GE(drawn.barSegments.size(), 6u);
    // The bottom edge is at 54.0001 degrees, so 54 00' falls at 300 + 0.5001 * 600 = 600 px and 54
    // 10' 100 px above it.
    EXPECT_NEAR(drawn.barSegments.front().y1, kHeight, 1);
    EXPECT_NEAR(drawn.barSegments.front().y2, kHeight - 100, 1);
    // Segments count from the bottom up: even ones have the window colour, odd ones the step
    // colour. Segment 0 runs from 600 to 500, so its middle, row 550, is white. Column 10 lies
    // between the bar's frame lines at 7 and 13.
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& s = drawn.barSegments[i];
        EXPECT_EQ(s.stepColour, i % 2 == 1) << i;
        const int middle = (s.y1 + s.y2) / 2;
        EXPECT_EQ(image.pixelColor(10, middle), i % 2 == 1 ? QColor(255, 0, 0) : QColor(Qt::white)) << i;
    }
}

TEST_F(GraticuleTest, HalfTheGlobeOrMoreDrawsNothing) {
    in.gridLayerOn = true;
    view.centre = {0, 0};
    // Set by hand and not through Look(): 600 rows of 0.3 degree each make 180 degrees of
    // latitude, half the globe.
    view.unitsPerPixel = 180.0 * kUnitsPerDegree / kHeight;
    in.extent = {geodesy::LonToUnits(-170), geodesy::LatToUnits(-90), geodesy::LonToUnits(170),
                 geodesy::LatToUnits(90)};
    Draw();
    EXPECT_FALSE(drawn.drewAnything);
    // Every seventh pixel in both directions is enough to meet a line or a border; ASSERT ends the
    // test at the first one found.
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7) ASSERT_EQ(image.pixelColor(x, y), kBackground) << x << "," << y;
}

TEST_F(GraticuleTest, ViewThatDoesNotMoveStillEnds) {
    // A view whose pixels never change: the rotated bar must stop rather than loop.
    class StuckView : public FakeChartView {
    public:
        bool PositionToPixel(const geodesy::UnitPoint&, IntPoint& pixel) const override {
            // Row 570 is the foot of the rotated bar (600 - 30), so the bar gains no height from
            // one step to the next and no segment can come out of it.
            pixel = {7, 570};
            return true;
        }
    } stuck;
    Look(10.0, 54.5, 1.0);
    // Draw() would put the fixture's own view back, so this test calls DrawGraticule directly.
    in.view = &stuck;
    in.chartRotation = 45.0f;
    in.clientRect = QRect(0, 0, kWidth, kHeight);
    QPainter painter(&image);
    DrawGraticule(painter, in, &drawn);
    EXPECT_TRUE(drawn.barSegments.empty());
}

}  // namespace
