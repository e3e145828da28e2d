#pragma once
// The own ship's navigation values. The sensor input writes them on the GUI thread and
// GUI-thread code reads them directly; other threads read the snapshot that the sensor
// input publishes after each parse (sensors/OwnShipState.h). In memory only.
#include <cstdint>

struct OwnShipStateRecord {
    double position1Lon = 0.0;       // primary position, degrees east
    double position1Lat = 0.0;       // degrees north
    float cog1 = 0.0f;               // course over ground 1, degrees true
    float sog1 = 0.0f;               // speed over ground 1, knots
    float heading1 = 0.0f;           // primary heading, degrees true (turned when "backward")
    float heading2 = 0.0f;           // degrees true
    float speedThroughWater = 0.0f;  // knots
    float rateOfTurn = 0.0f;         // degrees per minute as received
    float displayFactor = 0.0f;      // kept by the display
    float longitudinalSpeed = 0.0f;  // knots (VBW, ground or water)
    float transverseSpeed = 0.0f;    // knots at the bow
    float sternTransverseSpeed = 0.0f;
    float rudder1 = 0.0f;  // degrees, starboard or single rudder
    float rudder2 = 0.0f;  // degrees, port rudder
    float rudderValue3 = 0.0f;
    float rudderValue4 = 0.0f;
    float depth = 0.0f;              // metres below the surface
    float waterTemperature = 0.0f;   // as received
    float trueWindDirection = 0.0f;  // degrees the true wind comes from, 0..360
    float trueWindSpeed = 0.0f;      // metres per second
    float relativeWindAngle = 0.0f;  // degrees as received; 0 for a true wind
    float relativeWindSpeed = 0.0f;  // metres per second; 0 for a true wind
    float routeValues[8] = {};       // kept by route monitoring
    double currentTime = 0.0;        // kept by the main window
    double fixTime = 0.0;            // UTC of the last primary fix, fraction of a day
    std::int16_t positionTalker = 0;
    std::int32_t statusWord = 0;
    std::int8_t displayMode = 0;
    std::int8_t satellites = 0;    // -1 asks AcceptPositionFix to set the computer clock
    std::int8_t fixQuality = 0;    // 0 no fix, 1 GPS, 2 differential, 3..5 as GGA
    std::int8_t headingFresh = 0;  // 10 when a primary heading arrived
    std::int8_t stwFresh = 0;      // 10 when speed through water arrived
    std::int8_t depthFresh = 0;    // 30 when a depth arrived
    std::int8_t rotFresh = 0;      // 20 when a rate of turn arrived
    std::int8_t speedFresh = 0;    // 10 when longitudinal and transverse speeds arrived
    std::int8_t sternSpeedFresh = 0;
    std::int8_t rudderFresh = 0;
    char sogReference = 0;  // 'P' position-derived, or OSD's letter
    char cogReference = 0;
    double position2Lon = 0.0;  // Position 2, degrees
    double position2Lat = 0.0;
    float cog2 = 0.0f;
    float sog2 = 0.0f;
    float radarCursorBearing = 0.0f;
    std::int16_t bearingLineDirection = 0;
    std::int8_t bearingLineFresh = 0;
    std::int32_t radarCursorRange100 = 0;
    std::int8_t radarCursorFresh = 0;
    // 0 none, 1 GPS, 2 Loran C ... 10 AIS, 11 dead reckoning (the position is carried on
    // by course and speed, not fixed).
    std::int8_t positionSource = 0;
    // Manual position offset of the offset panel, degrees north and east.
    double manualOffsetLat = 0.0;
    double manualOffsetLon = 0.0;
};

extern OwnShipStateRecord OwnShipState;
