// The route list files as the running main window writes them: at activation (the route
// host's export) and when the route-export count-down of the 10 s housekeeping ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FakeDisplayViews.h"
#include "frame/app/RouteOperations.h"
#include "frame/core/GlobalTables.h"
#include "platform/geodesy/Geodesy.h"
#include "routes/RouteState.h"

namespace {

// A file that cannot be opened gives an empty string, so a list that was never written fails the
// text comparisons below instead of throwing.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Latitudes 59.5 and 59.75 come out in the lists as 5930.000 and 5945.000, longitude 10.5 as
// 01030.000; the three defaults end the line as 10,20,100.
void TwoWaypoints(R_typ& route, const char* name) {
    route.count = 2;
    std::snprintf(route.name, sizeof route.name, "%s", name);
    route.defaultLane = 10;
    route.defaultTurnRadius = 20;
    route.defaultSpeed = 100;
    route.wp[0].lat = geodesy::LatToUnits(59.5);
    route.wp[0].lon = geodesy::LonToUnits(10.5);
    route.wp[1].lat = geodesy::LatToUnits(59.75);
    route.wp[1].lon = geodesy::LonToUnits(10.5);
}

class ExchangeFilesWiringTest : public RecordingViewsFixture {
protected:
    void TearDown() override {
        // These globals outlive the fixture, so they are put back before the next test.
        PrimaryRoute = R_typ{};
        SecondaryRoute = R_typ{};
        CurrentRoute = &PrimaryRoute;
        RouteExportCountdown = 0;
        RecordingViewsFixture::TearDown();
    }
    std::filesystem::path Data() const { return folder.Path() / "Data"; }
};

}  // namespace

TEST_F(ExchangeFilesWiringTest, ActivationAndTheTenSecondTickWriteTheRouteLists) {
    StopLoopTimers(*form);
    TwoWaypoints(SecondaryRoute, "Second");
    CurrentRoute = &SecondaryRoute;
    RouteOperations().ActivateRoute();
    const std::string secondary = ReadAll(Data() / "SecondaryRoute.lst");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // later lines stay unchecked.
    EXPECT_EQ(secondary.rfind("$PZNQR,0,0,Second\n$PZNQP,8,5930.000,N,01030.000,E,10,20,100\n", 0), 0u) << secondary;

    TwoWaypoints(PrimaryRoute, "First");
    CurrentRoute = &PrimaryRoute;
    // From 2, the first tick leaves 1 and writes nothing; the second reaches 0 and writes the
    // list.
    RouteExportCountdown = 2;
    form->iTimers1Timer4();
    // This also shows that activating the secondary route left the primary list unwritten.
    EXPECT_FALSE(std::filesystem::exists(Data() / "PrimaryRoute.lst")) << "one tick still to count";
    form->iTimers1Timer4();
    EXPECT_EQ(RouteExportCountdown, 0);
    const std::string primary = ReadAll(Data() / "PrimaryRoute.lst");
    EXPECT_NE(primary.find("$PZNQP,9,5945.000,N,01030.000,E,"), std::string::npos) << primary;
}
