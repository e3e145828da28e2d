// The Setup page: chart sets, draught, alarm volume, hints, the sensor input window, the
// position offset and the service actions; the time zone, the function-key panel, the
// partner route program and device changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/SettingsGroups.h"
#include "frame/app/SetupPageValues.h"
#include "frame/app/TForm1.h"
#include "routes/CRoutesManager.h"  // route drafts

#include "frame/app/PageControls.h"
#include "frame/app/TUpDown.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/ShipDraught.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "platform/libs/TypedNumber.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/OwnShipPosition.h"
#include "sensors/SensorConfig.h"

namespace {

// Where alarm sounds go (alarm_type).
constexpr int kSoundOutputSoundCard = soundoutput::kSoundCard;
constexpr int kSoundOutputMonitorBuzzer = soundoutput::kMonitorBuzzer;
constexpr int kSoundOutputKeyboard = soundoutput::kKeyboard;

// The text of the last offset a position offset box took.
constexpr const char* kAcceptedOffsetProperty = "acceptedOffset";

// The control keyboard's keypad mode in which its keys type digits.
constexpr int kKeypadDigits = 1;

// The two world chart sets that exclude each other.
constexpr const char* kWorldChartSet = "World";
constexpr const char* kProfessionalChartSet = "Professional+";

// Item data of cklDataSet: whether the item's database is loaded as far as the list's
// handler knows (a change of anything else than the tick is no click).
constexpr int kChartSetLoadedRole = TForm1::kChartSetPlaceRole + 1;

// Bits of the navigation status word the service actions toggle.
constexpr std::int32_t kServiceStatusBit0Mask = 0x1;
constexpr std::int32_t kServiceStatusBit1Mask = 0x2;

// Tool tips of the whole application are shown only while `shown` says so, and each one
// goes after kHintHidePauseMs however long its text (the toolkit would keep a long one
// for half a minute over the chart).
class HintSwitch : public QObject {
public:
    static constexpr int kHintHidePauseMs = 8000;

    HintSwitch(QObject* owner, std::function<bool()> shown) : QObject(owner), shown_(std::move(shown)) {
        hide_.setSingleShot(true);
        hide_.setInterval(kHintHidePauseMs);
        connect(&hide_, &QTimer::timeout, this, [] { QToolTip::hideText(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            if (!shown_()) return true;
            // The tip this event brings up is shown by the widget itself (item and tab
            // tips too); the pause runs from here.
            hide_.start();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> shown_;
    QTimer hide_;
};

// Runs an action on one kind of event of the watched widget.
class EventHook : public QObject {
public:
    EventHook(QObject* owner, QEvent::Type type, std::function<void()> action)
        : QObject(owner), type_(type), action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_) action_();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

// The database name of a chart set item: its stored name, else its text without the
// " [n]" of a repeated name.
std::string ChartSetName(const QListWidgetItem* item) {
    const QString stored = item->data(Qt::UserRole).toString();
    return CutBeforeBracket((stored.isEmpty() ? item->text() : stored).toStdString());
}

bool IsWorldChartSet(const std::string& name) { return name == kWorldChartSet || name == kProfessionalChartSet; }

// The draught the up-down and the box take (decimetres): the configured range, never
// above 50 m; without a configured minimum from 1 m.
int HighestDraughtDm() {
    const int configured = ShipDraughtsDm.maxDm;
    return configured > 0 ? std::min(configured, kMaxDraughtM * 10) : kMaxDraughtM * 10;
}
int LowestDraughtDm() {
    const int configured = ShipDraughtsDm.minDm > 0 ? ShipDraughtsDm.minDm : kDraughtLowestDm;
    return std::min(configured, HighestDraughtDm());
}

// Named as the page labels it, in the language in use.
NumberField DraughtField() {
    return {LanguageFileText("MenuSetup", "7", "Draught"), "m", DraughtMetres(LowestDraughtDm()),
            DraughtMetres(HighestDraughtDm()), 1};
}

QString DraughtText(int decimetres) {
    if (decimetres <= 0) return QString::fromStdString(LanguageFileText("MenuSetup", "7a", "not set"));
    return QStringLiteral("%1 m").arg(DraughtMetres(decimetres), 0, 'f', 1);
}

}  // namespace

void TForm1::BuildSetupPage() {
    QWidget* page = TabSetup;

    // The chart sets: one item per chart database, ticked while it is loaded.
    cklDataSet->setParent(page);
    cklDataSet->setGeometry(4, 4, 244, 22);
    cklDataSet->show();
    connect(cklDataSet, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { cklDataSetClickCheck(cklDataSet->row(item)); });

    PageLabel(page, QStringLiteral("Draught"), 4, 96, 74, 22)->setObjectName(QStringLiteral("txDraught"));
    edDraught = Named(new QLineEdit(page), "edDraught");
    edDraught->setGeometry(80, 96, 60, 22);
    // Typed in metres to a decimetre ("4.5"); the arrows step 0.1 m.
    connect(edDraught, &QLineEdit::editingFinished, this, [this] { edDraughtTyped(); });
    udDraught = Named(new TUpDown(page), "udDraught");
    udDraught->setGeometry(142, 96, 16, 22);
    udDraught->OnChanging = [this](int position) { return udDraughtChangingEx(position); };

    PageLabel(page, QStringLiteral("Time zone"), 4, 122, 74, 22)->setObjectName(QStringLiteral("txTimeZone"));
    edTimeZone = Named(new QLineEdit(page), "edTimeZone");
    edTimeZone->setGeometry(80, 122, 60, 22);
    edTimeZone->setReadOnly(true);
    udTimeZone = Named(new TUpDown(page), "udTimeZone");
    udTimeZone->setGeometry(142, 122, 16, 22);
    udTimeZone->OnChanging = [this](int value) { return udTimeZoneChangingEx(value); };

    txAlarmVolume = Named(PageLabel(page, QStringLiteral("Alarm volume"), 4, 148, 84, 22), "txAlarmVolume");
    tbAlarmVolume = Named(new QSlider(Qt::Horizontal, page), "tbAlarmVolume");
    tbAlarmVolume->setGeometry(90, 148, 158, 22);
    tbAlarmVolume->setTickPosition(QSlider::TicksBelow);
    connect(tbAlarmVolume, &QSlider::valueChanged, this, [this] { tbAlarmVolumeChange(); });

    ckHints = Named(new QCheckBox(QStringLiteral("Show help hints"), page), "ckHints");
    ckHints->setGeometry(4, 174, 244, 20);
    ckHints->setChecked(true);
    connect(ckHints, &QCheckBox::clicked, this, [this] { ckHintsClick(); });
    qApp->installEventFilter(new HintSwitch(this, [this] { return hintsShown_; }));

    btnNmeaData = Named(new QToolButton(page), "btnNmeaData");
    btnNmeaData->setText(QStringLiteral("Nmea input status"));
    btnNmeaData->setCheckable(true);
    btnNmeaData->setGeometry(4, 198, 244, 22);
    connect(btnNmeaData, &QToolButton::clicked, this, [this] { btnNmeaDataClick(); });

    btnPosOffset = Named(new QToolButton(page), "btnPosOffset");
    btnPosOffset->setText(QStringLiteral("Nav. position offset"));
    btnPosOffset->setCheckable(true);
    btnPosOffset->setGeometry(4, 224, 244, 22);
    connect(btnPosOffset, &QToolButton::clicked, this, [this] { btnPosOffsetClick(); });

    cmbAux = Named(new QComboBox(page), "cmbAux");
    cmbAux->addItems({QStringLiteral("Service"), QStringLiteral("Monitor setup"), QStringLiteral("Status bit 0"),
                      QStringLiteral("Status bit 1"), QStringLiteral("Chart database export"),
                      QStringLiteral("F1/F2 keys")});
    cmbAux->setGeometry(4, 250, 244, 22);
    connect(cmbAux, &QComboBox::currentIndexChanged, this, [this] { cmbAuxChange(); });
    BuildManualUpdateSetup();
    BuildLanguageList();

    monitorCommandTimer_ = new QTimer(this);
    monitorCommandTimer_->setSingleShot(true);
    connect(monitorCommandTimer_, &QTimer::timeout, this, [this] { SendNextMonitorCommand(); });

    // The position offset boxes on the offset panel: minutes of arc and a direction letter.
    PageLabel(OffsetPanel, QStringLiteral("Offset N/S"), 4, 4, 70)->setObjectName(QStringLiteral("txOffsN"));
    PageLabel(OffsetPanel, QStringLiteral("Offset E/W"), 4, 32, 70)->setObjectName(QStringLiteral("txOffsE"));
    mePosOffsN = Named(new QLineEdit(OffsetPanel), "mePosOffsN");
    mePosOffsN->setGeometry(78, 4, 116, 24);
    mePosOffsE = Named(new QLineEdit(OffsetPanel), "mePosOffsE");
    mePosOffsE->setGeometry(78, 32, 116, 24);
    for (QLineEdit* box : {mePosOffsN, mePosOffsE}) {
        box->setInputMask(QStringLiteral("99.99' >A"));
        box->setText(box == mePosOffsN ? QStringLiteral("00.00' N") : QStringLiteral("00.00' E"));
        connect(box, &QLineEdit::textChanged, this, [this, box] { mePosOffsNChange(box); });
        box->setProperty(kAcceptedOffsetProperty, box->text());
        // An entry that ends as no offset of this box is refused aloud: the offset of the
        // last entry taken comes back (the keys on the way may have set part of the typed
        // one).
        connect(box, &QLineEdit::editingFinished, this, [this, box] {
            ReturnKeypadFromOffset();
            const bool north = box == mePosOffsN;
            if (ParsePositionOffset(box->text().toStdString(), north)) {
                box->setProperty(kAcceptedOffsetProperty, box->text());
                return;
            }
            const std::string typed = box->text().toStdString();
            box->setText(box->property(kAcceptedOffsetProperty).toString());
            // Worded in the language in use, as the panel's labels are.
            const NumberRefusalWords& words = NumberRefusalWordsInUse();
            const QLabel* label =
                OffsetPanel->findChild<QLabel*>(north ? QStringLiteral("txOffsN") : QStringLiteral("txOffsE"));
            const std::string name = label != nullptr ? label->text().toStdString() : std::string();
            const std::string letters =
                north ? LanguageFileText("PopUps", "v10", "N or S") : LanguageFileText("PopUps", "v11", "E or W");
            ShowMessageBox(
                TextWithValues(words.notTaken, {name, typed}) + "\n" +
                    TextWithValues(LanguageFileText("PopUps", "v9", "Type minutes of arc from 00.00 to 99.99 with %1."),
                                   {letters}) +
                    "\n" + LanguageFileText("PopUps", "v12", "The offset is unchanged."),
                words.caption, BoxIcon::Warning);
        });
    }
    mePosOffsN->installEventFilter(new EventHook(mePosOffsN, QEvent::MouseButtonPress, [this] { mePosOffsNClick(); }));
    mePosOffsE->installEventFilter(new EventHook(mePosOffsE, QEvent::MouseButtonPress, [this] { mePosOffsEClick(); }));
    // An entry left without Return (a click elsewhere, the panel closed) gives the keys back
    // too; editingFinished is not sent for a text the mask does not accept.
    for (QLineEdit* box : {mePosOffsN, mePosOffsE})
        box->installEventFilter(new EventHook(box, QEvent::FocusOut, [this] { ReturnKeypadFromOffset(); }));

    BuildFunctionKeyPanel();
}

void TForm1::BuildFunctionKeyPanel() {
    pnF1F2 = MakePanel("pnF1F2", Client, 200, 56);
    cbF1F2 = Named(new QComboBox(pnF1F2), "cbF1F2");
    for (const char* item : kFunctionKeyItems) cbF1F2->addItem(QString::fromUtf8(item));
    cbF1F2->setGeometry(4, 4, 192, 22);
    connect(cbF1F2, &QComboBox::currentIndexChanged, this, [this] { cbF1F2Change(); });
    rbF1 = Named(new QRadioButton(QStringLiteral("F1"), pnF1F2), "rbF1");
    rbF1->setGeometry(4, 30, 50, 22);
    rbF1->setChecked(true);
    connect(rbF1, &QRadioButton::clicked, this, [this] { rbF1Click(); });
    rbF2 = Named(new QRadioButton(QStringLiteral("F2"), pnF1F2), "rbF2");
    rbF2->setGeometry(58, 30, 50, 22);
    connect(rbF2, &QRadioButton::clicked, this, [this] { rbF2Click(); });
    btnX = Named(new QToolButton(pnF1F2), "btnX");
    btnX->setText(QStringLiteral("X"));
    btnX->setGeometry(170, 30, 26, 22);
    connect(btnX, &QToolButton::clicked, this, [this] { btnXClick(); });
    pnF1F2->hide();
}

void TForm1::ApplySetupPageStartValues() {
    SettingsRecordData& s = SettingsRecord;

    // The start takes the configured maximum (an exact one where given); a draught not
    // yet set stays unset and is listed as such.
    const int draughtDm =
        ShipDraughtsDm.maxDm > 0 ? std::clamp(ShipDraughtsDm.maxDm, LowestDraughtDm(), HighestDraughtDm()) : 0;
    SetDraughtDm(s, draughtDm);
    udDraught->SetPosition(draughtDm);
    edDraught->setText(DraughtText(draughtDm));
    ShowDraughtNotSet();

    // Applied while the settings are applied: the process's zone goes into the setting.
    udTimeZone->SetPosition(s.time_zone);
    udTimeZoneChangingEx(s.time_zone);

    {
        // The stored position is shown, not sent anywhere.
        const QSignalBlocker quiet(tbAlarmVolume);
        const int lowest = s.MinValue;
        const int configured = s.MaxValue;
        const int highest = std::max(configured, lowest);
        tbAlarmVolume->setRange(lowest, highest);
        tbAlarmVolume->setTickInterval(highest > 9 ? std::max(1, (highest - lowest) / 10) : 1);
        tbAlarmVolume->setValue(s.AlarmVolume);
        // A stored volume outside the range keeps the bound the slider shows.
        s.AlarmVolume = tbAlarmVolume->value();
    }
    const bool volumeShown = s.AlarmSoundOutput != kSoundOutputMonitorBuzzer;
    tbAlarmVolume->setVisible(volumeShown);
    txAlarmVolume->setVisible(volumeShown);

    ckHints->setChecked(s.hints != 0);
    hintsShown_ = s.hints != 0;

    rbF1->setChecked(true);
    rbF1Click();
}

// ---------------------------------------------------------------------------------------
// Chart sets.

void TForm1::cklDataSetClickCheck(int index) {
    if (!FormsReady || !chart_) return;
    QListWidgetItem* clicked = cklDataSet->item(index);
    if (clicked == nullptr) return;
    const bool ticked = clicked->checkState() == Qt::Checked;
    const QVariant known = clicked->data(kChartSetLoadedRole);
    if (known.isValid() && known.toBool() == ticked) return;  // not a change of the tick
    // The ticks changed here are this handler's own, not clicks.
    const QSignalBlocker own(cklDataSet);

    if (SupplementaryDlg != nullptr && SupplementaryDlg->isVisible()) SupplementaryDlg->hide();
    if (auto* layers = findChild<QToolButton*>(QStringLiteral("btnSupData"))) layers->setChecked(false);

    const std::string name = ChartSetName(clicked);
    if (ticked) {
        if (FAILED(chart_->AddBase(name))) {
            // The chart manager has said why; the list does not claim it loaded.
            platform::Trace("<TForm1::cklDataSetClickCheck> Cannot add chart database " + name);
            clicked->setCheckState(Qt::Unchecked);
            clicked->setData(kChartSetLoadedRole, false);
            return;
        }
        if (IsWorldChartSet(name)) {
            // "World" and "Professional+" exclude each other: the one just ticked stays,
            // the other is unticked and unloaded too (unticked but still loaded, it would
            // go on being drawn and searched for dangers).
            for (int i = 0; i < cklDataSet->count(); ++i) {
                QListWidgetItem* item = cklDataSet->item(i);
                const std::string other = ChartSetName(item);
                if (i == index || item->checkState() != Qt::Checked || !IsWorldChartSet(other) || other == name) {
                    continue;
                }
                item->setCheckState(Qt::Unchecked);
                if (FAILED(chart_->RemoveBase(other))) {
                    platform::Trace("<TForm1::cklDataSetClickCheck> Cannot remove chart database " + other);
                }
            }
        }
    } else {
        bool anyTicked = false;
        for (int i = 0; i < cklDataSet->count(); ++i) anyTicked |= cklDataSet->item(i)->checkState() == Qt::Checked;
        if (!anyTicked) {
            // One chart set always stays loaded.
            clicked->setCheckState(Qt::Checked);
            return;
        }
        if (FAILED(chart_->RemoveBase(name))) {
            platform::Trace("<TForm1::cklDataSetClickCheck> Cannot remove chart database " + name);
        }
    }

    StoreChartSetSelection();
    chart_->BeginUpdate(ChartViewId::Main);
    chart_->EndUpdate(ChartViewId::Main, false);
    ChartSetsChanged();
    chart_->BeginUpdate(ChartViewId::Main);
    chart_->EndUpdate(ChartViewId::Main, false);
}

void TForm1::StoreChartSetSelection() {
    std::vector<std::string> loaded;
    std::vector<std::string> listed;
    for (int row = 0; row < cklDataSet->count(); ++row) {
        QListWidgetItem* item = cklDataSet->item(row);
        const bool ticked = item->checkState() == Qt::Checked;
        const QVariant place = item->data(kChartSetPlaceRole);
        const int k = place.isValid() ? place.toInt() : row;
        // The flags stay by place: the setup program and older settings read them so.
        if (k >= 0 && k < static_cast<int>(sizeof SettingsRecord.chartset)) SettingsRecord.chartset[k] = ticked ? 1 : 0;
        const std::string name = ChartSetName(item);
        listed.push_back(name);
        if (ticked) loaded.push_back(name);
        if (item->data(kChartSetLoadedRole) != QVariant(ticked)) item->setData(kChartSetLoadedRole, ticked);
    }
    // A database not listed now (left out at start, or not installed) keeps its name, as
    // its flag keeps its place: it is loaded again once it can be.
    for (const std::string& name : ChartSetNames) {
        if (std::find(listed.begin(), listed.end(), name) == listed.end() &&
            std::find(loaded.begin(), loaded.end(), name) == loaded.end()) {
            loaded.push_back(name);
        }
    }
    ChartSetNames = std::move(loaded);
    ChartSetSeen = AddSeenChartSets(ChartSetSeen, listed);
}

void TForm1::ChartSetsChanged() {
    std::vector<std::string> loaded;
    for (int i = 0; i < cklDataSet->count(); ++i) {
        const QListWidgetItem* item = cklDataSet->item(i);
        if (item->checkState() == Qt::Checked) loaded.push_back(ChartSetName(item));
    }

    // Only world charts: the dangers of the non-ENC charts are the only ones there are.
    if (ckWorldCheck != nullptr) {
        const bool onlyWorld = loaded.size() == 1 && IsWorldChartSet(loaded.front());
        if (onlyWorld) {
            ckWorldCheck->setChecked(true);
            if (SettingsRecord.ag_world == 0) {
                SettingsRecord.ag_world = 1;
                ApplyLookAheadSettings();
            }
        }
        ckWorldCheck->setEnabled(!onlyWorld);
    }

    const bool supplementary = std::any_of(
        loaded.begin(), loaded.end(), [this](const std::string& name) { return chart_->HasSupplementaryData(name); });
    QWidget* layers = findChild<QWidget*>(QStringLiteral("btnSupData"));
    if (supplementary) {
        if (layers != nullptr) {
            layers->setGeometry(4, layers->y(), 153, layers->height());
            layers->show();
        }
        if (cklChart != nullptr) cklChart->setGeometry(cklChart->x(), 28, cklChart->width(), 244);
    } else {
        if (layers != nullptr) layers->hide();
        if (cklChart != nullptr) cklChart->setGeometry(cklChart->x(), 7, cklChart->width(), 261);
    }

    if (btnTide != nullptr && chart_) btnTide->setEnabled(chart_->HasTidePorts());
}

// ---------------------------------------------------------------------------------------
// Draught, alarm volume, hints, windows.

void TForm1::ShowDraughtNotSet() {
    if (TheAlarmManager == nullptr) return;
    constexpr AlarmCode code = alarmcode::kDraughtNotSet;
    if (SettingsRecord.draught <= 0) {
        TheAlarmManager->RaiseAlarm(alarmkey::Single(code), code, "");
    } else {
        TheAlarmManager->ClearAlarm(alarmkey::Single(code), code);
    }
}

void TForm1::WordDraught() {
    edDraught->setText(DraughtText(SettingsRecord.draught > 0 ? ShipDraughtsDm.draughtDm : 0));
}

void TForm1::edDraughtTyped() {
    const int shown = SettingsRecord.draught > 0 ? ShipDraughtsDm.draughtDm : 0;
    const QString typed = edDraught->text().trimmed();
    if (typed == DraughtText(shown)) return;
    QString number = typed;
    if (number.endsWith(QLatin1Char('m'), Qt::CaseInsensitive)) number.chop(1);
    const NumberField field = DraughtField();
    const std::optional<double> metres = ParseTypedNumber(number.toStdString(), field);
    if (!metres) {
        edDraught->setText(DraughtText(shown));
        RefuseTypedNumber(field, typed.toStdString());
        return;
    }
    const int decimetres = static_cast<int>(std::lround(*metres * 10.0));
    udDraught->SetPosition(decimetres);
    udDraughtChangingEx(decimetres);
}

bool TForm1::udDraughtChangingEx(int position) {
    if (ShipDraughtsDm.draughtDm <= 0 && position > 0 && position < LowestDraughtDm()) {
        // The first step up from "not set" gives the lowest draught.
        udDraught->SetPosition(LowestDraughtDm());
        udDraughtChangingEx(LowestDraughtDm());
        return false;
    }
    if (position < LowestDraughtDm() || position > HighestDraughtDm()) return false;
    SetDraughtDm(SettingsRecord, position);
    SensorSettings.draught = static_cast<float>(DraughtMetres(position));
    edDraught->setText(DraughtText(position));
    ShowDraughtNotSet();
    if (RoutesManager != nullptr) RoutesManager->SetDraught(DraughtMetres(position));
    if (CRoutesDlg != nullptr && CRoutesDlg->isVisible() && RoutesManager != nullptr && RoutesManager->Initialised()) {
        RoutesManager->ApplyOptions();
        CRoutesDlg->FillStopsGrid();
        CRoutesDlg->UpdateButtons();
        CRoutesDlg->GeneratePreview();
    }
    // Whole metres rounded up: the safety contour never lies above the keel.
    const int metres = WholeDraughtMetres(position);
    if (metres < SettingsRecord.safety) return true;
    // Raised to the first entry at or below the draught.
    SettingsRecord.safety = static_cast<std::int16_t>(metres);
    const int entry = SafetyContourIndex(metres);
    if (cbSafety != nullptr) {
        {
            const QSignalBlocker once(cbSafety);  // its handler runs once, below
            cbSafety->setCurrentIndex(entry);
        }
        cbSafetyChange();
    } else {
        SettingsRecord.user_safe = static_cast<std::uint8_t>(entry);
        SettingsRecord.safety = static_cast<std::int16_t>(SafetyContourAt(entry));
        ApplyLookAheadSettings();
    }
    return true;
}

void TForm1::tbAlarmVolumeChange() {
    const int position = tbAlarmVolume->value();
    if (SettingsRecord.AlarmSoundOutput == kSoundOutputSoundCard) {
        if (SetWaveVolume) {
            SetWaveVolume(position);
        } else {
            platform::Trace("<TForm1::tbAlarmVolumeChange> No volume control for the wave output");
        }
    }
    SettingsRecord.AlarmVolume = position;
    if (SettingsRecord.AlarmSoundOutput == kSoundOutputKeyboard && Options.remoteKeyboard && keyboardLibrary_) {
        using PutString = int (*)(const char*);
        if (auto put = reinterpret_cast<PutString>(keyboardLibrary_->Function("_VIZOPutString"))) {
            char text[24];
            std::snprintf(text, sizeof text, "A02,6%d", position);
            put(text);
        }
    }
}

void TForm1::ckHintsClick() {
    const bool shown = ckHints->isChecked();
    SettingsRecord.hints = shown ? 1 : 0;
    hintsShown_ = shown;
    if (!shown) QToolTip::hideText();
}

void TForm1::btnNmeaDataClick() {
    if (SetupPort == nullptr) {
        btnNmeaData->setChecked(false);
        return;
    }
    if (btnNmeaData->isChecked()) {
        SetupPort->show();
        SetupPort->raise();
    } else {
        SetupPort->hide();
    }
}

void TForm1::btnPosOffsetClick() {
    if (btnPosOffset->isChecked()) {
        OffsetPanel->show();
        OffsetPanel->raise();
    } else {
        OffsetPanel->hide();
    }
    ArrangeFloatingPanels();
}

// A click on an offset box gives it the control keyboard's digit keys; they stay with the
// box until the entry ends (Return, or the box loses the keyboard focus). Handing them back
// after the first changed character, as the first design of the box did, sent the second
// digit of an offset to the chart as a chart function.
void TForm1::mePosOffsNClick() { TakeKeypadForOffset(); }
void TForm1::mePosOffsEClick() { TakeKeypadForOffset(); }

void TForm1::TakeKeypadForOffset() {
    if (offsetKeypadReturn_ < 0) offsetKeypadReturn_ = Keypad.KeypadMode;
    Keypad.KeypadMode = kKeypadDigits;
}

void TForm1::ReturnKeypadFromOffset() {
    if (offsetKeypadReturn_ < 0) return;
    Keypad.KeypadMode = offsetKeypadReturn_;
    offsetKeypadReturn_ = -1;
}

void TForm1::mePosOffsNChange(QLineEdit* box) {
    if (box == nullptr) return;
    // A text half typed is no offset yet: the stored offsets stay.
    if (const auto entry = ParsePositionOffset(box->text().toStdString(), box == mePosOffsN)) {
        if (entry->north) {
            OwnShipState.manualOffsetLat = entry->degrees;
        } else {
            OwnShipState.manualOffsetLon = entry->degrees;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Service actions and the function-key panel.

void TForm1::cmbAuxChange() {
    const int action = cmbAux->currentIndex();
    if (action == kServiceNone) return;
    {
        const QSignalBlocker back(cmbAux);
        cmbAux->setCurrentIndex(kServiceNone);
    }
    switch (action) {
        case kServiceMonitorCommands:
            // One command now, the next ones from the timer: the window keeps working.
            nextMonitorCommand_ = kFirstServiceMonitorCommand;
            SendNextMonitorCommand();
            break;
        case kServiceStatusBit0:
        case kServiceStatusBit1: {
            const std::int32_t bit = action == kServiceStatusBit0 ? kServiceStatusBit0Mask : kServiceStatusBit1Mask;
            if ((OwnShipState.statusWord & bit) != 0) {
                UpdateOwnShipStatusWord(0, bit);
            } else {
                UpdateOwnShipStatusWord(bit, 0);
            }
            break;
        }
        case kServiceDatabaseExport:
            if (StartDatabaseExport) {
                StartDatabaseExport();
            } else {
                platform::Trace("<TForm1::cmbAuxChange> No chart database export");
            }
            break;
        case kServiceFunctionKeys:
            pnF1F2->move(std::max(0, MainPanel->x() - pnF1F2->width()), MainPanel->y());
            rbF1->setChecked(true);
            rbF1Click();
            pnF1F2->show();
            pnF1F2->raise();
            break;
        default:
            break;
    }
}

void TForm1::SendNextMonitorCommand() {
    if (nextMonitorCommand_ == 0) return;
    const int command = nextMonitorCommand_;
    if (SendMonitorCommand) {
        SendMonitorCommand(command);
    } else {
        platform::Trace("<TForm1::cmbAuxChange> No monitor control output for command " + std::to_string(command));
    }
    nextMonitorCommand_ = command < kLastServiceMonitorCommand ? command + 1 : 0;
    if (nextMonitorCommand_ != 0) monitorCommandTimer_->start(kServiceMonitorCommandGapMs);
}

void TForm1::cbF1F2Change() {
    const int index = cbF1F2->currentIndex();
    if (index < 0) return;
    if (rbF1->isChecked()) {
        SettingsRecord.F1Function = static_cast<std::uint8_t>(index);
    } else {
        SettingsRecord.F2Function = static_cast<std::uint8_t>(index);
    }
}

void TForm1::rbF1Click() {
    const QSignalBlocker shown(cbF1F2);
    const int index = SettingsRecord.F1Function;
    cbF1F2->setCurrentIndex(index < cbF1F2->count() ? index : -1);
}

void TForm1::rbF2Click() {
    const QSignalBlocker shown(cbF1F2);
    const int index = SettingsRecord.F2Function;
    cbF1F2->setCurrentIndex(index < cbF1F2->count() ? index : -1);
}

void TForm1::btnXClick() { pnF1F2->hide(); }

// ---------------------------------------------------------------------------------------
// Time zone and device change.

bool TForm1::udTimeZoneChangingEx(int value) {
    if (value < kTimeZoneMin || value > kTimeZoneMax) return false;
    SettingsRecord.time_zone = static_cast<std::int16_t>(value);
    const int bias = ProcessTimeZoneBias();
    if (value * kTimeZoneStepMinutes != bias) {
        if (FormsReady) {
            // This process only: the computer's zone belongs to the computer's owner.
            if (SetProcessTimeZone(value * kTimeZoneStepMinutes)) {
                TimeMarker = -999;
            } else {
                platform::Trace("<TForm1::udTimeZoneChangingEx> The time zone was not taken");
            }
        } else {
            // Still applying the settings: the zone the process runs in is the setting.
            SettingsRecord.time_zone = static_cast<std::int16_t>(bias / kTimeZoneStepMinutes);
        }
    }
    const int shown = SettingsRecord.time_zone;
    edTimeZone->setText(QString::fromStdString(TimeZoneText(shown)));
    udTimeZone->SetPosition(shown);
    return shown == value;
}

// A volume arrived or went (the mount table changed): the marker may be on it.
void TForm1::HandleDeviceChange() { CheckReplicationFlag(); }
