// The weather panel's route departures and route weather points: the default departure,
// the date carried across midnight, the hand-over to the route table with the zone, and
// the ten-day limit of the route points.
#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>

#include "platform/weatherengine/WeatherTypes.h"
#include "tests/weather/panel/PanelFixture.h"

using namespace paneltest;
using weatherengine::OleDateFromCalendar;

namespace {

// Drives the panel through the fixture's route table: a test marks a route as present, gives it a
// departure and a zone, and calls UpdateRouteTimes or RefreshRouteAlarms. It then compares the Qt
// date and time editors with the departures, recalculations and spans the table recorded.
// Departures are day numbers in the table's time, which differs from the panel's time by zone/144
// of a day, so one zone unit is ten minutes.
class WeatherPanelRoutes : public PanelTest {};

TEST_F(WeatherPanelRoutes, DefaultDepartureIsTheNextFullHour) {
    struct Case {
        const char* name;
        int hour, minute;
        QDate date;
        QTime time;
    };
    // The next full hour can fall on the next day: 23:20 on 15 March gives 00:00 on the 16th, so
    // date and time have to move together.
    const Case cases[] = {{"before midnight", 23, 20, QDate(2026, 3, 16), QTime(0, 0)},
                          {"morning", 10, 5, QDate(2026, 3, 15), QTime(11, 0)}};
    routeTable.present[0] = true;
    routeTable.zone = -12;  // local time 2 h ahead of UTC
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routeTable.departure[0] = 1.0;  // not set
        const double now = OleDateFromCalendar(2026, 3, 15, c.hour, c.minute, 0);
        // The lambda copies now, because the clock stays set in the panel after this iteration's
        // variable is gone.
        panel->SetClock([now] { return now; });
        panel->UpdateRouteTimes(true);
        EXPECT_EQ(panel->dtpRoute1Date->date(), c.date);
        EXPECT_EQ(panel->dtpRoute1Time->time(), c.time);
        const double shown = OleDateFromCalendar(c.date.year(), c.date.month(), c.date.day(), c.time.hour(), 0, 0);
        // With zone -12, a departure shown as 11:00 is stored as 11:00 less 12/144 of a day, which
        // is 09:00.
        EXPECT_NEAR(routeTable.departure[0], shown - 12 / 144.0, 1e-9) << "the editor gets it plus zone/144";
        EXPECT_FALSE(panel->dtpRoute1Date->isHidden());
        EXPECT_TRUE(panel->dtpRoute2Date->isHidden()) << "route 2 absent";
    }
    EXPECT_EQ(routeTable.recalculations, 2);

    // A departure set in the editor is shown, in panel time.
    routeTable.departure[0] = OleDateFromCalendar(2026, 3, 20, 8, 0, 0) + 1 / 24.0;
    // Zone 6 is 6/144 of a day, or 1 h, so the stored 09:00 has to be shown as 08:00.
    routeTable.zone = 6;
    panel->UpdateRouteTimes(true);
    EXPECT_EQ(panel->dtpRoute1Date->date(), QDate(2026, 3, 20));
    EXPECT_EQ(panel->dtpRoute1Time->time(), QTime(8, 0));
}

TEST_F(WeatherPanelRoutes, TimePickerCarriesTheDateAcrossMidnight) {
    struct Case {
        const char* name;
        int from, to;
        int dayStep;
    };
    // A drop in the hour alone does not carry the date: 22 to 02 stays on 15 March, while 19 to 00
    // moves on to the 16th.
    const Case cases[] = {{"23 to 00", 23, 0, 1},
                          {"00 to 23", 0, 23, -1},
                          {"19 to 00", 19, 0, 1},
                          {"22 to 02", 22, 2, 0},
                          {"10 to 11", 10, 11, 0}};
    routeTable.present[0] = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routeTable.departure[0] = OleDateFromCalendar(2026, 3, 15, c.from, 0, 0);
        // Fills the editors with the starting hour first, so that setTime below is a real change
        // from c.from.
        panel->UpdateRouteTimes(false);
        panel->dtpRoute1Time->setTime(QTime(c.to, 0));  // the navigator's edit
        EXPECT_EQ(panel->dtpRoute1Date->date(), QDate(2026, 3, 15).addDays(c.dayStep));
        const double expected = OleDateFromCalendar(2026, 3, 15, c.to, 0, 0) + c.dayStep;
        EXPECT_NEAR(routeTable.departure[0], expected, 1e-9);
    }
}

TEST_F(WeatherPanelRoutes, OnlyRouteTwoShowsItsOwnLabel) {
    routeTable.present[1] = true;
    panel->FRoute2Points.resize(1);
    panel->UpdateRouteTimes(false);
    EXPECT_TRUE(panel->dtpRoute1Date->isHidden());
    EXPECT_FALSE(panel->dtpRoute2Date->isHidden());
    EXPECT_EQ(panel->lblRoute2Time->text(), "Depart Rt.2");
}

TEST_F(WeatherPanelRoutes, RoutePointsCoverTenDaysAtMost) {
    routeTable.present[0] = true;
    std::vector<Step> steps;
    for (int day = 1; day <= 17; ++day) steps.push_back({day});
    LoadAndShow({"2t"}, steps);
    // Drops any spans recorded while loading, so that only those of the refresh below are counted.
    routeTable.builtSpans.clear();
    panel->RefreshRouteAlarms();
    ASSERT_EQ(routeTable.builtSpans.size(), 2u);
    const double start = OleDateFromCalendar(2026, 1, 1, 0, 0, 0);
    EXPECT_DOUBLE_EQ(routeTable.builtSpans[0].first, start);
    EXPECT_DOUBLE_EQ(routeTable.builtSpans[0].second, start + 10.0);
    EXPECT_EQ(panel->FRoute1Points.size(), 1u);
    EXPECT_TRUE(panel->FRoute2Points.empty()) << "route 2 absent";

    // Without data the lists keep what they hold.
    manager->LoadGribFile(Path("missing.grb"));
    panel->RefreshRouteAlarms();
    EXPECT_EQ(panel->FRoute1Points.size(), 1u);
}

}  // namespace
