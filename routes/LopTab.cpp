/*
 * Runs the panel on which lines are taken, fixed into an estimated position and logged. The shared
 * LopPickSlot drives a pick: 0 is idle, 1 to 6 is the slot armed by its button, and 7 to 12 the
 * same slot with its line being taken. That line lies in entries 6 to 11 of lines_ until
 * RecordLopTime moves it to entries 0 to 5, which AutoDr turns into pixels for ComputeLopFix. The
 * fix returns through the host as an EP symbol and a dead reckoning start, then goes into the log.
 * host_ may be null, so it is tested before use.
 */
#include "routes/LopTab.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <ctime>
#include <string>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "frame/core/OwnShipState.h"
#include "platform/libs/MessageBox.h"
#include "platform/libs/TypedNumber.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "routes/LopFix.h"

namespace {

// The log uses these fixed names, whatever the navigator types into the Text column.
constexpr const char* kLogNames[6] = {"EBL 1", "EBL 2", "EBL 3", "VRM 1", "VRM 2", "VRM 3"};
constexpr const char* kDefaultTexts[6] = {"Brg.1", "Brg.2", "Brg.3", "Rng.1", "Rng.2", "Rng.3"};
// An optical bearing is drawn as a line this long (NM) towards the object.
constexpr double kOpticalBearingLineNm = 20.0;

QLabel* Panel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(70);
    return l;
}

geodesy::UnitPoint OwnShipUnits() { return geodesy::ToUnits({OwnShipState.position1Lat, OwnShipState.position1Lon}); }

int SecondsOfDay() {
    const QTime t = QTime::currentTime();
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

}  // namespace

std::filesystem::path LopHost::WorkingFolder() const { return platform::ProgramFolder(); }

LopTab::LopTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsLOP"));
    auto* grid = new QGridLayout(this);
    // One heading over each column, so that each stays over its column in any face.
    const char* headings[] = {"Set", "Show", "Value", "Time", "Age", "Text"};
    for (int c = 0; c < 6; ++c) {
        auto* heading = new QLabel(QString::fromLatin1(headings[c]), this);
        heading->setObjectName(QStringLiteral("lbLopHead%1").arg(c + 1));
        heading->setTextFormat(Qt::PlainText);
        grid->addWidget(heading, 0, c, Qt::AlignLeft | Qt::AlignBottom);
    }
    for (int i = 0; i < 6; ++i) {
        const int slot = i + 1;
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("btnLop%1").arg(slot));
        b->setText(QStringLiteral("*"));
        b->setCheckable(true);
        btnLop_[i] = b;
        ckLop_[i] = new QCheckBox(this);
        ckLop_[i]->setObjectName(QStringLiteral("ckLop%1").arg(slot));
        pnVal_[i] = Panel(this, QStringLiteral("pnVal%1").arg(slot));
        edTime_[i] = new QLineEdit(this);
        edTime_[i]->setObjectName(QStringLiteral("edTime%1").arg(slot));
        // The leading blank of the mask puts the digits at positions 1, 2, 4 and 5, where
        // AgeFromTimeText reads them; RecordLopTime writes its text with the same blank.
        edTime_[i]->setInputMask(QStringLiteral(" 99:99;_"));
        edTime_[i]->setMaximumWidth(70);
        pnAge_[i] = Panel(this, QStringLiteral("pnAge%1").arg(slot));
        edText_[i] = new QLineEdit(QString::fromLatin1(kDefaultTexts[i]), this);
        edText_[i]->setObjectName(QStringLiteral("edText%1").arg(slot));
        const int row = slot;
        grid->addWidget(b, row, 0);
        grid->addWidget(ckLop_[i], row, 1);
        grid->addWidget(pnVal_[i], row, 2);
        grid->addWidget(edTime_[i], row, 3);
        grid->addWidget(pnAge_[i], row, 4);
        grid->addWidget(edText_[i], row, 5);
        connect(b, &QToolButton::clicked, this, [this, slot] { btnLopClick(slot); });
        // Qt emits clicked for the navigator's click but not for setChecked, so code that ticks a
        // box itself must also set lines_.ticked.
        connect(ckLop_[i], &QCheckBox::clicked, this, [this, i](bool on) {
            lines_.ticked[static_cast<std::size_t>(i)] = on;
            if (host_) host_->RedrawChart();
        });
        // textEdited stays silent on setText, so a time written by the program does not pass
        // through edTimeChange and lines_.time has to be kept in step separately.
        connect(edTime_[i], &QLineEdit::textEdited, this, [this, slot] { edTimeChange(slot); });
        connect(edTime_[i], &QLineEdit::editingFinished, this, [this, slot] { edTimeFinished(slot); });
        connect(edText_[i], &QLineEdit::textChanged, this,
                [this, i](const QString& t) { lines_.text[static_cast<std::size_t>(i)] = t.toStdString(); });
        // The default text was set before textChanged was connected, so the copy in lines_ needs
        // this first fill.
        lines_.text[static_cast<std::size_t>(i)] = kDefaultTexts[i];
    }
    const auto button = [this](const char* name, const char* caption, bool checkable) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(caption));
        b->setCheckable(checkable);
        return b;
    };
    btnAutoLop = button("btnAutoLop", "Auto 2xLOP", true);
    ckAutoDr = new QCheckBox(QStringLiteral("Auto DR"), this);
    ckAutoDr->setObjectName(QStringLiteral("ckAutoDr"));
    ckAutoDr->setEnabled(false);
    btnMarkEP = button("btnMarkEP", "Mark EP", true);
    btnSetDR = button("btnSetDR", "Select EP for DR", true);
    btnAutoDR = new QPushButton(QStringLiteral("Auto DR"), this);
    btnAutoDR->setObjectName(QStringLiteral("btnAutoDR"));
    btnAutoDR->setEnabled(false);
    btnDrOff = new QPushButton(QStringLiteral("DR off"), this);
    btnDrOff->setObjectName(QStringLiteral("btnDrOff"));
    btnDrOff->setEnabled(false);
    btnClearLop = new QPushButton(QStringLiteral("Clear"), this);
    btnClearLop->setObjectName(QStringLiteral("btnClearLop"));
    grid->addWidget(btnAutoLop, 7, 0, 1, 2);
    grid->addWidget(ckAutoDr, 7, 2);
    grid->addWidget(btnMarkEP, 7, 3);
    grid->addWidget(btnSetDR, 7, 4, 1, 2);
    grid->addWidget(btnAutoDR, 8, 0, 1, 2);
    grid->addWidget(btnDrOff, 8, 2);
    grid->addWidget(btnClearLop, 8, 3);
    connect(btnAutoLop, &QToolButton::clicked, this, [this] { btnAutoLopClick(true); });
    connect(btnMarkEP, &QToolButton::clicked, this, [this] { btnMarkEPClick(); });
    connect(btnSetDR, &QToolButton::clicked, this, [this] { btnSetDRClick(); });
    connect(btnAutoDR, &QPushButton::clicked, this, [this] { AutoDr(false); });
    connect(btnDrOff, &QPushButton::clicked, this, [this] { btnDrOffClick(); });
    connect(btnClearLop, &QPushButton::clicked, this, [this] { btnClearLopClick(true); });
}

// ---------------------------------------------------------------------------------------
// Taking the lines.

void LopTab::btnLopClick(int slot) {
    if (slot < 1 || slot > 6) return;
    const bool bearing = slot <= 3;
    // One slot at a time: the other group's buttons go up, and the own group's others.
    for (int s = 1; s <= 6; ++s)
        if (s != slot) SlotButton(s)->setChecked(false);
    // This reads the old LopPickSlot, so it has to run before the next line replaces it.
    AbandonUnfinishedPick();
    // The button has already toggled when clicked arrives: a press arms the slot, and a second
    // click on the same button leaves no pick armed.
    LopPickSlot = SlotButton(slot)->isChecked() ? slot : 0;
    // The navigator's choice of a bearing slot ends the automatic pair.
    if (bearing) btnAutoLop->setChecked(false);
}

void LopTab::AbandonUnfinishedPick() {
    // A line half taken (its first point on the chart) is given up: its construction
    // goes, and the bearing tool and its entry are left as before the pick.
    if (LopPickSlot < 7 || LopPickSlot > 12) return;
    // Modes 7 to 12 map to entries 6 to 11. Mode 9, for example, clears entry 8, the line being
    // taken for slot 3, while that slot's finished line in entry 2 stays.
    const auto taken = static_cast<std::size_t>(LopPickSlot - 1);
    lines_.start[taken] = lines_.end[taken] = {};
    LopPickSlot = 0;
    if (host_) host_->ReleaseBearingTool();
}

void LopTab::btnAutoLopClick(bool /*byNavigator*/) {
    ckAutoDr->setEnabled(btnAutoLop->isChecked());
    // Releasing the button only withdraws the Auto DR option; a pick already armed goes on as a
    // single one.
    if (!btnAutoLop->isChecked()) return;
    AbandonUnfinishedPick();
    for (int s = 1; s <= 6; ++s) SlotButton(s)->setChecked(s == 1);
    LopPickSlot = 1;
}

void LopTab::RecordLopTime() {
    const int mode = LopPickSlot;
    // Outside modes 7 to 12 no line is being taken and nothing is recorded. Mode 8, for example,
    // is slot 2: index 1 receives the line held in entry 7.
    if (mode < 7 || mode > 12) return;
    const int slot = mode - 6;
    const auto i = static_cast<std::size_t>(slot - 1);
    SlotButton(slot)->setChecked(false);
    const QTime now = QTime::currentTime();
    edTime_[i]->setText(QString::asprintf(" %02d:%02d", now.hour(), now.minute()));
    pnAge_[i]->setText(QStringLiteral("0"));
    ckLop_[i]->setChecked(true);
    lines_.ticked[i] = true;
    ages_[i] = 0;
    // The line taken becomes the slot's line.
    lines_.start[i] = lines_.start[i + 6];
    lines_.end[i] = lines_.end[i + 6];
    lines_.start[i + 6] = lines_.end[i + 6] = {};
    lines_.time[i] = edTime_[i]->text().toStdString();
    // The second bearing completes the pair. The line and its tick are already in place, as AutoDr
    // reads both. The button goes up afterwards, so the branch below ends the pick instead of
    // arming another slot.
    if (slot == 2 && btnAutoLop->isChecked()) {
        if (ckAutoDr->isChecked()) AutoDr(true);
        btnAutoLop->setChecked(false);
        ckAutoDr->setEnabled(false);
    }
    // A pair still on has yet to take its second bearing, so slot 2 is armed without a further
    // click.
    if (btnAutoLop->isChecked()) {
        SlotButton(2)->setChecked(true);
        LopPickSlot = 2;
    } else {
        LopPickSlot = 0;
    }
}

// Fills the bearing slot being taken from a device report. Outside modes 7 to 9 the report is
// dropped, so the navigator's pick decides which slot it lands in.
void LopTab::SetOpticalBearing(int device, double bearing) {
    const int mode = LopPickSlot;
    if (mode < 7 || mode > 9) return;
    const auto i = static_cast<std::size_t>(mode - 7);
    ckLop_[i]->setChecked(true);
    edText_[i]->setText(QString::asprintf("Optical Bearing Device (M%02d)", device));
    const geodesy::UnitPoint own = OwnShipUnits();
    // fmod keeps the sign of its argument, so a negative result needs a full turn added: a bearing
    // of -200 gives -20 and then 340, while 200 gives 380 and then 20.
    double back = std::fmod(bearing + 180.0, 360.0);
    if (back < 0) back += 360.0;
    const geodesy::LatLon far = geodesy::GreatCircleDirect(geodesy::FromUnits(own), back, kOpticalBearingLineNm);
    lines_.start[i + 6] = own;
    lines_.end[i + 6] = geodesy::ToUnits(far);
    pnVal_[i]->setText(QString::asprintf(" %05.1f \u00b0", bearing));
    if (host_) host_->ReleaseBearingTool();
    // RecordLopTime copies entries 6 to 8 into the slot and ends the mode tested above, so both
    // points must be set before this call.
    RecordLopTime();
    if (host_) host_->RedrawChart();
}

// Runs on each edit. An accepted time changes the age at once, but the age label follows at the
// next AgeOneSecond, and only for a slot that holds a line.
void LopTab::edTimeChange(int slot) {
    const auto i = static_cast<std::size_t>(slot - 1);
    // A time half typed or beyond the clock ("29:75") is no time: the line keeps its own.
    const std::optional<int> age = AgeFromTimeText(edTime_[i]->text(), SecondsOfDay());
    if (!age) return;
    ages_[i] = *age;
    lines_.time[i] = edTime_[i]->text().toStdString();
}

void LopTab::edTimeFinished(int slot) {
    const auto i = static_cast<std::size_t>(slot - 1);
    const QString typed = edTime_[i]->text();
    if (AgeFromTimeText(typed, SecondsOfDay())) return;
    // The last accepted time goes back before the message appears. If the box takes the focus and
    // editingFinished comes again, the field then passes the test above and no second message
    // follows.
    edTime_[i]->setText(QString::fromStdString(lines_.time[i]));
    ShowMessageBox("Time of line " + std::to_string(slot) + ": \"" + typed.trimmed().toStdString() +
                       "\" is not taken.\nType hours from 00 to 23 and minutes from 00 to 59 (hh:mm).\n"
                       "The time is unchanged.",
                   kNumberRefusalCaption, BoxIcon::Warning);
}

// Reads the digits by fixed position. A missing character or a non-digit counts as 0, so only
// hours above 23 or minutes above 59 give no value. For a clock within the day the age lies
// between 0 and 86399 seconds.
std::optional<int> LopTab::AgeFromTimeText(const QString& text, int nowSeconds) {
    const auto digit = [&](int pos) {
        if (pos >= text.size()) return 0;
        const QChar c = text.at(pos);
        return c < QLatin1Char('0') || c > QLatin1Char('9') ? 0 : c.unicode() - '0';
    };
    const int hours = digit(1) * 10 + digit(2);
    const int minutes = digit(4) * 10 + digit(5);
    if (hours > 23 || minutes > 59) return std::nullopt;
    // At 12:00 a typed 11:30 gives 1800. A typed 12:20 gives -1200 and is read as 11:20, so 2400;
    // a typed 18:00 gives -21600 and is read as yesterday's, so 64800.
    int age = nowSeconds - (hours * 3600 + minutes * 60);
    // A time within the hour ahead of the clock is taken from the hour before; one further
    // ahead was taken yesterday (adding the hour first would make it an hour too old).
    if (age < 0 && age >= -3600) age += 3600;
    if (age < 0) age += 86400;
    return age;
}

void LopTab::AgeOneSecond() {
    for (std::size_t i = 0; i < 6; ++i) {
        // A latitude of 0 marks a point as not set, here as in AutoDr and ResetEmptySlots, so a
        // slot without a complete line does not age.
        if (lines_.start[i].lat == 0 || lines_.end[i].lat == 0) continue;
        ++ages_[i];
        // Minutes are not carried into hours: 3725 seconds reads 62:05.
        pnAge_[i]->setText(QString::asprintf("%d:%02d", ages_[i] / 60, ages_[i] % 60));
    }
}

// Only the ticks are counted, not whether each slot holds a line, so an enabled button does not
// promise a fix; AutoDr tests the points itself.
void LopTab::UpdateDrButtons(bool drPanelVisible, bool positionSourceAlive) {
    int ticks = 0;
    for (QCheckBox* c : ckLop_) ticks += c->isChecked() ? 1 : 0;
    btnAutoDR->setEnabled(ticks >= 2);
    btnDrOff->setEnabled(drPanelVisible && positionSourceAlive);
}

// ---------------------------------------------------------------------------------------
// The fix and dead reckoning.

bool LopTab::AutoDr(bool /*byProgram*/) {
    // The result is true only when a fix was found and turned back into a position. Every earlier
    // exit leaves the EP symbol, dead reckoning and the log untouched.
    if (host_ == nullptr) return false;
    LopFixInput in;
    for (std::size_t i = 0; i < 6; ++i) {
        // A ticked box is not enough: a slot with an unset point, or one whose points cannot be
        // turned into pixels, is passed on as unticked.
        in.ticked[i] = ckLop_[i]->isChecked() && lines_.start[i].lat != 0 && lines_.end[i].lat != 0;
        // The pixels from the positions: the chart may have moved since the lines were drawn.
        if (!host_->PositionToPixel(lines_.start[i], in.first[i]) ||
            !host_->PositionToPixel(lines_.end[i], in.second[i]))
            in.ticked[i] = false;
    }
    in.ownShip = host_->OwnShipPixel();
    const LopFixResult fix = ComputeLopFix(in);
    // This comes before the test for a fix, so range boxes the result leaves unticked are cleared
    // even when none is found. Bearing boxes keep their ticks. WriteDrLog lists the ticked slots,
    // so the entry written below names the lines left after this step.
    for (std::size_t i = 3; i < 6; ++i)
        if (!fix.ticked[i] && ckLop_[i]->isChecked()) {
            ckLop_[i]->setChecked(false);
            lines_.ticked[i] = false;
        }
    if (!fix.found) return false;
    geodesy::UnitPoint position;
    if (!host_->PixelToPosition(fix.fix, position)) return false;
    host_->StoreEpSymbol(position);
    host_->StartDeadReckoning(position);
    host_->RedrawChart();
    WriteDrLog(DrLogEvent::AutoDrStart, position);
    return true;
}

void LopTab::btnMarkEPClick() {
    // The two EP buttons exclude each other: pressing one raises the other, whereas releasing one
    // leaves the other as it is. btnSetDRClick mirrors this.
    if (btnMarkEP->isChecked()) btnSetDR->setChecked(false);
    if (host_) host_->ArmEpPlacing(btnMarkEP->isChecked());
}

void LopTab::btnSetDRClick() {
    if (btnSetDR->isChecked()) btnMarkEP->setChecked(false);
    if (host_) host_->ArmEpPick(btnSetDR->isChecked());
}

bool LopTab::MarkEpDown() const { return btnMarkEP->isChecked(); }
bool LopTab::SelectEpDown() const { return btnSetDR->isChecked(); }

// One press of the button serves one symbol: the button goes up and placing is disarmed before the
// entry is written.
void LopTab::EpPlaced(const geodesy::UnitPoint& position) {
    btnMarkEP->setChecked(false);
    if (host_) host_->ArmEpPlacing(false);
    WriteDrLog(DrLogEvent::ManualEp, position);
}

void LopTab::EpPicked(const geodesy::UnitPoint& position) {
    btnSetDR->setChecked(false);
    if (host_) {
        host_->ArmEpPick(false);
        host_->StartDeadReckoning(position);
    }
    WriteDrLog(DrLogEvent::EpDrStart, position);
}

void LopTab::btnDrOffClick() {
    if (host_) host_->StopDeadReckoning();
    // No EP takes part in ending dead reckoning, so the entry carries the own ship's position.
    WriteDrLog(DrLogEvent::DrCancelled, OwnShipUnits());
}

// The order matters. The unfinished pick is given up while LopPickSlot still names it, and the
// lines are emptied before ResetEmptySlots, which touches only slots without a start point. With
// byNavigator false, finished lines therefore survive with their times and texts.
void LopTab::btnClearLopClick(bool byNavigator) {
    AbandonUnfinishedPick();
    if (byNavigator) {
        lines_.start = {};
        lines_.end = {};
        ages_ = {};
    }
    ResetEmptySlots();
    if (host_) host_->ReleaseBearingTool();
    btnAutoLop->setChecked(false);
    ckAutoDr->setEnabled(false);
    LopPickSlot = 0;
    if (byNavigator && host_) host_->RedrawChart();
}

void LopTab::ResetEmptySlots() {
    for (std::size_t i = 0; i < 6; ++i) {
        if (lines_.start[i].lat != 0) continue;
        btnLop_[i]->setChecked(false);
        ckLop_[i]->setChecked(false);
        lines_.ticked[i] = false;
        pnVal_[i]->clear();
        edTime_[i]->setText(QString());
        // setText does not reach edTimeChange, so the stored time is cleared by hand; the text
        // field below updates lines_ through textChanged.
        lines_.time[i].clear();
        pnAge_[i]->clear();
        edText_[i]->setText(QString::fromLatin1(kDefaultTexts[i]));
        edText_[i]->setFixedHeight(25);
    }
}

// Opening and closing both drop a half-taken line but keep finished ones. Closing also disarms
// both EP tools, so neither stays armed once the calculator is gone.
void LopTab::CalculatorShown(bool shown) {
    btnClearLopClick(false);
    if (shown) {
        ckAutoDr->setChecked(false);
        ckAutoDr->setEnabled(false);
        return;
    }
    btnMarkEP->setChecked(false);
    btnSetDR->setChecked(false);
    if (host_) {
        host_->ArmEpPlacing(false);
        host_->ArmEpPick(false);
    }
    for (QToolButton* b : btnLop_) b->setChecked(false);
    LopPickSlot = 0;
}

// ---------------------------------------------------------------------------------------
// The log.

bool LopTab::WriteDrLog(DrLogEvent event, const geodesy::UnitPoint& position) {
    // This works without a host too: the entry then keeps its default sensor position and goes to
    // the program folder.
    DrLogEntry entry;
    entry.event = event;
    entry.position = position;
    entry.cog = OwnShipState.cog1;
    entry.sog = OwnShipState.sog1;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &entry.local);
    for (std::size_t i = 0; i < 6; ++i) {
        // Value and age are logged as the labels show them at this moment; unticked slots are left
        // out.
        if (!ckLop_[i]->isChecked()) continue;
        entry.lines.push_back(
            {kLogNames[i], lines_.start[i], pnVal_[i]->text().toStdString(), pnAge_[i]->text().toStdString()});
    }
    if (host_) entry.sensorPosition = host_->SensorPosition();
    // The path and the entry's time stamp come from one clock reading, so they agree even around
    // midnight.
    const std::filesystem::path file =
        DrLogPath(host_ ? host_->WorkingFolder() : platform::ProgramFolder(), entry.local);
    std::string error;
    const bool written = AppendDrLogEntry(file, DrLogEntryText(entry), &error);
    if (!written) platform::Trace("file 001: " + error);
    if (host_) host_->LogWritten();
    return written;
}
