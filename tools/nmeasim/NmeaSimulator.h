#pragma once
// The simulated ship of nmeasim: it sails a closed route (last point back to the first)
// at a constant speed and reports itself in NMEA 0183 sentences.
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"

namespace nmeasim {

// A loop off Annapolis on the bundled chart US4MD81M (Chesapeake Bay), about 12.5 NM,
// in depth areas of 5.4 m or more and clear of land: from the deep water by Annapolis
// Harbor Entrance Light 4 at the mouth of the Severn River out past NOAA data buoy AN
// into the Chesapeake Channel, south down the channel's western half to abeam Thomas
// Point Shoal Light, back north-west well east of the Annapolis Harbor buoys and in
// again the way it came. The first point lies inside the chart's coverage, so the ship
// is on the chart from the first fix.
std::vector<geodesy::LatLon> AnnapolisLoop();
// A loop in the demo harbour: in along the fairway towards the beacon, then back out
// north of it, clear of the wreck and the obstruction.
std::vector<geodesy::LatLon> DemoHarbourLoop();
// The loop that nmeasim sails unless told otherwise: AnnapolisLoop().
std::vector<geodesy::LatLon> DefaultRoute();

// "lat,lon;lat,lon;..." in degrees (north and east positive). False with a message in
// `error` for malformed text or a position out of range.
bool ParseRoute(const std::string& text, std::vector<geodesy::LatLon>& route, std::string& error);

struct ShipState {
    geodesy::LatLon position;
    double courseDeg = 0.0;  // course over ground and heading, degrees true
    double speedKn = 0.0;
    double rateOfTurn = 0.0;    // degrees per minute, positive to starboard
    double depthM = 0.0;        // below the transducer
    double relWindAngle = 0.0;  // degrees relative to the bow, 0..360
    double relWindSpeedKn = 0.0;
};

class Simulator {
public:
    // route: at least one point; speed in knots (0 or more).
    Simulator(std::vector<geodesy::LatLon> route, double speedKn);

    // The ship `elapsedSeconds` after the start, with the rate of turn over the last
    // `stepSeconds`.
    ShipState At(double elapsedSeconds, double stepSeconds) const;

    // The sentences of one report (GGA, RMC, VTG, HDT, ROT, DBT, MWV, ZDA), each ending
    // with its checksum and CR LF. utcSeconds: seconds since 1970.
    static std::string Sentences(const ShipState& ship, double utcSeconds);

private:
    std::vector<geodesy::LatLon> route_;
    std::vector<double> legStartNm_;  // distance from the start to the start of each leg
    std::vector<double> legCourse_;
    double loopNm_ = 0.0;
    double speedKn_;

    geodesy::LatLon PositionAt(double distanceNm, double& courseDeg) const;
};

// "$...*hh\r\n" for a sentence body beginning with '$'.
std::string WithChecksum(const std::string& body);

}  // namespace nmeasim
