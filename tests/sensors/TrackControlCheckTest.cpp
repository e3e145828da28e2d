/*
 * Checks how a lost input to track steering is found and when the user is told.
 * FirstFailingTrackControlSource looks at the alive counters in a fixed order and returns the text
 * for the first that is not positive, or nothing. TrackControlCheck calls on that result tick by
 * tick, counting failing checks while track steering is on, and hands out the text once per
 * failure.
 */
#include "sensors/TrackControlCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Any positive counter means alive; the tests then set one to 0, run out, or -1, absent, and both
// must fail.
TrackControlSources AllAlive() {
    TrackControlSources s;
    s.position1Alive = s.position2Alive = s.heading1Alive = s.heading2Alive = 30;
    s.routeSentencesAlive = s.monitorAlive = 30;
    return s;
}

TEST(TrackControlCheck, TheBoxNamesTheFirstSourceThatIsNotAlive) {
    struct Case {
        const char* name;
        void (*spoil)(TrackControlSources&);
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"all alive", [](TrackControlSources&) {}, std::nullopt},
        {"position 1 just ran out", [](TrackControlSources& s) { s.position1Alive = 0; }, "Position1 error"},
        {"position 2 absent", [](TrackControlSources& s) { s.position2Alive = -1; }, "Position2 error"},
        {"heading 1", [](TrackControlSources& s) { s.heading1Alive = 0; }, "Heading1 error"},
        {"heading 2", [](TrackControlSources& s) { s.heading2Alive = -1; }, "Heading2 error"},
        {"route sentences", [](TrackControlSources& s) { s.routeSentencesAlive = 0; }, "Route sentences error"},
        {"monitor", [](TrackControlSources& s) { s.monitorAlive = -1; }, "Monitor error"},
        {"heading 2 and monitor: heading 2 first", [](TrackControlSources& s) { s.heading2Alive = s.monitorAlive = 0; },
         "Heading2 error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackControlSources s = AllAlive();
        c.spoil(s);
        EXPECT_EQ(FirstFailingTrackControlSource(s), c.text);
    }
}

// Of 25 failing checks just the tenth returns text; 11 to 25 stay silent. One good check resets
// the count, so the next text again needs the full number of failures.
TEST(TrackControlCheck, TheBoxComesOnceAtTheTenthFailingCheckAndAgainOnlyAfterARecovery) {
    TrackControlSources failing = AllAlive();
    failing.heading1Alive = -1;
    TrackControlCheck check;
    for (int n = 1; n <= 25; ++n) {
        SCOPED_TRACE(n);
        const auto told = check.Check(true, failing);
        EXPECT_EQ(told.has_value(), n == TrackControlCheck::kTellAfter);
        if (told) EXPECT_EQ(*told, "Heading1 error");
    }
    // A recovered source starts the count again.
    EXPECT_FALSE(check.Check(true, AllAlive()));
    EXPECT_EQ(check.ErrorTicks(), 0);
    for (int n = 1; n < TrackControlCheck::kTellAfter; ++n) EXPECT_FALSE(check.Check(true, failing));
    EXPECT_TRUE(check.Check(true, failing));
}

TEST(TrackControlCheck, WithoutTrackSteeringNothingIsCountedOrTold) {
    TrackControlSources failing = AllAlive();
    failing.position1Alive = 0;
    TrackControlCheck check;
    // Twenty checks would be enough to tell if they were counted.
    for (int n = 0; n < 20; ++n) EXPECT_FALSE(check.Check(false, failing));
    EXPECT_EQ(check.ErrorTicks(), 0);
}

}  // namespace
