// The main chart's scale, palette and own-ship following, the dead-reckoning display,
// the chart list and the settings groups applied at start and by the hourly refresh.
// GUI thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimeZone>
#include <QToolButton>

#include "alarms/AlarmManager.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/DisplayPalette.h"
#include "chartdisplay/OverlayColors.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/SettingsGroups.h"
#include "frame/app/StartUpValues.h"
#include "frame/app/TForm1.h"
#include "frame/core/ChartListItems.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageMessages.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "sensors/OwnShipState.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool Down(const QToolButton* button) { return button != nullptr && button->isChecked(); }

// The chart legend's datasets of the last picture as the level buttons read them: the
// dataset drawn at the position names the level in use, so that a more detailed ENC level
// above it can be told apart from the one already shown.
std::vector<LegendDataset> LegendDatasetsInView() {
    std::vector<LegendDataset> datasets;
    if (Legend == nullptr) return datasets;
    for (const TMapLegendData& d : Legend->LegendData())
        datasets.push_back({d.official, d.atPosition, static_cast<int>(d.recordValue20)});
    return datasets;
}

}  // namespace

void TForm1::ApplyChartScale(bool withLevelScale) {
    ScaleApplyPending = false;
    if (!chart_) return;
    IChartViewForDisplay* mainView = chart_->DisplayView(ChartViewId::Main);
    IChartViewForDisplay* miniView = chart_->DisplayView(ChartViewId::Mini);
    if (mainView == nullptr || miniView == nullptr) return;
    Scale.autoDown = Down(ToolButton(QStringLiteral("AutoBtn")));
    Scale.presMode = SettingsRecord.Int1Symbols;
    Scale.chartHeightPixels = MapBox != nullptr ? MapBox->height() : 0;
    if (Scale.scaleDenominator <= 0.0f)
        Scale.scaleDenominator = static_cast<float>(chart_->ViewScale(ChartViewId::Main));
    // The officer is told that the chart kept its previous scale.
    Scale.hooks.showScaleRefused = [](int number) {
        languages::ShowLanguageMessage("Kovire", number, languages::kMessageWarning);
    };
    Scale.hooks.restartChartDrawSeconds = [] { ViewIdleSeconds = 0; };
    Scale.hooks.applyDisplaySettings = [this] { ApplyChartDisplaySettings(); };
    mainView->BeginUpdate();
    Scale.ApplyChartScale(*mainView, *miniView, withLevelScale);
    mainView->EndUpdate(false);
    chartFrame_->scaleStep = Scale.scaleStep;
}

void TForm1::UpdateScaleLevelButtons() {
    IChartViewForDisplay* mainView = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (mainView == nullptr) return;
    geodesy::UnitPoint position;
    const bool autoDown = Down(ToolButton(QStringLiteral("AutoBtn")));
    if (autoDown && OwnPositionKnown) {
        position = {geodesy::LonToUnits(drawnPosition_.lon), geodesy::LatToUnits(drawnPosition_.lat)};
    } else if (!chart_->ViewCentre(ChartViewId::Main, position.lon, position.lat)) {
        return;
    }
    Scale.autoDown = autoDown;
    levelState_ = Scale.UpdateScaleLevelButtons(*mainView, position, LegendDatasetsInView());
    std::vector<DisplayScaleLevel> levels;
    levelRecords_.clear();
    if (mainView->GetScaleLevels(position, levels)) levelRecords_ = levels;
    for (int n = 0; n < kScaleLevelCount; ++n) {
        QToolButton* b = LevelButtons[static_cast<std::size_t>(n)];
        b->setEnabled(levelState_.enabled[static_cast<std::size_t>(n)]);
        QFont font = b->font();
        font.setBold(levelState_.highlighted[static_cast<std::size_t>(n)]);
        b->setFont(font);
        b->setChecked(n == levelState_.pressedLevel);
    }
    PresetIndex = levelState_.pressedLevel;
}

void TForm1::UpdateScalePanel(bool showLevelScale) {
    IChartViewForDisplay* mainView = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    int comparison = 0;
    if (mainView != nullptr && !showLevelScale) {
        comparison = Down(ToolButton(QStringLiteral("AutoBtn"))) && OwnPositionKnown
                         ? mainView->CompareScaleWithChartAt(
                               {geodesy::LonToUnits(drawnPosition_.lon), geodesy::LatToUnits(drawnPosition_.lat)})
                         : mainView->CompareScaleWithVisibleData();
    }
    const ScalePanelState panel = Scale.UpdateScalePanel(showLevelScale, comparison);
    QPalette palette = ZoomPanel->palette();
    if (panel.useOverlayColours) {
        palette.setColor(QPalette::Window, OverlayColour(panel.panelColourCode));
        palette.setColor(QPalette::WindowText, OverlayColour(panel.textColourCode));
    } else {
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    }
    ZoomPanel->setPalette(palette);
    ZoomPanel->setFrameShadow(panel.raised ? QFrame::Raised : QFrame::Sunken);
    ZoomPanel->setText(Q(panel.text));
}

void TForm1::AutoExecute() {
    QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"));
    if (!Down(autoBtn)) {
        chartFrame_->autoFollowInputs.autoDown = false;
        return;
    }
    chartFrame_->autoFollowInputs.autoDown = true;
    FollowRecentrePending = true;
    Scale.radarRangeChanged = true;
    ScaleApplyPending = true;
    if (!AutoFollowOwnShip(DispMode->currentIndex() == 2)) chartFrame_->ComposeChartFrame(true);
}

bool TForm1::AutoFollowOwnShip(bool force) {
    IChartViewForDisplay* mainView = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (mainView == nullptr || !OwnPositionKnown) return false;
    chartFrame_->RefreshOwnShipPixel();
    AutoFollowInputs in = chartFrame_->autoFollowInputs;
    in.ownShipPixel = OwnShipPixel;
    in.centre = {chartFrame_->clientRect.width() / 2, chartFrame_->clientRect.height() / 2};
    in.width = chartFrame_->clientRect.width();
    in.height = chartFrame_->clientRect.height();
    in.cog1 = chartFrame_->ownShip.cog1;
    in.sog1 = chartFrame_->ownShip.sog1;
    in.courseUsed = chartFrame_->ownShip.courseUsed;
    in.scaleStep = chartFrame_->scaleStep;
    in.chartRotation = chartFrame_->chartRotation;
    in.dispModeEntry = DispMode->currentIndex();
    in.radarRotationLetter = chartFrame_->radarRotationLetter;
    in.autoDown = Down(ToolButton(QStringLiteral("AutoBtn")));
    return ::AutoFollowOwnShip(*mainView, in, chartFrame_->autoFollow, force);
}

void TForm1::ApplyPaletteNow() {
    PaletteRefreshPending = false;
    // The pictures and cursors take the colours applied here: a recolouring done for the
    // scheme before its palette was applied (a Day, Dusk or Night choice waits for the next
    // chart picture; the cursor colour comes from the chart palette) is done again.
    ResetToolImageSets();
    ToolImagesRecolourPending = true;
    IChartViewForDisplay* mainView = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (mainView != nullptr) {
        ApplyDisplayPalette(*mainView, DayMode, SettingsRecord.Int1Symbols, &symbols_,
                            [this](int scheme) { ApplyAlarmCounterColours(ApplyColourScheme(scheme)); });
    } else {
        ApplyAlarmCounterColours(ApplyColourScheme(DayMode));
    }
    ColourAlarmBanner();
    // The scale panel keeps the scheme's colours unless it shows a comparison colour.
    QPalette palette = ZoomPanel->palette();
    palette.setColor(QPalette::Window, OverlayColour(6));
    ZoomPanel->setPalette(palette);
    // The depth-recording box shows its mode's colour of the new scheme.
    RecolourDepthSaveBox();
    // So does the dead-reckoning panel, shown or not.
    ColourDrPanel();
    // The weather files listed take their rows' colours from the scheme: a list left in
    // the day's bright colours would light up the bridge at night.
    if (WeatherDlg2 != nullptr && WeatherDlg2->WDLsgrFiles != nullptr && WeatherDlg2->WDLsgrFiles->isVisible())
        WeatherDlg2->FillFileList();
    OverlayRedrawPending = true;
}

void TForm1::FillSupplementaryChartList() {
    if (!chart_) return;
    std::vector<ChartListItem> previous;
    std::vector<std::string> previousNames;
    for (int i = 0; i < cklDataSet->count(); ++i) {
        const QListWidgetItem* item = cklDataSet->item(i);
        previous.push_back({item->text().toStdString(), item->checkState() == Qt::Checked});
        previousNames.push_back(item->data(Qt::UserRole).toString().toStdString());
    }
    std::vector<ChartDatabaseName> databases;
    for (int i = 0; i < chart_->GetDatabaseCount(); ++i) {
        std::string name, caption;
        if (!chart_->GetDatabaseName(i, name, caption)) continue;
        databases.push_back({name, caption});
    }
    const std::vector<ChartListItem> items = BuildSupplementaryChartItems(previous, databases);
    cklDataSet->setUpdatesEnabled(false);
    // Refilled, not clicked: the list's handler would load or unload what is listed.
    const QSignalBlocker refilling(cklDataSet);
    cklDataSet->clear();
    for (const ChartListItem& entry : items) {
        std::string name = entry.text;
        for (const ChartDatabaseName& d : databases) {
            if (d.displayText == entry.text) name = d.name;
        }
        // A tick says the database is shown: a database that is not loaded is listed
        // unticked until the navigator loads it.
        const bool ticked = entry.ticked && chart_->IsDatabaseLoaded(name);
        auto* item = new QListWidgetItem(Q(entry.text), cklDataSet);
        item->setData(Qt::UserRole, Q(name));
        item->setData(kChartSetPlaceRole, cklDataSet->count() - 1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    // At most five rows in sight, whole, as tall as the list draws them, above the
    // draught's row.
    const QWidget* below = cklDataSet->parentWidget()->findChild<QWidget*>(QStringLiteral("txDraught"));
    cklDataSet->setFixedHeight(ChartListHeightForRows(
        std::min(cklDataSet->count(), 5),
        {cklDataSet->count() > 0 ? cklDataSet->sizeHintForRow(0) : cklDataSet->fontMetrics().height(),
         cklDataSet->frameWidth(), below != nullptr ? below->y() - 2 - cklDataSet->y() : 1 << 16}));
    cklDataSet->setUpdatesEnabled(true);
    // A database added while the program runs (an S-57 import) and shown now is stored as
    // shown, so that the next start loads it again. The stored names of the others stay
    // as they are: one left out at start is listed unticked here but keeps its name.
    std::vector<std::string> added;
    for (int i = 0; i < cklDataSet->count(); ++i) {
        const QListWidgetItem* item = cklDataSet->item(i);
        const std::string name = item->data(Qt::UserRole).toString().toStdString();
        if (std::find(previousNames.begin(), previousNames.end(), name) != previousNames.end()) continue;
        added.push_back(name);
        if (item->checkState() == Qt::Checked &&
            std::find(ChartSetNames.begin(), ChartSetNames.end(), name) == ChartSetNames.end())
            ChartSetNames.push_back(name);
    }
    if (!added.empty()) ChartSetSeen = AddSeenChartSets(ChartSetSeen, added);
}

void TForm1::ApplySettingsGroups() {
    SettingsRecordData& s = SettingsRecord;
    ApplyOwnShipDisplaySettings(s, *chartFrame_);
    chartFrame_->items.shipLengthM = s.boat_length;
    if (TheAlarmManager != nullptr) ApplyAlarmSwitches(s, *TheAlarmManager);
    ApplySafetyContourSetting(s);
    ApplyLookAheadSettings();
}

void TForm1::SetDisplayDates() {
    if (!chart_) return;
    const QDateTime local = QDateTime::currentDateTime();
    QDateTime utc = local.toUTC();
    if (SettingsRecord.time_zone != 0) {
        // The navigator's time zone: UTC is local time plus the stored offset.
        utc = QDateTime(local.date(), local.time(), QTimeZone::utc()).addSecs(SettingsRecord.time_zone * 600);
    }
    chart_->SetDisplayDate(ChartViewId::Main, local, utc);
    chart_->SetDisplayDate(ChartViewId::Mini, local, utc);
}

void TForm1::HourlyRefresh() {
    HourTicks = 0;
    if (chart_) {
        chart_->BeginUpdate(ChartViewId::Main);
        chart_->BeginUpdate(ChartViewId::Mini);
    }
    ApplySettingsGroups();
    ApplyChartDisplaySettings();
    if (chart_) {
        chart_->EndUpdate(ChartViewId::Main, false);
        chart_->EndUpdate(ChartViewId::Mini, false);
    }
    // Settings and NAVTEX messages are saved as at exit.
    SaveAll(false);
    // The mini map's look-ahead starts afresh with the settings just applied.
    if (chart_) {
        chart_->StopLookAhead(ChartViewId::Mini);
        chart_->StartLookAhead(ChartViewId::Mini, 2000);
    }
}

void TForm1::ZoomToOwnPositionLevel() {
    if (!chart_) return;
    const geodesy::UnitPoint own{geodesy::LonToUnits(OwnShipState.position1Lon),
                                 geodesy::LatToUnits(OwnShipState.position1Lat)};
    chart_->BeginUpdate(ChartViewId::Main);
    chart_->BeginUpdate(ChartViewId::Mini);
    std::uint32_t scale = chart_->ZoomToScaleLevel(ChartViewId::Main, true, own);
    if (scale == 0) scale = chart_->ZoomToScaleLevel(ChartViewId::Main, false, own);
    if (scale != 0) {
        ViewIdleSeconds = 0;
        int step = 0;
        while (step < kMaxScaleStep - 1 && ScaleSteps[static_cast<std::size_t>(step)] < scale) ++step;
        Scale.scaleStep = step;
        chartFrame_->scaleStep = step;
    }
    chart_->CentreOn(ChartViewId::Main, own.lon, own.lat);
    chart_->CentreOn(ChartViewId::Mini, own.lon, own.lat);
    chart_->EndUpdate(ChartViewId::Main, false);
    chart_->EndUpdate(ChartViewId::Mini, false);
    // Pixels stay those of the picture on screen until the new one arrives: following
    // the ship before then would move the view by the old picture's pixels.
    chartFrame_->autoFollow.viewChangePending = true;
}

void TForm1::ApplyLookAheadTime() {
    ApplyLookAheadSettings();
    // A longer check time shows a wider mini map.
    static constexpr int kMiniMapSteps[] = {3, 4, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 12};
    const int index = std::clamp<int>(SettingsRecord.safe_fwd, 0, 12);
    Scale.miniMapScaleStep = kMiniMapSteps[index];
    IChartViewForDisplay* miniView = chart_ ? chart_->DisplayView(ChartViewId::Mini) : nullptr;
    if (miniView != nullptr) {
        Scale.hooks.showScaleRefused = [](int number) {
            languages::ShowLanguageMessage("Kovire", number, languages::kMessageWarning);
        };
        miniView->BeginUpdate();
        Scale.ApplyMiniMapScale(*miniView);
        miniView->EndUpdate(false);
    }
}
