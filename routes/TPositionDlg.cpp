/*
 * Turns typed degrees, minutes and decimals of a minute into a chart position and leads the chart
 * tool through it. Showing the window fills the fields from the chart centre; after that a change
 * of text or hemisphere puts OkState at 1, and presses of the one button move it on from there.
 * Up-down presses go through Step, which writes box and field together, so they count as typing
 * too. EnteredPosition carries the accepted position from the centring press to the clicking
 * press. Requests to the main window go through Host(), which is usable before a host is
 * installed.
 */
#include "routes/TPositionDlg.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include "platform/libs/TypedNumber.h"
#include "routes/UpDownBox.h"

// Overwritten on each show and on each accepted centring press. The click in state 2 reads it
// again, so a write between the two presses would move the click.
geodesy::UnitPoint EnteredPosition;

namespace {

// These limits serve both the up-down maxima and the check in TypedPosition. With 179 whole
// degrees the largest longitude is 179 59.999, which stays below 180.
constexpr int kMaxLatDegrees = 85;
constexpr int kMaxLonDegrees = 179;

// One shared object of the base class, whose methods do nothing, so callers of Host() need no null
// test.
IPositionDlgHost& NullHost() {
    static IPositionDlgHost host;
    return host;
}

// The digits of a field; an empty field reads 0.
int FieldValue(const QLineEdit* field) {
    QString digits;
    // Separators and blanks of the input mask are skipped. The masks allow three digits at most,
    // so toInt cannot overflow.
    for (const QChar c : field->text()) {
        if (c.isDigit()) digits += c;
    }
    return digits.isEmpty() ? 0 : digits.toInt();
}

int DigitCount(const QLineEdit* field) {
    int n = 0;
    for (const QChar c : field->text()) n += c.isDigit() ? 1 : 0;
    return n;
}

}  // namespace

TPositionDlg::TPositionDlg(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TPositionDlg"));
    setWindowTitle(QStringLiteral("Enter position"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(2);
    auto field = [this](const char* name, const char* mask, int width) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setInputMask(QString::fromLatin1(mask));
        e->setFixedWidth(width);
        e->installEventFilter(this);
        // textChanged also fires for setText from code, so filling the fields in FormShow runs
        // this handler as well.
        connect(e, &QLineEdit::textChanged, this, [this] { edLatDegChange(); });
        return e;
    };
    auto upDown = [this](const char* name, int maximum) {
        auto* u = new UpDownBox(this, 0, maximum);
        u->setObjectName(QString::fromLatin1(name));
        return u;
    };
    auto hemisphere = [this](const char* name, const char* a, const char* b) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems({QString::fromLatin1(a), QString::fromLatin1(b)});
        c->installEventFilter(this);
        connect(c, &QComboBox::currentIndexChanged, this, [this] { edLatDegChange(); });
        return c;
    };
    // The leading space is a fixed character of the mask, which is why latitude degrees are
    // written with " %02d". A 0 in a mask permits a digit without requiring one, so fields may be
    // short or empty.
    edLatDeg = field("edLatDeg", " 00;_", 40);
    edLatMin = field("edLatMin", "00;_", 32);
    edLatDes = field("edLatDes", "000;_", 40);
    edNS = hemisphere("edNS", "N", "S");
    edLonDeg = field("edLonDeg", "000;_", 40);
    edLonMin = field("edLonMin", "00;_", 32);
    edLonDes = field("edLonDes", "000;_", 40);
    edEW = hemisphere("edEW", "E", "W");
    udLatDeg = upDown("udLatDeg", kMaxLatDegrees);
    udLatMin = upDown("udLatMin", 59);
    udLatDes = upDown("udLatDes", 999);
    udLonDeg = upDown("udLonDeg", kMaxLonDegrees);
    udLonMin = upDown("udLonMin", 59);
    udLonDes = upDown("udLonDes", 999);
    auto sign = [this](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    // Both rows hold ten widgets, the number of columns the button below spans.
    int c = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{edLatDeg, udLatDeg, sign("\u00B0"), edLatMin, udLatMin, sign("."),
                                                      edLatDes, udLatDes, sign("'"), edNS})
        grid->addWidget(w, 0, c++);
    c = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{edLonDeg, udLonDeg, sign("\u00B0"), edLonMin, udLonMin, sign("."),
                                                      edLonDes, udLonDes, sign("'"), edEW})
        grid->addWidget(w, 1, c++);
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    grid->addWidget(OKBtn, 2, 0, 1, 10);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

    // The handlers receive the proposed position and the direction. Step works out the value from
    // the field's text and sets the box to it.
    udLatDeg->onChanging = [this](int p, UpDownDirection d) { udLatDegChangingEx(p, d); };
    udLatMin->onChanging = [this](int p, UpDownDirection d) { udLatMinChangingEx(p, d); };
    udLatDes->onChanging = [this](int p, UpDownDirection d) { udLatDesChangingEx(p, d); };
    udLonDeg->onChanging = [this](int p, UpDownDirection d) { udLonDegChangingEx(p, d); };
    udLonMin->onChanging = [this](int p, UpDownDirection d) { udLonMinChangingEx(p, d); };
    udLonDes->onChanging = [this](int p, UpDownDirection d) { udLonDesChangingEx(p, d); };
}

// Looked up at each call, so the host may be set or changed after construction. The dialog does
// not own it: it must outlive the dialog or be cleared with SetHost.
IPositionDlgHost& TPositionDlg::Host() const { return host_ != nullptr ? *host_ : NullHost(); }

// The fields are refilled at each show, so digits typed before hiding are not kept.
void TPositionDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TPositionDlg::hideEvent(QHideEvent* event) {
    Host().WindowShown(false);
    QDialog::hideEvent(event);
}

// The text change passes through edLatDegChange, which is how a step with an up-down makes the
// position count as typed. The format must take exactly one int.
void TPositionDlg::ShowValue(QLineEdit* field, UpDownBox* box, int value, const char* format) {
    box->SetPosition(value);
    field->setText(QString::asprintf(format, value));
}

void TPositionDlg::FormShow() {
    EnteredPosition = Host().ChartCentre();
    const geodesy::LatLon at = geodesy::FromUnits(EnteredPosition);
    // To the nearest thousandth of a minute: the engine unit's truncation would show a
    // centre at 10 degrees as 09 59.999.
    auto split = [](double degrees, int& whole, int& minutes, int& thousandths) {
        // Rounding the whole angle before splitting lets a carry run through all three parts.
        // 59.5125 degrees gives 3570750, which splits into 59, 30 and 750. The sign is dropped
        // here and shown by the hemisphere box.
        const long long total = std::llround(std::fabs(degrees) * 60000.0);
        whole = static_cast<int>(total / 60000);
        minutes = static_cast<int>(total / 1000 % 60);
        thousandths = static_cast<int>(total % 1000);
    };
    int d = 0, m = 0, t = 0;
    split(at.lat, d, m, t);
    // Index 1 is the second text given to hemisphere() in the constructor, S or W. Zero shows as N
    // and E.
    edNS->setCurrentIndex(at.lat < 0 ? 1 : 0);
    ShowValue(edLatDeg, udLatDeg, d, " %02d");
    ShowValue(edLatMin, udLatMin, m, "%02d");
    ShowValue(edLatDes, udLatDes, t, "%03d");
    split(at.lon, d, m, t);
    edEW->setCurrentIndex(at.lon < 0 ? 1 : 0);
    ShowValue(edLonDeg, udLonDeg, d, "%03d");
    ShowValue(edLonMin, udLonMin, m, "%02d");
    ShowValue(edLonDes, udLonDes, t, "%03d");
    // The fields' changes above made the state 1; showing leaves nothing typed.
    OkState = 0;
    // The same signals may have put the centring caption on the button, so it is cleared together
    // with the state.
    OKBtn->setText(QString());
    Host().WindowShown(true);
}

// Shared by the six fields and both hemisphere boxes. An edit in state 2 or 3 falls back to 1, so
// the next press centres on the new position instead of clicking or finishing with the old one.
void TPositionDlg::edLatDegChange() {
    if (OkState == 1) return;
    OkState = 1;
    OKBtn->setText(QString::fromStdString(Host().CentreCaption()));
}

void TPositionDlg::Step(QLineEdit* field, UpDownBox* box, UpDownBox* larger, int wrapAt, const char* format,
                        int newPosition, UpDownDirection direction) {
    // The step starts from the text, not from the box, so digits typed since the last step are
    // taken into account.
    int v = FieldValue(field);
    // The field already shows the proposed value, for example 5 typed while the box stood at 4 and
    // was stepped up. The box catches up and the text stays.
    if (v == newPosition) {
        box->SetPosition(newPosition);
        return;
    }
    if (direction == UpDownDirection::Up) {
        ++v;
    } else if (direction == UpDownDirection::Down) {
        --v;
    } else if (larger != nullptr) {
        // A step without direction carries into the larger field.
        larger->stepBy(newPosition < 0 ? -1 : 1);
        // For minutes, a position of -1 steps the degrees down and shows 59; otherwise the degrees
        // step up and the minutes show 0.
        v = newPosition < 0 ? wrapAt - 1 : 0;
    } else {
        return;
    }
    // Up from 59 minutes gives 60 and becomes 0 here without touching the degrees; the carry
    // belongs to the branch without direction.
    if (larger != nullptr && v >= wrapAt) v = 0;
    // Below 0, and degrees beyond their range, an up-down stops at its end.
    v = std::clamp(v, 0, larger != nullptr ? wrapAt - 1 : box->Maximum());
    ShowValue(field, box, v, format);
}

// Degrees have no larger field, so the wrapAt of 0 is not used and the box maximum is the limit.
void TPositionDlg::udLatDegChangingEx(int p, UpDownDirection d) { Step(edLatDeg, udLatDeg, nullptr, 0, " %02d", p, d); }
void TPositionDlg::udLatMinChangingEx(int p, UpDownDirection d) {
    Step(edLatMin, udLatMin, udLatDeg, 60, "%02d", p, d);
}
void TPositionDlg::udLatDesChangingEx(int p, UpDownDirection d) {
    Step(edLatDes, udLatDes, udLatMin, 1000, "%03d", p, d);
}
void TPositionDlg::udLonDegChangingEx(int p, UpDownDirection d) { Step(edLonDeg, udLonDeg, nullptr, 0, "%03d", p, d); }
void TPositionDlg::udLonMinChangingEx(int p, UpDownDirection d) {
    Step(edLonMin, udLonMin, udLonDeg, 60, "%02d", p, d);
}
void TPositionDlg::udLonDesChangingEx(int p, UpDownDirection d) {
    Step(edLonDes, udLonDes, udLonMin, 1000, "%03d", p, d);
}

// Checks latitude before longitude and degrees before minutes, stopping at the first field out of
// range, so one press gives at most one message.
std::optional<geodesy::LatLon> TPositionDlg::TypedPosition() const {
    // A field beyond its range is refused by name, never clipped to the nearest value.
    auto value = [](const char* name, const QLineEdit* deg, int maxDeg, const QLineEdit* min,
                    const QLineEdit* des) -> std::optional<double> {
        const NumberField degrees{std::string(name) + " degrees", "\u00b0", 0, double(maxDeg), 0};
        const NumberField minutes{std::string(name) + " minutes", "'", 0, 59, 0};
        if (FieldValue(deg) > maxDeg) {
            RefuseTypedNumber(degrees, deg->text().trimmed().toStdString());
            return std::nullopt;
        }
        if (FieldValue(min) > 59) {
            RefuseTypedNumber(minutes, min->text().trimmed().toStdString());
            return std::nullopt;
        }
        const int k = DigitCount(des);
        double v = FieldValue(deg) + FieldValue(min) / 60.0;
        // The divisor follows the number of digits: 59, 30 and "75" give 59 + 0.5 + 75 / 6000 =
        // 59.5125 degrees, the same as "750" would.
        if (k > 0) v += FieldValue(des) / (std::pow(10.0, k) * 60.0);
        return v;
    };
    const auto lat = value("Latitude", edLatDeg, kMaxLatDegrees, edLatMin, edLatDes);
    if (!lat) return std::nullopt;
    const auto lon = value("Longitude", edLonDeg, kMaxLonDegrees, edLonMin, edLonDes);
    if (!lon) return std::nullopt;
    geodesy::LatLon p;
    // The sign hangs on the item texts set in the constructor; changing S or W there without
    // changing it here would lose the southern or western sign.
    p.lat = edNS->currentText() == QStringLiteral("S") ? -*lat : *lat;
    p.lon = edEW->currentText() == QStringLiteral("W") ? -*lon : *lon;
    return p;
}

// Each press does the work of the current state. State 0 does nothing, so OK has no effect until
// something is typed or stepped.
void TPositionDlg::OKBtnClick() {
    switch (OkState) {
        case 3:
            Host().FinishTool();
            OkState = 0;
            OKBtn->setText(QString());
            break;
        case 2:
            Host().RequestPointerRecentre();
            Host().ClickChartAt(EnteredPosition);
            OkState = 3;
            OKBtn->setText(QString::fromStdString(Host().FinishCaption()));
            break;
        case 1: {
            const std::optional<geodesy::LatLon> typed = TypedPosition();
            if (!typed) return;  // refused with a message; the fields stay for mending
            Host().StopFollowingShip();
            EnteredPosition = geodesy::ToUnits(*typed);
            // The host is told of a re-centring only when the chart really moved, since
            // CentreChartOn returns false for an unchanged centre.
            if (Host().CentreChartOn(EnteredPosition)) Host().ChartRecentred();
            Host().RequestPointerRecentre();
            // Without a waiting tool the state stays 1 and the caption stays too, so another press
            // centres again.
            if (Host().ToolWaitsForClick()) {
                OkState = 2;
                OKBtn->setText(QString::fromStdString(Host().ClickCaption()));
            }
            break;
        }
        default:
            break;
    }
}

void TPositionDlg::keyPressEvent(QKeyEvent* event) {
    // Taken before QDialog sees the key, because its own Esc handling would reject the dialog
    // without going through the host.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Insert) {
        Host().ClosePositionWindow();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPositionDlg::eventFilter(QObject* watched, QEvent* event) {
    // Key preview: Esc and Insert close the window from any field.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Insert) {
            Host().ClosePositionWindow();
            // Returning true consumes the key, so it reaches neither the field nor keyPressEvent
            // and the host is asked once.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPositionDlg::wheelEvent(QWheelEvent* event) {
    // One step per wheel event whatever the size of the turn, applied to the field with keyboard
    // focus and not to the one under the pointer.
    const int step = event->angleDelta().y() > 0 ? 1 : -1;
    const std::pair<QLineEdit*, UpDownBox*> pairs[] = {{edLatDeg, udLatDeg}, {edLatMin, udLatMin},
                                                       {edLatDes, udLatDes}, {edLonDeg, udLonDeg},
                                                       {edLonMin, udLonMin}, {edLonDes, udLonDes}};
    for (const auto& [edit, box] : pairs) {
        if (edit->hasFocus()) box->stepBy(step);
    }
    event->accept();
}
