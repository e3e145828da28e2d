#pragma once
// The navigation, route and conning sentences of an output pass, built from one own-ship
// snapshot and one route snapshot. Each builder returns the finished text with checksum
// and CR LF (a batch is several sentences one after the other). Pure functions: any
// thread.
#include <ctime>
#include <string>
#include <vector>

#include "sensors/OwnShipState.h"
#include "sensors/RouteOutputSnapshot.h"

// The UTC date the sentences carry: day, month 1..12, year (four digits).
struct OutputDate {
    int day = 1;
    int month = 1;
    int year = 2000;
};
// The received date while it is valid (its fields in range and the position or time source
// alive), else the computer's UTC date at `now`.
OutputDate ChooseOutputDate(const OwnShipSnapshot& own, std::time_t now);

// "A", or "V" when there is no fix (fixQuality 0).
const char* StatusLetter(const OwnShipSnapshot& own);

// "$EIRMC,hhmmss,S,<position>,sog,course,ddmmyy,,,A". The course is cog1 at 1.0 kn or more
// (or always, with `alwaysCog1`), else CourseUsed.
std::string BuildRmc(const OwnShipSnapshot& own, const OutputDate& date, bool alwaysCog1 = false);
// The conning feed: "$PZNQC,..." (display mode, status word, water speed, depth, water
// temperature, true wind, rate of turn, draught (whole metres), rudders, transverse speed).
std::string BuildConningValues(const OwnShipSnapshot& own, int draughtMetres);
// The conning feed's waypoint values "$PZNQW,..." of the monitor.
std::string BuildConningWaypoint(const OwnShipSnapshot& own, const RouteOutputSnapshot& route);

// "ddmm.mmm,N" and "dddmm.mmm,E" of an engine-unit latitude or longitude. With
// `zeroIsNorth` 0 counts as north/east (RMB), else as south/west (WPL, $PAESW).
std::string LatitudeField(std::int32_t units, bool zeroIsNorth);
std::string LongitudeField(std::int32_t units, bool zeroIsNorth);

// "x.xxx,R" or "x.xxx,L" of the cross-track distance; "0.000,R" before the first leg.
std::string CrossTrackText(const RouteOutputSnapshot& route);
std::string BuildRmb(const OwnShipSnapshot& own, const RouteOutputSnapshot& route);
// `bearingSent` receives the bearing to the waypoint the sentence carries.
std::string BuildApb(const OwnShipSnapshot& own, const RouteOutputSnapshot& route, float& bearingSent);
// Up to ten WPL from waypoint n-1 (0 when n is 0) and the RTE listing their numbers.
std::string BuildRouteBatch(const RouteOutputSnapshot& route);
// The six "$PAESW" of the waypoints from n-1 (0 when n is 0).
std::vector<std::string> BuildWaypointDetails(const RouteOutputSnapshot& route);
// "$PAESC" of the current route's first legs.
std::string BuildRouteStart(const OwnShipSnapshot& own, const RouteOutputSnapshot& route);
// The route-cleared batch: the empty RTE (serial ports only) and the six empty $PAESW with
// the empty $PAESC (serial ports and the route broadcast).
std::string BuildClearedRoute();
std::vector<std::string> BuildClearedDetails();

// "$EIZDA,hhmmss.00,dd,mm,yyyy,zh,zm": the UTC time and date and the local zone as hours
// and minutes with the sign of "time_zone" (UTC minus local, in 10 minutes).
std::string BuildZda(const OwnShipSnapshot& own, const OutputDate& date, int timeZoneTenMinutes);
// "$EITTM,00,dist,bearing,T,,,,,,FLIR,T" for the camera.
std::string BuildCameraTarget(double distanceNm, double bearingDeg);
// "$EIHDT,hhh.h,T".
std::string BuildHeading(float headingDeg);
