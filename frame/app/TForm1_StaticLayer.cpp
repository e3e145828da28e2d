// The static overlay layer: what the main window draws over each chart picture once per
// picture rather than once per frame, in its drawing order; each later item covers the
// earlier ones.
#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/Graticule.h"
#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/SarPattern.h"
#include "chartdisplay/TargetDrawing.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/MainFrameItems.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"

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

}  // namespace

bool TForm1::StaticLayerNeeded() const {
    if (chart_ && chart_->HasDangerHighlights(ChartViewId::Main)) return true;
    // ---- static layer needed: lights ----
    if (static_cast<MainFrameItems&>(*frameItems_).StaticLightsNeeded()) return true;
    // ---- end of static layer needed: lights ----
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
}
