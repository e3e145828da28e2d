// The static overlay layer: what the main window draws over each chart picture once per
// picture rather than once per frame, in its drawing order; each later item covers the
// earlier ones.
#include <algorithm>
#include <span>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/Graticule.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/OverlayPainter.h"
#include "chartdisplay/SarPattern.h"
#include "chartdisplay/StaticLayerItems.h"
#include "chartdisplay/TargetDrawing.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/Navtex.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/StaticLayerGlobals.h"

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

// ---- static layer: notices, bearing lines, NAVTEX, north arrow ----
// Whether a top-level window of that object name is shown. The NAVTEX window, the
// position dialog and the calculator are found by their names; while they are not
// part of the program, their items are never drawn.
bool TopLevelWindowVisible(const char* objectName) {
    const QString name = QString::fromLatin1(objectName);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return true;
    return false;
}

bool NavtexItemShown() { return NavtexOnChart && TopLevelWindowVisible("TNavtexDlg"); }

// The weather panel's point graph is not part of the program yet, so only the two
// dialogs mark the weather point.
bool MarkedPositionShown() { return TopLevelWindowVisible("TPositionDlg") || TopLevelWindowVisible("TMarCalc"); }

// The left edge of a panel in the chart box's pixels, or the right edge of the chart
// box when the panel is missing or hidden.
int PanelLeftInChart(const QWidget* panel, const QWidget* chartBox) {
    if (chartBox == nullptr) return 0;
    if (panel == nullptr || !panel->isVisible()) return chartBox->width();
    return chartBox->mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))).x();
}
// ---- end of static layer: notices, bearing lines, NAVTEX, north arrow ----

}  // namespace

bool TForm1::StaticLayerNeeded() const {
    if (chart_ && chart_->HasDangerHighlights(ChartViewId::Main)) return true;
    // ---- static layer needed: lights ----
    if (static_cast<MainFrameItems&>(*frameItems_).StaticLightsNeeded()) return true;
    // ---- end of static layer needed: lights ----
    // ---- static layer needed: notices, bearing lines, NAVTEX, north arrow ----
    // The "meter" notice (item 24) is drawn over every picture.
    if (chart_ && chart_->DisplayView(ChartViewId::Main) != nullptr) return true;
    // ---- end of static layer needed: notices, bearing lines, NAVTEX, north arrow ----
    // ---- static layer needed: past track and trails ----
    // target trails
    if (TargetTrailsPossible()) return true;
    if (frameItems_ && frameItems_->PastTrackLayerNeeded()) return true;
    // ---- end of static layer needed: past track and trails ----
    // ---- static layer needed: search patterns and graticule ----
    // The latitude scale bar is drawn over every picture that shows less than half the globe.
    if (chart_ && chart_->DisplayView(ChartViewId::Main) != nullptr && GraticuleDrawsAnything(ChartExtent)) return true;
    for (const SarQuadrant& quadrant : SarQuadrants)
        if (quadrant.shown) return true;
    // ---- end of static layer needed: search patterns and graticule ----
    return false;
}

void TForm1::DrawStaticLayer(QPainter& painter) {
    if (chart_) chart_->DrawDangerHighlights(ChartViewId::Main, painter, MapBox->rect());
    // ---- static layer: lights ----
    static_cast<MainFrameItems&>(*frameItems_).DrawStaticLights(painter);
    // ---- end of static layer: lights ----
    // ---- static layer: notices, bearing lines, NAVTEX, north arrow (3) ----
    if (ChartNoticeShown) {
        const QWidget* edge = pnDR != nullptr && pnDR->isVisible() ? pnDR : MainPanel;
        DrawChartNoticeLetter(painter, PanelLeftInChart(edge, MapBox));
    }
    // ---- end of static layer: notices, bearing lines, NAVTEX, north arrow (3) ----
    // ---- static layer: past track and trails ----
    // The own past track (item 10), then the target trails (item 11).
    if (frameItems_) frameItems_->DrawPastTrackLayer(painter);
    // target trails
    if (IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr) {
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
    // ---- end of static layer: past track and trails ----
    // ---- static layer: notices, bearing lines, NAVTEX, north arrow (14, 18, 20, 21) ----
    if (IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr) {
        DrawBearingLines(painter, *view, BearingLines);
        if (NavtexItemShown()) {
            OverlayContext ctx;
            ctx.view = view;
            ctx.symbols = &symbols_;
            ctx.clientRect = chartFrame_->clientRect;
            ctx.chartRotation = chartFrame_->chartRotation;
            ctx.scaleStep = chartFrame_->scaleStep;
            ctx.presMode = SettingsRecord.Int1Symbols;
            ctx.onChartBitmap = true;
            OverlayPainter op(painter, ctx);
            NavtexChartInputs navtex;
            navtex.view = view;
            navtex.clientRect = chartFrame_->clientRect;
            navtex.scaleStep = chartFrame_->scaleStep;
            navtex.windowColour = QApplication::palette().color(QPalette::Base);
            navtex.grayText = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
            DrawNavtexOnChart(op, painter, navtex, std::span<navtexmsgtyp>(NavtexMessages, kNavtexRingSize),
                              NavtexStations);
        }
        if (MarkedPositionShown()) DrawMarkedPosition(painter, *view, WeatherPoint);
    }
    DrawNorthArrow(painter, SettingsRecord.Int1Symbols, chartFrame_->chartRotation);
    // ---- end of static layer: notices, bearing lines, NAVTEX, north arrow (14, 18, 20, 21) ----
    // ---- static layer: search patterns and graticule ----
    {
        IChartViewForDisplay* mainView = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
        // The labels' font: the overlay label font in the overlay text colour.
        QFont font(QStringLiteral("Arial Narrow"));
        font.setBold(true);
        font.setPointSize(std::max(1, static_cast<int>(15.0f * TextScaleFactor)));
        painter.setFont(font);
        // Search-and-rescue grids: the quadrants whose box ckQrs1..ckQrs4 is ticked (the
        // search-and-rescue window keeps `shown` in step with its boxes).
        SarPatternInputs sar;
        sar.view = mainView;
        sar.pixelsPerMile = PixelsPerMile;
        sar.chartRotation = chartFrame_->chartRotation;
        for (int n = 1; n <= kSarQuadrantCount; ++n)
            if (SarQuadrants[static_cast<std::size_t>(n - 1)].shown) DrawSarPattern(painter, sar, n);

        GraticuleInputs grid;
        grid.view = mainView;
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
    // ---- end of static layer: search patterns and graticule ----
    // ---- static layer: notices, bearing lines, NAVTEX, north arrow (24) ----
    if (IChartViewForDisplay* view = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr) {
        ChartNoticeMode = EffectiveChartNoticeMode(ChartNoticeMode, btnReplay != nullptr && btnReplay->isChecked());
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
        DrawChartNotices(op, ChartNoticeText(ChartNoticeMode, LanguageTexts), notice);
    }
    // ---- end of static layer: notices, bearing lines, NAVTEX, north arrow (24) ----
}
