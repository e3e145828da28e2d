// MapManager: the tide ports of tide-capable chart databases and the two tide
// calculators (tidal high and low water, tidal stream) that the tide window borrows.
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>

#include "chartdata/GeoObjectLookup.h"
#include "chartdata/MapManager.h"
#include "platform/chartengine/ChartQuery.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/tide/TideStationExport.h"
#include "platform/win/Trace.h"

namespace {

// Collects tide stations from the charts as ports and answers queries on them: the port nearest to
// a position with its high and low water counts, and the chart object behind a port or a pick.
// LoadTidePorts must have filled tidePorts_ before FindNearestTidePort or GetTideStation can
// succeed. A port holds just a reference and a position, so the queries go back to the databases
// whose names pass this test. Predictions come from the calculators, which share one harmonics
// database.
bool IsTideCapableProduct(const std::string& name) { return name == "Professional+" || name == "KovireRENC"; }

// Guards g_harmonicsFile, which is shared by all MapManager objects in the process.
std::mutex g_harmonicsFileMutex;
std::string g_harmonicsFile;

}  // namespace

// Takes effect with the next CreateTideCalculators; calculators already made keep the database
// they were given.
void MapManager::SetTideHarmonicsFile(const std::string& file) {
    std::lock_guard lock(g_harmonicsFileMutex);
    g_harmonicsFile = file;
}

// The calculators are made even without a harmonics file: they then answer every
// station with an error, so a machine without xtide-data still shows its charts.
void MapManager::CreateTideCalculators() {
    std::string file;
    {
        // The name is copied under the lock and the file is opened after its release, so a slow
        // opening does not block SetTideHarmonicsFile.
        std::lock_guard lock(g_harmonicsFileMutex);
        file = g_harmonicsFile;
    }
    const std::filesystem::path path =
        file.empty() ? tide::TideDatabase::FindDefaultFile() : std::filesystem::path(file);
    tideHarmonics_ = path.empty() ? nullptr : tide::TideDatabase::Open(path);
    if (!tideHarmonics_) TraceMessage("<MapManager::Init> No tide harmonics file: tide predictions are off");
    tidalCalculator_ = std::make_shared<tide::TidalHLWCalculator>(tideHarmonics_);
    streamCalculator_ = std::make_shared<tide::StreamCalculator>(tideHarmonics_);
}

// Ports are appended without a check for duplicates, so each database should be loaded once.
HRESULT MapManager::LoadTidePorts(const chartengine::GeoDatabasePtr& plainDatabase) {
    if (!plainDatabase) return E_INVALIDARG;
    const chartengine::ChartDatabasePtr view = plainDatabase->View();
    if (!view) return E_FAIL;
    for (const chartengine::DatasetPtr& dataset : view->datasets) {
        if (!dataset || chartdata::SupplementaryDataSetNumber(dataset->header) != kSupplementaryTideInfo) continue;
        for (const chartengine::ChartObject& object : dataset->objects) {
            if (object.classCode != kTideStationObjectClass) continue;
            TMapTidePort port;
            port.objectReference = chartdata::ObjectReference(*dataset, object);
            // Other objects are still listed, with the position a new TMapTidePort starts with.
            if (object.primitive == chartengine::Primitive::Point && object.vertices.size() == 1)
                port.position = object.vertices.front();
            tidePorts_.push_back(port);
        }
    }
    return S_OK;
}

// Chart and harmonics data are joined by the station's name alone. Null means no harmonics file,
// no name on the object or no match.
const tide::TideStation* MapManager::StationOf(const chartengine::ChartObject& object) const {
    if (!tideHarmonics_) return nullptr;
    const std::optional<std::string> name = chartengine::AttributeText(object, tide::kObjectNameAttribute);
    return name ? tideHarmonics_->FindByName(*name) : nullptr;
}

bool MapManager::FindNearestTidePort(chartengine::UnitPoint position, chartengine::Guid* reference, std::string* name,
                                     std::int32_t* value1, std::int32_t* value2) {
    if (tidePorts_.empty() || !reference || !name || !value1 || !value2 || !tidalCalculator_ || databases_.empty())
        return false;
    const geodesy::LatLon from = geodesy::FromUnits(position);
    double best = std::numeric_limits<double>::max();
    const TMapTidePort* nearest = nullptr;
    for (const TMapTidePort& port : tidePorts_) {
        const double distance = geodesy::GreatCircleInverse(from, geodesy::FromUnits(port.position)).distanceNm;
        // Not greater: on equal distances the later port wins.
        if (!(distance > best)) {
            best = distance;
            nearest = &port;
        }
    }
    if (!nearest) return false;

    // The calculator takes GMT in and gives GMT out, so the moment is now in UTC.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // Decimal hours: 14:30:36 becomes 14 + 0.5 + 0.01 = 14.51.
    const double hours = utc.tm_hour + utc.tm_min / 60.0 + utc.tm_sec / 3600.0;
    // The calculator is shared with the tide window, so its modes are set on each call instead of
    // being assumed. It also keeps this moment and station afterwards.
    tidalCalculator_->SetInputTimeGmt(true);
    tidalCalculator_->SetOutputTimeGmt(true);
    // tm_year counts from 1900 and tm_mon from 0, so July, stored as 6, is passed as 7.
    if (FAILED(tidalCalculator_->SetDateTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, hours))) return false;

    TMapGeoObject station;
    for (const TMapGeoDatabase& entry : databases_) {
        if (!IsTideCapableProduct(entry.name) || !entry.plainDatabase) continue;
        station = chartdata::FindGeoObject(entry.plainDatabase->View(), nearest->objectReference);
        break;  // the first tide-capable database answers; no second port is tried
    }
    // Also reached when the port came from another database than the one asked; the result is then
    // false.
    if (!station || station.object->classCode != kTideStationObjectClass) return false;
    const std::optional<std::string> stationName =
        chartengine::AttributeText(*station.object, tide::kObjectNameAttribute);
    if (!stationName) return false;
    if (FAILED(tidalCalculator_->SetStation(StationOf(*station.object)))) return false;
    // The counts go into locals first: the outputs are written after the last step that can fail,
    // so they keep their values when the method returns false.
    std::int32_t highs = 0, lows = 0;
    if (FAILED(tidalCalculator_->DayCounts(highs, lows))) return false;
    *reference = nearest->objectReference;
    *name = *stationName;
    *value1 = highs;
    *value2 = lows;
    return true;
}

bool MapManager::GetTideStation(const chartengine::Guid* reference, TMapGeoObject* out) {
    if (!reference || !out || tidePorts_.empty() || databases_.empty()) return false;
    // Unlike FindNearestTidePort, this goes on to the next tide-capable database when one does not
    // know the reference.
    for (const TMapGeoDatabase& entry : databases_) {
        if (!IsTideCapableProduct(entry.name) || !entry.plainDatabase) continue;
        const TMapGeoObject found = chartdata::FindGeoObject(entry.plainDatabase->View(), *reference);
        if (!found) continue;
        // The reference has been found, so the search ends here even though the object is no tide
        // station.
        if (found.object->classCode != kTideStationObjectClass) return false;
        *out = found;
        return true;
    }
    return false;
}

// Searches like GetTideStation but accepts an object of any class and does not need tidePorts_ to
// be filled.
bool MapManager::GetPickedGeoObject(const TMapTidePick* record, TMapGeoObject* out) {
    if (!record || !out) return false;
    for (const TMapGeoDatabase& entry : databases_) {
        if (!IsTideCapableProduct(entry.name) || !entry.plainDatabase) continue;
        const TMapGeoObject found = chartdata::FindGeoObject(entry.plainDatabase->View(), record->objectReference);
        if (!found) continue;
        *out = found;
        return true;
    }
    return false;
}
