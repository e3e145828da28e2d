#include "routes/RouteDraftCreate.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

#include "platform/libs/MessageBox.h"
#include "platform/win/Trace.h"
#include "routes/IRouteDraftStore.h"

std::string ShortPositionName(const geodesy::UnitPoint& position) {
    const double lat = geodesy::UnitsToDegrees(position.lat);
    const double lon = geodesy::UnitsToDegrees(position.lon);
    // Whole 0.0001 minutes first: an engine position of 30' exactly is not 29.99999'.
    const auto tenThousandths = [](double v) { return std::llround(std::fabs(v) * 600000.0); };
    const auto degrees = [&](double v) { return static_cast<int>(tenThousandths(v) / 600000); };
    const auto minutes = [&](double v) { return static_cast<int>(tenThousandths(v) % 600000 / 10000); };
    char text[64];
    std::snprintf(text, sizeof text, "%2d %2d%s %3d %2d%s", degrees(lat), minutes(lat), lat < 0 ? "S" : "N",
                  degrees(lon), minutes(lon), lon < 0 ? "W" : "E");
    return text;
}

std::string DefaultDraftName(const std::vector<TCRoutesStop>& stops, const geodesy::UnitPoint& ownShip) {
    if (stops.empty()) return {};
    const std::string start = stops.size() == 1 ? ShortPositionName(ownShip) : stops.front().shortName;
    const std::string& end = stops.back().shortName;
    if (start.empty() || end.empty()) return {};
    return start + "-" + end;
}

int DraftPointLane(int deviationMetres, bool useDeviation) {
    if (!useDeviation) return 0;
    // Metres to 0.01 NM; nearbyint rounds halves to the even neighbour.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double lane = std::nearbyint(static_cast<double>(deviationMetres) * 100.0 * 0.00054);
    std::fesetround(previous);
    if (!std::isfinite(lane) || lane < 1.0) return 1;
    return lane > 32767.0 ? 32767 : static_cast<int>(lane);
}

RouteDraftResult CreateRouteDraft(CRoutesManager* manager, const RouteDraftRequest& request, IRouteDraftStore& store) {
    const std::vector<TCRoutesStop>& stops = request.stops;
    if (manager == nullptr || !manager->Initialised() || stops.empty()) return RouteDraftResult::NotStarted;
    if (stops.size() == 1 && stops.front().kind != 2) return RouteDraftResult::NotStarted;

    manager->SetDraught(request.draughtMetres);
    manager->ApplyOptions();
    if (manager->IgnoreDraft())
        ShowMessageBox(
            "The option 'Ignore Vessel Draught' is selected.\nThe generated route draft will not take vessel "
            "draught into account,\nand should be reviewed carefully before use!",
            "K-Routes WARNING", BoxIcon::Warning);
    const std::string defaultName = DefaultDraftName(stops, request.ownShip);

    std::vector<TCRoutesWaypoint> waypoints;
    const HRESULT hr = manager->GenerateRouteWaypoints(&stops, &waypoints, &request.ownShip);
    if (hr != S_OK) {
        std::string text;
        if (hr == OLE_E_BLANK) {
            text = "The K-Routes system has not been initiated properly.";
        } else if (hr == E_INVALIDARG) {
            text = "One or more of the supplied arguments were invalid.";
        } else {
            char code[32];
            std::snprintf(code, sizeof code, "%#x", static_cast<unsigned>(hr));
            text = std::string(
                       "K-Routes could not create a route between the specified stops.\nTry again with option "
                       "'Ignore Vessel Draught' active. (HR=") +
                   code + ")";
        }
        ShowMessageBox(text, "K-Routes Error", BoxIcon::Error);
        return RouteDraftResult::Failed;
    }

    store.HideRouteTable();
    if (!store.StartNewRoute()) {
        platform::Trace("<CreateRouteDraft> The active route was kept: the draft is dropped");
        return RouteDraftResult::Kept;
    }
    std::string name = request.routeName.empty() ? defaultName : request.routeName;
    if (name.size() > kDraftNameLength) name.resize(kDraftNameLength);
    ShowMessageBox("The generated route draft should be reviewed before use!", "IMPORTANT", BoxIcon::Information);
    store.SetRouteHeader(request.defaultSpeed, request.defaultLane, request.defaultTurnRadius, name);

    int counter = 0;
    for (const TCRoutesWaypoint& wp : waypoints) {
        if (counter == kMaxDraftWaypoints) {
            ShowMessageBox("Too may waypoints generated! Only first 499 waypoints are used.", "K-Routes error",
                           BoxIcon::Error);
            break;
        }
        ++counter;
        store.AddDraftPoint({wp.lon, wp.lat}, counter, DraftPointLane(wp.lane, manager->UseDeviation()));
        store.RouteTableFollows(counter);
    }
    store.FinishRoute();
    return RouteDraftResult::Created;
}
