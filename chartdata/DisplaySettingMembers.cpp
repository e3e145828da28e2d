#include "chartdata/DisplaySettingMembers.h"

int ReadDisplaySetting(const chartengine::EngineObjectPtr& object, DisplayMemberMap* members, std::int32_t* mode,
                       std::string* text) {
    const auto setting = std::dynamic_pointer_cast<DisplaySettingObject>(object);
    if (!setting) return object ? E_INVALIDARG : 1;
    if (!members || !mode || !text || !setting->StoreObject()) return 1;
    members->clear();
    const auto stored = setting->StoreObject()->Store().Get(setting->Name());
    if (!stored) return 1;
    *mode = stored->mode;
    *text = stored->text;
    for (const auto& [classCode, value] : stored->members) (*members)[classCode] = value;
    return 0;
}

int WriteDisplaySetting(const chartengine::EngineObjectPtr& object, const DisplayMemberMap* members, std::int32_t mode,
                        const std::string* text) {
    const auto setting = std::dynamic_pointer_cast<DisplaySettingObject>(object);
    if (!setting) return object ? E_INVALIDARG : 1;
    if (!members || !setting->StoreObject()) return 1;
    chartengine::DisplaySettingStore& store = setting->StoreObject()->Store();
    auto stored = store.Get(setting->Name());
    if (!stored || stored->isProtected) return kDisplaySettingProtected;
    stored->members = *members;
    if (text && (mode == 0 || mode == 1)) {
        stored->mode = mode;
        stored->text = *text;
    }
    return store.Put(setting->Name(), *stored) ? 0 : 1;
}
