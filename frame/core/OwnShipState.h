#pragma once
// The own ship's navigation values: written by the sensor input, read by everyone on the
// GUI thread without a lock. Floats are degrees, knots, metres or metres per second as
// noted; the record is in memory only.
#include <cstdint>

struct OwnShipStateData {
    double position1Lon;         // primary position, degrees, east positive
    double position1Lat;
    float cog1;                  // degrees true
    float sog1;                  // knots
    float heading1;              // degrees true
    float heading2;
    float speedThroughWater;     // knots
    float rateOfTurn;            // degrees per minute
    float displayFactor;
    float longitudinalSpeed;     // knots
    float transverseSpeed;       // knots at the bow
    float sternTransverseSpeed;  // knots at the stern
    float rudder1;               // degrees
    float rudder2;
    float rudderValue3;
    float rudderValue4;
    float depth;                 // metres below the surface
    float waterTemperature;
    float trueWindDirection;     // degrees, from
    float trueWindSpeed;         // metres per second
    float relativeWindAngle;
    float relativeWindSpeed;
    float routeValues[8];        // kept by route monitoring
    double currentTime;
    double fixTime;              // UTC of the last primary fix, fraction of a day
    std::int16_t positionTalker;
    std::int32_t statusWord;
    std::int8_t displayMode;
    std::int8_t satellites;      // -1 asks the fix handling to set the computer clock
    std::int8_t fixQuality;
    std::int8_t headingFresh;    // freshness counters, 0 = stale
    std::int8_t stwFresh;
    std::int8_t depthFresh;
    std::int8_t rotFresh;
    std::int8_t speedFresh;
    std::int8_t sternSpeedFresh;
    std::int8_t rudderFresh;
    char sogReference;
    char cogReference;
    double position2Lon;         // second position, degrees
    double position2Lat;
    float cog2;
    float sog2;
    float radarCursorBearing;    // degrees true
    std::int16_t bearingLineDirection;  // whole degrees
    std::int8_t bearingLineFresh;
    std::int32_t radarCursorRange100;   // range x 100
    std::int8_t radarCursorFresh;
};
