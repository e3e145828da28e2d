// The chart objects behind listed dangers and caution-area alarms, for the object inspector.
#include "chartdata/GeoObjectLookup.h"
#include "chartview/MapView.h"

bool MapView::GetDangerObjectInfo(const std::string& databaseName, const chartengine::Guid& key,
                                  TMapObjectInfo* info) const {
    if (info == nullptr || databaseName.empty()) return false;
    for (const TMapViewDatabase& entry : Databases()) {
        if (!entry.database) continue;
        std::string name = entry.database->Name();
        if (name.empty()) name = entry.name;
        if (name != databaseName) continue;
        // Only the first database of that name is asked, as the search named it.
        const TMapGeoObject found = chartdata::FindGeoObject(entry.database->View(), key);
        if (!found) return false;
        info->databaseName = databaseName;
        info->key = key;
        info->reference.objectId = found.object->id;
        info->reference.dataset = found.dataset->guid;
        return true;
    }
    return false;
}

bool MapView::GetAlarmObjectInfo(const chartengine::Guid& objectId, const std::string& extraText,
                                 TMapObjectInfo* info) const {
    return GetDangerObjectInfo(extraText, objectId, info);
}
