// MapManager: display categories as far as configuring a view needs them. The
// category indexes come from the priority pages; until they exist a view draws with
// the engine's own categories.
#include "chartdata/MapManager.h"

HRESULT MapManager::LoadPriorityPages(const std::string& databaseName) {
    for (const auto& index : categoryIndexes_)
        if (index) return static_cast<HRESULT>(0x800704DFu);  // already initialised
    chartengine::GeoDatabasePtr database;
    if (FAILED(GetCatalogue(databaseName, &database, nullptr))) return OLE_E_BLANK;
    return S_OK;
}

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
    for (int category = 0; category < 2; ++category) {
        if (settingName != categoryNames_[static_cast<std::size_t>(category)]) continue;
        ViewUpdateBracket bracket(view);
        view->SetOwnClassFilter(false);
        view->PutObject(kObjectDisplaySettingStore, nullptr);
        view->SetCategoryPriorityIndex(categoryIndexes_[static_cast<std::size_t>(category)]);
        view->SetSymbolProperty(10, category);
        return S_OK;
    }
    // A named display setting of the store.
    {
        ViewUpdateBracket bracket(view);
        view->SetOwnClassFilter(false);
        if (!settingStore_) return E_INVALIDARG;
        if (settingStore_->Store().Exists(settingName)) {
            view->PutObject(kObjectDisplaySettingStore, settingStore_);
            view->SetSymbolProperty(10, 3);
            return S_OK;
        }
    }
    PutFullDisplay(view);
    return S_FALSE;
}

HRESULT MapManager::SetDisplayCategory(IManagedView* view, int category, const std::string& settingName) {
    if (category < 0 || category > 3) return E_INVALIDARG;
    return ApplyDisplaySetting(view, category == 3 ? settingName : categoryNames_[static_cast<std::size_t>(category)]);
}
