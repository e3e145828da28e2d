// MapManager: attaching chart views and handing them databases and symbolizations.
#include <exception>
#include <optional>
#include <string>

#include "chartdata/MapManager.h"
#include "platform/win/Trace.h"

// Attaches chart views to the manager, configures them and passes later requests on to them.
// AddView runs InitializeView first and enters the view in views_ unless that fails;
// InitializeView hands over the presentation, the databases (AddDatabases), the symbolizations and
// palette (Symbs2View) and the initial values inside one update bracket. S_FALSE is no failure to
// FAILED, so a view that threw while being configured is still attached. The update pair and the
// InViews methods walk views_ and skip views that are not initialized; view ID 0 addresses all the
// others.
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

// Background drawing and look-ahead are switched off before the entry is erased, because
// afterwards the manager no longer reaches the view through views_. The first view with the ID is
// taken and the loop is left at once, as erase invalidates the iterator.
bool MapManager::RemoveView(int viewId) {
    TraceMessage("<MapManager::RemoveView> Detaching MapView from MapManager");
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if ((*it)->ViewId() != viewId) continue;
        (*it)->SetParameter(viewparam::kBackgroundDrawing, 0);
        (*it)->SetParameter(viewparam::kLookAhead, 0);
        views_.erase(it);
        TraceMessage("<MapManager::RemoveView> Completed successfully");
        return true;
    }
    TraceMessage("<MapManager::RemoveView> MapView with specified ID not found, no views detached.");
    return false;
}

// A failure code (null view, no catalogue, no symbolizations) comes back before the view is
// touched. S_FALSE means a step threw; the steps before it stay in effect.
HRESULT MapManager::InitializeView(IManagedView* view, const TMapViewInitialValues* values) {
    if (!view) return E_INVALIDARG;
    // A failed step still closes the bracket it opened (the optional's destructor):
    // otherwise the view's update counter stays raised and it never draws again.
    std::optional<ViewUpdateBracket> bracket;
    // The step under way, named in the trace when the view fails it.
    const char* step = "GetDatabase";
    // Captures step by reference, so the trace names the step reached when the exception came, not
    // the one set at the start.
    const auto failed = [&](const char* caught) {
        platform::Trace(std::string("<MapManager::InitializeView> Caught in ") + step + ": " + caught);
        TraceMessage(std::string("<MapManager::InitializeView> Exception (") + step + ")");
        return S_FALSE;
    };
    // The view is the chart view's implementation behind an interface: what it throws
    // ends here, as S_FALSE (the view is attached, unconfigured).
    try {
        chartengine::GeoDatabasePtr first;
        // The catalogue is fetched only as a test that there is one; first is not used further.
        // OLE_E_BLANK is a failure code, so AddView does not attach the view.
        if (FAILED(GetCatalogue("", &first, nullptr)) || symbolizations_.empty()) return OLE_E_BLANK;
        step = "Lock or owner";
        bracket.emplace(view);
        view->SetManager(this);
        step = "Put Presentation";
        view->PutObject(kObjectPresentation, presentation_);
        step = "addDatabases";
        AddDatabases(view);
        step = "Symbs2View";
        Symbs2View(view, values);
        step = "StartBKDraw";
        view->SetParameter(viewparam::kBackgroundDrawing, 1);
        step = "putstate";
        view->ApplyInitialValues(values ? values : &DefaultInitialValues());
        step = "PutDisplay";
        // Without initial values category 2 is set on the view but not stored in it; only a given
        // category is stored.
        const int category = values ? values->displayCategory : 2;
        if (values) view->StoreDisplayCategory(category);
        SetDisplayCategory(view, category, "");
    } catch (const std::exception& e) {
        return failed(e.what());
    } catch (...) {
        return failed("unknown exception");
    }
    // Reached only when no step above threw, as both catch blocks return. A view that ends with
    // S_FALSE therefore does not get the configured mark here.
    view->SetPriorityIndexes(lightsIndex_, safetyIndex_);
    view->SetDataSet189(dataSet189_);
    view->SetConfigured(true);
    bracket.reset();
    return S_OK;
}

// True tells the caller that at least one view had its update opened, so EndUpdateViews is owed
// with the same ID; another ID would leave updates open.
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

// The last matching view decides the result; false when none matches.
bool MapManager::SetActiveDatabaseInViews(int viewId, const std::string& databaseGuidText, bool flag) {
    bool result = false;
    for (IManagedView* view : views_) {
        if ((viewId != 0 && view->ViewId() != viewId) || !view->IsInitialized()) continue;
        result = view->SetActiveDatabase(databaseGuidText, flag);
    }
    return result;
}

// S_FALSE when no view matches, which FAILED does not report; otherwise the last matching view's
// result.
HRESULT MapManager::ShowDatasetInViews(int viewId, const std::string& databaseName,
                                       const std::string& datasetGuidText) {
    HRESULT result = S_FALSE;
    for (IManagedView* view : views_) {
        if ((viewId != 0 && view->ViewId() != viewId) || !view->IsInitialized()) continue;
        result = view->ShowDataset(databaseName, datasetGuidText);
    }
    return result;
}

bool MapManager::SelectObjectInViews(int viewId, const std::string& objectGuidText, bool redraw) {
    bool found = false;
    for (IManagedView* view : views_) {
        if ((viewId != 0 && view->ViewId() != viewId) || !view->IsInitialized()) continue;
        // The call stands left of ||, so the object is selected in each matching view even after
        // an earlier one has found it.
        found = view->SelectObject(objectGuidText, redraw) || found;
    }
    return found;
}

HRESULT MapManager::AddDatabases(IManagedView* view) {
    if (!view) return E_INVALIDARG;
    for (const TMapGeoDatabase& entry : databases_) view->LoadDatabases("0", entry.geoDatabase, entry.info, false);
    return S_OK;
}

void MapManager::Symbs2View(IManagedView* view, const TMapViewInitialValues* values) {
    if (!view || symbolizations_.empty()) return;
    // Nested in InitializeView's bracket when called from there. The check above it also makes
    // front() below valid, since the list is not empty.
    ViewUpdateBracket bracket(view);

    // Colour-map source: the "S52" symbolizations, else the "Kovire" ones.
    bool anyS52 = false;
    for (const TMapSymbolization& s : symbolizations_) anyS52 = anyS52 || s.name == "S52";
    // One "S52" entry is enough to shut out the "Kovire" ones; with neither name in the list no
    // colour-map source is put.
    const char* sourceName = anyS52 ? "S52" : "Kovire";
    for (const TMapSymbolization& s : symbolizations_)
        if (s.name == sourceName) view->PutObject(kObjectColourMapSource, s.symbolization);

    // The name comes from the initial values, else from what the view already shows, else it is
    // "S52".
    std::string presentation;
    if (values && !values->presentationName.empty())
        presentation = values->presentationName;
    else if (std::string current = view->PresentationName(); !current.empty())
        presentation = current;
    else
        presentation = "S52";

    // If no symbolization bears the wanted name, the first of the list serves; if several do, the
    // last of them.
    const TMapSymbolization* main = &symbolizations_.front();
    for (const TMapSymbolization& s : symbolizations_)
        if (s.name == presentation) main = &s;
    view->PutObject(kObjectSymbolization, main->symbolization);
    view->SetPalette(main->palette, paletteIndex_);

    // Databases of another product get their own symbolizations; the last stays.
    for (const TMapGeoDatabase& entry : databases_) {
        // Entries without a database object are passed over, and a database with main's GUID is
        // already served by the symbolization put above.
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
