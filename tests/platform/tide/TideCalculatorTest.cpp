#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TideTestSupport.h"
#include "platform/tide/TideCalculator.h"
#include "platform/tide/TideStationExport.h"
#include "platform/tide/TideTime.h"

namespace {

constexpr const char* kBoston = "Boston, Boston Harbor, Massachusetts";
constexpr const char* kStream = "Baltimore Harbor Approach (off Sandy Point), Maryland Current";

TEST(TidalHLWCalculator, RefusesMissingOrWrongStationsAndBadMoments) {
    TIDE_REQUIRE_HARMONICS(db);
    tide::TidalHLWCalculator calc(db);
    double metres = 0.0;
    EXPECT_EQ(calc.CurrentHeight(metres), OLE_E_BLANK);  // nothing set yet
    EXPECT_EQ(db->FindByName("No such station"), nullptr);
    EXPECT_EQ(calc.SetStation(nullptr), E_POINTER);
    EXPECT_EQ(calc.SetStation(db->FindByName(kStream)), E_INVALIDARG);  // a stream station
    const tide::TideStation foreign = *db->FindByName(kBoston);         // not one of the database's
    EXPECT_EQ(calc.SetStation(&foreign), E_INVALIDARG);
    ASSERT_EQ(calc.SetStation(db->FindByName(kBoston)), S_OK);
    EXPECT_EQ(calc.CurrentHeight(metres), OLE_E_BLANK);  // no moment yet
    struct Case {
        const char* what;
        int year, month, day;
        double hours;
    };
    const Case bad[] = {
        {"month 13", 2024, 13, 1, 0.0}, {"February 30", 2024, 2, 30, 0.0},       {"day 0", 2024, 1, 0, 0.0},
        {"hour 25", 2024, 1, 1, 25.0},  {"NaN hours", 2024, 1, 1, std::nan("")}, {"year 0", 0, 1, 1, 0.0}};
    for (const Case& c : bad) EXPECT_EQ(calc.SetDateTime(c.year, c.month, c.day, c.hours), E_INVALIDARG) << c.what;
    EXPECT_EQ(calc.SetDateTime(2024, 2, 29, 12.0), S_OK);
    EXPECT_EQ(calc.CurrentHeight(metres), S_OK);
    EXPECT_EQ(tide::StreamCalculator(db).SetStation(db->FindByName(kBoston)), E_INVALIDARG);
}

// The caller sizes the list: nothing is written past its room, and the answer says how
// many the day has.
TEST(TidalHLWCalculator, HighLowWaterListNeverOverrunsTheCallersRoom) {
    TIDE_REQUIRE_HARMONICS(db);
    tide::TidalHLWCalculator calc(db);
    ASSERT_EQ(calc.SetStation(db->FindByName(kBoston)), S_OK);
    ASSERT_EQ(calc.SetDateTime(2024, 3, 15, 10.5), S_OK);

    std::vector<tide::HighLowWater> all(38);
    tide::HighLowWaterList list;
    ASSERT_EQ(calc.HighLowWaters(all, list), S_OK);
    ASSERT_GE(list.found, 3u);  // a semidiurnal port: three or four a day
    ASSERT_LE(list.found, 4u);
    EXPECT_EQ(list.written, list.found);
    EXPECT_EQ(static_cast<std::size_t>(list.highs + list.lows), list.written);
    for (std::size_t i = 0; i < list.written; ++i) {
        EXPECT_EQ(all[i].year, 2024);
        EXPECT_EQ(all[i].month, 3);
        EXPECT_EQ(all[i].day, 15);
        EXPECT_GE(all[i].hours, 0.0);
        EXPECT_LT(all[i].hours, 24.0);
        if (i > 0) {
            EXPECT_GT(all[i].hours, all[i - 1].hours);
        }
    }
    std::int32_t highs = 0, lows = 0;
    ASSERT_EQ(calc.DayCounts(highs, lows), S_OK);
    EXPECT_EQ(highs, list.highs);
    EXPECT_EQ(lows, list.lows);

    // Room for two, with sentinels behind it.
    std::vector<tide::HighLowWater> room(4);
    room[2].heightMetres = room[3].heightMetres = -999.0;
    EXPECT_EQ(calc.HighLowWaters(std::span(room).first(2), list), S_FALSE);
    EXPECT_EQ(list.written, 2u);
    EXPECT_GE(list.found, 3u);
    EXPECT_EQ(room[2].heightMetres, -999.0);
    EXPECT_EQ(room[3].heightMetres, -999.0);
    EXPECT_DOUBLE_EQ(room[0].hours, all[0].hours);
    EXPECT_DOUBLE_EQ(room[1].hours, all[1].hours);
    EXPECT_EQ(calc.HighLowWaters({}, list), S_FALSE);
    EXPECT_EQ(list.written, 0u);
}

// Local time: the day and the moment move by the station's offset (Boston: 5 hours).
TEST(TidalHLWCalculator, LocalTimeBaseShiftsByTheStationOffset) {
    TIDE_REQUIRE_HARMONICS(db);
    tide::TidalHLWCalculator gmt(db);
    tide::TidalHLWCalculator local(db);
    const tide::TideStation* boston = db->FindByName(kBoston);
    ASSERT_EQ(gmt.SetStation(boston), S_OK);
    ASSERT_EQ(local.SetStation(boston), S_OK);
    local.SetInputTimeGmt(false);
    local.SetOutputTimeGmt(false);
    EXPECT_DOUBLE_EQ(local.StationTimeOffsetHours(), 5.0);  // EST, also in summer (standard time)
    ASSERT_EQ(gmt.SetDateTime(2024, 7, 1, 17.0), S_OK);
    ASSERT_EQ(local.SetDateTime(2024, 7, 1, 12.0), S_OK);
    EXPECT_DOUBLE_EQ(local.Moment(), gmt.Moment());
    double a = 0.0, b = 0.0;
    ASSERT_EQ(gmt.CurrentHeight(a), S_OK);
    ASSERT_EQ(local.CurrentHeight(b), S_OK);
    EXPECT_DOUBLE_EQ(a, b);

    std::vector<tide::HighLowWater> localDay(38), gmtDay(38), gmtNext(38);
    tide::HighLowWaterList l, g, n;
    ASSERT_EQ(local.HighLowWaters(localDay, l), S_OK);
    ASSERT_EQ(gmt.HighLowWaters(gmtDay, g), S_OK);
    ASSERT_EQ(gmt.SetDateTime(2024, 7, 2, 0.0), S_OK);
    ASSERT_EQ(gmt.HighLowWaters(gmtNext, n), S_OK);
    // Every local entry is a GMT entry of July 1st or 2nd, five hours earlier on the clock.
    for (std::size_t i = 0; i < l.written; ++i) {
        const double localSeconds =
            tide::SecondsFromCivil(localDay[i].year, localDay[i].month, localDay[i].day, localDay[i].hours);
        EXPECT_EQ(localDay[i].day, 1);
        bool found = false;
        for (const auto* list : {&gmtDay, &gmtNext})
            for (const auto& e : *list)
                if (e.year == 2024 &&
                    std::fabs(tide::SecondsFromCivil(e.year, e.month, e.day, e.hours) - 5 * 3600.0 - localSeconds) <
                        1.0 &&
                    e.high == localDay[i].high)
                    found = true;
        EXPECT_TRUE(found) << i;
    }
}

TEST(StreamCalculator, FloodAndEbbTakeTheStationDirections) {
    TIDE_REQUIRE_HARMONICS(db);
    const tide::TideStation* s = db->FindByName(kStream);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->floodDirectionDeg && s->ebbDirectionDeg);
    tide::StreamCalculator calc(db);
    tide::StreamValue v;
    EXPECT_EQ(calc.CurrentStream(v), OLE_E_BLANK);
    ASSERT_EQ(calc.SetStation(s), S_OK);
    // Over a day the stream turns: both floods and ebbs, each with its own direction.
    bool sawFlood = false, sawEbb = false;
    for (int minute = 0; minute < 24 * 60; minute += 20) {
        ASSERT_EQ(calc.SetDateTime(2024, 5, 10, minute / 60.0), S_OK);
        ASSERT_EQ(calc.CurrentStream(v), S_OK);
        EXPECT_GE(v.speedKnots, 0.0);
        EXPECT_LT(v.speedKnots, 10.0);
        if (v.type == 1) {
            sawFlood = true;
            EXPECT_EQ(v.directionDeg, s->floodDirectionDeg);
        } else if (v.type == 0) {
            sawEbb = true;
            EXPECT_EQ(v.directionDeg, s->ebbDirectionDeg);
        } else {
            EXPECT_EQ(v.type, 255);
            EXPECT_FALSE(v.directionDeg.has_value());
        }
    }
    EXPECT_TRUE(sawFlood);
    EXPECT_TRUE(sawEbb);
}

TEST(TideStationExport, StationsBecomeTideAndStreamObjects) {
    TIDE_REQUIRE_HARMONICS(db);
    const auto objects = tide::ExportTideStations(*db, tide::SecondsFromCivil(2024, 1, 1, 0.0));
    ASSERT_FALSE(objects.empty());
    bool sawBoston = false, sawStream = false;
    for (const auto& o : objects) {
        ASSERT_EQ(o.attributes.size(), 2u);
        EXPECT_EQ(o.attributes[0].code, tide::kObjectNameAttribute);
        EXPECT_EQ(o.attributes[0].value, o.name);
        EXPECT_EQ(o.attributes[1].code, tide::kStationTimeOffsetAttribute);
        EXPECT_FALSE(o.latitude == 0.0 && o.longitude == 0.0);
        const tide::TideStation* s = db->FindByName(o.name);  // how the tide window finds it again
        ASSERT_NE(s, nullptr) << o.name;
        EXPECT_EQ(s->recordNumber, o.recordNumber);
        EXPECT_EQ(o.classCode,
                  s->kind == tide::StationKind::Tide ? tide::kTideStationClass : tide::kTidalStreamStationClass);
        if (o.name == kBoston) {
            sawBoston = true;
            EXPECT_EQ(o.classCode, 53362);
            EXPECT_EQ(o.attributes[1].value, "5");
            EXPECT_NEAR(geodesy::UnitsToDegrees(o.position.lat), 42.3548, 0.01);
            EXPECT_NEAR(geodesy::UnitsToDegrees(o.position.lon), -71.0534, 0.01);
        }
        if (o.name == kStream) {
            sawStream = true;
            EXPECT_EQ(o.classCode, 53360);
        }
    }
    EXPECT_TRUE(sawBoston);
    EXPECT_TRUE(sawStream);
}

}  // namespace
