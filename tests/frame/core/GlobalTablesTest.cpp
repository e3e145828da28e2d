/*
 * Checks the start values of the global tables and that a waypoint slot owns its text.
 */
#include <gtest/gtest.h>

#include "frame/core/GlobalTables.h"

TEST(GlobalTables, InitialStatesAtProgramLoad) {
    EXPECT_EQ(AreaRectangles[1].west, -2147483647);
    EXPECT_EQ(AreaRectangles[1].east, 2147483647);
    EXPECT_EQ(AreaRectangles[0].south, -1073741824);
    EXPECT_EQ(AreaRectangles[0].north, 1073741824);
    EXPECT_EQ(CurrentRoute, &PrimaryRoute);
    EXPECT_EQ(std::int32_t{TargetTable[OwnAisSlot].key}, 0);
    EXPECT_TRUE(PrimaryRoute.wp[550].text.Empty());
    // Slots run from 0 to 2000; an index outside comes back as -1, which callers must test before
    // indexing.
    EXPECT_EQ(CheckedTargetSlot(2001), -1);
    EXPECT_EQ(CheckedTargetSlot(-1), -1);
    EXPECT_EQ(CheckedTargetSlot(2000), 2000);
}

TEST(GlobalTables, WaypointTextIsOwnedAndCopiedWithTheSlot) {
    WP_typ a{};
    a.lon = 5;
    a.text.Assign("Light vessel");
    WP_typ b = a;
    // Changing the source after the copy shows that the two slots share no text.
    a.text.Assign("changed");
    EXPECT_EQ(b.text.Str(), "Light vessel");
    b.Clear();
    EXPECT_TRUE(b.text.Empty());
    EXPECT_EQ(+b.lon, 0);
}
