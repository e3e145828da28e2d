#pragma once
// CREATE ROUTE of the route-draft window: asks the route-draft manager for the final draft
// and writes it as a new current route, point by point, exactly as if the navigator had
// drawn it (through IRouteDraftStore). The draft is then an ordinary stored route for the
// navigator to check. Message boxes go through ShowMessageBox. GUI thread only.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "routes/CRoutesManager.h"

class IRouteDraftStore;

// A route takes this many waypoints of a draft; the rest are dropped with a message.
constexpr int kMaxDraftWaypoints = 499;
// Route names are cut to this many characters.
constexpr std::size_t kDraftNameLength = 30;

struct RouteDraftRequest {
    std::vector<TCRoutesStop> stops;
    std::string routeName;       // the window's route name box; empty: the default name
    geodesy::UnitPoint ownShip;  // engine units
    double draughtMetres = 0.0;  // the settings draught
    int defaultSpeed = 100;      // wp_spd_std (0.1 kn)
    int defaultLane = 10;        // wp_index_std (0.01 NM)
    int defaultTurnRadius = 20;  // wp_turn_std (0.01 NM)
};

enum class RouteDraftResult {
    NotStarted,  // no initialised manager, no stops, or a single stop that is no port
    Failed,      // the manager found no draft (message shown); the window hides
    Kept,        // the navigator kept the active route: the draft is dropped
    Created,     // the draft is the current route; the window hides
};

// "%2d %2d%s %3d %2d%s": whole degrees and minutes with hemisphere letters, latitude
// first (the short name of a position stop).
std::string ShortPositionName(const geodesy::UnitPoint& position);
// The default route name: "<start>-<end>"; start = own ship's short position for a single
// stop, else the first stop's short name; end = the last stop's. Empty when either is.
std::string DefaultDraftName(const std::vector<TCRoutesStop>& stops, const geodesy::UnitPoint& ownShip);
// The lane of a draft point (0.01 NM) from the engine's lane deviation (metres): rounded
// to the nearest (halves to even), at least 1; 0 without deviations.
int DraftPointLane(int deviationMetres, bool useDeviation);

// A text of the route-draft window's messages in the language in use: entry `key` of the
// language file's "CRoutesDlg" section, `english` where the file lacks it; "|" is a line
// break and "%1" to "%9" take `values` (a number, a path) as they stand.
std::string DraftWindowText(const char* key, std::string_view english,
                            std::initializer_list<std::string_view> values = {});

RouteDraftResult CreateRouteDraft(CRoutesManager* manager, const RouteDraftRequest& request, IRouteDraftStore& store);
