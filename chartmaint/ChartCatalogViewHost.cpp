/*
 * Carries out the chart library window's requests on the current chart manager and main chart
 * view. Both are asked for through callbacks on each call and never kept, as either may be
 * missing. A request whose manager or view is missing does nothing or returns an empty or false
 * result. Ready() guards the manager calls, and a null test guards the view calls.
 */
#include "chartmaint/ChartCatalogViewHost.h"

#include "chartdata/MapManager.h"
#include "chartmaint/ChartCatalogue.h"
#include "chartview/MapView.h"
#include "platform/chartengine/ChartStore.h"

namespace chartmaint {

void InstallChartCatalogueOverlay() {
    // Overlay() finds its object only if the view's overlay is of this type.
    SetChartCatalogueOverlayFactory([] { return std::make_shared<CXChartCatalogue>(); });
}

ChartCatalogViewHost::ChartCatalogViewHost(std::function<MapManager*()> manager, std::function<MapView*()> view)
    : manager_(std::move(manager)), view_(std::move(view)) {}

bool ChartCatalogViewHost::Ready() const {
    MapManager* m = manager_ ? manager_() : nullptr;
    return m && m->IsReady();
}

std::vector<std::string> ChartCatalogViewHost::DatabaseNames() {
    std::vector<std::string> names;
    if (!Ready()) return names;
    MapManager* m = manager_();
    // No count is asked for: the first index that fails or gives no database ends the list.
    for (int i = 0;; ++i) {
        chartengine::GeoDatabasePtr database;
        if (FAILED(m->GetCatalogueByIndex(i, &database)) || !database) break;
        names.push_back(database->Name());
    }
    return names;
}

chartengine::EngineObjectPtr ChartCatalogViewHost::Catalogue(const std::string& name) {
    chartengine::GeoDatabasePtr database;
    // Ready() comes first because it shows that manager_() returns a manager.
    if (!Ready() || FAILED(manager_()->GetCatalogue(name, &database))) return nullptr;
    return database;
}

std::shared_ptr<CXChartCatalogue> ChartCatalogViewHost::Overlay() {
    MapView* view = view_ ? view_() : nullptr;
    if (!view) return nullptr;
    chartengine::EngineObjectPtr object;
    if (FAILED(view->GetObject(kObjectChartCatalogue, &object))) return nullptr;
    return std::dynamic_pointer_cast<CXChartCatalogue>(object);
}

void ChartCatalogViewHost::RedrawChart() {
    if (MapView* view = view_ ? view_() : nullptr) {
        view->BeginUpdate();
        view->EndUpdate(false);
    }
}

bool ChartCatalogViewHost::ShowDataset(const std::string& database, const std::string& guidText) {
    MapView* view = view_ ? view_() : nullptr;
    // S_OK alone counts; another success code such as S_FALSE gives false.
    return view && view->ShowDataset(database, guidText) == S_OK;
}

std::filesystem::path ChartCatalogViewHost::ChartsFolder() const { return chartengine::ChartsFolder(); }

void ChartCatalogViewHost::SetDatabaseOffline(const std::string& name, bool offline) {
    if (Ready()) manager_()->SetDatabaseOffline(name, offline ? 1 : 0);
}

void ChartCatalogViewHost::ReloadDatabase(const std::string& name) {
    if (Ready()) manager_()->ReloadDatabase(name);
}

bool ChartCatalogViewHost::AddDatabase(const std::string& name) {
    // The view hears of the change only after the manager has added the database; without a view
    // the result is still true.
    if (!Ready() || !manager_()->AddBase(name)) return false;
    if (MapView* view = view_ ? view_() : nullptr) view->NotifyDatabasesChanged();
    return true;
}

bool ChartCatalogViewHost::SelectObject(const std::string& guidText) {
    MapView* view = view_ ? view_() : nullptr;
    return view && view->SelectObject(guidText, true);
}

void ChartCatalogViewHost::BeginUpdateViews() {
    if (Ready()) manager_()->BeginUpdateViews(0);
}

void ChartCatalogViewHost::EndUpdateViews() {
    if (Ready()) manager_()->EndUpdateViews(0);
}

// Looks up the dataset at the view's centre and finds the entry whose View() is the same object as
// the database returned. The result is empty without a view, when the lookup fails, or when no
// entry matches.
std::string ChartCatalogViewHost::ShownDatabase() {
    MapView* view = view_ ? view_() : nullptr;
    if (!view) return {};
    chartengine::ChartDatabasePtr drawn;
    chartengine::Guid dataset{};
    if (FAILED(view->GetDatasetAt({view->centreLon, view->centreLat}, &drawn, &dataset))) return {};
    for (const TMapViewDatabase& entry : view->Databases())
        if (entry.database && entry.database->View() == drawn) return entry.name;
    return {};
}

}  // namespace chartmaint
