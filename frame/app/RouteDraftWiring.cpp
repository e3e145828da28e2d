#include "frame/app/RouteDraftWiring.h"

#include <string>

#include "chartdata/RouteDraftHook.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/ShipDraught.h"
#include "platform/win/Trace.h"
#include "routes/CRoutesManager.h"

void InstallRouteDraftHook() {
    RouteDraftHook hook;
    hook.create = [] {
        if (RoutesManager == nullptr) RoutesManager = new CRoutesManager();
    };
    hook.destroy = [] {
        delete RoutesManager;
        RoutesManager = nullptr;
    };
    // Every change of the chart databases starts the engine afresh over all of them.
    hook.databasesChanged = [](const std::vector<chartengine::ChartDatabasePtr>& views) {
        if (RoutesManager == nullptr) return;
        RoutesManager->UnInit();
        if (views.empty()) return;
        auto catalogue = std::make_shared<routing::RouteCatalogue>();
        catalogue->databases = views;
        const HRESULT hr = RoutesManager->Init(catalogue);
        platform::Trace("<RouteDrafts> Engine over " + std::to_string(views.size()) +
                        " chart databases: " + (SUCCEEDED(hr) ? std::string("ready") : "failed " + std::to_string(hr)));
        if (SUCCEEDED(hr)) RoutesManager->SetDraught(DraughtMetres(ShipDraughtsDm.draughtDm));
    };
    SetRouteDraftHook(std::move(hook));
}
