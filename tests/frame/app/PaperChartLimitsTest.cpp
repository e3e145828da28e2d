// The limits of areas on the running workstation over the chart it ships (US4MD81M): the
// "INT 1" button draws them as the paper chart does, in its own colour tables by day, at
// dusk and at night, while "S 52" keeps its own boundary style.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <string>

#include "BundledChartWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "chartdata/ColorCalibrator.h"
#include "frame/app/ColourSchemes.h"
#include "platform/win/ProgramFolder.h"
#include "tests/support/VisibleClick.h"

namespace {

// The south limit of the cell's restricted area off the Naval Research Laboratory runs
// straight along 38 37.31' N; the area lies north of it. The stretch measured lies between
// the limit of the practice area crossing it in the east and the buoy on it in the west.
constexpr double kLimitLat = 38.62183;
constexpr double kStretchEast = -76.4905, kStretchWest = -76.4980;
constexpr std::uint32_t kScale = 10000;

// The colour of a token in a colour table of the program folder ("S52" or "INT1", light
// "DAY", "DUSK" or "NIGHT").
QRgb TableColour(const char* presentation, const char* light, const char* token) {
    const auto table = ColorCalibrator::ReadPalFile(
        platform::ProgramFolder() / "Color" / (std::string(presentation) + "-" + light + ".PAL"), light);
    EXPECT_TRUE(table.has_value()) << presentation << "-" << light;
    if (!table) return 0;
    for (const tagCOLOURTABLE& c : *table)
        if (c.token == token) return qRgb(c.R, c.G, c.B);
    ADD_FAILURE() << token << " not in " << presentation << "-" << light;
    return 0;
}

// What is drawn of the limit in one colour along the stretch: the pixels of the line
// itself (its row and the rows beside it), its longest unbroken dash, and the columns
// with a mark of two or more pixels reaching into the area (north) or out of it (south).
struct Limit {
    int line = 0;
    int longestDash = 0;
    int marksIn = 0;
    int marksOut = 0;
};

class PaperChartLimitsTest : public BundledChartWindowTest {
protected:
    QPoint Pixel(double lat, double lon) {
        IntPoint p;
        EXPECT_TRUE(form->Chart()->DisplayView(ChartViewId::Main)->PositionToPixel(geodesy::ToUnits({lat, lon}), p));
        return {p.x, p.y};
    }
    void OpenChartPage() { OpenToolPage(*form, TForm1::kPageChart); }
    // A presentation button clicked where it is seen, and the picture drawn with it.
    void Press(QToolButton* button) {
        ASSERT_TRUE(testsupport::ClickVisible(button));
        ASSERT_TRUE(button->isChecked());
        ASSERT_NO_FATAL_FAILURE(TakePicture());
    }
    // Day, dusk or night chosen with the keypad, and the picture drawn in that palette.
    void ChooseDaylight(int entry) {
        ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, entry));
        ASSERT_NO_FATAL_FAILURE(TakePicture());
    }
    // The view's current picture taken into the chart's bitmap by the display ticks (its
    // dusk water may be black, which the fixture's own wait takes for no picture).
    void TakePicture() {
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        ASSERT_TRUE(WaitFor([display] { return display->PictureIsCurrent(); }));
        for (int i = 0; i < 2; ++i) {
            OverlayRedrawPending = true;
            form->iTimers1Timer1();
        }
    }
    Limit Measure(QRgb colour) {
        const QImage image = form->Frame().ChartBitmap().convertToFormat(QImage::Format_RGB32);
        const QPoint east = Pixel(kLimitLat, kStretchEast), west = Pixel(kLimitLat, kStretchWest);
        const int y = (east.y() + west.y()) / 2;
        const auto is = [&](int x, int row) {
            return image.valid(x, row) && (image.pixel(x, row) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
        };
        Limit l;
        int dash = 0;
        for (int x = west.x(); x <= east.x(); ++x) {
            const bool on = is(x, y - 1) || is(x, y) || is(x, y + 1);
            l.line += on ? 1 : 0;
            dash = on ? dash + 1 : 0;
            l.longestDash = std::max(l.longestDash, dash);
            int in = 0, out = 0;
            for (int d = 2; d <= 5; ++d) {
                in += is(x, y - d) ? 1 : 0;
                out += is(x, y + d) ? 1 : 0;
            }
            l.marksIn += in >= 2 ? 1 : 0;
            l.marksOut += out >= 2 ? 1 : 0;
        }
        return l;
    }
};

TEST_F(PaperChartLimitsTest, Int1DrawsTheRestrictedAreasLimitAsThePaperChartInEveryPalette) {
    Start();
    ASSERT_TRUE(ShowChartAt(kLimitLat + 0.004, (kStretchEast + kStretchWest) / 2, kScale));
    ASSERT_NO_FATAL_FAILURE(OpenChartPage());
    // Layer set "1": the restricted areas are drawn in it.
    MainPictureReported = false;
    const int side = form->rbFull1->height();
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->rbFull1, QPoint(side / 2, side / 2)));
    ASSERT_TRUE(form->rbFull1->isChecked());
    for (int s = 0; s < 3; ++s) form->iTimers1Timer3();
    ASSERT_TRUE(TakeCurrentPicture());
    const int stretch = Pixel(kLimitLat, kStretchEast).x() - Pixel(kLimitLat, kStretchWest).x();
    ASSERT_GT(stretch, 80) << "the stretch is too short at this scale";

    struct Case {
        int daylight;
        const char* light;
    };
    for (const Case& c : {Case{0, "DAY"}, Case{1, "DUSK"}, Case{2, "NIGHT"}}) {
        SCOPED_TRACE(c.light);
        ASSERT_NO_FATAL_FAILURE(ChooseDaylight(c.daylight));
        const QRgb s52Magenta = TableColour("S52", c.light, "CHMGD");
        const QRgb paperMagenta = TableColour("INT1", c.light, "CHMGD");
        ASSERT_NE(s52Magenta & 0xFFFFFFu, paperMagenta & 0xFFFFFFu);

        // S-52: short dashes in its own magenta, nothing beside the line.
        if (!form->btnS52->isChecked()) {
            ASSERT_NO_FATAL_FAILURE(Press(form->btnS52));
        }
        const Limit s52 = Measure(s52Magenta);
        EXPECT_GT(s52.line, stretch / 3) << "the limit in S-52's magenta";
        EXPECT_LE(s52.longestDash, 5);
        EXPECT_EQ(s52.marksIn, 0);
        EXPECT_EQ(s52.marksOut, 0);

        // The paper chart: long pecks in the paper chart's magenta, with T-marks every
        // 18 pixels reaching into the area and none out of it.
        ASSERT_NO_FATAL_FAILURE(Press(form->btnInt1));
        const Limit paper = Measure(paperMagenta);
        EXPECT_GT(paper.line, stretch / 2) << "the limit in the paper chart's magenta";
        EXPECT_GE(paper.longestDash, 7);
        EXPECT_GE(paper.marksIn, stretch / 18 - 1);
        EXPECT_LE(paper.marksIn, stretch / 18 + 2);
        EXPECT_EQ(paper.marksOut, 0);
        EXPECT_EQ(Measure(s52Magenta).line, 0) << "no S-52 magenta left on the limit";

        ASSERT_NO_FATAL_FAILURE(Press(form->btnS52));
        const Limit again = Measure(s52Magenta);
        EXPECT_EQ(again.line, s52.line) << "S-52 draws the limit as before";
        EXPECT_EQ(again.marksIn, 0);
    }
}

}  // namespace
