#pragma once
// Named display settings as the chart manager hands them to a view, and the moving of
// a setting's member list (per object class, the geometry masks shown) between the
// display-setting store and a member map.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/chartengine/EngineObjects.h"
#include "platform/win/ResultCodes.h"

// Member map: object class code -> member value (geometry masks), in class order.
using DisplayMemberMap = std::map<std::int32_t, std::int32_t>;

// One named setting of a display-setting store (object kind 6 of a view). The store is
// shared and thread-safe; the view asks it from its drawing thread.
class DisplaySettingObject : public chartengine::EngineObject {
public:
    DisplaySettingObject(std::shared_ptr<chartengine::DisplaySettingStoreObject> store, std::string name)
        : store_(std::move(store)), name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    const std::shared_ptr<chartengine::DisplaySettingStoreObject>& StoreObject() const { return store_; }
    // Whether the setting shows the object (a setting missing from the store shows all).
    bool IsDisplayed(const chartengine::ChartObject& object) const {
        return !store_ || store_->Store().IsDisplayed(name_, object);
    }

private:
    std::shared_ptr<chartengine::DisplaySettingStoreObject> store_;
    std::string name_;
};

// Result of WriteDisplaySetting for a protected setting.
constexpr int kDisplaySettingProtected = 6009;

// Reads the members of a setting into *members (emptied first), with its mode value
// and text. 0 read; 1 for a missing argument or a setting missing from its store;
// E_INVALIDARG when the object is no display setting.
int ReadDisplaySetting(const chartengine::EngineObjectPtr& setting, DisplayMemberMap* members, std::int32_t* mode,
                       std::string* text);
// Writes the members; mode value and text only when a text is given and the mode is 0
// or 1. 0 written; 1 for a missing argument or failure; kDisplaySettingProtected (and
// nothing written) for a protected setting; E_INVALIDARG when the object is no
// display setting.
int WriteDisplaySetting(const chartengine::EngineObjectPtr& setting, const DisplayMemberMap* members, std::int32_t mode,
                        const std::string* text);
