/*
 * Builds the calculator's window and works its sums. Typed texts are read into WGS 84 positions,
 * the geodesy functions work on those, and the results go back as texts, which serve as input for
 * the next calculation. btnCalcDistClick goes from two positions to distance and bearing and
 * btnCalcToClick the other way; both set distance_ and bearing_ and end in RecomputeTime, which
 * moves the arrival time. Once the boxes are connected, writing a date, time or datum from code
 * would start their handlers, so such writes stand under writingTimes_ or a signal blocker. The
 * host may be null, and then the chart actions do nothing.
 */
#include "routes/TMarCalc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "frame/core/DateTexts.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TypedPosition.h"
#include "platform/geodesy/Datums.h"
#include "platform/libs/MessageBox.h"
#include "platform/libs/TypedNumber.h"
#include "routes/LopTab.h"

namespace {

// Hands the widget back, so that it can be created, named and stored in one expression. The names
// matter beyond display: ckMeterClick finds the unit labels by them.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The format must hold exactly one conversion for a double. asprintf writes a decimal point
// whatever the locale, so Number can read the text back.
QString Format(const char* format, double value) { return QString::asprintf(format, value); }

// A number typed into an edit ("C" convention, a comma taken as the point); 0 when empty.
double Number(const QLineEdit* edit) {
    QString t = edit->text().trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace

// The order matters: all widgets exist before the first calculation, and the start values are
// written before the signals are connected, so filling the boxes starts no handler.
TMarCalc::TMarCalc(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TMarCalc"));
    setWindowTitle(QStringLiteral("Maritime calculations"));
    auto* outer = new QVBoxLayout(this);
    tabs_ = Named(new QTabWidget(this), "pcCalc");
    outer->addWidget(tabs_);
    auto* page = Named(new QWidget(tabs_), "tsCalc");
    tabs_->addTab(page, QStringLiteral("Calculations"));
    lop_ = new LopTab(tabs_);
    tabs_->addTab(lop_, QStringLiteral("  LOP"));
    // The page's boxes stand in one frame that carries the calculator's name.
    auto* pageLayout = new QVBoxLayout(page);
    auto* calc = Named(new QGroupBox(QStringLiteral("Maritime calculations"), page), "gbCalc");
    pageLayout->addWidget(calc);
    auto* grid = new QGridLayout(calc);
    // From here on page means the frame. The lambda below captures page by reference, so the
    // position edits and the group boxes become children of the frame and not of the tab page.
    page = calc;

    const auto positionEdit = [&](const char* name, bool longitude) {
        auto* e = Named(new QLineEdit(page), name);
        // Written with 13 characters by PositionText; typed with blanks between the parts
        // it may be longer, and no typed letter is cut off.
        e->setMaxLength(20);
        e->setPlaceholderText(longitude ? QStringLiteral("000°00.000' E") : QStringLiteral(" 00°00.000' N"));
        return e;
    };
    auto* from = Named(new QGroupBox(QStringLiteral("From"), page), "gbFrom");
    auto* fromGrid = new QGridLayout(from);
    edFromLat = positionEdit("edFromLat", false);
    edFromLon = positionEdit("edFromLon", true);
    btnShowFrom = Named(new QPushButton(QStringLiteral("Pan to pos."), from), "btnShowFrom");
    btnCenterFrom = Named(new QPushButton(QStringLiteral("Chart center"), from), "btnCenterFrom");
    cbFromDatum = Named(new QComboBox(from), "cbFromDatum");
    fromGrid->addWidget(edFromLat, 0, 0);
    fromGrid->addWidget(edFromLon, 1, 0);
    fromGrid->addWidget(btnShowFrom, 0, 1);
    fromGrid->addWidget(btnCenterFrom, 1, 1);

    auto* dist = Named(new QGroupBox(QStringLiteral("Dist / brg."), page), "gbDist");
    auto* distGrid = new QGridLayout(dist);
    rbRL = Named(new QRadioButton(QStringLiteral("RL"), dist), "rbRL");
    rbGC = Named(new QRadioButton(QStringLiteral("GC"), dist), "rbGC");
    edLoxDst = Named(new QLineEdit(dist), "edLoxDst");
    edLoxBrg = Named(new QLineEdit(dist), "edLoxBrg");
    edGcDst = Named(new QLineEdit(dist), "edGcDst");
    edGcBrg = Named(new QLineEdit(dist), "edGcBrg");
    edRetBrg = Named(new QLineEdit(dist), "edRetBrg");
    edRetBrg->setReadOnly(true);
    ckMeter = Named(new QCheckBox(QStringLiteral("meter"), dist), "ckMeter");
    btnCalcDist = Named(new QPushButton(QStringLiteral("Calculate"), dist), "btnCalcDist");
    auto* unit1 = Named(new QLabel(QStringLiteral("NM"), dist), "lbLoxUnit");
    auto* unit2 = Named(new QLabel(QStringLiteral("NM"), dist), "lbGcUnit");
    distGrid->addWidget(rbRL, 0, 0);
    distGrid->addWidget(edLoxDst, 0, 1);
    distGrid->addWidget(unit1, 0, 2);
    distGrid->addWidget(edLoxBrg, 0, 3);
    distGrid->addWidget(rbGC, 1, 0);
    distGrid->addWidget(edGcDst, 1, 1);
    distGrid->addWidget(unit2, 1, 2);
    distGrid->addWidget(edGcBrg, 1, 3);
    distGrid->addWidget(ckMeter, 2, 0);
    distGrid->addWidget(new QLabel(QStringLiteral("ret."), dist), 2, 2);
    distGrid->addWidget(edRetBrg, 2, 3);
    distGrid->addWidget(btnCalcDist, 3, 3);

    auto* to = Named(new QGroupBox(QStringLiteral("To"), page), "gbTo");
    auto* toGrid = new QGridLayout(to);
    edToLat = positionEdit("edToLat", false);
    edToLon = positionEdit("edToLon", true);
    btnShowTo = Named(new QPushButton(QStringLiteral("Pan"), to), "btnShowTo");
    btnCenterTo = Named(new QPushButton(QStringLiteral("Center"), to), "btnCenterTo");
    btnCalcTo = Named(new QPushButton(QStringLiteral("Calculate"), to), "btnCalcTo");
    cbToDatum = Named(new QComboBox(to), "cbToDatum");
    toGrid->addWidget(edToLat, 0, 0);
    toGrid->addWidget(edToLon, 1, 0);
    toGrid->addWidget(btnShowTo, 0, 1);
    toGrid->addWidget(btnCenterTo, 1, 1);
    toGrid->addWidget(btnCalcTo, 2, 1);

    auto* time = Named(new QGroupBox(QStringLiteral("Time"), page), "gbTime");
    auto* timeGrid = new QGridLayout(time);
    dtFromD = Named(new QDateEdit(time), "dtFromD");
    dtFromT = Named(new QTimeEdit(time), "dtFromT");
    dtToD = Named(new QDateEdit(time), "dtToD");
    dtToT = Named(new QTimeEdit(time), "dtToT");
    for (QDateEdit* d : {dtFromD, dtToD}) d->setDisplayFormat(QString::fromLatin1(kDateFormat));
    for (QTimeEdit* t : {dtFromT, dtToT}) t->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    edSpeed = Named(new QLineEdit(QStringLiteral("10.0"), time), "edSpeed");
    edDistTime = Named(new QLineEdit(time), "edDistTime");
    edDistTime->setReadOnly(true);
    timeGrid->addWidget(dtFromD, 0, 0);
    timeGrid->addWidget(dtFromT, 0, 1);
    timeGrid->addWidget(Named(new QLabel(QStringLiteral("Speed"), time), "txSpeed"), 1, 0);
    timeGrid->addWidget(edSpeed, 1, 1);
    timeGrid->addWidget(new QLabel(QStringLiteral("kn"), time), 1, 2);
    timeGrid->addWidget(edDistTime, 2, 0, 1, 2);
    timeGrid->addWidget(dtToD, 3, 0);
    timeGrid->addWidget(dtToT, 3, 1);

    grid->addWidget(from, 0, 0);
    grid->addWidget(dist, 0, 1);
    grid->addWidget(to, 1, 0);
    grid->addWidget(time, 1, 1);
    // The geodetic datums of the two positions.
    auto* datum = Named(new QGroupBox(QStringLiteral("Datum"), page), "gbDatum");
    auto* datumRow = new QHBoxLayout(datum);
    // The two lists were created under the From and To boxes but not placed in their grids; here
    // they move together into the datum box.
    cbFromDatum->setParent(datum);
    cbToDatum->setParent(datum);
    datumRow->addWidget(cbFromDatum);
    datumRow->addWidget(cbToDatum);
    grid->addWidget(datum, 2, 0, 1, 2);

    // The edits as wide as the longest text each shows, the datum lists narrower than the
    // longest datum name (the list drops down as wide as its names): the window keeps
    // to a part of a 1280-pixel chart that leaves the own ship in sight.
    const auto fitTo = [](QLineEdit* edit, const char* widest) {
        const QFontMetrics metrics(edit->font());
        // Two average characters and 8 pixels are added to the text's width, as room for the
        // edit's frame and margins.
        edit->setFixedWidth(metrics.horizontalAdvance(QString::fromUtf8(widest)) + 2 * metrics.averageCharWidth() + 8);
    };
    for (QLineEdit* e : {edFromLat, edFromLon, edToLat, edToLon}) fitTo(e, "000°00.000' W");
    for (QLineEdit* e : {edLoxDst, edGcDst}) fitTo(e, "00000.000");
    for (QLineEdit* e : {edLoxBrg, edGcBrg, edRetBrg, edSpeed}) fitTo(e, "000.0");
    for (QComboBox* c : {cbFromDatum, cbToDatum}) {
        // With this policy the width follows the 18 characters set below and not the longest
        // entry.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(18);
    }
    // Datum numbers start at 1 and list indexes at 0. Both lists must be filled in number order
    // without gaps, because ApplyDatumCorrection gets the number back by adding 1 to the index.
    for (int n = 1; n <= geodesy::DatumCount(); ++n) {
        const QString name = QString::fromStdString(geodesy::GeodeticDatumName(n));
        cbFromDatum->addItem(name);
        cbToDatum->addItem(name);
    }
    cbFromDatum->setMaxVisibleItems(15);
    cbToDatum->setMaxVisibleItems(15);
    // Index 1 is datum number 2. showEvent returns both lists to this same entry.
    cbFromDatum->setCurrentIndex(1);
    cbToDatum->setCurrentIndex(1);
    // The edits need readable positions before rbRLClick below, which reads all four; an empty
    // edit would bring up the refusal message while the window is still being built.
    edFromLat->setText(PositionText(0, false));
    edFromLon->setText(PositionText(0, true));
    edToLat->setText(PositionText(0, false));
    edToLon->setText(PositionText(0, true));
    rbRL->setChecked(true);
    // setChecked does not send clicked, so the handler is called directly to set which edits are
    // read-only and to work the first result.
    rbRLClick();
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateEdit* d : {dtFromD, dtToD}) d->setDate(now.date());
    for (QTimeEdit* t : {dtFromT, dtToT}) t->setTime(now.time());

    // clicked and textEdited come from the user's action only, so setText and setChecked in the
    // code do not start these handlers. The index, date and time signals also come from program
    // changes, which therefore need a guard.
    connect(btnCalcDist, &QPushButton::clicked, this, [this] { btnCalcDistClick(); });
    connect(btnCalcTo, &QPushButton::clicked, this, [this] { btnCalcToClick(); });
    connect(rbRL, &QRadioButton::clicked, this, [this] { rbRLClick(); });
    connect(rbGC, &QRadioButton::clicked, this, [this] { rbRLClick(); });
    connect(ckMeter, &QCheckBox::clicked, this, [this] { ckMeterClick(); });
    connect(btnShowFrom, &QPushButton::clicked, this, [this] { btnShowFromClick(); });
    connect(btnCenterFrom, &QPushButton::clicked, this, [this] { btnCenterFromClick(); });
    connect(btnShowTo, &QPushButton::clicked, this, [this] { btnShowToClick(); });
    connect(btnCenterTo, &QPushButton::clicked, this, [this] { btnCenterToClick(); });
    // A change of either datum keeps the distance and bearing and works the To position anew,
    // overwriting its texts. The From text stays as typed and is read in the datum now chosen.
    connect(cbFromDatum, &QComboBox::currentIndexChanged, this, [this] { btnCalcToClick(); });
    connect(cbToDatum, &QComboBox::currentIndexChanged, this, [this] { btnCalcToClick(); });
    connect(edSpeed, &QLineEdit::textEdited, this, [this] { edSpeedChange(); });
    connect(dtFromD, &QDateEdit::dateChanged, this, [this] { FromTimeChanged(); });
    connect(dtFromT, &QTimeEdit::timeChanged, this, [this] { FromTimeChanged(); });
    connect(dtToD, &QDateEdit::dateChanged, this, [this] { ToTimeChanged(); });
    connect(dtToT, &QTimeEdit::timeChanged, this, [this] { ToTimeChanged(); });
}

QString TMarCalc::PositionText(double degrees, bool longitude) {
    // The sign goes only into the hemisphere letter; zero is written as N or E. The size is not
    // limited here, so the caller passes degrees within the normal range.
    const double whole = std::fabs(degrees);
    // Whole thousandths of a minute, truncated as the position read-outs are.
    long long thousandths = static_cast<long long>(std::floor(whole * 60000.0 + 1e-6));
    // Degrees and minutes are split from one whole number, so the minutes cannot come out as
    // 60.000. Example: longitude -10.26 gives 615600 thousandths, that is 10 degrees and a rest of
    // 15600, written "010°15.600' W". The 1e-6 added above keeps a product that falls a hair below
    // a whole thousandth from losing it.
    const long long deg = thousandths / 60000;
    const double minutes = static_cast<double>(thousandths % 60000) / 1000.0;
    const QChar hemi = longitude ? (degrees < 0 ? QLatin1Char('W') : QLatin1Char('E'))
                                 : (degrees < 0 ? QLatin1Char('S') : QLatin1Char('N'));
    return longitude ? QString::asprintf("%03lld°%06.3f' ", deg, minutes) + hemi
                     : QString::asprintf(" %02lld°%06.3f' ", deg, minutes) + hemi;
}

std::optional<double> TMarCalc::PositionValue(const QString& text, bool longitude) {
    std::int32_t units = 0;
    switch (ParseTypedPosition(text, longitude, units)) {
        case TypedPositionKind::Position:
            // A unit is a ten-thousandth of a minute, so a degree has 60 * 10000 = 600000 of them:
            // 35700000 units are 59.5 degrees.
            return units / 600000.0;
        case TypedPositionKind::Zero:
            // A typed zero is the equator or the prime meridian; an empty field is nothing.
            if (HasDigit(text)) return 0.0;
            return std::nullopt;
        case TypedPositionKind::Bad:
            break;
    }
    return std::nullopt;
}

geodesy::LatLon TMarCalc::ApplyDatumCorrection(const geodesy::LatLon& p, int listIndex, bool towardsWgs84) {
    // Starting from p means that a conversion which writes nothing leaves the position unchanged,
    // since the calls' results are not looked at.
    geodesy::LatLon out = p;
    const int number = listIndex + 1;
    if (towardsWgs84)
        geodesy::DatumToWgs84(number, p, &out);
    else
        geodesy::Wgs84ToDatum(number, p, &out);
    return out;
}

bool TMarCalc::ReadCalculatorPositions(bool withTo) {
    struct Field {
        QLineEdit* edit;
        bool longitude;
        std::optional<double> value;
    } fields[] = {{edFromLat, false, {}}, {edFromLon, true, {}}, {edToLat, false, {}}, {edToLon, true, {}}};
    for (Field& f : fields) {
        // A skipped To field keeps an empty value, which must not be dereferenced; the second
        // withTo test below sees to that.
        if (!withTo && (f.edit == edToLat || f.edit == edToLon)) continue;
        f.value = PositionValue(f.edit->text(), f.longitude);
        if (f.value) continue;
        // Nothing is worked from a position that cannot be read: the officer is told why
        // and finds the field ready to type again.
        ShowMessageBox(TypedPositionRefusal(f.edit->text(), f.longitude), NumberRefusalWordsInUse().caption,
                       BoxIcon::Warning);
        f.edit->setFocus();
        f.edit->selectAll();
        return false;
    }
    // Reached only when each field asked for could be read, so a refusal leaves the positions of
    // the last good reading in place. Without withTo the old To position stays as well.
    enteredFrom_ = {*fields[0].value, *fields[1].value};
    from_ = ApplyDatumCorrection(enteredFrom_, cbFromDatum->currentIndex(), true);
    if (withTo) {
        enteredTo_ = {*fields[2].value, *fields[3].value};
        to_ = ApplyDatumCorrection(enteredTo_, cbToDatum->currentIndex(), true);
    }
    return true;
}

double TMarCalc::Speed() const {
    const double v = Number(edSpeed);
    // The callers divide by this value, so it must stay above 0. An empty or unreadable speed
    // arrives here as 0 and gets the least speed.
    return v > 0.0 ? v : kLeastSpeed;
}

// Works both methods at once from the texts, whichever is selected; the selection only decides
// which result goes into distance_ and bearing_.
void TMarCalc::btnCalcDistClick() {
    if (!ReadCalculatorPositions()) return;
    const geodesy::Inverse gc = geodesy::GreatCircleInverse(from_, to_);
    const geodesy::Inverse rl = geodesy::RhumbInverse(from_, to_);
    if (ckMeter->isChecked()) {
        const double rlm = rl.distanceNm * kMetresPerNm, gcm = gc.distanceNm * kMetresPerNm;
        // Above 100000 m both distances are shown in kilometres, marked by a trailing point that
        // the reading code relies on. Example: 250 NM are 462963 m, shown as "463." and read back
        // as 463000 m or 250.02 NM. The rhumb-line distance decides for both edits, so they share
        // one unit.
        if (rlm > 100000.0) {
            edLoxDst->setText(Format("%.f", rlm * 0.001) + QLatin1Char('.'));
            edGcDst->setText(Format("%.f", gcm * 0.001) + QLatin1Char('.'));
        } else {
            edLoxDst->setText(Format("%.f", rlm));
            edGcDst->setText(Format("%.f", gcm));
        }
    } else {
        // Fewer decimals for longer distances: 123.456 is shown as 123.46 and 1234.56 as 1234.6.
        // The rhumb-line distance again picks the format for both.
        const char* f = rl.distanceNm > 10000  ? "%0.f"
                        : rl.distanceNm > 1000 ? "%.1f"
                        : rl.distanceNm > 100  ? "%.2f"
                                               : "%.3f";
        edLoxDst->setText(Format(f, rl.distanceNm));
        edGcDst->setText(Format(f, gc.distanceNm));
    }
    edGcBrg->setText(Format("%05.1f", gc.courseDeg));
    edLoxBrg->setText(Format("%05.1f", rl.courseDeg));
    // The return bearing is the reverse of the rhumb-line course, also when GC is selected. Course
    // 270 gives 450, and the remainder by 360 is 090.0.
    edRetBrg->setText(Format("%05.1f", std::fmod(rl.courseDeg + 180.0, 360.0)));
    // The selected method's values as shown (a metre value back in NM).
    const bool rhumb = rbRL->isChecked();
    const QLineEdit* d = rhumb ? edLoxDst : edGcDst;
    // In metres the value is taken from the shown text, so it carries the rounding of the display;
    // a trailing point means kilometres.
    distance_ = ckMeter->isChecked()
                    ? (d->text().endsWith(QLatin1Char('.')) ? Number(d) * 1000.0 : Number(d)) / kMetresPerNm
                    : Number(d);
    // Tiny values are shown with three decimals only; keep the exact one for the time.
    if (!ckMeter->isChecked()) distance_ = rhumb ? rl.distanceNm : gc.distanceNm;
    // The bearing is the shown one with one decimal, so 45.678 goes on as 45.7.
    bearing_ = Number(rhumb ? edLoxBrg : edGcBrg);
    RecomputeTime();
}

void TMarCalc::btnCalcToClick() {
    // The To position is worked out here: only the From position is read.
    if (!ReadCalculatorPositions(false)) return;
    const bool rhumb = rbRL->isChecked();
    // Only the selected method's edits count. An empty or unreadable distance is 0, which puts To
    // on From.
    double d = Number(rhumb ? edLoxDst : edGcDst);
    if (ckMeter->isChecked()) {
        const QLineEdit* e = rhumb ? edLoxDst : edGcDst;
        // The same trailing-point rule as in btnCalcDistClick, and it holds for typed text too:
        // "463." means 463 km, while "463" means 463 m.
        d = (e->text().endsWith(QLatin1Char('.')) ? d * 1000.0 : d) / kMetresPerNm;
    }
    distance_ = d;
    bearing_ = Number(rhumb ? edLoxBrg : edGcBrg);
    to_ = rhumb ? geodesy::RhumbDirect(from_, bearing_, distance_)
                : geodesy::GreatCircleDirect(from_, bearing_, distance_);
    // The result is in WGS 84 and is turned back into the To datum for display. to_ keeps full
    // precision until the To texts, cut to thousandths of a minute, are next read.
    enteredTo_ = ApplyDatumCorrection(to_, cbToDatum->currentIndex(), false);
    edToLat->setText(PositionText(enteredTo_.lat, false));
    edToLon->setText(PositionText(enteredTo_.lon, true));
    RecomputeTime();
}

// Serves both radio buttons. Only the selected method's edits can be typed in, matching what
// btnCalcToClick reads. The calculation at the end replaces typed distances and bearings with
// those between the two positions.
void TMarCalc::rbRLClick() {
    const bool rhumb = rbRL->isChecked();
    edLoxDst->setReadOnly(!rhumb);
    edLoxBrg->setReadOnly(!rhumb);
    edGcDst->setReadOnly(rhumb);
    edGcBrg->setReadOnly(rhumb);
    btnCalcDistClick();
}

void TMarCalc::ckMeterClick() {
    const QString unit = ckMeter->isChecked() ? QStringLiteral("mtr") : QStringLiteral("NM");
    // The unit labels have no members, so they are found by object name; renaming them in the
    // constructor would leave the unit text unchanged here. The search covers the LOP tab's labels
    // as well, hence the name test.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->objectName() == QLatin1String("lbLoxUnit") || l->objectName() == QLatin1String("lbGcUnit"))
            l->setText(unit);
    // The distances are worked again from the positions instead of converting the shown numbers,
    // which would add up rounding.
    btnCalcDistClick();
}

// Keeps the start time and moves the end time by distance_ over speed: 100 NM at 10 kn are 36000
// s, so the end is 10 hours after the start.
void TMarCalc::RecomputeTime() {
    const double speed = Speed();
    // The duration text gets the speed as typed, 0 included, while the end time below uses
    // Speed(), which is never 0.
    edDistTime->setText(
        QString::fromStdString(FormatDuration(static_cast<float>(distance_), static_cast<float>(Number(edSpeed)))));
    const QDateTime start(dtFromD->date(), dtFromT->time());
    const double seconds = distance_ / speed * 3600.0;
    // The limit of 3.0e11 seconds, about 9500 years, keeps the cast within the integer's range. It
    // can be reached: 10800 NM at the least speed would be 3.9e11 s.
    const QDateTime end = start.addSecs(static_cast<qint64>(std::min(seconds, 3.0e11)));
    // setDate and setTime each send a change signal. Without the flag, ToTimeChanged could run
    // between the two and work a new start from a half-written end.
    writingTimes_ = true;
    dtToD->setDate(end.date());
    dtToT->setTime(end.time());
    writingTimes_ = false;
}

void TMarCalc::FromTimeChanged() {
    if (writingTimes_) return;
    // Only a change made in the start boxes themselves counts, so one of them must have the focus.
    if (!dtFromD->hasFocus() && !dtFromT->hasFocus()) return;
    RecomputeTime();
}

// The reverse of RecomputeTime: a typed end time stays and the start moves. With 80 NM at 10 kn,
// an end of 18:00 gives a start of 10:00. The distance and speed are left alone.
void TMarCalc::ToTimeChanged() {
    if (writingTimes_) return;
    if (!dtToD->hasFocus() && !dtToT->hasFocus()) return;
    const QDateTime end(dtToD->date(), dtToT->time());
    const QDateTime start = end.addSecs(-static_cast<qint64>(std::min(distance_ / Speed() * 3600.0, 3.0e11)));
    // The flag keeps FromTimeChanged from moving the end that was just typed.
    writingTimes_ = true;
    dtFromD->setDate(start.date());
    dtFromT->setTime(start.time());
    writingTimes_ = false;
}

void TMarCalc::edSpeedChange() { RecomputeTime(); }

void TMarCalc::btnShowFromClick() {
    // Only From is read, so an unreadable To text does not stop the pan. The reading comes first,
    // so it is done and a bad text reported even without a host. The chart is given the WGS 84
    // position.
    if (ReadCalculatorPositions(false) && host_) host_->CentreChartOn(from_);
}

void TMarCalc::btnShowToClick() {
    // Reads both positions, so From must be readable too before the chart moves to To.
    if (ReadCalculatorPositions() && host_) host_->CentreChartOn(to_);
}

void TMarCalc::btnCenterFromClick() {
    if (!host_) return;
    // With no chart centre the edits keep their texts. Only the texts change here; positions and
    // results follow at the next calculation.
    if (const auto c = host_->ChartCentre()) {
        edFromLat->setText(PositionText(c->lat, false));
        edFromLon->setText(PositionText(c->lon, true));
    }
}

void TMarCalc::btnCenterToClick() {
    if (!host_) return;
    if (const auto c = host_->ChartCentre()) {
        edToLat->setText(PositionText(c->lat, false));
        edToLon->setText(PositionText(c->lon, true));
    }
}

// Starts afresh at each showing: results emptied, both times set to now, From at the own ship.
// Nothing worked out before the window was hidden is kept, apart from the position texts when
// there is no host.
void TMarCalc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect p = parentWidget()->geometry();
        // frameGeometry includes the title bar and borders, so the whole window stands at the
        // parent's lower left.
        move(p.left(), p.bottom() - frameGeometry().height());
    }
    // Emptied distance and bearing edits read as 0, so btnCalcToClick below puts To on From and
    // sets the end time equal to the start.
    for (QLineEdit* e : {edLoxDst, edLoxBrg, edGcDst, edGcBrg, edRetBrg}) e->clear();
    const QDateTime now = QDateTime::currentDateTime();
    writingTimes_ = true;
    for (QDateEdit* d : {dtFromD, dtToD}) d->setDate(now.date());
    for (QTimeEdit* t : {dtFromT, dtToT}) t->setTime(now.time());
    writingTimes_ = false;
    {
        // Without the blockers an index change would run btnCalcToClick at once, before the own
        // ship's position has been written to the From edits.
        const QSignalBlocker a(cbFromDatum), b(cbToDatum);
        cbFromDatum->setCurrentIndex(1);
        cbToDatum->setCurrentIndex(1);
    }
    rbRL->setChecked(true);
    if (host_) {
        const geodesy::LatLon own = host_->OwnShipPosition();
        edFromLat->setText(PositionText(own.lat, false));
        edFromLon->setText(PositionText(own.lon, true));
        edSpeed->setText(Format("%.1f", host_->SpeedOverGround()));
        host_->CalculatorShown(true);
    }
    // Must come after the edits, datums, method and speed are set, because it reads all of them.
    btnCalcToClick();
    lop_->CalculatorShown(true);
}

// Tells the host and the LOP tab however the window was hidden, by Escape or by code, so both
// notices of showEvent are matched.
void TMarCalc::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (host_) host_->CalculatorShown(false);
    lop_->CalculatorShown(false);
}

void TMarCalc::RecordLopTime() { lop_->RecordLopTime(); }

void TMarCalc::SetOpticalBearing(int device, double bearing) { lop_->SetOpticalBearing(device, bearing); }

void TMarCalc::WriteDrLog(int event, std::int32_t lon, std::int32_t lat) {
    // Checked before the cast, so that no value outside the four events reaches the enumeration;
    // other numbers are dropped silently.
    if (event < 1 || event > 4) return;
    lop_->WriteDrLog(static_cast<DrLogEvent>(event), {lon, lat});
}

void TMarCalc::keyPressEvent(QKeyEvent* event) {
    // Escape is taken here and only hides the window, which brings hideEvent; QDialog would treat
    // it as a rejected dialog and send the matching signals. Other keys keep QDialog's handling.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}
