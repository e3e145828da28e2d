#pragma once
// The route-draft manager: turns a list of stops (own ship, positions picked on the
// chart, ports) into a route draft by asking the routing engine for a sea route between
// each pair of consecutive stops. It owns the engine, pushes the navigator's routing
// options and the ship's draught to it, reads its port and passage tables, keeps the
// navigator's restriction lines, computes the preview legs of the planning window and
// the final list of draft waypoints.
//
// One instance (RoutesManager), created and deleted with the chart manager. The table,
// restriction and route operations answer OLE_E_BLANK until Init has succeeded; the
// option setters work at any time (their engine calls then fail). GUI thread only.
// The options are kept in CRoutes.ini in the program folder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/geodesy/Geodesy.h"
#include "platform/routing/RouteEngine.h"
#include "platform/win/ResultCodes.h"

using geodesy::UnitPoint;

struct TCRoutesPort {
    std::string name;
    std::int32_t lon = 0;  // engine units
    std::int32_t lat = 0;
};

struct TCRoutesPortDetails {
    std::string name;
    std::string country;
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    double maxDepth = 0.0;  // metres, 0 = none given
    std::int32_t size = 0;  // 0 not given, 1 very small, 2 small, 4 medium, 8 large
    std::string web;
    std::string mail;
    bool fixedCranes = false;
    bool mobileCranes = false;
    bool floatingCranes = false;
    bool pilotageCompulsory = false;
    bool assistTugs = false;
    bool oilTerminal = false;
};

struct TCRoutesPassage {
    std::string name;
    bool allowed = true;
    std::int32_t number = 0;  // the engine's record position; key in CRoutes.ini
};

// Starboard is to the right looking from start to end.
struct TCRoutesRestriction {
    UnitPoint start, startStarboard, startPort, end, endPort, endStarboard;
};

struct TCRoutesStop {
    std::int32_t kind = 1;  // 0 present vessel position, 1 specified position, 2 port
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    std::string shortName;
    std::string displayName;
    double maxDepth = -1.0;  // metres, -1 = none given
};

struct TCRoutesWaypoint {
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    std::int32_t lane = 0;  // metres, as the engine gives it
    bool flagA = false;     // bit 2 of the engine's flag word
    bool flagB = false;     // bit 0
};

struct TCRoutesLeg {
    bool computed = false;  // false: the straight fallback
    std::vector<TCRoutesWaypoint> waypoints;
};

class CRoutesManager {
public:
    // Makes the engine; (result, engine). Our engine by default.
    using EngineFactory = std::function<std::pair<HRESULT, routing::RouteEnginePtr>()>;
    static void SetEngineFactory(EngineFactory factory);
    // <program folder>/CRoutes.ini
    static std::filesystem::path IniPath();

    CRoutesManager();
    ~CRoutesManager();
    CRoutesManager(const CRoutesManager&) = delete;
    CRoutesManager& operator=(const CRoutesManager&) = delete;

    HRESULT Init(routing::RouteCataloguePtr catalogue);
    void UnInit();
    bool Initialised() const { return initialised_ && engine_; }

    void LoadOptions();
    // Both write CRoutes.ini and answer false (traced) when it cannot be written; the
    // options hold in memory until the program closes.
    bool SaveOptions();
    bool StorePassageState(std::int32_t number, bool allowed);
    // The last write of CRoutes.ini failed (the window tells the navigator).
    bool SaveFailed() const { return saveFailed_; }
    HRESULT ApplyOptions();

    bool SetUseInshore(bool on);
    bool SetUseRivers(bool on);
    bool SetUseDeepwater(bool on);
    bool SetUseDeviation(bool on);
    bool SetIgnoreDraft(bool on);
    HRESULT SetDraught(double metres);

    bool UseInshore() const { return useInshore_; }
    bool UseRivers() const { return useRivers_; }
    bool UseDeepwater() const { return useDeepwater_; }
    bool UseDeviation() const { return useDeviation_; }
    bool IgnoreDraft() const { return ignoreDraft_; }
    double Draught() const { return draught_; }

    HRESULT GetCountries(std::vector<std::string>* list);
    HRESULT GetPorts(std::vector<TCRoutesPort>* list, const std::string& country, const std::string& name);
    HRESULT GetPortDetails(const std::string& name, TCRoutesPortDetails* details);

    HRESULT GetPassages(std::vector<TCRoutesPassage>* list);
    HRESULT SetPassageEnabled(std::int32_t number, bool allowed);
    HRESULT ReadPassageGeometry(std::int32_t number, std::vector<UnitPoint>* list);
    HRESULT SelectPassage(std::int32_t number);

    HRESULT AddRestriction(const UnitPoint* start, const UnitPoint* end);
    HRESULT DeleteLastRestriction();
    HRESULT DeleteAllRestrictions();

    HRESULT ComputeLeg(const UnitPoint* from, const UnitPoint* to, std::vector<TCRoutesWaypoint>* list);
    // The preview: fills Legs().
    HRESULT GenerateRoute(const std::vector<TCRoutesStop>* stops, const UnitPoint* start);
    // The final draft, all legs' waypoints in order (joints not merged).
    HRESULT GenerateRouteWaypoints(const std::vector<TCRoutesStop>* stops, std::vector<TCRoutesWaypoint>* list,
                                   const UnitPoint* start);

    // Read directly by the chart overlay while drawing.
    const std::vector<TCRoutesRestriction>& Restrictions() const { return restrictions_; }
    bool PassageGeometryShown() const { return passageShown_; }
    const std::vector<UnitPoint>& PassageGeometry() const { return passageGeometry_; }
    const std::vector<TCRoutesLeg>& Legs() const { return legs_; }
    routing::RouteEngine* Engine() const { return engine_.get(); }
    // The planning window empties the preview and the passage outline when it closes.
    void ClearLegs() { legs_.clear(); }
    void ClearPassageGeometry() {
        passageGeometry_.clear();
        passageShown_ = false;
    }

    // The corridor of a restriction line (all zero for equal positions).
    static TCRoutesRestriction MakeRestriction(const UnitPoint& start, const UnitPoint& end);

private:
    HRESULT CheckStops(const std::vector<TCRoutesStop>* stops, const UnitPoint* start, const void* output) const;
    bool SetReadBack(bool* member, bool on, std::int32_t property);

    bool initialised_ = false;
    bool saveFailed_ = false;
    bool useInshore_ = true;
    bool fixedOption_ = true;  // sent inverted as property 3
    bool useRivers_ = false;
    bool useDeepwater_ = false;
    bool useDeviation_ = false;
    bool ignoreDraft_ = false;
    double draught_ = 0.0;
    std::vector<TCRoutesRestriction> restrictions_;
    bool passageShown_ = false;
    std::vector<UnitPoint> passageGeometry_;
    std::vector<TCRoutesLeg> legs_;
    routing::RouteEnginePtr engine_;
};

// The one manager (null until the chart manager has made it).
extern CRoutesManager* RoutesManager;
