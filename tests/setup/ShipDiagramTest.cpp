#include "setup/ShipDiagram.h"

#include <gtest/gtest.h>

#include <cstring>

namespace setup {
namespace {

SettingsRecordData Ship(int length, int beam) {
    SettingsRecordData r;
    std::memset(&r, 0, sizeof r);
    r.boat_length = static_cast<std::int16_t>(length);
    r.boat_width = static_cast<std::int16_t>(beam);
    return r;
}

TEST(ShipDiagramTest, MarkerPositions) {
    struct Case {
        const char* what;
        int bow, stbd;
        QPoint expected;
    } cases[] = {
        {"50 m from the bow of 100: 72.5 truncated", 50, 0, {29, 72}},
        {"half the beam to starboard: right edge", 0, 10, {58, 0}},
        {"half the beam to port: left edge", 0, -10, {0, 0}},
        {"-3 of 20: -8.7 truncated toward zero", 0, -3, {21, 0}},
    };
    for (const Case& c : cases) {
        SettingsRecordData r = Ship(100, 20);
        r.conn_bow = static_cast<std::int16_t>(c.bow);
        r.conn_stbd = static_cast<std::int16_t>(c.stbd);
        r.dpt_bow = 50;
        r.radar_stbd2 = 10;
        const auto p = MarkerPositions(r);
        ASSERT_TRUE(p.has_value()) << c.what;
        EXPECT_EQ((*p)[kConnMarker], c.expected) << c.what;
        EXPECT_EQ((*p)[kDepthMarker], QPoint(29, 72)) << c.what;  // always on the centre line
        EXPECT_EQ((*p)[kRadar2Marker], QPoint(58, 0)) << c.what;
    }
}

// A zeroed record (no settings at all) has no scale: no markers instead of a division
// by zero.
TEST(ShipDiagramTest, ZeroLengthOrBeamDrawsNoMarkers) {
    for (auto [length, beam] : {std::pair{0, 20}, std::pair{100, 0}, std::pair{0, 0}}) {
        EXPECT_FALSE(MarkerPositions(Ship(length, beam)).has_value());
        ShipDiagram diagram;
        diagram.Draw(Ship(length, beam));
        EXPECT_FALSE(diagram.MarkersShown());
        EXPECT_EQ(diagram.Picture(), ShipDiagram::PlainShip());
    }
}

// Moving the sensors repeatedly leaves only the markers of the last drawing, also when
// their squares overlap; a zero record after a drawing erases them all.
TEST(ShipDiagramTest, RedrawingLeavesNoTrace) {
    SettingsRecordData last = Ship(100, 20);
    last.conn_bow = 60;
    last.gps_bow1 = 62;
    last.gps_stbd1 = 1;
    last.radar_bow1 = 20;
    ShipDiagram fresh;
    fresh.Draw(last);

    ShipDiagram moved;
    for (int step = 0; step < 5; ++step) {
        SettingsRecordData r = Ship(100, 20);
        r.conn_bow = static_cast<std::int16_t>(10 + 15 * step);
        r.conn_stbd = static_cast<std::int16_t>(step - 2);
        r.gps_bow1 = static_cast<std::int16_t>(12 + 15 * step);
        r.dpt_bow = static_cast<std::int16_t>(90 - 10 * step);
        moved.Draw(r);
    }
    moved.Draw(last);
    EXPECT_EQ(moved.Picture(), fresh.Picture());
    moved.Draw(Ship(0, 0));
    EXPECT_EQ(moved.Picture(), ShipDiagram::PlainShip());
}

}  // namespace
}  // namespace setup
