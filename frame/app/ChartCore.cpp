#include "frame/app/ChartCore.h"

#include "platform/win/Trace.h"

namespace {
ChartCoreFactory gFactory;
}

void SetChartCoreFactory(ChartCoreFactory factory) { gFactory = std::move(factory); }

std::unique_ptr<ChartCore> MakeChartCore() {
    if (gFactory) return gFactory();
    return std::make_unique<NullChartCore>();
}

NullChartCore::View& NullChartCore::Of(ChartViewId id) {
    // Main (27) gives index 0 and Server (29) index 2, the last slot of the array.
    return views_[static_cast<int>(id) - static_cast<int>(ChartViewId::Main)];
}

bool NullChartCore::CreateManager(ManagerCallback) {
    platform::Trace("<NullChartCore> No chart manager connected: the chart stays empty");
    return true;
}

bool NullChartCore::GetDatabaseName(int index, std::string& name, std::string& caption) {
    if (index != 0) return false;
    name = "None";
    caption = "None";
    return true;
}

HRESULT NullChartCore::Init(const std::string& name) { return name == "None" ? S_OK : E_FAIL; }

// Replaces the whole record, so creating a view again also drops its initialised mark and any open
// update brackets.
bool NullChartCore::CreateView(ChartViewId id, ManagerCallback callback, QWidget*) {
    Of(id) = View{callback, true, false, 0};
    return true;
}

HRESULT NullChartCore::InitView(ChartViewId id, QWidget*) {
    View& v = Of(id);
    if (!v.created) return E_POINTER;
    v.initialised = true;
    return S_OK;
}

void NullChartCore::BeginUpdate(ChartViewId id) { ++Of(id).updateDepth; }

void NullChartCore::EndUpdate(ChartViewId id, bool silent) {
    View& v = Of(id);
    // After two BeginUpdate calls the first EndUpdate leaves depth 1 and reports nothing; the
    // second reaches 0. The test keeps an unmatched EndUpdate from going below zero.
    if (v.updateDepth > 0) --v.updateDepth;
    // Closing the outermost bracket "draws" at once: a new picture (code 1, value 1).
    if (v.updateDepth == 0 && !silent && v.initialised && v.callback != nullptr)
        v.callback(viewevent::kPicture, 1, 0, 0, {});
}

bool NullChartCore::IsViewInitialised(ChartViewId id) { return Of(id).initialised; }

bool NullChartCore::ViewCentre(ChartViewId id, std::int32_t& lon, std::int32_t& lat) {
    if (!Of(id).initialised) return false;
    lon = 0;
    lat = 0;
    return true;
}

// The record stays created, so InitView can succeed again without CreateView.
void NullChartCore::UnInitView(ChartViewId id) { Of(id).initialised = false; }

void NullChartCore::DeleteView(ChartViewId id) { Of(id) = View{}; }
