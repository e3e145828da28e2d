// MapManager: attaching chart views and handing them databases and symbolizations.
#include <exception>
#include <optional>

#include "chartdata/MapManager.h"

bool MapManager::AddView(IManagedView* view, const TMapViewInitialValues* values) {
    TraceMessage("<MapManager::AddView> Attaching MapView to MapManager");
    if (!view || FAILED(InitializeView(view, values))) {
        TraceMessage("<MapManager::AddView> InitializeView failed, view not attached.");
        return false;
    }
    views_.push_back(view);
    TraceMessage("<MapManager::AddView> Completed successfully");
    return true;
}

bool MapManager::RemoveView(int viewId) {
    TraceMessage("<MapManager::RemoveView> Detaching MapView from MapManager");
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if ((*it)->ViewId() != viewId) continue;
        (*it)->SetParameter(kViewParameterBackgroundDrawing, 0);
        (*it)->SetParameter(kViewParameterLookAhead, 0);
        views_.erase(it);
        TraceMessage("<MapManager::RemoveView> Completed successfully");
        return true;
    }
    TraceMessage("<MapManager::RemoveView> MapView with specified ID not found, no views detached.");
    return false;
}

HRESULT MapManager::InitializeView(IManagedView* view, const TMapViewInitialValues* values) {
    if (!view) return E_INVALIDARG;
    std::optional<ViewUpdateBracket> bracket;
    // Runs one step in its own guard; false after an exception (traced).
    auto step = [&](const char* name, auto&& body) {
        try {
            body();
            return true;
        } catch (const std::exception&) {
        } catch (...) {
        }
        TraceMessage(std::string("<MapManager::InitializeView> Exception (") + name + ")");
        return false;
    };
    // A failed step still closes the bracket it opened (the optional's destructor):
    // otherwise the view's update counter stays raised and it never draws again.
    auto fail = [] { return S_FALSE; };

    bool blank = false;
    if (!step("GetDatabase", [&] {
            chartengine::GeoDatabasePtr first;
            blank = FAILED(GetCatalogue("", &first, nullptr)) || symbolizations_.empty();
        }))
        return fail();
    if (blank) return OLE_E_BLANK;
    if (!step("Lock or owner", [&] {
            bracket.emplace(view);
            view->SetManager(this);
        }))
        return fail();
    if (!step("Put Presentation", [&] { view->PutObject(kObjectPresentation, presentation_); })) return fail();
    if (!step("addDatabases", [&] { AddDatabases(view); })) return fail();
    if (!step("Symbs2View", [&] { Symbs2View(view, values); })) return fail();
    if (!step("StartBKDraw", [&] { view->SetParameter(kViewParameterBackgroundDrawing, 1); })) return fail();
    if (!step("putstate", [&] { view->ApplyInitialValues(values ? values : &DefaultInitialValues()); })) return fail();
    if (!step("PutDisplay", [&] {
            const int category = values ? values->displayCategory : 2;
            if (values) view->StoreDisplayCategory(category);
            SetDisplayCategory(view, category, "");
        }))
        return fail();
    view->SetPriorityIndexes(lightsIndex_, safetyIndex_);
    view->SetDataSet189(dataSet189_);
    view->SetConfigured(true);
    bracket.reset();
    return S_OK;
}

bool MapManager::BeginUpdateViews(int viewId) {
    bool touched = false;
    for (IManagedView* view : views_) {
        if ((viewId != 0 && view->ViewId() != viewId) || !view->IsInitialized()) continue;
        view->BeginUpdate();
        touched = true;
    }
    return touched;
}

bool MapManager::EndUpdateViews(int viewId) {
    bool touched = false;
    for (IManagedView* view : views_) {
        if ((viewId != 0 && view->ViewId() != viewId) || !view->IsInitialized()) continue;
        view->EndUpdate(false);
        touched = true;
    }
    return touched;
}

bool MapManager::SetActiveDatabaseInViews(int viewId, const std::string& databaseGuidText, bool flag) {
    bool result = false;
    for (IManagedView* view : views_) {
        if ((viewId != 0 && view->ViewId() != viewId) || !view->IsInitialized()) continue;
        result = view->SetActiveDatabase(databaseGuidText, flag);
    }
    return result;
}

HRESULT MapManager::ShowDatasetInViews(int viewId, const std::string& databaseName,
                                       const std::string& datasetGuidText) {
    HRESULT result = S_FALSE;
    for (IManagedView* view : views_) {
        if ((viewId != 0 && view->ViewId() != viewId) || !view->IsInitialized()) continue;
        result = view->ShowDataset(databaseName, datasetGuidText);
    }
    return result;
}

HRESULT MapManager::AddDatabases(IManagedView* view) {
    if (!view) return E_INVALIDARG;
    for (const TMapGeoDatabase& entry : databases_) view->LoadDatabases("0", entry.geoDatabase, entry.info, false);
    return S_OK;
}

void MapManager::Symbs2View(IManagedView* view, const TMapViewInitialValues* values) {
    if (!view || symbolizations_.empty()) return;
    ViewUpdateBracket bracket(view);

    // Colour-map source: the "S52" symbolizations, else the "Kovire" ones.
    bool anyS52 = false;
    for (const TMapSymbolization& s : symbolizations_) anyS52 = anyS52 || s.name == "S52";
    const char* sourceName = anyS52 ? "S52" : "Kovire";
    for (const TMapSymbolization& s : symbolizations_)
        if (s.name == sourceName) view->PutObject(kObjectColourMapSource, s.symbolization);

    std::string presentation;
    if (values && !values->presentationName.empty())
        presentation = values->presentationName;
    else if (std::string current = view->PresentationName(); !current.empty())
        presentation = current;
    else
        presentation = "S52";

    const TMapSymbolization* main = &symbolizations_.front();
    for (const TMapSymbolization& s : symbolizations_)
        if (s.name == presentation) main = &s;
    view->PutObject(kObjectSymbolization, main->symbolization);
    view->SetPalette(main->palette, paletteIndex_);

    // Databases of another product get their own symbolizations; the last stays.
    for (const TMapGeoDatabase& entry : databases_) {
        if (!entry.geoDatabase || entry.geoDatabase->DatabaseGuid() == main->databaseGuid) continue;
        for (const TMapSymbolization& s : symbolizations_)
            if (s.databaseGuid == entry.geoDatabase->DatabaseGuid()) view->SetSymbolization(s.symbolization);
    }
    view->SetPaletteName(paletteName_);
}

int MapManager::Get3DPoints(IManagedView* view, float obstructionDepth, float depthFactor,
                            std::list<TMap3DPoint>* points) {
    if (!view || !view->IsInitialized()) return 0;
    return view->Get3DPoints(obstructionDepth, depthFactor, points, false);
}
