#include "routes/RouteCalculation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "chartdisplay/ChartToolState.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "routes/FixedText.h"

geodesy::UnitPoint RouteProgressPosition[2];
bool RouteProgressValid[2] = {false, false};

namespace {

using routes::FixedText;

constexpr double kDateTimeUnixEpoch = 25569.0;  // 1970-01-01 as a date-time value
constexpr double kSecondsPerDay = 86400.0;
// A waypoint and a route without a speed would divide the legs' times by zero.
constexpr double kLowestSpeedKn = 0.1;
constexpr const char* kNone = "---";

// Engine units to 1/600000 degree, truncated as the cursor readouts do.
std::int32_t StoreUnits(std::int32_t units) {
    return static_cast<std::int32_t>(geodesy::UnitsToDegrees(units) * 600000.0);
}

geodesy::UnitPoint PointOf(const WP_typ& wp) { return {wp.lon, wp.lat}; }

int WaypointCount(const R_typ& route) { return std::clamp<int>(route.count, 0, MaxWaypoints); }

// "%02d.  %02d:%02d" (day of month, hour, minute) of a UTC time minus `zoneHours`;
// "---" when the time cannot be converted.
std::string EtaText(double etaUtc, int zoneHours) {
    const double shown = etaUtc - zoneHours * 3600.0;
    if (!std::isfinite(shown) || std::fabs(shown) > 1e15) return kNone;
    const auto t = static_cast<std::time_t>(shown);
    std::tm parts{};
    if (gmtime_r(&t, &parts) == nullptr) return kNone;
    char text[32];
    std::snprintf(text, sizeof text, "%02d.  %02d:%02d", parts.tm_mday, parts.tm_hour, parts.tm_min);
    return text;
}

// Course (degrees) and distance (NM) of a leg: great circle for leg type 1, else the
// rhumb line.
void LegOf(const WP_typ& from, const WP_typ& to, double& distanceNm, double& courseDeg) {
    if (from.legType == 1) {
        const geodesy::Inverse inv =
            geodesy::GreatCircleInverse(geodesy::FromUnits(PointOf(from)), geodesy::FromUnits(PointOf(to)));
        distanceNm = inv.distanceNm;
        courseDeg = inv.courseDeg < 0.0 ? inv.courseDeg + 360.0 : inv.courseDeg;
        return;
    }
    BearingDistance(distanceNm, courseDeg, PointOf(to), PointOf(from));
}

// Keeps a count of seconds inside what the route record's i32 offsets hold.
std::int32_t ClampedSeconds(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return static_cast<std::int32_t>(std::clamp(seconds, -2147483647.0, 2147483647.0));
}

// Where a ship that left waypoint i (ETA offset etaI, stop time stopMin) is after
// `elapsed` seconds; speedKn the speed reported (0 while it still waits).
geodesy::UnitPoint DeadReckonFrom(const R_typ& route, int i, double elapsedFromEta, double& speedKn) {
    const int count = WaypointCount(route);
    const WP_typ& wp = route.wp[i];
    const double v = wp.speed != 0 ? wp.speed : route.defaultSpeed;  // 0.1 kn
    double sailed = (elapsedFromEta - wp.stopTime * 60.0) * v / 36000.0;
    speedKn = v * 0.1;
    if (!(sailed >= 0.0)) {
        // Still waiting at the waypoint.
        sailed = 0.0;
        speedKn = 0.0;
    }
    double course = wp.legCourse;
    if (i + 1 < count) {
        course = geodesy::RhumbInverse(geodesy::FromUnits(PointOf(wp)), geodesy::FromUnits(PointOf(route.wp[i + 1])))
                     .courseDeg;
    }
    if (sailed == 0.0) return PointOf(wp);
    return geodesy::ToUnits(geodesy::RhumbDirect(geodesy::FromUnits(PointOf(wp)), course, sailed));
}

// Points CurrentRoute at a route for the time of a call. The totals belong to the
// current route's table, so they come back with it.
class CurrentRouteScope {
public:
    CurrentRouteScope(R_typ* route, float& totalDistance, float& totalTime)
        : saved_(CurrentRoute),
          totalDistance_(totalDistance),
          totalTime_(totalTime),
          savedDistance_(totalDistance),
          savedTime_(totalTime) {
        CurrentRoute = route;
    }
    ~CurrentRouteScope() {
        CurrentRoute = saved_;
        totalDistance_ = savedDistance_;
        totalTime_ = savedTime_;
    }
    CurrentRouteScope(const CurrentRouteScope&) = delete;
    CurrentRouteScope& operator=(const CurrentRouteScope&) = delete;

private:
    R_typ* saved_;
    float& totalDistance_;
    float& totalTime_;
    float savedDistance_, savedTime_;
};

R_typ* RouteByIndex(int k) { return k == 0 ? &PrimaryRoute : &SecondaryRoute; }

}  // namespace

double EffectiveSpeedKn(const R_typ& route, int i) {
    const double v = (route.wp[i].speed != 0 ? route.wp[i].speed : route.defaultSpeed) * 0.1;
    return std::max(v, kLowestSpeedKn);
}

double EffectiveLaneNm(const R_typ& route, int i) {
    return (route.wp[i].lane != 0 ? route.wp[i].lane : route.defaultLane) * 0.01;
}

double EffectiveTurnRadiusNm(const R_typ& route, int i) {
    return (route.wp[i].turnRadius != 0 ? route.wp[i].turnRadius : route.defaultTurnRadius) * 0.01;
}

RouteCalculation::RouteCalculation() {
    clock = [] { return std::time(nullptr); };
    rows_.resize(2);
}

double RouteCalculation::LocalDateTime(std::time_t utc) {
    std::tm parts{};
    if (localtime_r(&utc, &parts) == nullptr) return kDateTimeUnixEpoch + utc / kSecondsPerDay;
    return DateValueFromDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday) +
           (parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec) / kSecondsPerDay;
}

std::time_t RouteCalculation::UtcFromLocalDateTime(double dateTime) {
    // The naive seconds give the local clock fields; mktime reads them in the local zone.
    const double naive = std::round((dateTime - kDateTimeUnixEpoch) * kSecondsPerDay);
    if (!std::isfinite(naive) || std::fabs(naive) > 1e15) return 0;
    const auto t = static_cast<std::time_t>(naive);
    std::tm parts{};
    if (gmtime_r(&t, &parts) == nullptr) return t;
    parts.tm_isdst = -1;
    const std::time_t local = std::mktime(&parts);
    return local == static_cast<std::time_t>(-1) ? t : local;
}

std::string& RouteCalculation::Cell(int row, int column) {
    if (row < 0) row = 0;
    if (static_cast<std::size_t>(row) >= rows_.size()) rows_.resize(static_cast<std::size_t>(row) + 1);
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

void RouteCalculation::EnsureRows(int count) {
    rows_.resize(static_cast<std::size_t>(std::max(count, 1)));
    if (selectedRow >= count) selectedRow = std::max(count - 1, 0);
}

void RouteCalculation::RecalculateLeg(int n) {
    if (fillingFromEdit || n < 0 || CurrentRoute == nullptr) return;
    R_typ& route = *CurrentRoute;
    if (n >= MaxWaypoints) return;
    const int count = WaypointCount(route);
    const bool drawing = route.mode == 2;
    const int row = n + 1;
    WP_typ& wp = route.wp[n];
    Cell(row, kColLatitude) = FormatLatLon(StoreUnits(wp.lat), false);
    Cell(row, kColLongitude) = FormatLatLon(StoreUnits(wp.lon), true);
    if (drawing && cursorPosition) {
        const geodesy::UnitPoint cursor = cursorPosition();
        route.wp[n + 1].lon = cursor.lon;
        route.wp[n + 1].lat = cursor.lat;
    }
    // The last waypoint of a route has no leg: only while drawing does the slot behind it
    // hold a position (the cursor's).
    if (n < count && (n + 1 < count || drawing)) {
        double distance = 0.0, course = 0.0;
        LegOf(wp, route.wp[n + 1], distance, course);
        const double v = EffectiveSpeedKn(route, n);
        totalDistance -= wp.legDistance;
        totalTime -= static_cast<float>(wp.legDistance / v);
        wp.legDistance = static_cast<float>(distance);
        wp.legCourse = static_cast<float>(course);
        totalDistance += wp.legDistance;
        totalTime += static_cast<float>(wp.legDistance / v);
        Cell(row, kColDistance) = FixedText(wp.legDistance, 1) + " NM";
        Cell(row, kColCourse) = FixedText(wp.legCourse, 1, 5) + "\u00B0";
        Cell(row, kColTurnRadius) = FixedText(EffectiveTurnRadiusNm(route, n), 2) + " NM";
    }
    if ((route.mode == 3 && n == count - 1) || (route.mode != 3 && n == count)) {
        Cell(row, kColDistance) = kNone;
        Cell(row, kColCourse) = kNone;
    }
    UpdateCaption();
    if (rowsChanged) rowsChanged();
}

bool RouteCalculation::RecalculateRoute(bool fill) {
    if (CurrentRoute == nullptr || fillingFromEdit) return false;
    R_typ& route = *CurrentRoute;
    if (route.mode == 0 || route.id == 0) return false;

    if (defaultsEdited) {
        defaultsEdited = false;
        if (storeEditedDefaults) storeEditedDefaults();
    }
    const std::time_t now = clock ? clock() : std::time(nullptr);
    double baseTime = static_cast<double>(now);
    int r = requiredArrivalWaypoint;
    if (!fill && departureTimesUsed) {
        r = -1;
        const int k = CurrentRoute == &SecondaryRoute ? 1 : 0;
        baseTime = static_cast<double>(UtcFromLocalDateTime(departureTime[static_cast<std::size_t>(k)]));
    }

    totalDistance = 0.0f;
    totalTime = 0.0f;
    if (clearPendingRefresh) clearPendingRefresh();
    const int count = WaypointCount(route);
    const bool drawing = route.mode == 2;
    EnsureRows(count + (drawing ? 2 : 1));
    // While drawing, the last waypoint's leg runs to the chart cursor, as RecalculateLeg
    // puts it into the slot behind; a slot still empty (no cursor yet) is no leg at all,
    // not one to 0 N 0 E.
    if (drawing && count > 0 && count < MaxWaypoints && cursorPosition) {
        const geodesy::UnitPoint cursor = cursorPosition();
        route.wp[count].lon = cursor.lon;
        route.wp[count].lat = cursor.lat;
    }

    // The ETAs count from the ship at the active waypoint only for the monitored route
    // (with a departure of the weather panel, the ship sets out from where it is then);
    // any other route counts from its first waypoint.
    const bool fromShip =
        r == -1 && CurrentRoute == &PrimaryRoute && (routeMonitored ? routeMonitored() : ActiveWaypoint >= 1);
    const int reference = r == -1 ? (fromShip ? ActiveWaypoint : 0) : r - 1;
    const int zone = SettingsRecord.wp_t_eta;
    double h = 0.0;
    for (int i = 0; i < count; ++i) {
        WP_typ& wp = route.wp[i];
        const int row = i + 1;
        const double v = EffectiveSpeedKn(route, i);
        const bool last = i == count - 1;

        int code = wp.legType == 0 ? 0 : wp.legType == 1 ? (route.mode == 1 ? 2 : 1) : 3;
        if (wp.checkBits & 0x04)
            code += 48;
        else if (wp.checkBits & 0x01)
            code += 32;
        else if (wp.checkBits & 0x10)
            code += 16;
        rows_[static_cast<std::size_t>(row)].code = code;
        Cell(row, kColRowCode) = std::to_string(code);
        Cell(row, kColNumber) = std::to_string(route.startPointInserted ? i : i + 1);

        // Every leg is measured again: a route loaded, received or edited elsewhere may
        // carry the legs of other positions.
        if (!last || drawing) {
            double distance = 0.0, course = 0.0;
            const WP_typ& next = route.wp[i + 1];
            if (!last || next.lat != 0 || next.lon != 0) LegOf(wp, next, distance, course);
            wp.legDistance = static_cast<float>(distance);
            wp.legCourse = static_cast<float>(course);
        }
        if (!last) totalDistance += wp.legDistance;
        if (fill) {
            Cell(row, kColLatitude) = FormatLatLon(StoreUnits(wp.lat), false);
            Cell(row, kColLongitude) = FormatLatLon(StoreUnits(wp.lon), true);
            Cell(row, kColDistance) = FixedText(wp.legDistance, 1) + " NM";
            Cell(row, kColCourse) = FixedText(wp.legCourse, 1, 5) + "\u00B0";
            Cell(row, kColSpeed) = FixedText(v, 1) + " kn";
            Cell(row, kColLane) = FixedText(EffectiveLaneNm(route, i), 2) + " NM";
            const double radius = EffectiveTurnRadiusNm(route, i);
            Cell(row, kColTurnRadius) = FixedText(radius, 2) + " NM";
            if (radius <= 0.0) {
                // No radius, no rate: a rate left from an earlier radius would mislead.
                wp.rateOfTurn = 10000;
                Cell(row, kColRateOfTurn) = kNone;
            } else {
                const double rate = v / radius * 57.2957795 / 60.0;
                const double stored = std::min(std::trunc(rate * 10.0), 2147483647.0);
                wp.rateOfTurn = static_cast<std::int32_t>(stored);
                Cell(row, kColRateOfTurn) =
                    wp.rateOfTurn < 10000 ? std::to_string(std::lround(rate)) + "\u00B0/min" : std::string(kNone);
            }
        }

        if (i == reference && fromShip) {
            const double togo = distanceToGo ? distanceToGo() : 0.0;
            h = (std::isfinite(togo) && togo > 0.0 ? togo : 0.0) / v;
        } else if (i > reference && i > 0) {
            h += route.wp[i - 1].legDistance / v;
        }
        // The last waypoint has no leg of its own to add, only its stop.
        totalTime += static_cast<float>((last ? 0.0 : wp.legDistance / v) + wp.stopTime / 60.0);

        std::string eta = kNone;
        if (i >= reference && !drawing) {
            const double origin = r >= 1 ? static_cast<double>(requiredArrivalTime) : baseTime;
            const double etaTime = std::trunc(origin + h * 3600.0);
            wp.etaOffset = ClampedSeconds(etaTime - baseTime);
            eta = EtaText(etaTime, zone);
        }
        // Stops before the reference are behind the ship (or before the required time).
        if (i >= reference) h += wp.stopTime / 60.0;
        if (fill) {
            Cell(row, kColEta) = eta;
            Cell(row, kColStop) = wp.stopTime != 0 ? std::to_string(wp.stopTime) + " min" : std::string(kNone);
            Cell(row, kColText) = wp.text.Str();
        }
    }
    // The monitored route's waypoints behind the ship keep no offsets of an earlier base:
    // each is timed back from the next one at the planned speed, so that the ship's
    // dead-reckoned place at any time (the weather along the route, the time marks) lies
    // on the track the ETAs ahead count from.
    if (fromShip && !drawing) {
        for (int i = std::min(reference, count) - 1; i >= 0; --i) {
            const WP_typ& wp = route.wp[i];
            const double seconds = wp.legDistance / EffectiveSpeedKn(route, i) * 3600.0 + wp.stopTime * 60.0;
            route.wp[i].etaOffset = ClampedSeconds(route.wp[i + 1].etaOffset - std::trunc(seconds));
        }
    }
    if (!fill) return true;

    // The rows before the required-arrival waypoint: when each must be reached, counted
    // back from the required time over the leg into the next waypoint and the stop here.
    if (r >= 1 && r - 1 < count) {
        double back = static_cast<double>(requiredArrivalTime);
        for (int i = r - 2; i >= 0; --i) {
            const WP_typ& wp = route.wp[i];
            back -= (wp.legDistance / EffectiveSpeedKn(route, i + 1) + wp.stopTime / 60.0) * 3600.0;
            Cell(i + 1, kColEta) = EtaText(std::trunc(back), zone);
        }
    }
    if (count > 0) {
        Cell(1, kColTurnRadius) = kNone;
        Cell(1, kColRateOfTurn) = kNone;
        if (route.startPointInserted) Cell(1, kColStop) = kNone;
        if (!drawing) {
            for (int c = kColDistance; c <= kColRateOfTurn; ++c) Cell(count, c) = kNone;
        }
    }
    UpdateCaption();

    bool unusable = false;
    for (int i = 0; i < count; ++i) {
        if (route.wp[i].invalidTurn && route.wp[i].stopTime == 0) unusable = true;
    }
    if (unusable != turnWarningShown && route.mode == 1) {
        turnWarningShown = unusable;
        if (unusable && showTurnWarning) showTurnWarning();
    }

    if (rowsChanged) rowsChanged();

    if (weatherPanel != nullptr && weatherPanel->IsShown()) {
        const double panelTime = weatherPanel->PanelDateTime();
        const bool meteogram = weatherPanel->MeteogramMode();
        if (meteogram) weatherPanel->UpdateRouteTimes();
        if (routeToolDown && routeToolDown()) {
            GetRouteProgressAt(3, panelTime);
            weatherPanel->RefreshRouteAlarms();
            if (requestOverlayRedraw) requestOverlayRedraw(0);
        }
        if (meteogram) {
            const int item = CurrentRoute == &SecondaryRoute ? 4 : 3;
            if (weatherPanel->GraphSource() != item) {
                weatherPanel->SetGraphSource(item);
                weatherPanel->RebuildGraph();
            }
        }
    }
    return true;
}

void RouteCalculation::UpdateCaption() {
    if (CurrentRoute == nullptr) return;
    const R_typ& route = *CurrentRoute;
    const std::string name(route.name, strnlen(route.name, sizeof route.name));
    const std::string second(route.secondName, strnlen(route.secondName, sizeof route.secondName));
    std::string caption;
    if (!name.empty() || !second.empty()) caption = name;
    if (!second.empty()) caption += " /--/ " + second;
    caption += "    " + std::to_string(WaypointCount(route)) + " wp     " + FixedText(totalDistance, 1) + " NM     " +
               FormatDuration(totalTime, 1.0f);
    caption_ = caption;
    // Readers divide by the total time.
    if (totalTime == 0.0f) totalTime = 1.0f;
}

// Date-time values (days) carry rounding error of a few microseconds: their differences
// are rounded to whole seconds here and below, never truncated, so that 12:30 stays
// 1800 s after 12:00.
double RouteCalculation::DepartureOffset(int k, double nowLocal) const {
    if (!departureTimesUsed) return 0.0;
    return std::round((departureTime[static_cast<std::size_t>(k)] - nowLocal - SettingsRecord.time_zone / 144.0) *
                      kSecondsPerDay);
}

int RouteCalculation::ProgressOf(int k, double s, double nowLocal, geodesy::UnitPoint& position) {
    R_typ* route = RouteByIndex(k);
    CurrentRouteScope scope(route, totalDistance, totalTime);
    if (!RecalculateRoute(false)) {
        position = ownShipPosition ? ownShipPosition() : geodesy::UnitPoint{};
        return 0;
    }
    const int n = WaypointCount(*route);
    if (n == 0) {
        position = ownShipPosition ? ownShipPosition() : geodesy::UnitPoint{};
        return 0;
    }
    const double d = DepartureOffset(k, nowLocal);
    if (s < route->wp[0].etaOffset + d) {
        position = PointOf(route->wp[0]);
        return 1;
    }
    if (s > route->wp[n - 1].etaOffset + d) {
        position = PointOf(route->wp[n - 1]);
        return 3;
    }
    int i = 0;
    for (int j = 0; j < n; ++j) {
        if (route->wp[j].etaOffset + d <= s) i = j;
    }
    double speed = 0.0;
    position = DeadReckonFrom(*route, i, s - route->wp[i].etaOffset - d, speed);
    return 2;
}

int RouteCalculation::GetRouteProgressAt(int mask, double t) {
    if (mask == 0) {
        RouteProgressValid[0] = RouteProgressValid[1] = false;
        return -1;
    }
    if (mask < 1 || mask > 3) return -1;
    const std::time_t now = clock ? clock() : std::time(nullptr);
    const double nowLocal = LocalDateTime(now);
    const double s = std::round((t - nowLocal) * kSecondsPerDay);
    int result = 2;
    for (int k = 0; k < 2; ++k) {
        const R_typ* route = RouteByIndex(k);
        if ((mask & (1 << k)) == 0 || route->count <= 0) {
            RouteProgressValid[k] = false;
            continue;
        }
        geodesy::UnitPoint position;
        result = ProgressOf(k, s, nowLocal, position);
        RouteProgressPosition[k] = position;
        RouteProgressValid[k] = result != 0;
    }
    if ((RouteProgressValid[0] || RouteProgressValid[1]) && composeFrame) composeFrame();
    return result;
}

bool RouteCalculation::GetRouteTimeSpans(double& start, double& end) {
    const std::time_t now = clock ? clock() : std::time(nullptr);
    const double nowLocal = LocalDateTime(now);
    std::array<double, 2> starts{DateValueFromDate(2099, 12, 31), DateValueFromDate(2099, 12, 31)};
    std::array<double, 2> ends{DateValueFromDate(1900, 1, 1), DateValueFromDate(1900, 1, 1)};
    std::array<bool, 2> computed{false, false};
    for (int k = 0; k < 2; ++k) {
        R_typ* route = RouteByIndex(k);
        if (route->count <= 0) continue;
        CurrentRouteScope scope(route, totalDistance, totalTime);
        if (!RecalculateRoute(false)) continue;
        const int n = WaypointCount(*route);
        const double d = DepartureOffset(k, nowLocal);
        starts[static_cast<std::size_t>(k)] = nowLocal + (d + route->wp[0].etaOffset) / kSecondsPerDay;
        ends[static_cast<std::size_t>(k)] = nowLocal + (d + route->wp[n - 1].etaOffset) / kSecondsPerDay;
        computed[static_cast<std::size_t>(k)] = true;
    }
    if (!computed[0] && !computed[1]) return false;
    if (computed[0]) {
        start = starts[0];
        end = ends[0];
        if (computed[1]) {
            start = std::min(start, starts[1]);
            end = std::max(end, ends[1]);
        }
    } else {
        start = starts[1];
        end = ends[1];
    }
    return true;
}

int RouteCalculation::BuildRouteWeatherPoints(std::vector<TWRoutePoint>& points, int k, double start, double end) {
    points.clear();
    if (k != 1 && k != 2) return 0;
    R_typ* route = RouteByIndex(k - 1);
    const int n = WaypointCount(*route);
    if (n <= 0) return 0;
    CurrentRouteScope scope(route, totalDistance, totalTime);
    if (!RecalculateRoute(false)) return 0;

    const std::time_t now = clock ? clock() : std::time(nullptr);
    const double base = departureTimesUsed ? departureTime[static_cast<std::size_t>(k - 1)] : LocalDateTime(now);
    const double first = std::round((start - base) * kSecondsPerDay);
    const double last = std::round((end - base) * kSecondsPerDay);
    const double departure = route->wp[0].etaOffset;
    const double arrival = route->wp[n - 1].etaOffset;
    if (!std::isfinite(first) || !std::isfinite(last)) return 1;
    // Steps before the departure give no point: start at the first step at or after it.
    double tau = first;
    if (tau < departure) tau += std::ceil((departure - tau) / 900.0) * 900.0;
    for (; tau <= last && tau <= arrival; tau += 900.0) {
        int i = 0;
        for (int j = 0; j < n; ++j) {
            if (route->wp[j].etaOffset <= tau) i = j;
        }
        TWRoutePoint point;
        const geodesy::UnitPoint at = DeadReckonFrom(*route, i, tau - route->wp[i].etaOffset, point.speed);
        point.time = base + tau / kSecondsPerDay;
        point.lon = at.lon;
        point.lat = at.lat;
        point.course = route->wp[i].legCourse;
        points.push_back(point);
    }
    return 1;
}

RouteCalculation& RouteTableCalculation() {
    static RouteCalculation calculation;
    return calculation;
}
