// The static overlay layer: what the main window draws over each chart picture once per
// picture rather than once per frame, in its drawing order; each later item covers the
// earlier ones.
#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/Graticule.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartdisplay/RouteDraftOverlay.h"
#include "chartdisplay/SarPattern.h"
#include "chartdisplay/StaticLayerItems.h"
#include "chartdisplay/StaticLayerSources.h"
#include "chartdisplay/TargetDrawing.h"
#include "chartdisplay/WeatherAreas.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MeteogramLinks.h"
#include "frame/app/ObjectInfoWiring.h"
#include "frame/app/RuntimeLibraries.h"
#include "frame/app/TForm1.h"
#include "frame/app/TickTargets.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/Navtex.h"
#include "frame/core/R_typ.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"
#include "mariner/TrackTotals.h"
#include "platform/win/Trace.h"
#include "routes/TPositionDlg.h"

namespace {

// Whether a target that can have a trail is in the table: the pass then refreshes the
// trail pixels and flags (the chart clicks pick trail points by them) even when no
// trail ends up drawn.
bool TargetTrailsPossible() {
    for (int slot = 0; slot < OwnAisSlot; ++slot) {
        const Arpa_typ& t = TargetTable[slot];
        if (t.key != -1 && t.kind != targetkind::kSimulated && t.kind != targetkind::kAisStation &&
            t.kind != targetkind::kSurvey)
            return true;
    }
    return false;
}

// The drawing routines' view of the chart bitmap: positions, rotation, scale step and
// presentation of the main view.
OverlayContext ChartBitmapContext(const IChartViewForDisplay& view, const SymbolBitmap& symbols,
                                  const ChartFrame& frame) {
    OverlayContext ctx;
    ctx.view = &view;
    ctx.symbols = &symbols;
    ctx.clientRect = frame.clientRect;
    ctx.chartRotation = frame.chartRotation;
    ctx.scaleStep = frame.scaleStep;
    ctx.presMode = SettingsRecord.Int1Symbols;
    ctx.onChartBitmap = true;
    return ctx;
}

// The static layer's notices, bearing lines, NAVTEX stations and north arrow follow.

// Whether a top-level window of that object name is shown. The NAVTEX window, the
// position dialog and the calculator are found by their names; while they are not
// part of the program, their items are never drawn.
bool TopLevelWindowVisible(const char* objectName) {
    const QString name = QString::fromLatin1(objectName);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return true;
    return false;
}

// Item of the track window's time box that selects the fixed dates.
constexpr int kTrackTimeSelectedAbove = 8;

bool NavtexItemShown() { return NavtexOnChart && TopLevelWindowVisible("TNavtexDlg"); }

// The position dialog, the calculator and the meteogram for the map centre mark the
// weather point.
// The position the cross marks: the one typed in the position window or the
// calculator while either is open, else the meteogram's point while its graph is shown.
std::optional<EnginePosition> MarkedPosition() {
    if (TopLevelWindowVisible("TPositionDlg") || TopLevelWindowVisible("TMarCalc"))
        return EnginePosition{EnteredPosition.lon, EnteredPosition.lat};
    if (MeteogramPointShown()) return WeatherPoint;
    return std::nullopt;
}

// The left edge of a panel in the chart box's pixels, or the right edge of the chart
// box when the panel is missing or hidden.
int PanelLeftInChart(const QWidget* panel, const QWidget* chartBox) {
    if (chartBox == nullptr) return 0;
    if (panel == nullptr || !panel->isVisible()) return chartBox->width();
    return chartBox->mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))).x();
}

}  // namespace

bool TForm1::StaticLayerNeeded() const {
    if (chart_ && chart_->HasDangerHighlights(ChartViewId::Main)) return true;
    // Lights.
    if (static_cast<MainFrameItems&>(*frameItems_).StaticLightsNeeded()) return true;
    // Notices, bearing lines, NAVTEX, north arrow.
    // The "meter" notice, the last of the layer, is drawn over every picture.
    if (chart_ && chart_->DisplayView(ChartViewId::Main) != nullptr) return true;
    // Past track and trails.
    // target trails
    if (TargetTrailsPossible()) return true;
    if (frameItems_ && frameItems_->PastTrackLayerNeeded()) return true;
    // Search patterns and graticule.
    // The latitude scale bar is drawn over every picture that shows less than half the globe.
    if (chart_ && chart_->DisplayView(ChartViewId::Main) != nullptr && GraticuleDrawsAnything(ChartExtent)) return true;
    for (const SarQuadrant& quadrant : SarQuadrants)
        if (quadrant.shown) return true;
    return false;
}

void TForm1::DrawStaticLayer(QPainter& painter) {
    IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (chart_) chart_->DrawDangerHighlights(ChartViewId::Main, painter, MapBox->rect());
    // Lights.
    static_cast<MainFrameItems&>(*frameItems_).DrawStaticLights(painter);
    // Notice letter.
    if (ChartNoticeShown) {
        const QWidget* edge = pnDR != nullptr && pnDR->isVisible() ? pnDR : MainPanel;
        DrawChartNoticeLetter(painter, PanelLeftInChart(edge, MapBox));
    }
    // Stored objects, routes and tool pixels.
    if (view != nullptr) DrawStoredObjectsAndRoutes(painter, *view);
    // Past track and trails.
    // The track being recorded and the own past track, the line under edit, then the
    // target trails.
    if (frameItems_) frameItems_->DrawPastTrackLayer(painter);
    if (EditedLineId != 0) MarinerStore().DrawObject(&painter, kObjectLine, EditedLineId);
    // target trails
    if (view != nullptr) {
        const auto down = [this](const char* name) {
            const QToolButton* button = ToolButton(QString::fromLatin1(name));
            return button != nullptr && button->isChecked();
        };
        TargetTrailOptions trails;
        trails.aisRangeLimitNm = SettingsRecord.AisRangeLimit > 0 ? SettingsRecord.AisRangeLimit : 9999.0f;
        trails.hideInactiveClassB = SettingsRecord.ais_hideB != 0;
        trails.trailPointLimit = SettingsRecord.aisTrackMinutes;
        trails.arpa1Shown = down("Arpa1Btn");
        trails.arpa2Shown = down("Arpa2Btn");
        trails.aisShown = down("AisBtn");
        trails.queryMode = down("QueryBtn");
        DrawTargetTrails(painter, *view, TargetTable, OwnAisSlot, trails);
    }
    // Route drafts.
    if (view != nullptr) {
        // The drafts come from another window's manager: whatever goes wrong there
        // leaves the rest of the layer drawn.
        try {
            if (const std::optional<RouteDraftOverlay> drafts = StaticLayerSources().RouteDrafts())
                DrawRouteDraftOverlay(painter, *view, *drafts);
        } catch (const std::exception& e) {
            platform::Trace(std::string("<TForm1::DrawStaticLayer> route drafts: ") + e.what());
        } catch (...) {
            platform::Trace("<TForm1::DrawStaticLayer> route drafts failed");
        }
    }
    // Search grids.
    // The labels' font: the overlay label font.
    QFont labelFont(QStringLiteral("Arial Narrow"));
    labelFont.setBold(true);
    labelFont.setPointSize(std::max(1, static_cast<int>(15.0f * TextScaleFactor)));
    {
        painter.setFont(labelFont);
        // Search-and-rescue grids: the quadrants whose box ckQrs1..ckQrs4 is ticked (the
        // search-and-rescue window keeps `shown` in step with its boxes).
        SarPatternInputs sar;
        sar.view = view;
        sar.pixelsPerMile = PixelsPerMile;
        sar.chartRotation = chartFrame_->chartRotation;
        for (int n = 1; n <= kSarQuadrantCount; ++n)
            if (SarQuadrants[static_cast<std::size_t>(n - 1)].shown) DrawSarPattern(painter, sar, n);
    }
    // Bearing lines.
    if (view != nullptr) DrawBearingLines(painter, *view, BearingLines);
    // Symbols, data folders, soundings, place-name mark.
    if (view != nullptr) DrawSymbolsFoldersAndSoundings(painter, *view);
    // NAVTEX, marked position, north arrow.
    if (view != nullptr) {
        if (NavtexItemShown()) {
            // The painter keeps a reference to its context: it must outlive the painter.
            const OverlayContext context = ChartBitmapContext(*view, symbols_, *chartFrame_);
            OverlayPainter op(painter, context);
            NavtexChartInputs navtex;
            navtex.view = view;
            navtex.clientRect = chartFrame_->clientRect;
            navtex.scaleStep = chartFrame_->scaleStep;
            navtex.windowColour = QApplication::palette().color(QPalette::Base);
            navtex.grayText = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
            DrawNavtexOnChart(op, painter, navtex, std::span<navtexmsgtyp>(NavtexMessages, kNavtexRingSize),
                              NavtexStations);
        }
        RefreshPlaceNameMarkPixel(*view);
        if (const std::optional<EnginePosition> marked = MarkedPosition()) DrawMarkedPosition(painter, *view, *marked);
    }
    DrawNorthArrow(painter, SettingsRecord.Int1Symbols, chartFrame_->chartRotation);
    // Weather areas.
    if (view != nullptr)
        DrawWeatherAreas(painter, *view, StaticLayerSources().WeatherAreas(), chartFrame_->clientRect,
                         view->GetScale());
    // Graticule.
    {
        painter.setFont(labelFont);
        GraticuleInputs grid;
        grid.view = view;
        grid.extent = ChartExtent;
        grid.clientRect = chartFrame_->clientRect;
        grid.scaleStep = chartFrame_->scaleStep;
        grid.chartRotation = chartFrame_->chartRotation;
        grid.gridLayerOn = cklChart != nullptr && cklChart->count() > chartlayer::kGraticule &&
                           cklChart->item(chartlayer::kGraticule)->checkState() == Qt::Checked;
        grid.baseCategory = rbBase != nullptr && rbBase->isChecked();
        grid.northUpEntry = DispMode == nullptr || DispMode->currentIndex() == 0;
        grid.windowColour = QApplication::palette().color(QPalette::Base);
        grid.textColour = OverlayColour(26);
        DrawGraticule(painter, grid);
    }
    // Notices.
    if (view != nullptr) {
        // The replay's notice is shown over the chart's, never stored in its place: the
        // chart's notice returns with the live picture.
        const int shownMode = EffectiveChartNoticeMode(ChartNoticeMode, btnReplay != nullptr && btnReplay->isChecked());
        OverlayContext ctx;
        ctx.view = view;
        ctx.symbols = &symbols_;
        ctx.clientRect = chartFrame_->clientRect;
        ctx.onChartBitmap = true;
        OverlayPainter op(painter, ctx);
        ChartNoticeInputs notice;
        const QRect client = chartFrame_->clientRect;
        notice.centreX = client.left() + client.width() / 2;
        notice.mainPanelLeft = PanelLeftInChart(MainPanel, MapBox);
        notice.mapPanelHeight = MapPanel != nullptr ? MapPanel->height() : client.height();
        notice.windowColour = QApplication::palette().color(QPalette::Base);
        notice.buttonFaceColour = QApplication::palette().color(QPalette::Button);
        NoteDrawnChartNotice(ChartNoticeText(shownMode, LanguageTexts));
        DrawChartNotices(op, DrawnChartNotice(), notice);
    }
}

// Stored objects, the routes and the tools' pixels, drawn over the chart picture.
void TForm1::DrawStoredObjectsAndRoutes(QPainter& painter, IChartViewForDisplay& view) {
    IMarinerStore& store = MarinerStore();
    // The store's labels.
    QFont font(QStringLiteral("Arial Narrow"));
    font.setBold(true);
    font.setPointSize(std::max(1, static_cast<int>(15.0f * TextScaleFactor)));
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));

    // Date windows the store applies.
    StoreSelectionDates dates;
    dates.objectFixed = SettingsRecord.obj_sel_fixed != 0;
    dates.objectFrom = SettingsRecord.obj_sel_from;
    dates.objectTo = SettingsRecord.obj_sel_to;
    dates.objectAfter = SettingsRecord.obj_sel_after;
    dates.trackLastIndex = SettingsRecord.trackFilterLastPeriod;
    dates.trackFixed = SettingsRecord.trackFilterLastPeriod == kTrackTimeSelectedAbove;
    dates.trackFrom = SettingsRecord.trk_sel_from;
    dates.trackTo = SettingsRecord.trk_sel_to;
    dates.trackAfter = SettingsRecord.trk_sel_after;
    ObjectTimeWindow = ObjectWindowOf(dates);
    TrackTimeWindow = TrackWindowOf(dates, static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate())));

    // Areas and lines.
    for (int type : {kObjectZone, kObjectField, kObjectPositionLine})
        store.DrawObjectsOfType(&painter, kDrawFiltered + type);
    store.DrawObjectsOfType(&painter, ObjectSelectMode == kSelectLine ? kObjectLine : kDrawFiltered + kObjectLine);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (CurrentRoute != nullptr && CurrentRoute->mode > kRouteReady) store.DrawObjectsOfType(&painter, kObjectRoute);

    // Routes: the primary, then the secondary route, each drawn as the current route.
    R_typ* const remembered = CurrentRoute;
    for (int number : {1, 2}) {
        R_typ& route = number == 1 ? PrimaryRoute : SecondaryRoute;
        CurrentRoute = &route;
        if (route.id == 0) continue;
        DrawWeatherRating(painter, view, StaticLayerSources().WeatherRating(number));
        const float length = RefreshRoutePixels(route, view);
        if (number == 1) RouteLength = length;
        if (route.checkPending != 0) {
            route.checkPending = 0;
            CheckRoute();
        }
        store.DrawObject(&painter, kObjectRoute, route.id);
    }
    if (ObjectSelectMode == kSelectRoute) store.DrawObjectsOfType(&painter, kObjectRoute);
    CurrentRoute = remembered;

    // Tool pixels the frame and the chart clicks read.
    FrameItemState& items = chartFrame_->items;
    const auto pixelOf = [&view](const geodesy::UnitPoint& position) {
        IntPoint pixel;
        view.PositionToPixel(position, pixel);
        return pixel;
    };
    const QToolButton* bearing = ToolButton(QStringLiteral("BearingBtn"));
    if ((bearing != nullptr && bearing->isChecked()) || EditPointCount > 0) {
        items.anchorPixel = pixelOf(items.anchorPos);
        items.secondPixel = pixelOf(items.secondPos);
    }
    const std::array<QWidget*, 2> eblPanels{pnEBL1, pnEBL2};
    const std::array<QWidget*, 2> vrmPanels{pnVRM1, pnVRM2};
    for (std::size_t i = 0; i < 2; ++i) {
        if (eblPanels[i] != nullptr && eblPanels[i]->isVisible())
            items.ebl[i].originPixel = pixelOf(items.ebl[i].origin);
        if (vrmPanels[i] != nullptr && vrmPanels[i]->isVisible())
            items.vrm[i].originPixel = pixelOf(items.vrm[i].origin);
    }

    // Tracks.
    if (ObjectSelectMode == kSelectTrack) {
        store.DrawObjectsOfType(&painter, kObjectTrack);
    } else {
        store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectTrack);
        if (TrackDlg != nullptr && TrackDlg->isVisible()) {
            if (auto* total = TrackDlg->findChild<QLabel*>(QStringLiteral("pnTotal")))
                total->setText(TrackTotalsText(ShownTrackCount, ShownTrackLength));
        }
    }
    DrawShownTrackPointTime(painter, ChartBitmapContext(view, symbols_, *chartFrame_));
}

// Symbols, data folders, recorded soundings and the place-name mark.
void TForm1::DrawSymbolsFoldersAndSoundings(QPainter& painter, IChartViewForDisplay& view) {
    IMarinerStore& store = MarinerStore();
    FrameItemState& items = chartFrame_->items;
    // Lines of position and symbols.
    if (items.linesOfPosition != nullptr) {
        OverlayContext ctx;
        ctx.view = &view;
        ctx.symbols = &symbols_;
        ctx.clientRect = chartFrame_->clientRect;
        ctx.chartRotation = chartFrame_->chartRotation;
        ctx.onChartBitmap = true;
        OverlayPainter op(painter, ctx);
        op.DrawLinesOfPosition(0, *items.linesOfPosition);
    }
    store.DrawObjectsOfType(&painter, kDrawFiltered + kObjectSymbol);
    view.PositionToPixel(CameraAimPos, items.cameraAimPixel);

    // Other data folders, each through a read-only handle of its own: the working folder
    // stays open as it is.
    const auto down = [this](const char* name) {
        const QToolButton* button = BarButton(QString::fromLatin1(name));
        return button != nullptr && button->isChecked();
    };
    const QToolButton* query = ToolButton(QStringLiteral("QueryBtn"));
    if (query == nullptr || !query->isChecked()) {
        bool anyDrawn = false;
        for (int folder = 1; folder <= kDataFolderCount; ++folder) {
            const QCheckBox* box = ckDbx[static_cast<std::size_t>(folder - 1)];
            if (box == nullptr || !box->isChecked()) continue;
            anyDrawn = true;
            if (ObjectSelectMode != kSelectTrack)
                store.DrawFolderObjectsOfType(folder, &painter, kDrawFiltered + kObjectTrack);
            if (!down("btnLiDel") && !down("btnLiEdit")) {
                for (int type : {kObjectLine, kObjectZone, kObjectField})
                    store.DrawFolderObjectsOfType(folder, &painter, kDrawFiltered + type);
            }
            if (!down("btnSyDel") && !down("btnSyEdit"))
                store.DrawFolderObjectsOfType(folder, &painter, kDrawFiltered + kObjectSymbol);
        }
        // The line under edit stays on top of the other folders' objects.
        if (anyDrawn && EditedLineId != 0) store.DrawObject(&painter, kObjectLine, EditedLineId);
    }

    // Recorded soundings of the view, while the 2D link shows them.
    const QToolButton* show2D = ToolButton(QStringLiteral("Show2DBtn"));
    if (Link3DLoaded() && show2D != nullptr && show2D->isChecked() && ck3DMark != nullptr && ck3DMark->isChecked()) {
        PickedArea area;
        area.corner1 = EnginePosition{ChartExtent.westLon, ChartExtent.southLat};
        area.corner2 = EnginePosition{ChartExtent.eastLon, ChartExtent.northLat};
        DepthDrawCanvas = &painter;
        VoyageRecords().ProcessDepthGrid(area, kDepthGridDraw);
        DepthDrawCanvas = nullptr;
    }
}

void TForm1::RefreshPlaceNameMarkPixel(IChartViewForDisplay& view) {
    if (!Options.placeNames) return;
    std::int32_t x = 0, y = 0;
    if (!placeName_.GetMark(x, y)) return;
    // The place-name program gives its mark in 1/600000 degree.
    const geodesy::UnitPoint mark{EngineUnitsFromStore(x), EngineUnitsFromStore(y)};
    view.PositionToPixel(mark, chartFrame_->items.placeNameMarkPixel);
}

namespace {
QString drawnChartNotice;
}  // namespace

const QString& DrawnChartNotice() { return drawnChartNotice; }
void NoteDrawnChartNotice(const QString& notice) { drawnChartNotice = notice; }
