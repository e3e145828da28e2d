#include <gtest/gtest.h>

#include "platform/tide/TideTime.h"

namespace {

TEST(TideTime, CivilDatesAndDays) {
    struct Case {
        const char* what;
        int year, month, day;
        long long days;
    };
    const Case cases[] = {
        {"epoch", 1970, 1, 1, 0},
        {"before epoch", 1969, 12, 31, -1},
        {"leap day", 2024, 2, 29, 19782},
        {"after leap day", 2024, 3, 1, 19783},
        {"century not leap", 2100, 3, 1, 47541},
        {"far future", 2150, 1, 1, 65744},
        {"table start", 1700, 1, 1, -98615},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tide::DaysFromCivil(c.year, c.month, c.day), c.days) << c.what;
        const auto d = tide::CivilFromDays(c.days);
        EXPECT_EQ(d.year, c.year) << c.what;
        EXPECT_EQ(d.month, c.month) << c.what;
        EXPECT_EQ(d.day, c.day) << c.what;
    }
    // Day 0 and month 13 roll over.
    EXPECT_EQ(tide::DaysFromCivil(2024, 3, 0), tide::DaysFromCivil(2024, 2, 29));
    EXPECT_EQ(tide::DaysFromCivil(2023, 13, 1), tide::DaysFromCivil(2024, 1, 1));
}

TEST(TideTime, MomentsSplitIntoDateAndHours) {
    const double t = tide::SecondsFromCivil(2024, 12, 31, 23.5);
    const auto m = tide::CivilFromSeconds(t);
    EXPECT_EQ(m.date.year, 2024);
    EXPECT_EQ(m.date.month, 12);
    EXPECT_EQ(m.date.day, 31);
    EXPECT_DOUBLE_EQ(m.hours, 23.5);
    EXPECT_EQ(tide::YearOfSeconds(t + 1800.0), 2025);
    EXPECT_EQ(tide::YearOfSeconds(tide::SecondsFromCivil(1850, 6, 1, 0.0)), 1850);
    EXPECT_DOUBLE_EQ(tide::JulianDayFromSeconds(tide::SecondsFromCivil(2000, 1, 1, 12.0)), 2451545.0);
}

}  // namespace
