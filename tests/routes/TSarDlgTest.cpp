// The search-and-rescue window: the stored patterns as a table of legs (distance and
// course between consecutive points), the QRS choices and quadrants, and what the
// window hands to the main window.
#include "routes/TSarDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "chartdisplay/SarPattern.h"
#include "frame/core/OwnShipState.h"
#include "tests/support/WidgetApplication.h"

namespace {

// One leg between two neighbouring points: its length in nautical miles and its initial course in
// degrees.
struct Leg {
    double nm;
    double course;
};

// Turns n points into n - 1 legs by solving the great circle between neighbours. Counting from 1
// makes an empty list or a single point give no legs, with no unsigned subtraction from the size.
std::vector<Leg> Legs(const std::vector<geodesy::LatLon>& points) {
    std::vector<Leg> legs;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const geodesy::Inverse inv = geodesy::GreatCircleInverse(points[i - 1], points[i]);
        legs.push_back({inv.distanceNm, inv.courseDeg});
    }
    return legs;
}

// Smallest angle between two courses, so that values on either side of north compare as close. For
// 359.9 and 0 the sum is 899.9, its remainder 179.9, and taking off 180 leaves -0.1, returned as
// 0.1. The 540 keeps the argument of fmod positive for courses from 0 to 360.
double CourseDiff(double a, double b) {
    double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return std::fabs(d);
}

TEST(SarPatternPoints, PatternTable) {
    const geodesy::LatLon start{60.0, 5.0};
    struct Case {
        const char* name;
        SarPatternType type;
        double course, leg, width;
        int iterations;
        std::size_t points;
        std::vector<Leg> legs;  // empty: not checked leg by leg
    };
    const double d = 0.5;
    // The sector's double legs run through the start: after d on 0 and d on 120 the point lies d
    // away on 60, and 2d on 240 crosses to the far side. A second turn repeats the seven legs 30
    // degrees further on, giving 1 + 7 + 7 = 15 points. The square adds four legs an iteration and
    // lengthens after every second one. The parallel search first steps half a width sideways and
    // has 2n + 2 points.
    const Case cases[] = {
        {"sector n=1: 8 points ending at the start",
         SarPatternType::Sector,
         0,
         d,
         1.0,
         1,
         8,
         {{d, 0}, {d, 120}, {2 * d, 240}, {d, 0}, {2 * d, 120}, {d, 240}, {d, 0}}},
        {"sector n=5: still 15 points",
         SarPatternType::Sector,
         0,
         d,
         1.0,
         5,
         15,
         {{d, 0},
          {d, 120},
          {2 * d, 240},
          {d, 0},
          {2 * d, 120},
          {d, 240},
          {d, 0},
          {d, 30},
          {d, 150},
          {2 * d, 270},
          {d, 30},
          {2 * d, 150},
          {d, 270},
          {d, 30}}},
        {"square n=2: legs 0.5 to 2.0",
         SarPatternType::ExpandingSquare,
         0,
         d,
         1.0,
         2,
         9,
         {{0.5, 0}, {0.5, 90}, {1.0, 180}, {1.0, 270}, {1.5, 0}, {1.5, 90}, {2.0, 180}, {2.0, 270}}},
        {"square from 350 turns 80, 170, 260, 350",
         SarPatternType::ExpandingSquare,
         350,
         d,
         1.0,
         1,
         5,
         {{0.5, 350}, {0.5, 80}, {1.0, 170}, {1.0, 260}}},
        {"parallel n=1: 4 points", SarPatternType::Parallel, 0, d, 1.0, 1, 4, {{0.5, 270}, {0.5, 0}, {1.0, 90}}},
        {"parallel n=2: 6 points",
         SarPatternType::Parallel,
         0,
         d,
         1.0,
         2,
         6,
         {{0.5, 270}, {0.5, 0}, {1.0, 90}, {0.5, 0}, {1.0, 270}}},
        {"QRS stores nothing", SarPatternType::Qrs, 0, d, 1.0, 16, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = SarPatternPoints(c.type, start, c.course, c.leg, c.width, c.iterations);
        // A wrong count must stop the test here, because the code below reads the first point and
        // indexes the expected legs by position.
        ASSERT_EQ(points.size(), c.points);
        if (points.empty()) continue;
        EXPECT_NEAR(points.front().lat, start.lat, 1e-12);
        const std::vector<Leg> legs = Legs(points);
        ASSERT_EQ(legs.size(), c.legs.size());
        for (std::size_t i = 0; i < legs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(legs[i].nm, c.legs[i].nm, 1e-3);
            // The course is measured at the start of a leg, and meridians converge: 1 NM eastward
            // at 60 degrees north spans 2 minutes of longitude and turns the course by about 0.03
            // degrees, well inside this limit.
            EXPECT_LT(CourseDiff(legs[i].course, c.legs[i].course), 0.1);
        }
    }
    // The sector's seventh leg ends on the start.
    const auto sector = SarPatternPoints(SarPatternType::Sector, start, 45, d, 1.0, 1);
    // Run on course 45, so closing the figure does not depend on a first leg due north.
    EXPECT_LT(geodesy::GreatCircleInverse(sector.back(), start).distanceNm, 1e-3);
}

// Records what the window hands to the main window.
struct RecordingSarHost : SarWindowHost {
    std::optional<geodesy::UnitPoint> ChartCentre() const override { return centre; }
    // Points and counters grow in step and are not cleared between patterns, so a second pattern
    // follows the first in the same lists. The line flag keeps the value of the latest point.
    void AddPatternPoint(const geodesy::UnitPoint& p, int counter, bool line) override {
        points.push_back(p);
        counters.push_back(counter);
        asLine = line;
    }
    void FinishRoute() override { finished = "route"; }
    void FinishLine() override { finished = "line"; }
    void CancelPressed() override { finished = "cancel"; }
    void Hidden() override { ++hidden; }
    void RequestChartRefresh() override { ++refreshes; }

    // Kept away from the own ship's 60 N 5 E, so a pattern's first point shows which start was
    // used.
    geodesy::UnitPoint centre = geodesy::ToUnits({61.0, 4.0});
    std::vector<geodesy::UnitPoint> points;
    std::vector<int> counters;
    bool asLine = false;
    std::string finished;
    int hidden = 0, refreshes = 0;
};

class TSarDlgTest : public ::testing::Test {
protected:
    // The quadrants and the own ship's state are globals, so they are set before the window is
    // made and shown. The host is attached before show for the same reason: the window may need it
    // from then on.
    void SetUp() override {
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        SarQuadrants = {};
        OwnShipState.position1Lat = 60.0;
        OwnShipState.position1Lon = 5.0;
        // Made after the application: a widget needs one.
        dlgOwner_ = std::make_unique<TSarDlg>();
        dlgOwner_->SetHost(&host_);
        dlgOwner_->show();
    }
    void TearDown() override {
        SarQuadrants = {};
        OwnShipState = OwnShipStateRecord{};
    }
    // Looks a control up by its object name, at any depth. A missing one is reported by name, but
    // the test is not stopped and the caller receives null.
    template <typename W>
    W* Find(const char* name) {
        W* w = Dlg().findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Declared before the window's owner: members are destroyed in reverse order, so the host
    // outlives the window that was given its address.
    RecordingSarHost host_;
    std::unique_ptr<TSarDlg> dlgOwner_;
    TSarDlg& Dlg() { return *dlgOwner_; }
};

TEST_F(TSarDlgTest, StartValuesAndRouteFromOwnShip) {
    EXPECT_EQ(Dlg().CoursePosition(), 0);
    // Distance positions count tenths of a mile: 5 is shown as 0.5 NM.
    EXPECT_EQ(Dlg().DistancePosition(), 5);
    EXPECT_EQ(Dlg().IterationsPosition(), 2);
    EXPECT_EQ(Dlg().WidthPosition(), 10);
    EXPECT_FALSE(Find<QWidget>("edIterations")->isEnabled()) << "the sector takes no iterations";
    EXPECT_EQ(Find<QLineEdit>("edCourse")->text(), QStringLiteral("0 \u00b0"));
    EXPECT_EQ(Find<QLineEdit>("edDistanse")->text(), QStringLiteral("0.5 NM"));
    // Course wraps round in steps of 10.
    Dlg().udCourseChangingEx(-10);
    EXPECT_EQ(Dlg().CoursePosition(), 350);
    Dlg().udCourseChangingEx(360);
    EXPECT_EQ(Dlg().CoursePosition(), 0);

    Find<QPushButton>("btnRoute")->click();
    EXPECT_FALSE(Dlg().isVisible());
    EXPECT_EQ(host_.finished, "route");
    EXPECT_FALSE(host_.asLine);
    // The two iterations give the sector both of its turns, hence 15 points, and the counters run
    // from 1, not 0.
    ASSERT_EQ(host_.points.size(), 15u) << "sector with its iterations at 2";
    EXPECT_EQ(host_.counters.front(), 1);
    EXPECT_EQ(host_.counters.back(), 15);
    const geodesy::UnitPoint own = geodesy::ToUnits({60.0, 5.0});
    // Exact equality holds because the expected value goes through the same conversion to chart
    // units; a detour through other units could break it.
    EXPECT_EQ(host_.points.front().lat, own.lat);
    EXPECT_EQ(host_.points.front().lon, own.lon);
    EXPECT_EQ(host_.hidden, 1);

    // A line from the chart centre.
    Dlg().show();
    Find<QRadioButton>("rgType1")->click();  // expanding square
    Find<QRadioButton>("rgStart1")->click();
    Find<QPushButton>("btnLine")->click();
    EXPECT_EQ(host_.finished, "line");
    EXPECT_TRUE(host_.asLine);
    // Index 15 is the first point of the square, since the host still holds the 15 points of the
    // route. The square's 4 * 2 legs add nine points.
    EXPECT_EQ(host_.points[15].lat, host_.centre.lat);
    EXPECT_EQ(host_.points.size(), 15u + 9u);
}

TEST_F(TSarDlgTest, QrsChoicesAndQuadrants) {
    struct Case {
        const char* name;
        int distance;
        int expected;
    };
    const Case cases[] = {{"2.0 NM is kept", 20, 20}, {"0.7 NM becomes 1.0", 7, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going back to the sector makes the later QRS click a real change in the second round
        // too, and lets the distance be set under a type that accepts 0.7 NM.
        Find<QRadioButton>("rgType0")->click();
        Dlg().udDistanseChangingEx(c.distance);
        Find<QRadioButton>("rgType3")->click();
        EXPECT_EQ(Dlg().DistancePosition(), c.expected);
        EXPECT_EQ(Dlg().CoursePosition(), 180);
        EXPECT_EQ(Dlg().IterationsPosition(), 16);
        // Both cases end at the cap: 20 * 11 = 220 is cut to 110, while 10 * 11 is exactly 110.
        EXPECT_EQ(Dlg().WidthPosition(), std::min(110, c.expected * 11));
        EXPECT_FALSE(Find<QPushButton>("btnRoute")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("btnLine")->isEnabled());
        EXPECT_EQ(Find<QPushButton>("btnCancel")->text(), "OK");
        EXPECT_TRUE(Find<QRadioButton>("rgStart1")->isChecked());
    }
    // Box 1 was ticked by the choice: quadrant 1 at the chart centre, edited by the controls.
    EXPECT_TRUE(Find<QCheckBox>("ckQrs1")->isChecked());
    EXPECT_TRUE(SarQuadrants[0].shown);
    EXPECT_EQ(SarQuadrants[0].origin.lat, host_.centre.lat);
    // The type change left no quadrant active; ticking box 1 again makes it the edited one.
    EXPECT_EQ(Dlg().ActiveQuadrant(), 0);
    // The box is already ticked, so the first click clears it and the second ticks it again.
    Find<QCheckBox>("ckQrs1")->click();
    Find<QCheckBox>("ckQrs1")->click();
    EXPECT_EQ(Dlg().ActiveQuadrant(), 1);
    const int refreshes = host_.refreshes;
    Dlg().udCourseChangingEx(190);
    Dlg().udDistanseChangingEx(15);
    EXPECT_DOUBLE_EQ(SarQuadrants[0].course, 190.0);
    EXPECT_EQ(SarQuadrants[0].cellSize, 15);
    // One refresh for the course and one for the distance, counted from the value saved above.
    EXPECT_EQ(host_.refreshes, refreshes + 2);
    // Boxes and active numbers count from 1, the quadrant array from 0: box 3 is element 2, and 0
    // means that none is active.
    Find<QCheckBox>("ckQrs3")->click();
    EXPECT_EQ(Dlg().ActiveQuadrant(), 3);
    EXPECT_TRUE(SarQuadrants[2].shown);
    Find<QCheckBox>("ckQrs3")->click();
    // Clearing the active box does not hand the controls back to quadrant 1, though that one is
    // still shown.
    EXPECT_EQ(Dlg().ActiveQuadrant(), 0);
    EXPECT_FALSE(SarQuadrants[2].shown);
    // OK hides and finishes; the grid stays shown.
    Find<QPushButton>("btnCancel")->click();
    EXPECT_EQ(host_.finished, "cancel");
    EXPECT_TRUE(SarQuadrants[0].shown);
    EXPECT_TRUE(host_.points.empty());
}

}  // namespace
