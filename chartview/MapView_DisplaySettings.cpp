// MapView: the display-settings record, the display category, the viewing groups and
// the synchronisation of a named display setting with them.
#include <algorithm>
#include <map>

#include "chartdata/MapManager.h"
#include "chartview/MapView.h"
#include "chartview/MapViewPropertyCodes.h"

using namespace chartengine;

namespace {

// The order in which a record's properties reach the engine.
constexpr int kDisplaySettingOrder[] = {0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18,
                                        19, 20, 21, 22, 23, 24, 26, 27, 37, 39, 40, 31, 34, 41, 49, 60, 5,
                                        54, 55, 64, 43, 62, 66, 74, 75, 44, 46, 50, 51, 52, 57, 58, 65, 76,
                                        77, 78, 79, 42, 72, 81, 82, 83, 84, 86, 88, 87, 92, 99, 100};

// The fields are copied out by value: the record is packed, and the variant's assignment
// would bind a reference to a field that may lie unaligned.
std::map<int, MapViewValue> RecordValues(const TMapViewDisplaySettings& s) {
    // A negative entry in a property table marks a record field without a property. The key is the
    // property number, so the order of the four blocks does not matter to the caller, who applies
    // the values in kDisplaySettingOrder.
    std::map<int, MapViewValue> values;
    for (std::size_t i = 0; i < kDisplaySettingR4Properties.size(); ++i)
        if (kDisplaySettingR4Properties[i] >= 0) values[kDisplaySettingR4Properties[i]] = float{s.r4[i]};
    for (std::size_t i = 0; i < kDisplaySettingI4aProperties.size(); ++i)
        if (kDisplaySettingI4aProperties[i] >= 0) values[kDisplaySettingI4aProperties[i]] = std::int32_t{s.i4a[i]};
    for (std::size_t i = 0; i < kDisplaySettingR8Properties.size(); ++i)
        if (kDisplaySettingR8Properties[i] >= 0) values[kDisplaySettingR8Properties[i]] = double{s.r8[i]};
    for (std::size_t i = 0; i < kDisplaySettingI4bProperties.size(); ++i)
        if (kDisplaySettingI4bProperties[i] >= 0) values[kDisplaySettingI4bProperties[i]] = std::int32_t{s.i4b[i]};
    return values;
}

}  // namespace

// Applies the record in the fixed order, then the values that do not come from it. A property
// missing from kDisplaySettingOrder is not set from the record, even if a table maps a field to
// it; this holds for 25, 32, 33, 69 to 71 and 80, which get fixed values below.
void MapView::ApplyDisplaySettings(const TMapViewDisplaySettings& settings) {
    const std::map<int, MapViewValue> values = RecordValues(settings);
    for (int property : kDisplaySettingOrder) {
        const auto it = values.find(property);
        if (it != values.end()) SetProperty(property, it->second);
    }
    {
        std::lock_guard lock(sceneLock_);  // the two dates as one
        SetPropertyLocked(drawprop::kDisplayDateLocal, displayDateLocal_);
        SetPropertyLocked(drawprop::kDisplayDateUtc, displayDateUtc_);
    }
    for (int property : {69, 70, 71}) SetProperty(property, std::int32_t{0});
    SetProperty(drawprop::kPaletteMode, static_cast<std::int32_t>(enginePaletteMode_));
    // Stores an empty value, which differs from zero: readers can tell it from a number by its
    // std::monostate.
    SetProperty(80, std::monostate{});
    int width = 0, height = 0;
    {
        // Width and height are read together so that they belong to the same picture. They are
        // copied out so that frontLock is released before the properties are set.
        std::lock_guard lock(drawer_.frontLock);
        width = drawer_.front.key.width;
        height = drawer_.front.key.height;
    }
    SetProperty(drawprop::kPictureWidth, std::int32_t{width});
    SetProperty(drawprop::kPictureHeight, std::int32_t{height});
    SetProperty(25, std::int32_t{0});
    SetProperty(32, std::int32_t{2147483647});
    SetProperty(33, std::int32_t{2147483647});
}

HRESULT MapView::SetDisplaySettings(const TMapViewDisplaySettings& settings) {
    BeginUpdate();
    ApplyDisplaySettings(settings);
    return EndUpdate(false);
}

void MapView::GetDefaultDisplaySettings(TMapViewDisplaySettings* s) {
    if (!s) return;
    *s = TMapViewDisplaySettings{};
    // The record was just zeroed, so the fields not named below default to 0. Field numbers count
    // through the whole record: field 11 is i4a[4], and field 58 is i4b[9].
    const float r4[6] = {5.0f, 10.0f, 20.0f, 10.0f, 1.0f, 0.0f};
    std::copy(std::begin(r4), std::end(r4), s->r4);
    // Fields 11 (property 8), 13 (10: Other), 25 (24), 31, 32 (40, 41), 34..37
    // (60, 54, 55, 64) and 44 (44); the i4a block starts at field 7.
    for (int field : {11, 25, 31, 32, 34, 35, 36, 37, 44}) s->i4a[field - 7] = 1;
    s->i4a[13 - 7] = 2;
    s->r8[0] = 2.0;
    s->r8[1] = 401769.0;
    // Fields 58 (81), 64 (87) and 66 (99); the i4b block starts at field 49.
    for (int field : {58, 64, 66}) s->i4b[field - 49] = 1;
}

bool MapView::SetDisplayCategory(int category) {
    if (!Ready()) return false;
    // Values outside the range are pulled to its ends: 5 becomes 2 and -1 becomes 0.
    category = std::clamp(category, 0, 2);
    BeginUpdate();
    const HRESULT hr = manager_->SetDisplayCategory(this, category, std::string());
    displayCategory_ = category;
    EndUpdate(false);
    // Only S_OK counts as success; another non-error code also gives false.
    return hr == S_OK;
}

void MapView::SetViewingGroups(const TMapViewGroupFlags& flags) {
    BeginUpdate();
    {
        // The lock covers just the assignment and is released before EndUpdate runs.
        std::lock_guard lock(sceneLock_);
        viewingGroups_ = flags;
    }
    EndUpdate(false);
}

TMapViewGroupFlags MapView::ViewingGroups() const {
    // The returned copy is made before the lock is released, so it cannot mix old and new flags.
    std::lock_guard lock(sceneLock_);
    return viewingGroups_;
}

bool MapView::HasViewingGroups() const {
    std::lock_guard lock(sceneLock_);
    return ::HasViewingGroups(viewingGroups_);
}

// Brings `members` into line with the viewing groups: flag 1 adds or overwrites a class, -1
// removes it, and another flag leaves it as it was. Classes absent from `classes` are not touched.
// The two maps must be different objects, since erasing from the map being walked would invalidate
// the loop. Returns 1 for a null map, else 0.
int MapView::SyncDisplayMembers(DisplayMemberMap* members, const DisplayMemberMap* classes) {
    if (!members || !classes) return 1;
    const TMapViewGroupFlags flags = ViewingGroups();
    for (const auto& [classCode, value] : *classes) {
        const std::int32_t flag = GetViewingGroupFlag(flags, classCode);
        if (flag == 1)
            (*members)[classCode] = value;
        else if (flag == -1)
            members->erase(classCode);
    }
    return 0;
}

std::shared_ptr<DisplaySettingObject> MapView::DisplaySetting() const {
    // The shared pointer is copied under the lock, so the caller's setting stays alive even if the
    // view changes to another one meanwhile.
    std::lock_guard lock(sceneLock_);
    return displaySetting_;
}
