// The Chart page: presentation, display category, the chart layer list and the symbol
// size; the display settings of the main view and the mini map built from them.
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolButton>

#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "alarms/LocalDateTime.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartLayers.h"
#include "frame/app/MainLoop.h"
#include "frame/app/StartUpValues.h"
#include "frame/app/TForm1.h"
#include "frame/app/TUpDown.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/SettingsRecord.h"
#include "routes/RouteCalculation.h"

namespace {

// The database whose presentation-dependent supplementary data set follows S-52.
const char* const kProfessionalDatabase = "Professional+";
constexpr int kSupplementaryPresentationSet = 185;
// The presentation bits of the settings: bits 0-1 the layer set, bit 2 paper-chart symbols.
constexpr std::uint8_t kLayerSetBits = 0x03;
constexpr std::uint8_t kInt1Bit = 0x04;
// Symbol size factor (x 10) the up-down allows, and its neutral value.
constexpr int kMinSymbolSize = 5;
constexpr int kMaxSymbolSize = 15;
constexpr int kNeutralSymbolSize = 10;
// Seconds after a change until the supervision applies the display settings, so that
// several clicks in a row cost one redraw.
constexpr int kDisplaySettingsDelaySeconds = 2;
// The "Safe Hazards" choices (auto_safe_haz): off, tick the dangers when one arises,
// and also untick them when it is over.
constexpr int kSafeHazardsTick = 1;
constexpr int kSafeHazardsTickAndUntick = 2;

bool Down(const QToolButton* button) { return button != nullptr && button->isChecked(); }

QString SymbolSizeText(int position) { return QString::asprintf("x%.1f", position * 0.1); }

// The list's ticks, item by item.
ChartLayerStates ChartLayerTicks(const QListWidget* list) {
    ChartLayerStates ticked{};
    for (int k = 0; k < kChartLayerItemCount && list != nullptr && k < list->count(); ++k) {
        ticked[static_cast<std::size_t>(k)] = list->item(k)->checkState() == Qt::Checked;
    }
    return ticked;
}

// All times while time-limited objects are shown; otherwise the routes' time span as the
// route calculation gives it (with the weather panel's departure times), or the present
// moment when no route can be computed.
DateWindow ChartDateWindow(const ChartLayerStates& ticked) {
    if (ticked[chartlayer::kTimeLimited]) return {kAllTimesStart, kAllTimesEnd};
    double start = 0.0, end = 0.0;
    if (RouteTableCalculation().GetRouteTimeSpans(start, end)) return {start, end};
    const double now = LocalDateTimeNow();
    return {now, now};
}

// Shows a window and presses its button, or hides it and releases the button.
void ToggleWindow(QWidget* window, QToolButton* button) {
    if (window == nullptr) {
        if (button != nullptr) button->setChecked(false);
        return;
    }
    const bool show = !window->isVisible();
    window->setVisible(show);
    if (button != nullptr) button->setChecked(show);
}

}  // namespace

void TForm1::BuildChartPage() {
    QWidget* page = TabChart;
    const auto button = [page](QToolButton*& b, const char* name, const char* caption, QRect geometry) {
        b = new QToolButton(page);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(QString::fromUtf8(caption));
        b->setCheckable(true);
        b->setGeometry(geometry);
    };
    button(btnSupData, "btnSupData", "Layers", QRect(4, 4, 153, 22));
    btnSupData->hide();  // shown while a loaded database has supplementary data
    button(btnS52, "btnS52", "S 52", QRect(170, 7, 76, 24));
    button(btnInt1, "btnInt1", "INT 1", QRect(170, 34, 76, 24));
    button(btnLegend, "btnLegend", "?", QRect(170, 150, 76, 24));
    connect(btnSupData, &QToolButton::clicked, this, [this] { btnSupDataClick(); });
    connect(btnLegend, &QToolButton::clicked, this, [this] { btnLegendClick(); });
    connect(btnS52, &QToolButton::clicked, this, [this] { btnS52Click(btnS52); });
    connect(btnInt1, &QToolButton::clicked, this, [this] { btnInt1Click(btnInt1); });

    const auto radio = [page](QRadioButton*& r, const char* name, const char* caption, QRect geometry) {
        r = new QRadioButton(QString::fromUtf8(caption), page);
        r->setObjectName(QString::fromUtf8(name));
        r->setGeometry(geometry);
    };
    // The frame of the three user layer sets, below the buttons it frames.
    auto* userSets = new QFrame(page);
    userSets->setObjectName(QStringLiteral("pnUser"));
    userSets->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    userSets->setGeometry(166, 88, 80, 64);
    radio(rbBase, "rbBase", "Base", QRect(170, 66, 76, 20));
    radio(rbFull1, "rbFull1", "1", QRect(170, 90, 76, 20));
    radio(rbFull2, "rbFull2", "2", QRect(170, 110, 76, 20));
    radio(rbFull3, "rbFull3", "3", QRect(170, 130, 76, 20));
    connect(rbBase, &QRadioButton::clicked, this, [this] { rbBaseClick(); });
    for (QRadioButton* r : {rbFull1, rbFull2, rbFull3}) {
        connect(r, &QRadioButton::clicked, this, [this] { rbFull1Click(); });
    }

    cklChart = new QListWidget(page);
    cklChart->setObjectName(QStringLiteral("cklChart"));
    cklChart->setGeometry(4, 7, 160, 261);
    QFont small = cklChart->font();
    small.setPointSize(8);
    cklChart->setFont(small);
    chartListFilling_ = true;
    for (int k = 0; k < kChartLayerItemCount; ++k) {
        auto* item = new QListWidgetItem(QString::fromUtf8(ChartLayerItemText(k)), cklChart);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    chartListFilling_ = false;
    connect(cklChart, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Only the navigator's ticks are clicks: the program's own changes of ticks and
        // of the enabled state come with the filling flag set.
        if (!chartListFilling_ && item != nullptr) cklChartClickCheck(cklChart->row(item));
    });

    edXfact = new QLineEdit(page);
    edXfact->setObjectName(QStringLiteral("edXfact"));
    edXfact->setReadOnly(true);
    edXfact->setGeometry(170, 190, 56, 22);
    udXfact = new TUpDown(page);
    udXfact->setObjectName(QStringLiteral("udXfact"));
    udXfact->setGeometry(226, 190, 18, 22);
    udXfact->OnChanging = [this](int p) { return udXfactChangingEx(p); };
}

// A stored symbol size outside the arrows' range (a new record holds 0) is x1.0, for
// both presentations.
void TForm1::KeepSymbolSizeInRange() {
    SettingsRecordData& s = SettingsRecord;
    if (s.SymbolSizeFactor >= kMinSymbolSize && s.SymbolSizeFactor <= kMaxSymbolSize) return;
    s.SymbolSizeFactor = kNeutralSymbolSize;
    S52SizeFactor = kNeutralSymbolSize;
    Int1SizeFactor = kNeutralSymbolSize;
}

void TForm1::ApplyChartPageStartValues() {
    // Checked before the arrows show it: the display tick may apply it before the
    // page's values are.
    KeepSymbolSizeInRange();
    const SettingsRecordData& s = SettingsRecord;
    udXfact->SetPosition(s.SymbolSizeFactor);
    edXfact->setText(SymbolSizeText(s.SymbolSizeFactor));
    // The stored category and layers are shown at once; the views get them once both
    // are initialised.
    const int set = s.PresentationBits & kLayerSetBits;
    QRadioButton* radios[] = {rbBase, rbFull1, rbFull2, rbFull3};
    radios[set]->setChecked(true);
    LoadLayerSet(set);
    DisplayCategory = set == 0 ? kCategoryBase : kCategoryOther;
    const bool int1 = (s.PresentationBits & kInt1Bit) != 0;
    btnInt1->setChecked(int1);
    btnS52->setChecked(!int1);
}

void TForm1::ApplyChartPageViewValues() {
    KeepSymbolSizeInRange();
    SettingsRecordData& s = SettingsRecord;
    udXfact->SetPosition(s.SymbolSizeFactor);
    DisplaySettingsDelay = kDisplaySettingsDelaySeconds;
    const std::uint8_t bits = s.PresentationBits;
    // The stored factor is the one of the stored presentation (each presentation change
    // stores the factor it shows): S-52 keeps it after a restart too.
    S52SizeFactor = (bits & kInt1Bit) != 0 ? kNeutralSymbolSize : s.SymbolSizeFactor;
    Int1SizeFactor = s.SymbolSizeFactor;
    edXfact->setText(SymbolSizeText(s.SymbolSizeFactor));
    // The stored presentation first: a user set loaded under paper-chart symbols keeps
    // its item 18, and the next click would otherwise write it back unticked.
    s.Int1Symbols = (bits & kInt1Bit) != 0 ? 1 : 0;
    switch (bits & kLayerSetBits) {
        case 0:
            rbBase->setChecked(true);
            rbBaseClick();
            break;
        case 1:
            rbFull1->setChecked(true);
            rbFull1Click();
            break;
        case 2:
            rbFull2->setChecked(true);
            rbFull1Click();
            break;
        default:
            rbFull3->setChecked(true);
            rbFull1Click();
            break;
    }
    if ((bits & kInt1Bit) != 0) {
        btnInt1->setChecked(true);
        btnInt1Click();
    } else {
        btnS52->setChecked(true);
        btnS52Click();
    }
}

void TForm1::DisplaySettingsSupervision() {
    if (DisplaySettingsDelay > 0 && --DisplaySettingsDelay == 0) {
        if (chart_) chart_->BeginUpdate(ChartViewId::Main);
        ApplyChartDisplaySettings();
        SettingsRecordData& s = SettingsRecord;
        const int position = udXfact->Position();
        if (position != s.AppliedSymbolSize) {
            // The symbol size: the overlay's symbols and the chart's presentation
            // resolution grow with it.
            s.AppliedSymbolSize = static_cast<std::int16_t>(position);
            const double factor = ((position - kNeutralSymbolSize) * 0.05 + 1.0) * s.ResFact * 0.01;
            s.OverlaySizeFactor = static_cast<float>(factor);
            const int resolution = static_cast<int>(position * factor * 300.0 + 1900.0);
            if (chart_) chart_->SetPresentationResolution(ChartViewId::Main, resolution, resolution);
            if (s.Int1Symbols != 0) {
                Int1SizeFactor = position;
            } else {
                S52SizeFactor = position;
            }
        }
        if (chart_) chart_->EndUpdate(ChartViewId::Main, false);
    }
    if (DisplaySettingsChanged) {
        DisplaySettingsChanged = false;
        ApplyChartDisplaySettings();
    }
}

void TForm1::EnableChartLayerItems() {
    if (cklChart == nullptr) return;
    const bool int1 = SettingsRecord.Int1Symbols != 0;
    const ChartLayerStates disabled = DisabledChartLayerItems(int1, DisplayCategory, ChartLayerTicks(cklChart));
    chartListFilling_ = true;
    for (int k = 0; k < kChartLayerItemCount && k < cklChart->count(); ++k) {
        QListWidgetItem* item = cklChart->item(k);
        const bool off = disabled[static_cast<std::size_t>(k)];
        const Qt::ItemFlags flags = off ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled;
        if (flags != item->flags()) item->setFlags(flags);
        QString reason;
        if (off) {
            const ChartLayerReason why = DisabledChartLayerReason(int1, DisplayCategory, k);
            reason = QString::fromStdString(LanguageFileText("MenuChart", why.key, why.english));
        }
        if (item->toolTip() != reason) item->setToolTip(reason);
    }
    chartListFilling_ = false;
}

void TForm1::ApplyChartDisplaySettings() {
    if (!chart_ || !chart_->IsViewInitialised(ChartViewId::Main)) return;
    chart_->BeginUpdate(ChartViewId::Main);
    TMapViewDisplaySettings settings = chart_->DefaultDisplaySettings();
    EnableChartLayerItems();

    const SettingsRecordData& s = SettingsRecord;
    const bool show2D = Down(ToolButton(QStringLiteral("Show2DBtn")));
    MainDisplayInputs in;
    in.items = ChartLayerTicks(cklChart);
    in.category = DisplayCategory;
    in.int1 = s.Int1Symbols != 0;
    in.baseChecked = rbBase->isChecked();
    in.scaleStep = Scale.scaleStep;
    in.depths = {s.shallow_cont, SafetyContourEntry(s.safety), s.deep_cont, s.conn_height};
    in.dates = ChartDateWindow(in.items);
    FillMainDisplaySettings(settings, in);

    if (TheAlarmManager != nullptr) {
        const AlarmCode code = alarmcode::kTimeLimitedShown;
        if (in.items[chartlayer::kTimeLimited]) {
            TheAlarmManager->RaiseAlarm(alarmkey::Single(code), code, "");
        } else {
            TheAlarmManager->ClearAlarm(alarmkey::Single(code), code);
        }
    }
    chart_->SetDisplaySettings(ChartViewId::Main, settings);
    ViewIdleSeconds = 0;  // the chart-drawing seconds start again
    ApplyMiniMapDisplaySettings();

    if (FViewingGroupsPending) {
        FViewingGroupsPending = false;
        chart_->SetViewingGroups(
            ChartViewId::Main,
            ChartViewingGroups(in.items[chartlayer::kCables], in.items[chartlayer::kHarbourFacilities], show2D));
    }
    const ChartOverlaySwitches overlays = ChartOverlayFlags(in.baseChecked, in.int1, show2D);
    chart_->SetOverlayFlags(ChartViewId::Mini, overlays.mini);
    chart_->SetOverlayFlags(ChartViewId::Main, overlays.main);

    chart_->EndUpdate(ChartViewId::Main, false);
    cklChart->viewport()->update();
    Scale.stepAtLastDisplaySettings = Scale.scaleStep;
}

void TForm1::ApplyMiniMapDisplaySettings() {
    if (!chart_ || !chart_->IsViewInitialised(ChartViewId::Mini)) return;
    chart_->BeginUpdate(ChartViewId::Mini);
    FMiniMapDisplaySettings = chart_->DefaultDisplaySettings();
    const SettingsRecordData& s = SettingsRecord;
    const DepthSettings depths{s.shallow_cont, SafetyContourEntry(s.safety), s.deep_cont, 0};
    FillMiniMapDisplaySettings(FMiniMapDisplaySettings, depths, ChartDateWindow(ChartLayerTicks(cklChart)));
    chart_->SetDisplaySettings(ChartViewId::Mini, FMiniMapDisplaySettings);
    chart_->EndUpdate(ChartViewId::Mini, false);
}

void TForm1::btnSupDataClick() { ToggleWindow(SupplementaryDlg, btnSupData); }

void TForm1::btnLegendClick() { ToggleWindow(Legend, btnLegend); }

void TForm1::btnS52Click(QObject* sender) { SetPresentation(false, sender); }

void TForm1::btnInt1Click(QObject* sender) { SetPresentation(true, sender); }

void TForm1::SetPresentation(bool int1, QObject* sender) {
    SettingsRecordData& s = SettingsRecord;
    const int factor = int1 ? Int1SizeFactor : S52SizeFactor;
    udXfact->SetPosition(factor);
    edXfact->setText(SymbolSizeText(factor));
    s.Int1Symbols = int1 ? 1 : 0;
    if (sender != nullptr) {
        s.PresentationBits =
            static_cast<std::uint8_t>(int1 ? (s.PresentationBits | kInt1Bit) : (s.PresentationBits & ~kInt1Bit));
        // The record keeps the factor the presentation now shows, for the next start.
        s.SymbolSizeFactor = static_cast<std::uint8_t>(factor);
    }
    // The new presentation's own symbol size is applied with the display settings.
    if (factor != s.AppliedSymbolSize) DisplaySettingsDelay = kDisplaySettingsDelaySeconds;
    btnInt1->setChecked(int1);
    btnS52->setChecked(!int1);
    if (ChartLayerTicks(cklChart)[chartlayer::kHarbourFacilities]) DisplaySettingsChanged = true;
    FViewingGroupsPending = true;

    if (chart_) {
        chart_->SetPresentationLibrary(ChartViewId::Mini, !int1);
        chart_->BeginUpdate(ChartViewId::Main);
        chart_->SetPresentationLibrary(ChartViewId::Main, !int1);
        chart_->SetDisplayCategory(ChartViewId::Main, DisplayCategory);
    }
    ApplyChartDisplaySettings();
    if (chart_) {
        // The professional database's presentation set belongs to S-52; paper-chart
        // symbols take the navigator's stored choice.
        if (int1) {
            chart_->RestoreSupplementaryData(kProfessionalDatabase, kSupplementaryPresentationSet);
        } else {
            chart_->SetSupplementaryData(kProfessionalDatabase, kSupplementaryPresentationSet, false, false);
        }
    }
    if (SupplementaryDlg != nullptr) {
        SupplementaryDlg->SetS52Mode(!int1);
        // The window lists the sets of the old presentation: it closes, and the
        // navigator opens it again with the new list.
        if (SupplementaryDlg->isVisible()) btnSupDataClick();
    }
    if (chart_) chart_->EndUpdate(ChartViewId::Main, false);
    PaletteRefreshPending = true;
    if (Down(ToolButton(QStringLiteral("RadarBtn")))) {
        if (!int1) s.radar_multicol = 0;
        QPalette palette = pnRadarCol->palette();
        palette.setColor(QPalette::Window, int1 ? QColor(Qt::magenta) : QColor(Qt::green));
        pnRadarCol->setPalette(palette);
        slRadarHiLiPositionChangeUser();
    }
}

int TForm1::SelectedLayerSet() const {
    if (rbFull3->isChecked()) return 3;
    if (rbFull2->isChecked()) return 2;
    if (rbFull1->isChecked()) return 1;
    return 0;
}

void TForm1::LoadLayerSet(int set) {
    const LayerSetRecord preset = SettingsRecord.LayerSets[std::clamp(set, 0, 3)];
    chartListFilling_ = true;
    for (int k = 0; k < kChartLayerItemCount && k < cklChart->count(); ++k) {
        bool ticked = preset.flags[k] != 0;
        if (set == 0 && !BaseCategoryTakesItem(k)) ticked = false;
        cklChart->item(k)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    chartListFilling_ = false;
}

void TForm1::SetChartLayerTick(int item, bool ticked) {
    if (item < 0 || item >= cklChart->count()) return;
    chartListFilling_ = true;
    cklChart->item(item)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    chartListFilling_ = false;
}

void TForm1::rbBaseClick() {
    LoadLayerSet(0);
    if (chart_) chart_->BeginUpdate(ChartViewId::Main);
    DisplayCategory = kCategoryBase;
    if (chart_) chart_->SetDisplayCategory(ChartViewId::Main, kCategoryBase);
    DisplaySettingsChanged = true;
    FViewingGroupsPending = true;
    ApplyChartDisplaySettings();
    if (chart_) chart_->EndUpdate(ChartViewId::Main, false);
    SettingsRecord.PresentationBits &= kInt1Bit;
}

void TForm1::rbFull1Click() {
    if (!rbFull2->isChecked() && !rbFull3->isChecked()) rbFull1->setChecked(true);
    const int set = SelectedLayerSet();
    LoadLayerSet(set);
    if (SettingsRecord.Int1Symbols == 0) SetChartLayerTick(chartlayer::kChart1Extras, false);
    if (chart_) chart_->BeginUpdate(ChartViewId::Main);
    DisplayCategory = kCategoryOther;
    if (chart_) chart_->SetDisplayCategory(ChartViewId::Main, kCategoryOther);
    DisplaySettingsChanged = true;
    FViewingGroupsPending = true;
    ApplyChartDisplaySettings();
    if (chart_) chart_->EndUpdate(ChartViewId::Main, false);
    SettingsRecord.PresentationBits = static_cast<std::uint8_t>(set | (SettingsRecord.PresentationBits & kInt1Bit));
}

void TForm1::cklChartClickCheck(int item) {
    if (item < 0 || item >= cklChart->count()) return;
    ChartLayerStates ticked = ChartLayerTicks(cklChart);
    if (ticked[chartlayer::kIsolatedDangers] || ticked[chartlayer::kWrecks]) {
        SetChartLayerTick(chartlayer::kDangerOutlines, true);
        ticked[chartlayer::kDangerOutlines] = true;
    }
    EnableChartLayerItems();
    LayerSetRecord& preset = SettingsRecord.LayerSets[SelectedLayerSet()];
    for (int k : {chartlayer::kCables, chartlayer::kHarbourFacilities}) {
        if ((preset.flags[k] != 0) != ticked[static_cast<std::size_t>(k)]) {
            DisplaySettingsChanged = true;
            FViewingGroupsPending = true;
        }
    }
    for (int k = 0; k < kChartLayerItemCount; ++k) preset.flags[k] = ticked[static_cast<std::size_t>(k)] ? 1 : 0;
    cklChart->viewport()->update();
    DisplaySettingsDelay = kDisplaySettingsDelaySeconds;
}

bool TForm1::udXfactChangingEx(int newPosition) {
    if (newPosition < kMinSymbolSize || newPosition > kMaxSymbolSize) return false;
    edXfact->setText(SymbolSizeText(newPosition));
    SettingsRecord.SymbolSizeFactor = static_cast<std::uint8_t>(newPosition);
    DisplaySettingsDelay = kDisplaySettingsDelaySeconds;
    return true;
}

void TForm1::SafeHazardsAutomation(bool dangerNow) {
    const int mode = SettingsRecord.auto_safe_haz;
    const bool dangersTicked = ChartLayerTicks(cklChart)[chartlayer::kIsolatedDangers];
    if (dangerNow && (mode == kSafeHazardsTick || mode == kSafeHazardsTickAndUntick) && !dangersTicked) {
        SetChartLayerTick(chartlayer::kIsolatedDangers, true);
        SetChartLayerTick(chartlayer::kDangerOutlines, true);
        cklChart->viewport()->update();
    } else if (!dangerNow && mode == kSafeHazardsTickAndUntick && dangersTicked) {
        SetChartLayerTick(chartlayer::kIsolatedDangers, false);
        SetChartLayerTick(chartlayer::kDangerOutlines, false);
        cklChart->viewport()->update();
    }
}
