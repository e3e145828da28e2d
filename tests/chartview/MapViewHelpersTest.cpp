// Point-in-polygon helpers, the log position text, the worker record and the draw
// event sink of the radar overlay.
#include <gtest/gtest.h>

#include "chartview/CThreadData.h"
#include "chartview/MapView.h"
#include "chartview/MapViewHelpers.h"

using namespace mapview;

namespace {

TEST(MapViewHelpersTest, WindingNumber) {
    const std::vector<QPoint> ccw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<QPoint> cw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    EXPECT_EQ(Quadrant(0, 0), -1);
    struct Case {
        const char* name;
        QPoint p;
        bool inside;
    } cases[] = {{"centre", {5, 5}, true}, {"outside", {15, 5}, false}, {"far outside", {-3, -3}, false}};
    for (const Case& k : cases) {
        EXPECT_EQ(WindingNumber(k.p, ccw) != 0, k.inside) << k.name;
        EXPECT_EQ(WindingNumber(k.p, cw) != 0, k.inside) << k.name;
        EXPECT_EQ(EvenOddInside({ccw}, k.p), k.inside) << k.name;
    }
    EXPECT_EQ(WindingNumber({10, 10}, ccw), 1);  // a vertex
    EXPECT_EQ(WindingNumber({5, 0}, ccw), 2);    // on an edge
    EXPECT_EQ(WindingNumber({0, 5}, ccw), 2);    // on the closing edge
}

TEST(MapViewHelpersTest, TextHelpers) {
    const std::string zero = FormatPositionText(0.0, 0.0);
    EXPECT_NE(zero.find('S'), std::string::npos);
    EXPECT_NE(zero.find('W'), std::string::npos);
    EXPECT_EQ(FormatPositionText(91.0, 0.0), "");
    EXPECT_EQ(FormatPositionText(-40.5, 20.25),
              "040\xC2\xB0"
              "30.000'S 020\xC2\xB0"
              "15.000'E");
    EXPECT_EQ(FileNameStem8("ABCDEFGHIJ.000"), "ABCDEFGH");
    EXPECT_EQ(FileNameStem8("AB.000"), "AB");
}

TEST(CThreadDataTest, StartsAgainAfterStop) {
    CThreadData worker;
    std::atomic<int> runs{0};
    auto body = [&](std::shared_ptr<CThreadControl> c) {
        ++runs;
        while (c->running) c->wake.Wait(50);
    };
    EXPECT_FALSE(worker.Stop());
    ASSERT_TRUE(worker.Start(body));
    EXPECT_FALSE(worker.Start(body));  // already running
    EXPECT_TRUE(worker.Stop());
    EXPECT_FALSE(worker.Control());   // the wake event is closed
    ASSERT_TRUE(worker.Start(body));  // and made anew
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(runs, 2);
}

TEST(CThreadDataTest, LegCopyTakesOnlyThePointsInUse) {
    TRouteCheckLeg a;
    a.value = 7;
    a.flag = 1;
    for (int i = 0; i < 7; ++i) a.points[i][0] = a.points[i][1] = i + 1;
    a.count = 3;
    TRouteCheckLeg b;
    b = a;
    // Values copied out of the packed record: EXPECT_EQ binds references.
    EXPECT_EQ(std::int32_t{b.value}, 7);
    EXPECT_EQ(std::int32_t{b.count}, 3);
    EXPECT_EQ(std::int32_t{b.points[2][1]}, 3);
    EXPECT_EQ(std::int32_t{b.points[3][0]}, 0);
}

TEST(GeoDrawSinkTest, FiresOncePerPassAboveLevel5099) {
    MapView view;
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    MapView::GeoDrawSink sink(&view, &picture);
    for (int level : {3000, 5099, 5100, 6000}) sink.OnDrawLevel(0, level);
    EXPECT_EQ(sink.FireCount(), 1);
    sink.OnDrawLevel(0, 1000);  // a new pass
    sink.OnDrawLevel(0, 5200);
    EXPECT_EQ(sink.FireCount(), 2);
}

// The legend's rating and the look-ahead's choice of data read the record: shorelines
// are never official chart data, in the World database or in a product that stores its
// tiles under its own name.
TEST(MapViewHelpersTest, ShorelinesAreNotOfficialWhateverDatabaseHoldsThem) {
    const struct {
        const char* database;
        const char* cell;
        bool official;
    } cases[] = {
        {"World", "WORLD000", false},      {"Professional+", "WI1210", false}, {"Professional+", "WL0510", false},
        {"KovireRENC", "WORLD000", false}, {"NOAA", "US4MD81M", true},         {"NOAA", "WI12", true},
    };
    for (const auto& c : cases) {
        chartengine::Dataset dataset;
        dataset.databaseName = c.database;
        dataset.header.cellName = c.cell;
        dataset.header.producingAgency = 550;
        EXPECT_EQ(IsOfficial(RecordOf(dataset)), c.official) << c.database << " " << c.cell;
    }
}

}  // namespace
