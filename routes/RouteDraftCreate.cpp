/*
 * Turns the stops of a request into a new current route. The manager works out all waypoints
 * first, and the store is touched only once that has succeeded, so a failed search leaves the
 * route in use as it was. The store is then called in a fixed order: new route, header, the points
 * one by one, finish. The small functions above the main one supply the names, lanes and
 * translated texts it needs.
 */
#include "routes/RouteDraftCreate.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>

#include "frame/core/LanguageTexts.h"
#include "frame/core/TextPlaces.h"
#include "platform/libs/MessageBox.h"
#include "platform/win/Trace.h"
#include "routes/IRouteDraftStore.h"

std::string ShortPositionName(const geodesy::UnitPoint& position) {
    const double lat = geodesy::UnitsToDegrees(position.lat);
    const double lon = geodesy::UnitsToDegrees(position.lon);
    // Whole 0.0001 minutes first: an engine position of 30' exactly is not 29.99999'.
    const auto tenThousandths = [](double v) { return std::llround(std::fabs(v) * 600000.0); };
    // 59.5 degrees becomes 35700000 ten-thousandths of a minute: divided by 600000 that gives 59
    // degrees, and the rest of 300000 divided by 10000 gives 30 minutes. Minutes are cut, not
    // rounded, so 60 cannot appear.
    const auto degrees = [&](double v) { return static_cast<int>(tenThousandths(v) / 600000); };
    const auto minutes = [&](double v) { return static_cast<int>(tenThousandths(v) % 600000 / 10000); };
    char text[64];
    // The hemisphere letters come from the signed values, because the degrees and minutes have
    // lost their sign.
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
    // nearbyint follows the rounding mode in force, so the mode is set for this one call and the
    // caller's mode is put back after it.
    std::fesetround(FE_TONEAREST);
    const double lane = std::nearbyint(static_cast<double>(deviationMetres) * 100.0 * 0.00054);
    std::fesetround(previous);
    // 500 m gives 27, and 100 m gives 5.4 and so 5. 5 m gives 0.27, which rounds to 0 and is
    // raised to 1, since the route monitor reads a lane of 0 as "use the route's default lane".
    if (!std::isfinite(lane) || lane < 1.0) return 1;
    return lane > 32767.0 ? 32767 : static_cast<int>(lane);
}

std::string DraftWindowText(const char* key, std::string_view english, std::initializer_list<std::string_view> values) {
    std::string text = LanguageFileText("CRoutesDlg", key, english);
    // Bars first: a value (a path) keeps its own.
    std::replace(text.begin(), text.end(), '|', '\n');
    return TextWithValues(text, values);
}

RouteDraftResult CreateRouteDraft(CRoutesManager* manager, const RouteDraftRequest& request, IRouteDraftStore& store) {
    const std::vector<TCRoutesStop>& stops = request.stops;
    if (manager == nullptr || !manager->Initialised() || stops.empty()) return RouteDraftResult::NotStarted;
    if (stops.size() == 1 && stops.front().kind != 2) return RouteDraftResult::NotStarted;

    // Draught and options go in before the waypoints are generated, so that the search below runs
    // with the values of this request.
    manager->SetDraught(request.draughtMetres);
    manager->ApplyOptions();
    if (manager->IgnoreDraft())
        ShowMessageBox(DraftWindowText("m1",
                                       "The option 'Ignore vessel draught' is selected.|The generated route draft will "
                                       "not take the vessel's draught into account,|and should be reviewed carefully "
                                       "before use!"),
                       DraftWindowText("m2", "K-Routes WARNING"), BoxIcon::Warning);
    const std::string defaultName = DefaultDraftName(stops, request.ownShip);

    std::vector<TCRoutesWaypoint> waypoints;
    const HRESULT hr = manager->GenerateRouteWaypoints(&stops, &waypoints, &request.ownShip);
    // Only S_OK counts as success; another success code such as S_FALSE also ends here. The store
    // has not been called yet.
    if (hr != S_OK) {
        // The officer reads what failed in words; the code is for the trace.
        char code[32];
        std::snprintf(code, sizeof code, "%#x", static_cast<unsigned>(hr));
        platform::Trace(std::string("<CreateRouteDraft> No route draft between the stops (") + code + ")");
        std::string text;
        if (hr == OLE_E_BLANK) {
            text = DraftWindowText("m3", "The K-Routes system has not been initiated properly.");
        } else if (hr == E_INVALIDARG) {
            text = DraftWindowText("m4", "The stops lie at one position: add a stop at another position.");
        } else {
            text = DraftWindowText("m5",
                                   "K-Routes could not create a route between the specified stops.|Try again with "
                                   "the option 'Ignore vessel draught' active.");
        }
        ShowMessageBox(text, DraftWindowText("m6", "K-Routes Error"), BoxIcon::Error);
        return RouteDraftResult::Failed;
    }

    store.HideRouteTable();
    // On false the generated waypoints are discarded, and neither header nor points are written.
    if (!store.StartNewRoute()) {
        platform::Trace("<CreateRouteDraft> The active route was kept: the draft is dropped");
        return RouteDraftResult::Kept;
    }
    std::string name = request.routeName.empty() ? defaultName : request.routeName;
    // The cut applies to a typed name and to the default name alike.
    if (name.size() > kDraftNameLength) name.resize(kDraftNameLength);
    ShowMessageBox(DraftWindowText("m7", "The generated route draft should be reviewed before use!"),
                   DraftWindowText("m8", "IMPORTANT"), BoxIcon::Information);
    store.SetRouteHeader(request.defaultSpeed, request.defaultLane, request.defaultTurnRadius, name);

    int counter = 0;
    for (const TCRoutesWaypoint& wp : waypoints) {
        // Tested before the counter goes up: 499 waypoints pass without a message, a 500th brings
        // it. The loop then ends, but FinishRoute still closes the route with the first 499.
        if (counter == kMaxDraftWaypoints) {
            ShowMessageBox(DraftWindowText("m9", "Too many waypoints generated! Only the first %1 waypoints are used.",
                                           {std::to_string(kMaxDraftWaypoints)}),
                           DraftWindowText("m6", "K-Routes Error"), BoxIcon::Error);
            break;
        }
        ++counter;
        // Points are numbered from 1, and the longitude comes first in the position.
        store.AddDraftPoint({wp.lon, wp.lat}, counter, DraftPointLane(wp.lane, manager->UseDeviation()));
        store.RouteTableFollows(counter);
    }
    store.FinishRoute();
    return RouteDraftResult::Created;
}
