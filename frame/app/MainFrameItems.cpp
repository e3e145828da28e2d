#include "frame/app/MainFrameItems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "alarms/AlarmManager.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ScaleSteps.h"
#include "chartdisplay/SurveyItems.h"
#include "chartview/MapView.h"
#include "chartview/MapViewSearches.h"
#include "chartview/TMapLightDisplay.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/AlarmState.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/R_typ.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/TextCodec.h"
#include "routes/RouteCalculation.h"
#include "sensors/SensorCounters.h"
#include "weather/panel/WeatherReadout.h"

// ---------------------------------------------------------------------------------------
// Past track.

namespace {

// The route time mark: mark symbol 51 in overlay colour 6.
constexpr int kRouteTimeMarkSymbol = 51;
constexpr int kRouteTimeMarkColour = 6;

OverlayContext PastTrackContext(const ChartFrame& frame, bool onChartBitmap) {
    OverlayContext ctx;
    ctx.view = frame.MainView();
    ctx.clientRect = frame.clientRect;
    ctx.chartRotation = frame.chartRotation;
    ctx.scaleStep = frame.scaleStep;
    ctx.presMode = frame.presMode;
    ctx.northUp = frame.dispModeEntry == 0;
    ctx.onChartBitmap = onChartBitmap;
    ctx.now = std::time(nullptr);
    ctx.extendBounds = !onChartBitmap;
    return ctx;
}

bool ButtonDown(const QAbstractButton* button) { return button != nullptr && button->isChecked(); }

}  // namespace

void MainFrameItems::PastTrackStep(OverlayPainter& frame) {
    ChartFrame& chart = form_.Frame();
    // Frames of new chart pictures come before the first fix too: no own ship, no point.
    if (!chart.items.ownPositionKnown) return;
    PastTrackFix fix;
    fix.position = chart.ownShip.position1;
    fix.pixel = OwnShipPixel;
    fix.cogDeg = chart.ownShip.cog1;
    fix.sogKn = chart.ownShip.sog1;
    fix.depthM = OwnShipState.depth;
    fix.waterTemperature = OwnShipState.waterTemperature;
    fix.time = static_cast<std::int64_t>(std::time(nullptr));
    const OverlayContext ctx = PastTrackContext(chart, false);
    const PastTrackStepResult result = pastTrack.Step(
        fix, frame, [&chart]() -> QImage* { return &chart.ChartBitmapForDrawing(); }, ctx);
    if (txTrack == nullptr && form_.MainPanel != nullptr) {
        txTrack = new QLabel(form_.MainPanel);
        txTrack->setObjectName(QStringLiteral("txTrack"));
        txTrack->setTextFormat(Qt::PlainText);
        txTrack->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        txTrack->setGeometry(62, 224, 130, 22);
        txTrack->show();
    }
    if (txTrack != nullptr) txTrack->setText(QString::fromStdString(result.tripText));
}

void MainFrameItems::LivePastTrack(OverlayPainter& frame, bool newData) {
    ChartFrame& chart = form_.Frame();
    PastTrackDisplay display;
    display.trackBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("TrackBtn")));
    display.replayBtnDown = ButtonDown(form_.btnReplay);
    display.ownPositionKnown = chart.items.ownPositionKnown;
    pastTrack.DrawLiveSegment(frame, PastTrackContext(chart, false), display, OwnShipPixel, newData);
}

bool MainFrameItems::PastTrackLayerNeeded() const {
    if (SettingsRecord.RecordingTrackId != 0) return true;
    PastTrackDisplay display;
    display.trackBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("TrackBtn")));
    return pastTrack.RingShown(display);
}

void MainFrameItems::DrawPastTrackLayer(QPainter& painter) {
    ChartFrame& chart = form_.Frame();
    PastTrackDisplay display;
    display.trackBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("TrackBtn")));
    display.queryBtnDown = ButtonDown(form_.ToolButton(QStringLiteral("QueryBtn")));
    display.replayBtnDown = ButtonDown(form_.btnReplay);
    display.ownPositionKnown = chart.items.ownPositionKnown;
    pastTrack.DrawRing(painter, PastTrackContext(chart, true), display);
}

// ---------------------------------------------------------------------------------------
// Survey lines.

void MainFrameItems::SurveyItems(OverlayPainter& op, bool newData) {
    if (form_.DisplayCategory == 1 || form_.Chart() == nullptr) return;
    const IChartViewForDisplay* view = form_.Chart()->DisplayView(ChartViewId::Main);
    if (view == nullptr) return;
    if (SensorTimeouts[kCounterSurveyLines] > 0) DrawSurveyLines(op.Painter(), *view, OverlayColour(5), newData);
    if (SensorTimeouts[kCounterSurveyPolygons] > 0) DrawSurveyPolygons(op.Painter(), *view, OverlayColour(5), newData);
}

// ---------------------------------------------------------------------------------------
// Lights.

namespace {

// Chart layer items that switch the light pieces on.
constexpr int kItemLightTexts = 10;
constexpr int kItemLightLabels = 11;
constexpr int kItemFlashingLights = 12;
constexpr int kItemLightSectors = 13;
// Lights are left out from this scale step on (picture, static layer, animation).
constexpr int kNoLightsStep = 13;
// The frame's flashes and labels stop one step earlier.
constexpr int kNoFrameLightsStep = 12;
// The light search covers twice the view's diagonal towards the own ship.
constexpr float kLightAreaFactor = 2.0f;

bool ItemTicked(const QListWidget* list, int item) {
    return list != nullptr && item < list->count() && list->item(item)->checkState() == Qt::Checked;
}

bool ButtonDown(const QToolButton* button) { return button != nullptr && button->isChecked(); }

}  // namespace

void MainFrameItems::PrepareLights() {
    ChartFrame& frame = form_.Frame();
    ChartCore* chart = form_.Chart();
    Lights.view = chart != nullptr ? chart->DisplayView(ChartViewId::Main) : nullptr;
    Lights.clientRect = frame.clientRect;
    // The side panel lies over the chart's right part: the chart in sight ends at its edge.
    Lights.seenRight = form_.MainPanel != nullptr && form_.MainPanel->isVisible() && form_.MapPanel != nullptr
                           ? form_.MainPanel->x() - form_.MapPanel->x()
                           : -1;
    Lights.chartRotation = frame.chartRotation;
    Lights.layers.texts = ItemTicked(form_.cklChart, kItemLightTexts);
    Lights.layers.labels = ItemTicked(form_.cklChart, kItemLightLabels);
    Lights.layers.flashing = ItemTicked(form_.cklChart, kItemFlashingLights);
    Lights.layers.sectors = ItemTicked(form_.cklChart, kItemLightSectors);
    // While a route is drawn or edited the pointer is the observer; else the own ship,
    // or the view centre before the first position.
    const bool routeEdited = CurrentRoute != nullptr && CurrentRoute->mode >= 2;
    Lights.testPoint = routeEdited ? CursorPixel : OwnShipPixel;
    if (routeEdited) {
        Lights.observer = frame.items.cursorPos;
    } else if (frame.items.ownPositionKnown || OwnPositionKnown) {
        Lights.observer = frame.ownShip.position1;
    } else if (chart == nullptr || !chart->ViewCentre(ChartViewId::Main, Lights.observer.lon, Lights.observer.lat)) {
        Lights.observer = {};
    }
    Lights.pixelsPerMile = PixelsPerMile;
    Lights.eyeHeightM = SettingsRecord.conn_height;
}

void MainFrameItems::RefreshLights() {
    PrepareLights();
    auto* core = dynamic_cast<ChartCoreAdapter*>(form_.Chart());
    MapView* main = core != nullptr ? core->View(ChartViewId::Main) : nullptr;
    // While the layers want lights the drawing thread searches those of each picture at
    // the scales that show them, so that taking a picture over costs the display tick no
    // search of its own.
    if (main != nullptr)
        main->SearchLightsWithPictures(Lights.layers.Any() ? kLightAreaFactor : 0.0f,
                                       ScaleSteps[static_cast<std::size_t>(kNoLightsStep - 1)]);
    if (!Lights.layers.Any() || form_.Frame().scaleStep >= kNoLightsStep) {
        // The static layer may not be drawn at all then: no stale light stays pickable.
        Lights.ClearLights();
        return;
    }
    if (main == nullptr) return;
    if (const std::shared_ptr<const FoundLights> found = main->PictureLights()) {
        Lights.SetLights(ToChartLights(found->lights, static_cast<int>(found->lights.size())), found->names,
                         found->namePositions);
        return;
    }
    // A picture drawn before the layers wanted lights, or not by the drawing thread.
    std::vector<TMapLightDisplay> lights;
    std::vector<std::string> names;
    std::vector<geodesy::UnitPoint> positions;
    int count = 0, nameCount = 0;
    try {
        if (!main->GetLights(&lights, &count, &names, &positions, &nameCount, kLightAreaFactor)) {
            Lights.SetLights({}, {}, {});
            return;
        }
    } catch (...) {
        // The search's failures end here; the lights of the last picture stay.
        return;
    }
    names.resize(static_cast<std::size_t>(std::clamp<int>(nameCount, 0, static_cast<int>(names.size()))));
    positions.resize(std::min(positions.size(), names.size()));
    Lights.SetLights(ToChartLights(lights, count), std::move(names), std::move(positions));
}

bool MainFrameItems::StaticLightsNeeded() {
    PrepareLights();
    if (!Lights.layers.Any() || form_.Frame().scaleStep >= kNoLightsStep) return false;
    if (Lights.LightCount > 0) return true;
    for (const LightSelection& s : Lights.LightSelections)
        if (s.active) return true;
    return false;
}

void MainFrameItems::DrawStaticLights(QPainter& painter) {
    Lights.FLightFlashDrawn = false;
    PrepareLights();
    if (!Lights.layers.Any() || form_.Frame().scaleStep >= kNoLightsStep) {
        Lights.ClearLights();
        return;
    }
    Lights.UpdateLightSectorVisibility();
    Lights.DrawSelectedLightSectors(painter);
    Lights.DrawStaticLights(painter, form_.Frame().ChartBitmap());
}

void MainFrameItems::LightItems(OverlayPainter& op, bool newData) {
    ChartFrame& frame = form_.Frame();
    PrepareLights();
    // Light flashes.
    if (frame.scaleStep < kNoFrameLightsStep && Lights.layers.FlashingOrSectors()) {
        if (newData && Lights.UpdateLightSectorVisibility()) OverlayRedrawPending = true;
        if (Lights.FLightFlashDrawn) {
            for (int i = 0; i < std::min<int>(Lights.LightCount, static_cast<int>(Lights.FLights.size())); ++i)
                if (Lights.FLights[static_cast<std::size_t>(i)].lit != 0)
                    Lights.DrawLightFlash(op.Painter(), frame.ChartBitmap(), true, Lights.clientRect, i);
        }
    }
    // Label of the light under the pointer.
    if (LightHoverIndex >= 0 && LightHoverIndex < Lights.LightCount) {
        int left = 0;
        const int w = Lights.DrawLightLabel(op.Painter(), LightHoverIndex, true, &left);
        const IntPoint p = Lights.FLights[static_cast<std::size_t>(LightHoverIndex)].pixel;
        ExtendRedrawBounds(std::min(left, p.x + 8), p.y - 20, std::max(left, p.x + 8) + w + 15, p.y + 25);
    }
}

void MainFrameItems::AnimateFlashingLights() {
    ChartFrame& frame = form_.Frame();
    PrepareLights();
    if (frame.scaleStep >= kNoLightsStep || !Lights.layers.FlashingOrSectors()) return;
    if (frame.FrameBitmap().isNull() || Lights.LightCount == 0) return;
    QRegion changed;
    {
        QPainter painter(&frame.FrameBitmapForDrawing());
        changed = Lights.AnimateFlashingLights(painter, frame.ChartBitmap());
    }
    if (!changed.isEmpty() && form_.MapBox != nullptr) form_.MapBox->update(changed);
}

void MainFrameItems::LightPhaseTick() {
    Lights.Phases.Advance();
    const AlarmStateRecord& a = AlarmState;
    // The sound follows the blink on the PC speaker or the monitor buzzer only, and only
    // for an audible alarm.
    const bool sound = SettingsRecord.AlarmSoundOutput < 2 && a.buzzerOn;
    const BannerBlink::Step step = Lights.Banner.Tick(BannerState > 0, a.noneUnacknowledged, sound);
    const QColor field = form_.Notice != nullptr ? form_.Notice->property("bannerField").value<QColor>() : QColor();
    if (step.colour != BannerBlink::Colour::Keep && field.isValid()) {
        // The banner blinks its field between the kind's colour and a shade of it; the
        // words read in both phases. In the dark schemes the field is as light as it may
        // be, so the shade is a darker one.
        const double l = RelativeLuminance(field);
        const bool day = AppliedOverlayScheme() == kSchemeDay;
        const QColor shade =
            l > 0.18 || !day ? WithLuminance(field, l * 0.55) : WithLuminance(field, std::min(1.0, l * 2.2));
        const ReadablePair shown =
            ReadableInScheme(step.colour == BannerBlink::Colour::Black ? shade : field,
                             form_.Notice->property("bannerText").value<QColor>(), AppliedOverlayScheme());
        QPalette palette = form_.Notice->palette();
        palette.setColor(QPalette::Window, shown.field);
        palette.setColor(QPalette::WindowText, shown.text);
        form_.Notice->setPalette(palette);
    }
    if (step.soundRequest >= 0) AlarmSoundRequest = step.soundRequest;
}

bool MainFrameItems::SelectLightAt(int button, int x, int y) {
    return Lights.SelectLightAt(button, x, y, form_.Scale.levelScaleStep,
                                ButtonDown(form_.ToolButton(QStringLiteral("BearingBtn"))));
}

// ---------------------------------------------------------------------------------------
// Targets.

namespace {

bool ButtonDown(const TForm1& form, const char* name) {
    const QToolButton* button = form.ToolButton(QString::fromLatin1(name));
    return button != nullptr && button->isChecked();
}

// The slot of the target the target window shows (it keeps the target's key).
int SelectedTargetSlotOf(int key) {
    if (key == -1) return -1;
    for (int slot = 0; slot < OwnAisSlot; ++slot) {
        if (TargetTable[slot].key == key) return slot;
    }
    return -1;
}

}  // namespace

void MainFrameItems::Targets(OverlayPainter& op, bool newData) {
    ChartFrame& frame = form_.Frame();
    const SettingsRecordData& s = SettingsRecord;
    TargetItemInputs in;
    TargetDrawContext& d = in.draw;
    d.view = form_.Chart() != nullptr ? form_.Chart()->DisplayView(ChartViewId::Main) : nullptr;
    d.options.aisRangeLimitNm = s.AisRangeLimit > 0 ? static_cast<float>(s.AisRangeLimit) : 9999.0f;
    d.options.hideClassB = s.ais_hideB != 0;
    d.options.shipOutline = frame.items.shipOutline;
    d.options.hideAisHeading = DisplayStateRecord.ais_hideHDG != 0;
    d.options.relativeVectors = form_.ckAisRelCrs != nullptr && form_.ckAisRelCrs->isChecked();
    d.options.lostAlarm = s.ais_lost_alarm != 0;
    d.options.showDangerCpa = s.ais_show_cpa != 0;
    d.options.vectorTimeMinutes = frame.items.vectorTimeMinutes;
    d.options.presMode = s.Int1Symbols;
    d.chartRotation = frame.chartRotation;
    d.scaleStep = frame.scaleStep;
    d.displayCategory = form_.DisplayCategory;
    d.targetWindowVisible = ArpaDlg != nullptr && ArpaDlg->isVisible();
    d.targetWindowCpa = ArpaDlg != nullptr && ArpaDlg->ckCPA->isChecked();
    d.selectedSlot = SelectedTargetSlotOf(form_.SelectedTargetId);
    d.ownPosition = frame.ownShip.position1;
    d.ownCog = frame.ownShip.cog1;
    d.ownSog = frame.ownShip.sog1;
    d.cameraTargetSlot = form_.CameraTargetSlot;
    d.cameraPickPending = form_.CameraPickPending;
    d.cameraAimPos = &form_.CameraAimPos;
    d.cameraAimPixel = &frame.items.cameraAimPixel;
    in.cpaDistanceLimitNm = form_.CpaDistanceLimitNm;
    in.cpaTimeLimitMinutes = form_.CpaTimeLimitMinutes;
    in.cpaAlarm = s.ais_alarm_cpa != 0;
    in.arpa1Shown = ButtonDown(form_, "Arpa1Btn");
    in.arpa2Shown = ButtonDown(form_, "Arpa2Btn");
    in.aisShown = ButtonDown(form_, "AisBtn");
    targets.Run(op, in, TargetTable, TheAlarmManager, newData);
}

namespace {

// Label box of the pointer labels (the window colour of the system).
QColor WindowColour() { return QApplication::palette().color(QPalette::Base); }

void GrowAroundWaypoint(const WP_typ& wp, int left, int top, int right, int bottom) {
    ExtendRedrawBounds(wp.screenX - left, wp.screenY - top, wp.screenX + right, wp.screenY + bottom);
}

}  // namespace

void MainFrameItems::EditingItems(OverlayPainter& op, bool) {
    FrameItemState& items = form_.Frame().items;
    QPainter& painter = op.Painter();
    const IntPoint anchor = items.anchorPixel;

    // The restriction line of the route-draft dialog between its two clicks.
    if (RestrictionPickState == 2) {
        op.DrawStyledLine(QColor(255, 0, 0), kLineSolid, CursorPixel.x, CursorPixel.y, anchor.x, anchor.y, 4);
        ExtendRedrawBoundsAround(CursorPixel, 2);
        ExtendRedrawBoundsAround(anchor, 2);
    }

    // A bearing typed for a shape puts the pointer on the line at that bearing
    // through the first point, at the pointer's distance from it.
    const bool lineBar = form_.LineBar != nullptr && form_.LineBar->isVisible();
    if (lineBar && EditingActive && LineKind > 1) {
        int v = std::atoi(items.crossText.substr(0, 4).c_str());
        if (v > 360) {
            items.crossText.clear();
            v = 0;
        }
        const IChartViewForDisplay* view =
            form_.Chart() != nullptr ? form_.Chart()->DisplayView(ChartViewId::Main) : nullptr;
        if (v > 0 && view != nullptr) {
            const geodesy::LatLon from = geodesy::FromUnits(items.anchorPos);
            const geodesy::Inverse inv = geodesy::RhumbInverse(from, geodesy::FromUnits(items.cursorPos));
            const double course = v + 180 > 360 ? v + 180 - 360 : v + 180;
            const geodesy::UnitPoint on = geodesy::ToUnits(geodesy::RhumbDirect(from, course, inv.distanceNm));
            items.secondPos = on;
            items.cursorPos = on;
            IntPoint pixel;
            if (view->PositionToPixel(on, pixel)) CursorPixel = pixel;
        }
    }
    const IntPoint pointer = CursorPixel;

    R_typ* route = CurrentRoute;
    const int mode = route != nullptr ? route->mode : kRouteEmpty;
    const int count = route != nullptr ? std::clamp<int>(route->count, 0, MaxWaypoints) : 0;
    const geodesy::UnitPoint at = items.cursorPos;

    // A turn that does not fit is reported again by this frame's turn geometry.
    InvalidTurnFlag = false;

    // The rubber band from the last point placed to the pointer.
    const bool lineDrawing = LineEditState == kLineDrawing && LineKind < 2;
    const bool routeDrawing = mode == kRouteDrawing && RouteGridHover == 0;
    if ((lineDrawing || routeDrawing) && EditPointCount > 0) {
        ExtendRedrawBounds(anchor.x - 10, anchor.y - 10, anchor.x + 60, anchor.y + 10);
        ExtendRedrawBounds(pointer.x - 10, pointer.y - 10, pointer.x + 60, pointer.y + 10);
        if (LineEditState == kLineDrawing) {
            op.DrawStyledLine(OverlayColour(SettingsRecord.LineColour), kLineDash, pointer.x, pointer.y, anchor.x,
                              anchor.y, 2);
        } else if (route != nullptr) {
            // The slot after the last waypoint follows the pointer.
            const int n = std::min(EditPointCount, MaxWaypoints);
            const bool greatCircle = route->wp[n - 1].legType == 1 && form_.DrawGreatCircleLeg(&painter, n - 1, 2);
            if (!greatCircle) {
                CalcWaypointTurn(n, at);
                if (n > 1) {
                    CalcWaypointTurn(n - 1, at);
                    form_.DrawRouteLeg(&painter, n - 2, true, false);
                }
                form_.DrawRouteLeg(&painter, n - 1, true, false);
            }
        }
        if (mode == kRouteDrawing)
            op.DrawLabel(pointer.x - 6, OverlayColour(6), QString::number(EditPointCount + 1), OverlayColour(1),
                         pointer.y - 12);
    }

    // The legs at a held waypoint follow it.
    if (route != nullptr && mode == kRouteEditing && MovingPointIndex >= 1 && MovingPointIndex <= count) {
        const int w = MovingPointIndex;
        if (w > 1) {
            GrowAroundWaypoint(route->wp[w - 2], 8, 8, 60, 8);
            if (!(route->wp[w - 2].legType == 1 && form_.DrawGreatCircleLeg(&painter, w - 2, 2))) {
                CalcWaypointTurn(w - 2, at);
                CalcWaypointTurn(w - 1, at);
                if (w > 2) form_.DrawRouteLeg(&painter, w - 3, true, false);
                form_.DrawRouteLeg(&painter, w - 2, true, false);
            }
        }
        if (w < count) {
            GrowAroundWaypoint(route->wp[w], 8, 8, 60, 8);
            if (!(route->wp[w - 1].legType == 1 && form_.DrawGreatCircleLeg(&painter, w - 1, 2))) {
                CalcWaypointTurn(w - 1, at);
                CalcWaypointTurn(w, at);
                if (w + 1 < count) CalcWaypointTurn(w + 1, at);
                form_.DrawRouteLeg(&painter, w - 1, true, false);
                if (w < count - 1) form_.DrawRouteLeg(&painter, w, true, false);
            }
        }
        const WP_typ& held = route->wp[w - 1];
        GrowAroundWaypoint(held, 10, 10, 12, 10);
        op.DrawLabel(held.screenX - 6, OverlayColour(6), QString::number(w), OverlayColour(1), held.screenY - 12);
    }

    // "Invalid turn !" while a route is drawn or edited and one of its turns does
    // not fit.
    if (QWidget* panel = form_.WpErrPanel) {
        const bool show = mode > kRouteReady && InvalidTurnFlag;
        if (show != panel->isVisible()) {
            panel->setVisible(show);
            if (show) panel->raise();
            form_.ArrangeFloatingPanels();
        }
    }

    // The line being edited, through its held point.
    if (LineEditState == kLineEditing && items.editedLine.size() > 1) {
        QPolygon line;
        for (const IntPoint& p : items.editedLine) {
            line << QPoint(p.x, p.y);
            ExtendRedrawBoundsAround(p, 2);
        }
        painter.save();
        painter.setPen(QPen(OverlayColour(SettingsRecord.LineColour), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        painter.restore();
    }

    // The shape between its first click and the pointer.
    const bool areaSelect = form_.AreaPickArmed || form_.FAreaSelectMode;
    if (((lineBar && LineKind > 1) || areaSelect) && EditPointCount > 0) {
        geodesy::UnitPoint first = items.anchorPos;
        geodesy::UnitPoint second = items.cursorPos;
        if (form_.FAreaSelectMode) {
            // Limited to the model's area and size; the panel follows the drag.
            AreaSelection weatherArea;
            weatherArea.active = true;
            weatherArea.minLon = form_.FAreaMinLon;
            weatherArea.minLat = form_.FAreaMinLat;
            weatherArea.maxLon = form_.FAreaMaxLon;
            weatherArea.maxLat = form_.FAreaMaxLat;
            weatherArea.maxSqDeg = form_.FAreaMaxSqDeg;
            TForm1* form = &form_;
            weatherArea.setDownloadArea = [form](std::int32_t w, std::int32_t s, std::int32_t e, std::int32_t n) {
                form->TakeWeatherDownloadArea(EnginePosition{w, s}, EnginePosition{e, n}, false);
            };
            op.DrawShape(&first, 6, kShapeArea, &second, &weatherArea);
            form_.FAreaCorner = weatherArea.corner;
        } else if (areaSelect)
            op.DrawShape(&first, 6, kShapeArea, &second);
        else
            op.DrawShape(&first, SettingsRecord.LineColour, LineKind + 4, &second);
        if (LineKind == 2 && !areaSelect) {
            const int reach =
                static_cast<int>(1.5 * std::max(std::abs(pointer.x - anchor.x), std::abs(pointer.y - anchor.y)));
            ExtendRedrawBoundsAround(anchor, reach);
        } else {
            ExtendRedrawBounds(anchor.x - 5, anchor.y - 10, anchor.x + 5, anchor.y + 10);
            ExtendRedrawBounds(pointer.x - 5, pointer.y - 10, pointer.x + 5, pointer.y + 10);
        }
    }

    // The symbol being moved, at the pointer.
    if (MovingSymbolId != 0) {
        op.DrawMarkSymbol(SettingsRecord.SymbolNumber, SettingsRecord.SymbolColour, pointer.x, pointer.y);
        ExtendRedrawBounds(pointer.x - 20, pointer.y - 25, pointer.x + 20, pointer.y + 20);
    }

    // Route time marks: where each route's ship is at the time the weather panel shows
    // (dead-reckoned along the route by the route calculation). A buffer with no route
    // loaded has its mark switched off.
    const IChartViewForDisplay* view =
        form_.Chart() != nullptr ? form_.Chart()->DisplayView(ChartViewId::Main) : nullptr;
    const R_typ* const buffers[2] = {&PrimaryRoute, &SecondaryRoute};
    for (std::size_t k = 0; k < 2; ++k) {
        if (buffers[k]->id == 0) RouteProgressValid[k] = false;
        IntPoint mark;
        if (!RouteProgressValid[k] || view == nullptr || !view->PositionToPixel(RouteProgressPosition[k], mark))
            continue;
        op.DrawMarkSymbol(kRouteTimeMarkSymbol, kRouteTimeMarkColour, mark.x, mark.y);
        ExtendRedrawBoundsAround(mark, 17);
    }
}

void MainFrameItems::PickedObjectLabel(OverlayPainter& op, bool newData) {
    if (!newData || ObjectSelectMode < 1 || ObjectSelectMode > 3) return;
    const geodesy::UnitPoint at = form_.Frame().items.cursorPos;
    MarinerPickPlace place;
    place.lat = StoreUnitsFromEngine(at.lat);
    place.lon = StoreUnitsFromEngine(at.lon);
    place.x = CursorPixel.x;
    place.y = CursorPixel.y;
    place.hoverOnly = true;
    const MarinerPick pick = MarinerStore().PickAt(kPickSelect + ObjectSelectMode, place);
    if (!pick.hit) return;
    // Names come from the store's files (UTF-8, older records Windows-1252): shown as
    // they stand, never as markup.
    const std::string name = platform::ReadSlot(pick.header.name, sizeof pick.header.name);
    const QString text = !name.empty() ? QString::fromStdString(name) : QStringLiteral("id.%1").arg(pick.header.id);
    const IntPoint p = CursorPixel;
    const int width = op.DrawLabel(p.x + 6, OverlayColour(6), text, WindowColour(), p.y - 10);
    ExtendRedrawBounds(p.x + 5, p.y - 10, p.x + width + 10, p.y + 15);
    ObjectHit = false;
}

bool WeatherValuesFollowThePointer() {
    return g_WeatherManager != nullptr && WeatherDlg2 != nullptr && g_WeatherManager->IsOverlayShown() &&
           WeatherDlg2->FCursorInfoMode > 0;
}

void MainFrameItems::WeatherValues(OverlayPainter& op) {
    if (!WeatherValuesFollowThePointer()) return;
    WeatherManager2* m = g_WeatherManager;
    std::vector<TWValue> values;
    geodesy::UnitPoint at = form_.Frame().items.cursorPos;
    if (FAILED(m->GetValuesAt(&at, &values)) || values.empty()) return;
    // While the Timeline is open its grid shows the values; the chart keeps only cyclones.
    const int mode =
        WeatherDlg2->FTimelineShown ? std::min(WeatherDlg2->FCursorInfoMode, 1) : WeatherDlg2->FCursorInfoMode;
    const std::string text = WeatherReadoutText(values, mode, m->HasData());
    if (text.empty()) return;
    const IntPoint p = CursorPixel;
    const QRect r = op.DrawTextBlock(p.x + 10, QString::fromStdString(text), WindowColour(), p.y - 6);
    if (!r.isEmpty()) ExtendRedrawBounds(r.left() - 30, r.top() - 30, r.right() + 30, r.bottom() + 30);
}

void MainFrameItems::BearingReadout() { form_.UpdateBearingReadout(); }
