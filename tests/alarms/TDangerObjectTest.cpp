/*
 * Checks how a danger record is filled from a charted object's attributes and when a search
 * reports it. Lookup turns a plain map into the attribute source, and Make fills a record from it
 * as of a given time. The tables then compare the depth text, the clearance flag and the validity
 * flags, and feed records on into IsReported. Time is passed in as a fixed noon, so these results
 * do not depend on the day of the run. Only the date conversion test at the end reads the clock.
 */
#include "alarms/TDangerObject.h"

#include <gtest/gtest.h>

#include <map>

#include "alarms/LocalDateTime.h"

namespace {

using Attributes = std::map<std::uint16_t, std::string>;

// The map is captured by copy, so the returned function stays usable after the caller's map is
// gone. An absent code gives nullopt, but a code present with an empty value gives an empty
// string, and the tests need both.
AttributeLookup Lookup(const Attributes& attributes) {
    return [attributes](std::uint16_t code) -> std::optional<std::string> {
        const auto it = attributes.find(code);
        if (it == attributes.end()) return std::nullopt;
        return it->second;
    };
}

// The danger flag is set on the record itself and has to outlast SetFromGeoObject, because
// WhatIsReported gets different answers for the same clearance depending on it.
TDangerObject Make(std::int32_t classCode, const Attributes& attributes, double now, bool danger = true) {
    TDangerObject object;
    object.danger = danger;
    object.SetFromGeoObject(ObjectKey{7}, "US4MD81M", classCode, false, Lookup(attributes), now);
    return object;
}

// Dates are day numbers with the time as a fraction, so this is 45458.5. Being past midnight
// matters: an end date of the same day converts to 45458, which is smaller than now, yet must
// still count as in force.
const double kNoon = *DateTimeFromDate(2024, 6, 15) + 0.5;

TEST(TDangerObjectTest, DepthText) {
    using namespace danger;
    struct Case {
        const char* name;
        Attributes attributes;
        const char* text;
        bool clearance;
    };
    // The pairs fix the order of precedence: VALSOU before VALDCO and DRVAL1, then VERCSA before
    // VERCLR before VERCCL. An empty value is skipped in favour of the next attribute, and text
    // that is no number leaves the depth empty. Clearances are negated, so 35 becomes "-35"; a
    // drying height is negative too, and only the clearance flag tells the two apart.
    const Case cases[] = {
        {"sounding", {{kVALSOU, "4.25"}}, "4.25", false},
        {"three significant digits", {{kVALSOU, "1234.5"}}, "1.23e+03", false},
        {"drying height", {{kVALSOU, "-2.5"}}, "-2.5", false},
        {"contour value when no sounding", {{kVALDCO, "20"}}, "20", false},
        {"sounding before contour value", {{kVALSOU, "3"}, {kVALDCO, "20"}}, "3", false},
        {"depth range", {{kDRVAL1, "5"}, {kDRVAL2, "10"}}, "5 to 10", false},
        {"depth range without its second value", {{kDRVAL1, "5"}}, "5", false},
        {"sounding before depth range", {{kVALSOU, "4"}, {kDRVAL1, "5"}}, "4", false},
        {"clearance shown negative", {{kVERCLR, "35"}}, "-35", true},
        {"safe clearance first", {{kVERCLR, "35"}, {kVERCSA, "30"}}, "-30", true},
        {"closed clearance after vertical clearance", {{kVERCCL, "12"}, {kVERCLR, "35"}}, "-35", true},
        {"open clearance last", {{kVERCOP, "40"}}, "-40", true},
        {"unknown (empty) sounding falls through", {{kVALSOU, ""}, {kDRVAL1, "7.5"}}, "7.5", false},
        {"garbage value falls through", {{kVALSOU, "deep"}}, "", false},
        {"nothing", {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TDangerObject object = Make(129, c.attributes, kNoon);
        EXPECT_EQ(object.depthText, c.text);
        EXPECT_EQ(object.clearance, c.clearance);
        EXPECT_EQ(object.classCode, 129);
        EXPECT_EQ(object.databaseName, "US4MD81M");
        EXPECT_EQ(object.key, ObjectKey{7});
    }
}

TEST(TDangerObjectTest, ValidityDates) {
    using namespace danger;
    struct Case {
        const char* name;
        Attributes attributes;
        bool expired, notYetValid;
    };
    // A shortened end date runs to the end of its month or year: on 15 June 2024 "202405" is over,
    // while "202406" and "2024" are not. DATEND hides PEREND even when PEREND is long past. A date
    // that cannot be placed sets no limit, so "--0501" and 31 February leave the record valid.
    const Case cases[] = {
        {"end date yesterday", {{kDATEND, "20240614"}}, true, false},
        {"end date today is still in force", {{kDATEND, "20240615"}}, false, false},
        {"end date tomorrow", {{kDATEND, "20240616"}}, false, false},
        {"periodic end when no end date", {{kPEREND, "20240101"}}, true, false},
        {"end date before periodic end", {{kDATEND, "20250101"}, {kPEREND, "20240101"}}, false, false},
        {"end month past", {{kDATEND, "202405"}}, true, false},
        {"end month current", {{kDATEND, "202406"}}, false, false},
        {"end year current", {{kDATEND, "2024"}}, false, false},
        {"start today", {{kDATSTA, "20240615"}}, false, false},
        {"periodic start next month", {{kPERSTA, "20240715"}}, false, true},
        {"start next year", {{kDATSTA, "2025"}}, false, true},
        {"seasonal date without year counts as valid", {{kPERSTA, "--0701"}, {kPEREND, "--0501"}}, false, false},
        {"impossible date counts as valid", {{kDATEND, "20240231"}}, false, false},
        {"no dates", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TDangerObject object = Make(159, c.attributes, kNoon);
        EXPECT_EQ(object.expired, c.expired);
        EXPECT_EQ(object.notYetValid, c.notYetValid);
    }
}

TEST(TDangerObjectTest, WhatIsReported) {
    using namespace danger;
    struct Case {
        const char* name;
        Attributes attributes;
        bool danger;
        double shipHeight;
        bool lookAhead, routeCheck;
    };
    // A clearance excuses an object only when it is strictly greater than the ship's height: 35
    // over 30 is dropped, 30 over 30 is reported. The drying rock has text "-5" and a ship of
    // height 3, so it would be dropped as 5 over 3 if the sign alone were taken for a clearance.
    // An object not yet valid is left out of the look-ahead but kept in the route check.
    const Case cases[] = {
        {"bridge higher than the ship", {{kVERCLR, "35"}}, true, 30, false, false},
        {"bridge with a decimal clearance higher than the ship", {{kVERCLR, "35.5"}}, true, 30, false, false},
        {"bridge as high as the ship", {{kVERCLR, "30"}}, true, 30, true, true},
        {"bridge lower than the ship", {{kVERCLR, "20"}}, true, 30, true, true},
        {"caution area is never excused by clearance", {{kVERCLR, "35"}}, false, 30, true, true},
        {"drying rock is never excused", {{kVALSOU, "-5"}}, true, 3, true, true},
        {"expired wreck", {{kDATEND, "20240101"}}, true, 30, false, false},
        {"buoy valid next month", {{kDATSTA, "20240715"}}, true, 30, false, true},
        {"plain sounding", {{kVALSOU, "4"}}, true, 30, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TDangerObject object = Make(11, c.attributes, kNoon, c.danger);
        EXPECT_EQ(object.IsReported(DangerSearch::LookAhead, c.shipHeight), c.lookAhead);
        EXPECT_EQ(object.IsReported(DangerSearch::RouteCheck, c.shipHeight), c.routeCheck);
    }

    // The marker has to pass the same filter as real objects, even at ship height 0, or a failed
    // search would look like one that found nothing.
    const TDangerObject marker = TDangerObject::FailureMarker(kNoon, 3, true);
    EXPECT_TRUE(marker.IsFailureMarker());
    EXPECT_EQ(marker.classCode, -27000);
    EXPECT_EQ(marker.legIndex, 3);
    EXPECT_TRUE(marker.onWaypoint);
    EXPECT_TRUE(marker.IsReported(DangerSearch::LookAhead, 0));
}

TEST(TDangerObjectTest, CautionAreaClasses) {
    for (int code : {4, 20, 27, 51, 112, 148, 152}) EXPECT_TRUE(IsCautionAreaClass(code)) << code;
    // Includes the failure marker's -27000 and the -1 of an unfilled record, neither of which may
    // pass for a caution area.
    for (int code : {-27000, -1, 0, 11, 42, 86, 153, 159, 17005}) EXPECT_FALSE(IsCautionAreaClass(code)) << code;
}

TEST(TDangerObjectTest, NewRecordDefaults) {
    const TDangerObject object;
    EXPECT_EQ(object.classCode, -1);
    EXPECT_EQ(object.legIndex, -1);
    EXPECT_EQ(object.key, ObjectKey{});
    EXPECT_FALSE(object.danger || object.area || object.expired || object.notYetValid || object.onWaypoint);
}

TEST(LocalDateTimeTest, DateTimeForm) {
    // Day 0 is a valid date: the optional holds 0.0 and is not empty. Impossible dates give an
    // empty optional, as 29 February does in 2023 but not in 2024.
    EXPECT_EQ(DateTimeFromDate(1899, 12, 30), 0.0);
    EXPECT_EQ(DateTimeFromDate(1900, 1, 1), 2.0);
    EXPECT_EQ(DateTimeFromDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(DateTimeFromDate(2024, 2, 29), 45351.0);
    EXPECT_FALSE(DateTimeFromDate(2023, 2, 29));
    EXPECT_FALSE(DateTimeFromDate(2024, 13, 1));
    const double now = LocalDateTimeNow();
    EXPECT_GT(now, 45000.0);  // after 2023
}

}  // namespace
