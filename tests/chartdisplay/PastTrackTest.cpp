/*
 * Walks a simulated ship across a fake chart and checks which points the past track takes, where
 * they are stored and what is drawn. A fix built by At() goes through Step(), which may write a
 * ring slot in the global records, pass a point to the mariner store, add to the trip distance and
 * paint a segment. The records and display flags are global, so SetUp() resets them before each
 * test. Points depend on the step before, which makes the order of the Step() calls part of each
 * test.
 */
#include "chartdisplay/PastTrack.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "FakeChartView.h"
#include "TestApp.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"

namespace {

// A store that keeps the points written and accepts or refuses them.
class RecordingStore : public NullMarinerStore {
public:
    // The points go into the test's own vector, since the store itself is handed over as a
    // unique_ptr and the test keeps no access to it.
    explicit RecordingStore(std::vector<MarinerObjectPoint>& points, bool accept) : points_(points), accept_(accept) {}
    bool WritePoint(const MarinerObjectPoint& point) override {
        // Kept before the answer is given, so refused points can be counted too.
        points_.push_back(point);
        return accept_;
    }

private:
    std::vector<MarinerObjectPoint>& points_;
    bool accept_;
};

const QColor kTrackColour(255, 0, 0);

class PastTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetDisplayGlobals();
        SetInitialOverlayColours();
        OverlayColors[1] = RgbToTColor(255, 0, 0);
        // The zeroing has to come before the fields set below, or it would wipe the track colour
        // again.
        std::memset(&SettingsRecord, 0, sizeof SettingsRecord);
        std::memset(&DisplayStateRecord, 0, sizeof DisplayStateRecord);
        SettingsRecord.TrackColour = 1;
        PastTrackMode = 1;
        PastTrackRestartPending = false;
        ScreenWidth = 800;
        ScreenHeight = 600;
        // Away from the equator: a latitude of exactly 0 marks a free slot.
        view.centre = {geodesy::LonToUnits(10.0), geodesy::LatToUnits(50.0)};
        view.unitsPerPixel = 1000.0;
        context.view = &view;
        context.clientRect = QRect(0, 0, 800, 600);
        context.extendBounds = true;
        frameBitmap = QImage(800, 600, QImage::Format_ARGB32_Premultiplied);
        chartBitmap = QImage(800, 600, QImage::Format_ARGB32_Premultiplied);
        frameBitmap.fill(Qt::white);
        chartBitmap.fill(Qt::white);
    }
    // Removes a test's store, so that the next test does not write into a vector that is gone.
    void TearDown() override { SetMarinerStore(nullptr); }

    // The own ship at pixel (x, y) of the main chart.
    PastTrackFix At(int x, int y, float cog = 90.0f) const {
        PastTrackFix fix;
        // Latitude grows upwards and screen y downwards, hence the minus. Pixel (300, 200) lies
        // 100,000 units west and 100,000 units north of the view's centre.
        fix.position = {view.centre.lon + (x - 400) * 1000, view.centre.lat - (y - 300) * 1000};
        // The view works out the pixel itself, so pixel and position of a fix agree.
        view.PositionToPixel(fix.position, fix.pixel);
        fix.cogDeg = cog;
        fix.sogKn = 10.0f;
        fix.depthM = 12.3f;
        fix.waterTemperature = 8.5f;
        fix.time = 1700000000;
        return fix;
    }

    PastTrackStepResult Step(const PastTrackFix& fix) {
        // The painter lives for this one step, so the frame bitmap may be read as soon as the call
        // returns.
        QPainter painter(&frameBitmap);
        OverlayPainter frame(painter, context);
        RedrawBoundsOpen = true;
        // The chart bitmap is passed as a function that returns its address, so the track gets at
        // it by calling that function.
        return track.Step(
            fix, frame, [this] { return &chartBitmap; }, context);
    }

    FakeChartView view;
    OverlayContext context;
    QImage frameBitmap, chartBitmap;
    PastTrack track;
};

// The distance starts at 80 pixels and halves at 4, 8, 16 and 32 degrees of course change, each
// limit belonging to the smaller distance. The first point of a recording has the threshold 0 and
// is thus due without any movement.
TEST(PastTrackThreshold, ShrinksAsTheShipTurnsHarder) {
    struct Case {
        const char* name;
        double change;
        bool firstRecorded;
        int expected;
    } cases[] = {
        {"straight", 0.0, false, 80},           {"just below 4", 3.9, false, 80}, {"4 degrees", 4.0, false, 40},
        {"just below 8", 7.9, false, 40},       {"8 degrees", 8.0, false, 20},    {"16 degrees", 16.0, false, 10},
        {"just below 32", 31.9, false, 10},     {"32 degrees", 32.0, false, 5},   {"reversal", 180.0, false, 5},
        {"first recorded point", 0.0, true, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PastTrackPixelThreshold(c.change, c.firstRecorded), c.expected) << c.name;
}

TEST(PastTrackTrip, TextHasOneDecimalBelow100NmAndNoneFrom100On) {
    struct Case {
        double nm;
        const char* text;
    } cases[] = {{0.0, "0.0"}, {99.9, "99.9"}, {100.0, "100"}, {123.4, "123"}};
    for (const Case& c : cases) EXPECT_EQ(TripText(c.nm), c.text) << c.nm;
}

TEST_F(PastTrackTest, NoPositionYetTakesNoPointAndLeavesTheSavedRing) {
    SettingsRecord.PastTrackIndex = 5;
    DisplayStateRecord.pastTrackLat[4] = 50.0;
    PastTrackFix none = At(300, 300);
    // A position of zero stands for no fix, while the fix's other fields remain filled in.
    none.position = {};
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Step(none).pointTaken);
    // The unary plus makes a temporary value, so the macro binds no reference to the record's own
    // field. The checks below do the same, with float{...} for the trip distance.
    EXPECT_EQ(+SettingsRecord.PastTrackIndex, 5);
}

TEST_F(PastTrackTest, PixelsMovedBeforeTheNextPointFollowTheCourseChange) {
    struct Case {
        const char* name;
        float turn;  // degrees between the last point's COG and the ship's
        bool alongY;
        int takenAt;  // pixels moved when the next point is taken
    } cases[] = {
        {"straight course, in x", 0.0f, false, 80},
        {"straight course, in y", 0.0f, true, 80},
        {"turn of 16 degrees", 16.0f, false, 10},
        {"turn of 32 degrees", 32.0f, false, 5},
        {"turn of 32 degrees across north", -32.0f, true, 5},
    };
    for (const Case& c : cases) {
        // A new track and a write index of 0 make each case begin with a first point again.
        track = PastTrack{};
        SettingsRecord.PastTrackIndex = 0;
        ASSERT_TRUE(Step(At(300, 300, 10.0f)).pointTaken) << c.name << ": the first point is taken at once";
        int taken = 0;
        // The ship moves one pixel per step and the loop ends at the first point taken. If none is
        // taken within 100 pixels, the result stays 0 and the check fails.
        for (int moved = 1; moved <= 100 && taken == 0; ++moved) {
            const PastTrackFix fix =
                c.alongY ? At(300, 300 + moved, 10.0f + c.turn) : At(300 + moved, 300, 10.0f + c.turn);
            if (Step(fix).pointTaken) taken = moved;
        }
        EXPECT_EQ(taken, c.takenAt) << c.name;
        // One slot for the starting point and one for the point that ended the loop.
        EXPECT_EQ(+SettingsRecord.PastTrackIndex, 2) << c.name;
    }
}

TEST_F(PastTrackTest, RingWrapsFrom719To0AndIsDrawnOldestToNewest) {
    SettingsRecord.PastTrackIndex = 718;
    // The fixes have a COG of 90 too, so no turn comes into play; the steps of 100 pixels exceed
    // the 80 of a straight course.
    track.lastCourse = 90.0f;
    Step(At(100, 100));  // slot 718
    Step(At(200, 100));  // slot 719
    Step(At(200, 200));  // slot 0
    EXPECT_EQ(+SettingsRecord.PastTrackIndex, 1);
    // A slot of latitude 0.0 is free and skipped; the others run from the write index on.
    EXPECT_EQ(PastTrackSlotsInTimeOrder(), (std::vector<int>{718, 719, 0}));
    // Row 100 is 200 pixels above the view's centre, which is 200,000 units. With 2^30 units to 90
    // degrees that adds about 0.0168 degrees to latitude 50.
    EXPECT_NEAR(DisplayStateRecord.pastTrackLat[719], 50.0 + 200 * 1000 * 90.0 / 1073741824.0, 1e-6);
    EXPECT_EQ(+DisplayStateRecord.pastTrackDepth10[0], 123);
    EXPECT_EQ(+DisplayStateRecord.pastTrackWaterTemp100[0], 850);
    EXPECT_EQ(+SettingsRecord.PastTrackRing[0].cog10, 900);
    EXPECT_EQ(+SettingsRecord.PastTrackRing[0].sog10, 100);

    // A separate picture, because the steps above have already painted into the fixture's bitmaps.
    QImage picture(800, 600, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        PastTrackDisplay display;
        display.trackBtnDown = true;
        track.DrawRing(painter, context, display);
    }
    // Oldest to newest: (100,100) - (200,100) - (200,200). Starting at slot 0 would join
    // (200,200) to (100,100) across the diagonal.
    EXPECT_EQ(picture.pixelColor(150, 100), kTrackColour);
    EXPECT_EQ(picture.pixelColor(200, 150), kTrackColour);
    // This pixel lies on the diagonal from (100, 100) to (200, 200), the segment a wrong order
    // would draw.
    EXPECT_NE(picture.pixelColor(150, 150), kTrackColour);

    // With the track button up the ring is not drawn.
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        track.DrawRing(painter, context, PastTrackDisplay{});
    }
    EXPECT_EQ(picture.pixelColor(150, 100), QColor(Qt::white));
}

TEST_F(PastTrackTest, FirstPointOfARecordingIsTakenAtOnceAndOnlyItGoesToTheRing) {
    std::vector<MarinerObjectPoint> stored;
    SetMarinerStore(std::make_unique<RecordingStore>(stored, true));
    // Taken before a recording runs, so it fills a ring slot but does not reach the store; the
    // single stored point below confirms that.
    Step(At(300, 300));
    ASSERT_EQ(+SettingsRecord.PastTrackIndex, 1);

    SettingsRecord.RecordingTrackId = 77;
    // One pixel of movement would not be enough on a straight course, so the point is due to the
    // new recording.
    const PastTrackStepResult first = Step(At(301, 300));
    EXPECT_TRUE(first.pointTaken);
    EXPECT_TRUE(first.slotWritten);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(+stored[0].id, 77u);
    EXPECT_EQ(+stored[0].number, 0);
    EXPECT_EQ(+stored[0].values[0], 100);  // SOG x 10
    EXPECT_EQ(+stored[0].values[1], 900);  // COG x 10
    EXPECT_EQ(+stored[0].values[2], 850);  // water temperature x 100
    EXPECT_EQ(+stored[0].values[3], 123);  // depth x 10, twice
    EXPECT_EQ(+stored[0].values[4], 123);
    EXPECT_EQ(+SettingsRecord.RecordingTrackPoints, 1);

    EXPECT_FALSE(Step(At(302, 300)).pointTaken) << "the next point waits for the straight-course threshold";
    // 381 - 301 = 80 pixels, exactly the straight-course threshold, which counts as reached.
    const PastTrackStepResult later = Step(At(381, 300));
    EXPECT_TRUE(later.pointTaken);
    EXPECT_TRUE(later.pointRecorded);
    EXPECT_FALSE(later.slotWritten) << "while recording the ring keeps only the first point";
    EXPECT_EQ(+SettingsRecord.PastTrackIndex, 2);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(+stored[1].number, 1);
    EXPECT_EQ(track.refusedPoints, 0);
}

TEST_F(PastTrackTest, PointsTheStoreRefusesAreCountedAndTheStepGoesOn) {
    std::vector<MarinerObjectPoint> stored;
    SetMarinerStore(std::make_unique<RecordingStore>(stored, false));
    Step(At(300, 300));
    SettingsRecord.RecordingTrackId = 5;
    // The store's refusal does not undo the ring slot of the recording's first point.
    EXPECT_TRUE(Step(At(301, 300)).slotWritten);
    Step(At(390, 300));
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(track.refusedPoints, 2);
    // Refused points still count as points of the recording, and the last pixel moves on to them,
    // so the next distance is measured from there.
    EXPECT_EQ(+SettingsRecord.RecordingTrackPoints, 2);
    EXPECT_EQ(track.lastPixel.x, 390);
}

TEST_F(PastTrackTest, TripAddsStepsBelow10NmAndShowsTheRunningDistance) {
    Step(At(300, 300));
    EXPECT_EQ(+SettingsRecord.TripPointCount, 0) << "no distance before a first point";
    // 1000 units per pixel: 100 px is about 0.5 NM of latitude, 2700 px about 13.6 NM.
    const PastTrackStepResult r = Step(At(300, 200));
    const double d = geodesy::GreatCircleInverse(geodesy::FromUnits(At(300, 300).position),
                                                 geodesy::FromUnits(At(300, 200).position))
                         .distanceNm;
    ASSERT_LT(d, 10.0);
    // The record holds the distance as a float, hence the tolerance against the double computed
    // here.
    EXPECT_NEAR(float{SettingsRecord.TripDistance}, d, 1e-4);
    EXPECT_EQ(r.tripText, TripText(d));
    EXPECT_EQ(+SettingsRecord.TripPointCount, 1);
    // A jump of 10 NM or more is drawn and stored but not sailed.
    const PastTrackStepResult jump = Step(At(300, -2400));
    // From y 200 to -2400 is 2600 pixels, about 13 NM. The slot is written, while trip distance
    // and trip count keep their values.
    EXPECT_TRUE(jump.slotWritten);
    EXPECT_NEAR(float{SettingsRecord.TripDistance}, d, 1e-4);
    EXPECT_EQ(+SettingsRecord.TripPointCount, 1);
}

TEST_F(PastTrackTest, AfterARestartAJumpNoSpeedExplainsIsNotSailed) {
    // The ring as the last run left it: its newest point, taken at 10 kn.
    Step(At(300, 300));
    SettingsRecord.TripDistance = 2.4f;
    // Both records are copied after the first point, since the steps of each case change them.
    const SettingsRecordData savedSettings = SettingsRecord;
    const DisplayStateRecordData savedDisplay = DisplayStateRecord;
    // 1000 units per pixel: 400 px north is about 2 NM.
    struct Case {
        const char* name;
        int y;
        std::int64_t seconds;  // after the saved point
        bool sailed;
    };
    // At 10 kn the ship covers about 0.03 NM in 12 seconds, 2.5 NM in 900 and 0.5 NM in 180. The
    // first falls far short of the 2 NM step; the other two account for their steps of about 2 and
    // 0.5 NM.
    const Case cases[] = {
        {"2 NM twelve seconds later", -100, 12, false},
        {"2 NM a quarter of an hour later at 10 kn", -100, 900, true},
        {"half a mile three minutes later at 10 kn", 200, 180, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord = savedSettings;
        DisplayStateRecord = savedDisplay;
        // It has no point of its own yet, so the saved ring is its only source for the previous
        // position and time.
        PastTrack restarted;  // the next run's track, taking over the saved ring
        PastTrackFix fix = At(300, c.y);
        fix.time += c.seconds;
        const double d =
            geodesy::GreatCircleInverse(geodesy::FromUnits(At(300, 300).position), geodesy::FromUnits(fix.position))
                .distanceNm;
        // The fixture's Step() would run the fixture's own track, so the painter and the call for
        // the restarted one are set up here.
        QPainter painter(&frameBitmap);
        OverlayPainter frame(painter, context);
        RedrawBoundsOpen = true;
        const PastTrackStepResult r = restarted.Step(
            fix, frame, [this] { return &chartBitmap; }, context);
        const double trip = c.sailed ? 2.4 + d : 2.4;
        EXPECT_NEAR(float{SettingsRecord.TripDistance}, trip, 1e-4);
        EXPECT_EQ(r.tripText, TripText(static_cast<float>(trip)));
        // Once the track has a point of its own, its steps count as before.
        const PastTrackStepResult next = restarted.Step(
            At(300, c.y - 100), frame, [this] { return &chartBitmap; }, context);
        // The second step is 100 pixels, about 0.5 NM, and must raise the trip even in the case
        // whose first step was left out.
        EXPECT_GT(float{SettingsRecord.TripDistance}, trip) << next.tripText;
    }
}

TEST_F(PastTrackTest, NewSegmentGoesIntoFrameAndChartBitmapOnceTheRingHasPoints) {
    Step(At(300, 300));
    EXPECT_EQ(chartBitmap.pixelColor(340, 300), QColor(Qt::white)) << "no segment before the ring has a point";
    Step(At(390, 300));
    // Column 340 lies between the two points at 300 and 390, so the colour there comes from the
    // segment joining them.
    EXPECT_EQ(chartBitmap.pixelColor(340, 300), kTrackColour);
    EXPECT_EQ(frameBitmap.pixelColor(340, 300), kTrackColour);
}

TEST_F(PastTrackTest, RestartThatCannotBeStoredIsDroppedAndTheRingKept) {
    Step(At(300, 300));
    Step(At(390, 300));
    ASSERT_EQ(+SettingsRecord.PastTrackIndex, 2);
    PastTrackRestartPending = true;
    int saves = 0;
    // The callback reports a failed save and counts its calls, which shows that the save is tried
    // once and not repeated.
    track.saveRecentTrack = [&saves] {
        ++saves;
        return false;
    };
    EXPECT_TRUE(Step(At(391, 300)).pointTaken) << "a pending restart takes a point at once";
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(PastTrackRestartPending);
    // The ring was not emptied: the new point follows the two that were there.
    EXPECT_EQ(+SettingsRecord.PastTrackIndex, 3);
    // Again a move of one pixel, this time without a pending restart, so the usual threshold
    // applies.
    EXPECT_FALSE(Step(At(392, 300)).pointTaken);

    // An emptied ring ends the request and asks for a redraw.
    SettingsRecord.PastTrackIndex = 0;
    PastTrackRestartPending = true;
    // Cleared first, so that finding it set afterwards proves the step did it.
    OverlayRedrawPending = false;
    Step(At(393, 300));
    EXPECT_FALSE(PastTrackRestartPending);
    EXPECT_TRUE(OverlayRedrawPending);
}

TEST_F(PastTrackTest, LiveSegmentNeedsTheTrackButtonAndNoReplay) {
    Step(At(300, 300));
    Step(At(390, 300));
    struct Case {
        const char* name;
        bool trackDown, replayDown;
        bool drawn;
    } cases[] = {
        {"track button down", true, false, true},
        {"track button up", false, false, false},
        {"replay running", true, true, false},
    };
    for (const Case& c : cases) {
        // Wiped for each case, or the segment drawn by the first one would still show in the
        // others.
        frameBitmap.fill(Qt::white);
        QPainter painter(&frameBitmap);
        OverlayPainter frame(painter, context);
        PastTrackDisplay display;
        display.trackBtnDown = c.trackDown;
        display.replayBtnDown = c.replayDown;
        display.ownPositionKnown = true;
        // The segment leads from the last point taken, (390, 300), to the ship at (390, 350); the
        // pixel read below is half way along it.
        track.DrawLiveSegment(frame, context, display, {390, 350}, true);
        // The painter is ended by hand because the bitmap is read while it is still in scope.
        painter.end();
        EXPECT_EQ(frameBitmap.pixelColor(390, 325) == kTrackColour, c.drawn) << c.name;
    }
}

}  // namespace
