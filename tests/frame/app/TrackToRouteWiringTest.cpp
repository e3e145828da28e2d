// Track to route from the chart: with the conversion allowed and no route current, a
// route-selection click that finds no route but a track makes a route of the track and
// selects it; with the conversion not allowed the click selects nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "FakeDisplayViews.h"
#include "FakeMarinerStore.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerObjectReader.h"

namespace {

// Runs a route-selection click through the main window on fakes, so that turning a track into a
// route works on known numbers. The view converts between pixels and position units by a fixed
// factor, the store answers the picks and keeps the headers, and the reader supplies the track's
// points. SetUp puts the store and the reader in program-wide places and TearDown takes them out
// again. Each test sets the permission and the selection mode, clicks, and reads the outcome from
// the store and the selection mode.
class LinearView : public RecordingView {
public:
    bool PositionToPixel(const geodesy::UnitPoint& p, IntPoint& pixel) const override {
        // One pixel is 1000 units, a tenth of a minute, and latitude changes sign because y grows
        // downwards: pixel (300, 200) is longitude 300000, latitude -200000. The division drops
        // the remainder, so only multiples of 1000 survive a round trip.
        pixel = {p.lon / 1000, -p.lat / 1000};
        return true;
    }
    bool PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& p) const override {
        p = {pixel.x * 1000, -pixel.y * 1000};
        return true;
    }
};

constexpr std::uint32_t kTrackId = 9;

// Routes are never under the pointer; track kTrackId always is.
class TrackOnlyStore : public FakeMarinerStore {
public:
    MarinerPick PickAt(int code, const MarinerPickPlace&) override {
        // Noted before the answer is known, so searches that find nothing are listed too, in the
        // order asked.
        picks.push_back(code);
        MarinerPick pick;
        if (code == kPickObject + kObjectTrack) {
            pick.hit = true;
            pick.header.type = kObjectTrack;
            pick.header.id = kTrackId;
            pick.header.startLat = 30 * 600000;
            pick.header.startLon = 10 * 600000;
        }
        return pick;
    }
    std::vector<int> picks;
};

// The track: 50 points due north from 30 N 10 E, 0.1 NM apart.
class StraightTrack : public NullMarinerObjectReader {
public:
    std::vector<MarinerObjectPoint> PointsOf(std::uint32_t id) override {
        std::vector<MarinerObjectPoint> points;
        // Another id yields no points, so a route comes out only if the conversion reads the very
        // track that was picked.
        if (id != kTrackId) return points;
        for (std::uint16_t n = 1; n <= 50; ++n) {
            MarinerObjectPoint p{};
            p.id = id;
            p.number = n;
            p.lat = 30 * 600000 + n * 1000;
            p.lon = 10 * 600000;
            points.push_back(p);
        }
        return points;
    }
};

// A track of a single point: no route can be made of it.
class SinglePointTrack : public NullMarinerObjectReader {
public:
    std::vector<MarinerObjectPoint> PointsOf(std::uint32_t id) override {
        MarinerObjectPoint p{};
        p.id = id;
        p.number = 1;
        p.lat = 30 * 600000;
        p.lon = 10 * 600000;
        return {p};
    }
};

class TrackToRouteWiringTest : public RecordingViewsFixtureOf<LinearView> {
protected:
    void SetUp() override {
        RecordingViewsFixtureOf<LinearView>::SetUp();
        ResetChartToolState();
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        CurrentRoute = &PrimaryRoute;
        auto owned = std::make_unique<TrackOnlyStore>();
        // The plain pointer is taken before the move empties owned; it is good only until TearDown
        // replaces the store.
        store = owned.get();
        SetMarinerStore(std::move(owned));
        SetMarinerObjectReader(std::make_unique<StraightTrack>());
        OwnShipPixel = {-500, -500};
    }
    void TearDown() override {
        SetMarinerObjectReader(nullptr);
        SetMarinerStore(nullptr);
        std::memset(static_cast<void*>(&PrimaryRoute), 0, sizeof PrimaryRoute);
        ResetChartToolState();
        RecordingViewsFixtureOf<LinearView>::TearDown();
    }
    // The pointer is moved and the cursor updated before the press, in the order a real mouse
    // brings them; no release is sent.
    void Click(int x, int y) {
        form->MapBoxMouseMove(form->MapBox, Qt::NoModifier, x, y);
        form->UpdateChartCursor();
        form->MapBoxMouseDown(form->MapBox, Qt::LeftButton, Qt::NoModifier, x, y);
    }

    TrackOnlyStore* store = nullptr;
};

TEST_F(TrackToRouteWiringTest, AClickOnATrackMakesAndSelectsARoute) {
    SettingsRecord.trackToRouteOn = 1;
    SettingsRecord.trackToRouteSetting = 5;  // 0.05 NM
    ObjectSelectMode = kSelectRoute;
    Click(300, 200);

    ASSERT_EQ(store->picks.size(), 2u);
    EXPECT_EQ(store->picks[0], kPickSelect + kObjectRoute);
    EXPECT_EQ(store->picks[1], kPickObject + kObjectTrack);
    // The new route is expected under the last id given out. The count is asserted first because
    // headers[id] would insert an empty header for a missing id.
    const std::uint32_t id = store->nextId - 1;
    ASSERT_EQ(store->headers.count(id), 1u);
    EXPECT_EQ(+store->headers[id].type, kObjectRoute);
    EXPECT_EQ(store->PointsOf(id).size(), 2u) << "a straight track becomes one leg";
    EXPECT_EQ(+PrimaryRoute.id, id) << "the new route is the one selected";
    EXPECT_EQ(ObjectSelectMode, kSelectNone);
}

TEST_F(TrackToRouteWiringTest, NotAllowedOrARouteCurrentMakesNothing) {
    struct Case {
        const char* what;
        bool allowed;
        int routeCount;
    };
    for (const Case& c : {Case{"not allowed", false, 0}, Case{"a route is current", true, 3}}) {
        // One store serves both cases, so what the first left behind must go before the second is
        // judged.
        store->picks.clear();
        store->headers.clear();
        SettingsRecord.trackToRouteOn = c.allowed ? 1 : 0;
        // The count alone makes a route current here; the waypoints stay zeroed.
        PrimaryRoute.count = c.routeCount;
        ObjectSelectMode = kSelectRoute;
        Click(300, 200);
        // The list holds exactly one code: the route was looked for, the track never was.
        EXPECT_EQ(store->picks, std::vector<int>{kPickSelect + kObjectRoute}) << c.what;
        EXPECT_TRUE(store->headers.empty()) << c.what;
        EXPECT_EQ(ObjectSelectMode, kSelectRoute) << c.what;
    }
}

// A track that cannot become a route is refused in the language in use, as the shipped
// Norwegian file words it, and nothing is made of it.
TEST_F(TrackToRouteWiringTest, ATrackOfOnePointIsRefusedInTheLanguageInUse) {
    BoxRecorder boxes;
    SetAlarmTextFile(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng");
    SetMarinerObjectReader(std::make_unique<SinglePointTrack>());
    SettingsRecord.trackToRouteOn = 1;
    SettingsRecord.trackToRouteSetting = 5;
    ObjectSelectMode = kSelectRoute;
    Click(300, 200);
    // The language goes back before the first ASSERT, which would leave the test on failure and
    // pass Norwegian on to later tests.
    SetAlarmTextFile({});

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Sporet har for få punkter til en rute");
    EXPECT_EQ(boxes.boxes[0].caption, "Spor til rute");
    EXPECT_TRUE(store->headers.empty()) << "a route was made of one point";
    EXPECT_EQ(ObjectSelectMode, kSelectRoute) << "the selection ended without a route";
}

}  // namespace
