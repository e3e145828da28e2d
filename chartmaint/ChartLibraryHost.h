#pragma once
// What the chart library window needs of the chart manager and the main chart view;
// frame/app connects the real ones, tests a fake. All calls on the GUI thread.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/chartengine/EngineObjects.h"

namespace chartmaint {

class CXChartCatalogue;

class IChartLibraryHost {
public:
    virtual ~IChartLibraryHost() = default;
    // False when the chart manager is missing or not initialised: the window then does nothing.
    virtual bool Ready() const = 0;
    // The names of the databases the chart manager has added, in its order.
    virtual std::vector<std::string> DatabaseNames() = 0;
    // The database object of a name (what the overlay loads from); null when unknown.
    virtual chartengine::EngineObjectPtr Catalogue(const std::string& name) = 0;
    // The main view's boundary overlay (view object kind 15); null without a view.
    virtual std::shared_ptr<CXChartCatalogue> Overlay() = 0;
    // Draws the main chart again (begin and end an update, not silent).
    virtual void RedrawChart() = 0;
    // Centres and scales the main view on a dataset (key as GUID text).
    virtual bool ShowDataset(const std::string& database, const std::string& datasetGuidText) = 0;
    // Where the per-database folders with the import logs lie.
    virtual std::filesystem::path ChartsFolder() const = 0;
    // Whether the S-57 importer is available and whether an import runs now.
    virtual bool ImportAvailable() const { return false; }
    virtual bool ImportRunning() const { return false; }
    // The store file of a database (the chart databases folder's <name>.db).
    virtual std::filesystem::path DatabaseFile(const std::string& name) const;
    // Takes a database off-line (no drawing from it) and back; reads it again after a change.
    virtual void SetDatabaseOffline(const std::string& /*name*/, bool /*offline*/) {}
    virtual void ReloadDatabase(const std::string& /*name*/) {}
    // Adds an installed database to the chart manager (the views take it up); false
    // when it cannot be added.
    virtual bool AddDatabase(const std::string& /*name*/) { return false; }
    // Selects a chart object (reference as GUID text) in the main view and brings it
    // into view; false when the view does not find it.
    virtual bool SelectObject(const std::string& /*guidText*/) { return false; }
    // Raises the main window's "Auto" (follow the own ship) when it is down, without its
    // click action: the chart is about to be centred elsewhere.
    virtual void ReleaseAutoFollow() {}
    // The database of the chart shown in the main view (the dataset drawn at its
    // centre); empty when none is known.
    virtual std::string ShownDatabase() { return {}; }
    // Brackets around a change that all chart views must not draw half-done.
    virtual void BeginUpdateViews() {}
    virtual void EndUpdateViews() {}
};

}  // namespace chartmaint
