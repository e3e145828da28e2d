// The plain route operations and the installed ones.
#include "frame/app/RouteOperations.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>

#include <QToolButton>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MeteogramLinks.h"
#include "frame/app/ObjectInfoWiring.h"  // object information window
#include "frame/app/PartnerRouteProgram.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "platform/win/Trace.h"

void IRouteOperations::ActivateRoute() {}

bool IRouteOperations::DeactivateRouteForEdit() {
    if (Form1 != nullptr && Form1->WpPanel != nullptr && Form1->WpPanel->isVisible()) {
        if (!Form1->AskRouteQuestion(17, LanguageTextOr(langtext::kRouteCaption, "Route"))) {
            for (const char* name : {"btnDrawRt", "btnPickRt", "btnAddRt"}) Form1->ReleaseButton(name);
            return false;
        }
    }
    PrimaryRoute.id = 0;
    PrimaryRoute.mode = kRouteEmpty;
    PrimaryRoute.loadPending = 0;
    EtaTargetWaypoint = -1;
    SelectedWaypoint = -1;
    return true;
}

int IRouteOperations::FindNextStopWaypoint() {
    ActiveWaypoint = std::clamp(ActiveWaypoint, 0, MaxWaypoints - 1);
    PrimaryRoute.count = std::min(std::int32_t{PrimaryRoute.count}, MaxWaypoints - 1);
    const int last = std::max(std::int32_t{PrimaryRoute.count} - 1, 0);
    for (int i = ActiveWaypoint; i < PrimaryRoute.count; ++i) {
        if (PrimaryRoute.wp[i].stopTime > 0) return i;
    }
    return last;
}

void IRouteOperations::AddSymbolMark(EnginePosition position, int symbol, int colour) {
    IMarinerStore& store = MarinerStore();
    MarinerObjectHeader header{};
    header.type = kObjectSymbol;
    header.id = store.AllocateObjectId(kObjectSymbol);
    if (header.id == 0) {
        platform::Trace("<IRouteOperations::AddSymbolMark> No object id: the mark is not stored");
        return;
    }
    header.startLat = header.endLat = StoreUnitsFromEngine(position.lat);
    header.startLon = header.endLon = StoreUnitsFromEngine(position.lon);
    header.time = static_cast<std::uint32_t>(std::time(nullptr));
    header.colour = static_cast<std::uint16_t>(colour);
    header.count = static_cast<std::uint16_t>(symbol);
    if (store.AddHeader(header) != IMarinerStore::AddResult::Added) {
        platform::Trace("<IRouteOperations::AddSymbolMark> The store refused the mark");
    }
}

void IRouteOperations::AddEditPoint(EnginePosition position, int, int) {
    MarinerObjectPoint point{};
    point.id = EditedLineId;
    point.number = static_cast<std::uint16_t>(EditPointCount + 1);
    point.lat = StoreUnitsFromEngine(position.lat);
    point.lon = StoreUnitsFromEngine(position.lon);
    point.time = static_cast<std::uint32_t>(std::time(nullptr));
    if (EditedLineId != 0) MarinerStore().WritePoint(point);
}

bool IRouteOperations::RecalculateRoute(bool) { return CurrentRoute != nullptr && CurrentRoute->count > 0; }
void IRouteOperations::RecalculateLeg(int) {}

void IRouteOperations::ClearRouteTable() {}
void IRouteOperations::ApplyChartDisplaySettings() {
    if (Form1 != nullptr) Form1->ApplyChartDisplaySettings();
}
bool IRouteOperations::WriteRoutePrintout() { return false; }
void IRouteOperations::RefreshWeatherRoute() { MeteogramRouteChanged(); }
void IRouteOperations::ResendRouteSentences() {}
void IRouteOperations::UpdateDataCopyPanel() {
    if (Form1 != nullptr) Form1->UpdateDataCopyPanel();
}

void IRouteOperations::SelectionWindowOk(bool withSender) {
    if (DbObj != nullptr) {
        DbObj->OKClick(withSender);
        return;
    }
    // No list to choose from: the list closes without a choice.
    if (CurrentRoute != nullptr && ObjectSelectMode == kSelectRoute) {
        CurrentRoute->loadPending = 0;
        CurrentRoute->id = RestoreRouteId;
        CurrentRoute->mode = RestoreRouteId != 0 ? kRouteReady : kRouteEmpty;
    }
    ObjectSelectMode = kSelectNone;
    EditingActive = false;
    if (Form1 != nullptr) {
        for (const char* name : {"btnPickRt", "btnAddRt", "btnDelRt"}) Form1->ReleaseButton(name);
    }
    if (DbObj != nullptr) DbObj->hide();
}

void IRouteOperations::ShowObjectInfo(const MarinerObjectHeader& header) { ShowObjectInformation(header); }

void IRouteOperations::LaunchPartnerRouteProgram() {
    // One for the program's life: a second press finds the process of the first.
    static PartnerRouteProgram partner;
    partner.Launch(PartnerRouteProgram::ConfiguredFolder());
}

void IRouteOperations::InsertDeletePoint(int objectType, int number, bool insert, EnginePosition position) {
    // Only the route buffer is kept here; the stored points follow with the store's own
    // operations.
    if (objectType != kObjectRoute || CurrentRoute == nullptr) return;
    R_typ& route = *CurrentRoute;
    const int count = std::clamp<int>(route.count, 0, MaxWaypoints);
    if (insert) {
        if (number < 0 || number > count || count >= MaxWaypoints) return;
        for (int i = count; i > number; --i) route.wp[i] = route.wp[i - 1];
        route.wp[number].lon = position.lon;
        route.wp[number].lat = position.lat;
        return;
    }
    if (number < 1 || number > count) return;
    for (int i = number - 1; i + 1 < count; ++i) route.wp[i] = route.wp[i + 1];
    route.wp[count - 1] = WP_typ{};
}

void IRouteOperations::SplitTrackAtPoint(std::uint32_t trackId, int pointIndex) {
    platform::Trace("<IRouteOperations::SplitTrackAtPoint> Track " + std::to_string(trackId) + " at point " +
                    std::to_string(pointIndex) + " is not split: no track editing is installed");
}

void IRouteOperations::SetPickedObjectStyle(std::uint32_t id, int colour) {
    IMarinerStore& store = MarinerStore();
    MarinerObjectHeader header{};
    if (!store.ReadHeader(id, header)) return;
    header.colour = static_cast<std::uint16_t>(colour);
    if (!store.RewriteHeader(header)) platform::Trace("<IRouteOperations::SetPickedObjectStyle> Not rewritten");
}

namespace {
IRouteOperations plainOperations;
std::unique_ptr<IRouteOperations> installedOperations;
}  // namespace

IRouteOperations& RouteOperations() { return installedOperations ? *installedOperations : plainOperations; }

std::unique_ptr<IRouteOperations> SetRouteOperations(std::unique_ptr<IRouteOperations> operations) {
    std::swap(operations, installedOperations);
    return operations;
}
