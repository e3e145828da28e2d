// MapManager: display categories and named display settings of the views.
#include "chartdata/MapManager.h"

#include "chartdata/DisplaySettingMembers.h"

namespace {

// Geometry masks a class can show when the dictionary tells no kinds: none, point,
// line and area (soundings count as points where a setting lacks the 3D mask).
constexpr std::int32_t kAllGeometryKinds = 1 | 2 | 4 | 8;

}  // namespace

void MapManager::PutFullDisplay(IManagedView* view) {
    ViewUpdateBracket bracket(view);
    view->SetOwnClassFilter(true);
    view->PutObject(kObjectDisplaySettingStore, nullptr);
    view->SetCategoryPriorityIndex(categoryIndexes_[2]);
    view->SetSymbolProperty(10, 2);
}

HRESULT MapManager::ApplyDisplaySetting(IManagedView* view, const std::string& settingName) {
    if (databases_.empty()) return OLE_E_BLANK;
    if (!view || !view->IsInitialized()) return E_INVALIDARG;
    if (settingName.empty() || settingName == categoryNames_[2]) {
        PutFullDisplay(view);
        return S_OK;
    }

    ViewUpdateBracket bracket(view);
    view->SetOwnClassFilter(false);
    if (!settingStore_) return E_INVALIDARG;
    chartengine::DisplaySettingStore& store = settingStore_->Store();
    // A name the store did not know is not left behind in it: the view shows everything.
    auto fallBack = [&] {
        store.Delete(settingName);
        PutFullDisplay(view);
        return S_FALSE;
    };

    chartengine::EngineObjectPtr setting;
    if (!view->HasViewingGroups()) {
        if (store.Open(settingName)) return fallBack();
        setting = std::make_shared<DisplaySettingObject>(settingStore_, settingName);
    } else {
        const auto dictionary =
            databases_.front().plainDatabase ? databases_.front().plainDatabase->Dictionary() : nullptr;
        if (!dictionary) return E_NOINTERFACE;
        int count = 0;
        std::vector<int> codes;
        if (FAILED(dictionary->ClassCount(&count)) || count <= 0 || FAILED(dictionary->ClassCodes(count, &codes)))
            return S_FALSE;
        DisplayMemberMap classes;
        for (int code : codes) classes[code] = kAllGeometryKinds;

        if (store.Open(settingName)) return fallBack();
        const auto named = std::make_shared<DisplaySettingObject>(settingStore_, settingName);
        DisplayMemberMap members;
        std::int32_t mode = 0;
        std::string text;
        if (ReadDisplaySetting(named, &members, &mode, &text) != 0) {
            // The setting exists: an unreadable one is kept for the operator, not deleted.
            PutFullDisplay(view);
            return S_FALSE;
        }
        view->SyncDisplayMembers(&members, &classes);
        const std::string ownName = "Vezevo Current " + std::to_string(view->ViewId());
        store.Open(ownName);
        auto own = std::make_shared<DisplaySettingObject>(settingStore_, ownName);
        if (WriteDisplaySetting(own, &members, mode, &text) != 0) return E_INVALIDARG;
        setting = std::move(own);
    }

    int category = 3;
    for (int c = 0; c < 3; ++c)
        if (settingName == categoryNames_[static_cast<std::size_t>(c)]) category = c;
    view->PutObject(kObjectDisplaySettingStore, setting);
    view->SetCategoryPriorityIndex(categoryIndexes_[static_cast<std::size_t>(category == 3 ? 2 : category)]);
    view->SetSymbolProperty(10, category);
    return S_OK;
}

HRESULT MapManager::SetDisplayCategory(IManagedView* view, int category, const std::string& settingName) {
    if (category < 0 || category > 3) return E_INVALIDARG;
    return ApplyDisplaySetting(view, category == 3 ? settingName : categoryNames_[static_cast<std::size_t>(category)]);
}
