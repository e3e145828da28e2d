/*
 * Builds, lays out and fills the controls of the route panel, in a full and a compact form.
 * BuildWpPanelControls creates or re-places the labels, boxes and two painted widgets.
 * LayOutWpPanel then shows one form and fits the panel height to it, and ShowMonitorReadouts
 * writes each set of values into both forms. The functions share no pointers: they find controls
 * by object name below the widget given, so a renamed control simply stops being updated. Build
 * before laying out, because the compact form gets its final height while it is built.
 */
#include "routes/WpPanelView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "chartdisplay/OverlayColors.h"
#include "platform/widgets/ReadoutName.h"

namespace {

// Looks the label up by name first, so that a second build re-places the existing label and does
// not stack another on top. The search goes through all levels below the parent, not only its
// direct children.
QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h = 18) {
    auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    if (label == nullptr) {
        label = new QLabel(parent);
        label->setObjectName(QString::fromLatin1(name));
    }
    // Plain text keeps Qt from reading markup in names that come from outside, such as "<b>" in a
    // route name.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, w, h);
    return label;
}

// Works as MakeLabel does: an existing box of that name is kept with its contents and only gets
// the new geometry.
QGroupBox* MakeBox(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* box = parent->findChild<QGroupBox*>(QString::fromLatin1(name));
    if (box == nullptr) {
        box = new QGroupBox(parent);
        box->setObjectName(QString::fromLatin1(name));
    }
    box->setGeometry(x, y, w, h);
    return box;
}

// A name without a label below the panel is passed over, so a panel with only one form built can
// be filled too.
void SetText(QWidget* panel, const char* name, const std::string& text) {
    if (auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name)))
        label->setText(QString::fromStdString(text));
}

// Shows the cross-track readout's name in the unit of its value.
void ShowCrossTrackUnit(QWidget* panel, bool metres) {
    // Both name labels lie on the one cross-track readout, and exactly one is to be shown. The
    // hidden flag of lbXTEm tells which unit is shown now, so nothing is done while the unit stays
    // the same. isHidden() is asked, not isVisible(), because a label in a form that is itself
    // hidden is never visible.
    auto* nm = panel->findChild<QLabel*>(QStringLiteral("lbXTE"));
    auto* m = panel->findChild<QLabel*>(QStringLiteral("lbXTEm"));
    if (nm == nullptr || m == nullptr || m->isHidden() != metres) return;
    nm->setVisible(!metres);
    m->setVisible(metres);
    // The name just shown is fitted again on the change of unit, as it was hidden until now.
    FitReadoutName(metres ? m : nm);
}

// The compact form's readouts take the full form's names (in the language in use) as hints.
void NameCompactReadouts(QWidget* panel, bool metres) {
    // The cross-track hint follows the unit: its source is whichever of the two name labels
    // belongs to the value shown.
    const std::pair<const char*, const char*> kHints[] = {
        {"txCTSX", "lbCTS"}, {"txCTS2X", "lbCTS2"}, {"txTTGX", "lbTTG"}, {"txXTEX", metres ? "lbXTEm" : "lbXTE"}};
    for (const auto& [readout, name] : kHints) {
        auto* target = panel->findChild<QLabel*>(QString::fromLatin1(readout));
        auto* source = panel->findChild<QLabel*>(QString::fromLatin1(name));
        // Runs with every update of the readouts, so the hint is set only when its text differs.
        if (target != nullptr && source != nullptr && target->toolTip() != source->text())
            target->setToolTip(source->text());
    }
}

double Rad(double deg) { return deg * 3.14159265358979323846 / 180.0; }

constexpr int kRouteNameHeight = 18;
constexpr int kReadoutHeight = 18;
// The ETA buttons (24 pixels) and the margins around them.
constexpr int kButtonRowHeight = 28;

}  // namespace

CourseDeviationPaint::CourseDeviationPaint(QWidget* parent) : QWidget(parent) { setFixedSize(45, 45); }

void CourseDeviationPaint::SetDeviation(double degrees) {
    // An unchanged angle asks for no repaint; the readouts call this on every update.
    if (degrees == deviation_) return;
    deviation_ = degrees;
    update();
}

void CourseDeviationPaint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Radius and angle of the outline's five points, tip up before the turn.
    static constexpr double kPoints[5][2] = {{20, -90}, {13, -56.3}, {20.6, 68.2}, {20.6, 111.8}, {13, -123.7}};
    QPolygonF outline;
    for (const auto& [radius, angle] : kPoints) {
        // Widget y grows downwards, so a positive deviation turns the outline clockwise. The tip
        // (20, -90) lies at (22, 2) with deviation 0 and at (42, 22) with deviation 90.
        const double a = Rad(angle + deviation_);
        outline << QPointF(22 + radius * std::cos(a), 22 + radius * std::sin(a));
    }
    // drawPolyline does not close a figure, so the first point is repeated at the end.
    outline << outline.front();
    p.setPen(QPen(palette().color(QPalette::WindowText), 2));
    p.drawPolyline(outline);
}

CrossTrackBar::CrossTrackBar(QWidget* parent) : QWidget(parent) {}

void CrossTrackBar::SetCrossTrack(double crossTrackNm, double laneHundredths) {
    if (crossTrackNm == crossTrack_ && laneHundredths == lane_) return;
    crossTrack_ = crossTrackNm;
    lane_ = laneHundredths;
    update();
}

// Scales the cross track to half the width, with the lane in hundredths of a mile. With width 122,
// 0.05 NM and a lane of 10, 61 * 0.05 * 100 / 10 gives 30.5, cut to 30 and returned as -30, to the
// left. Beyond one lane the bar stays at half the width; a lane of zero or less gives the full
// half whatever the cross track.
int CrossTrackBar::BarLength() const {
    const int half = width() / 2;
    const double length = lane_ > 0.0 ? std::min(half * std::fabs(crossTrack_) * 100.0 / lane_, double(half)) : half;
    const int pixels = static_cast<int>(length);
    return crossTrack_ > 0.0 ? -pixels : pixels;
}

QColor CrossTrackBar::BarColour() const { return OverlayColour(crossTrack_ > 0.0 ? 1 : 3); }

void CrossTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int centre = width() / 2;
    const int length = BarLength();
    // A negative length moves the left edge, since the rectangle needs a positive width: centre 61
    // and length -30 give x 31 and width 30. Length 0 gives an empty rectangle and fills nothing.
    const QRect bar = length < 0 ? QRect(centre + length, 0, -length, height()) : QRect(centre, 0, length, height());
    p.fillRect(bar, BarColour());
    p.setPen(palette().color(QPalette::WindowText));
    // The centre line is drawn last so that the bar does not cover it.
    p.drawLine(centre, 0, centre, height());
}

// Either form may be null and is then left out; the panel is taken from the parent of the full
// form, or of the compact one if there is no full form. Can be called again, for instance after a
// change of width, since existing controls are reused.
void BuildWpPanelControls(QWidget* full, QWidget* compact) {
    // The route name heads both forms: it belongs to the panel itself, above the form shown.
    QWidget* panel = full != nullptr ? full->parentWidget() : compact != nullptr ? compact->parentWidget() : nullptr;
    if (panel == nullptr) panel = full;
    if (panel != nullptr) {
        QLabel* name = MakeLabel(panel, "pnRouteName", 0, 0, 0);
        // The search also finds a label inside one of the forms. It is moved up to the panel, or
        // it would vanish whenever its form is hidden; show() is needed because setParent() hides
        // a widget.
        if (name->parentWidget() != panel) {
            name->setParent(panel);
            name->show();
        }
        name->setGeometry(4, 2, panel->width() - 8, kRouteNameHeight);
        // The forms are siblings that can overlap the name, so it is raised above them.
        name->raise();
    }
    if (full != nullptr) {
        // Two columns: the course box, the cross track and the deviation at the left; the
        // distances, times and the ship outline at the right. Each readout carries its name
        // and unit at its left edge, as the side panel's readouts do.
        const int right = 128;
        // The right column takes what the left one leaves, but at least 60 pixels, so a narrow
        // panel cuts it off at the edge and never yields a negative width.
        const int rightWidth = std::max(full->width() - right - 2, 60);
        QGroupBox* box = MakeBox(full, "boxCTS", 2, 18, 122, 56);
        NameReadout(MakeLabel(box, "txCTS", 4, 16, 114), "lbCTS", QStringLiteral("CTS"));
        NameReadout(MakeLabel(box, "txCTS2", 4, 34, 114), "lbCTS2", QStringLiteral("Next"));
        QLabel* xteReadout = MakeLabel(full, "txXTE", 2, 78, 122);
        // Both unit names are made here and the metre one starts hidden; ShowCrossTrackUnit relies
        // on this pair to switch.
        NameReadout(xteReadout, "lbXTEm", QStringLiteral("XTE m"))->hide();
        NameReadout(xteReadout, "lbXTE", QStringLiteral("XTE NM"));
        NameReadout(MakeLabel(full, "txDev", 2, 116, 122), "lbDev", QStringLiteral("Deviation"));
        NameReadout(MakeLabel(full, "txDTGwp", right, 22, rightWidth), "lbDTGwp", QStringLiteral("DTG NM"));
        NameReadout(MakeLabel(full, "txDTGend", right, 40, rightWidth), "lbDTGend", QStringLiteral("To end NM"));
        NameReadout(MakeLabel(full, "txTTG", right, 58, rightWidth), "lbTTG", QStringLiteral("TTG"));
        NameReadout(MakeLabel(full, "txETA", right, 76, rightWidth), "lbETA", QStringLiteral("ETA"));
        auto* crs = full->findChild<CourseDeviationPaint*>(QStringLiteral("PaintCrs"));
        if (crs == nullptr) {
            crs = new CourseDeviationPaint(full);
            crs->setObjectName(QStringLiteral("PaintCrs"));
        }
        // Centred in the right column below the ETA readout, which ends at 76 + 18 = 94.
        crs->move(right + (rightWidth - crs->width()) / 2, 94);
        auto* xte = full->findChild<CrossTrackBar*>(QStringLiteral("paintXTE"));
        if (xte == nullptr) {
            xte = new CrossTrackBar(full);
            xte->setObjectName(QStringLiteral("paintXTE"));
        }
        xte->setGeometry(2, 100, 122, 12);
    }
    if (compact != nullptr) {
        // Below the route name: the course box, its title ("To WOP n") on a row of its own
        // above the course to steer and the next course; the time to go and the cross track
        // at the right. No room for names: the readouts name themselves in their hints.
        const int boxWidth = 140;
        // The height of 60 is provisional: it is replaced below, once the style has told where the
        // contents start.
        QGroupBox* box = MakeBox(compact, "boxCTSX", 0, 0, boxWidth, 60);
        // Where the style puts the inside of a box with a title: the readouts start there.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.rect = box->rect();
        // The box gets its title only with the first readouts. A non-empty text here makes the
        // style count the title row already now.
        option.text = QStringLiteral("W");
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The greater of the style's answer and the font height keeps the readouts clear of the
        // title, even in a style that reserves little room for it.
        const int readoutTop =
            std::max(box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, box).top(),
                     QFontMetrics(box->font()).height() + 2);
        // The time to go on the title's row at the right, the cross track below it.
        const int secondRow = std::max(readoutTop, kReadoutHeight + 2);
        // With contents starting at 17, the second row lies at 20 and the height is 20 + 18 + 4 =
        // 42; with contents at 22 both rows share 22 and the height is 44.
        const int height = secondRow + kReadoutHeight + 4;
        compact->setGeometry(compact->x(), kRouteNameHeight + 2, compact->width(), height);
        box->resize(boxWidth, height);
        MakeLabel(box, "txCTSX", 4, readoutTop, boxWidth / 2 - 4, kReadoutHeight);
        MakeLabel(box, "txCTS2X", boxWidth / 2 + 2, readoutTop, boxWidth / 2 - 6, kReadoutHeight);
        const int right = boxWidth + 6;
        const int rightWidth = std::max(compact->width() - right - 2, 60);
        MakeLabel(compact, "txTTGX", right, 1, rightWidth, kReadoutHeight);
        MakeLabel(compact, "txXTEX", right, secondRow, rightWidth, kReadoutHeight);
    }
}

// Needs both forms as direct children of the panel; if one is missing, nothing is changed.
void LayOutWpPanel(QWidget* panel, bool compactShown) {
    if (panel == nullptr) return;
    auto* full = panel->findChild<QWidget*>(QStringLiteral("pnWpCts"), Qt::FindDirectChildrenOnly);
    auto* compact = panel->findChild<QWidget*>(QStringLiteral("pnWpCtsX"), Qt::FindDirectChildrenOnly);
    if (full == nullptr || compact == nullptr) return;
    full->setVisible(!compactShown);
    compact->setVisible(compactShown);
    // The panel ends below the form shown, with the ETA buttons at its foot.
    const QWidget* form = compactShown ? compact : full;
    // Must come before the buttons are moved, as they are placed from the new height. A compact
    // form at y 20 with height 42 gives 20 + 42 + 28 = 90, so the buttons go to 64.
    panel->resize(panel->width(), form->y() + form->height() + kButtonRowHeight);
    for (const char* name : {"btnWpEta", "btnWpSpd"}) {
        if (auto* b = panel->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly))
            b->move(b->x(), panel->height() - 26);
    }
}

// Fills both forms whichever is shown, so switching between them needs no new values.
void ShowMonitorReadouts(QWidget* panel, const MonitorReadouts& r) {
    if (panel == nullptr) return;
    if (auto* eta = panel->findChild<QWidget*>(QStringLiteral("btnWpEta"))) {
        // Set through the property name, so any widget with a "text" property will do and its
        // class need not be known here.
        eta->setProperty("text", QString::fromStdString(r.etaButton));
    }
    // Without a route name in the readouts the name shown before stays.
    if (r.routeName) SetText(panel, "pnRouteName", *r.routeName);
    for (const char* name : {"boxCTS", "boxCTSX"}) {
        if (auto* box = panel->findChild<QGroupBox*>(QString::fromLatin1(name)))
            box->setTitle(QString::fromStdString(r.ctsBox));
    }
    for (const char* name : {"txCTS", "txCTSX"}) SetText(panel, name, r.cts);
    for (const char* name : {"txCTS2", "txCTS2X"}) SetText(panel, name, r.cts2);
    SetText(panel, "txDTGend", r.dtgEnd);
    SetText(panel, "txDTGwp", r.dtgWaypoint);
    for (const char* name : {"txTTG", "txTTGX"}) SetText(panel, name, r.ttg);
    if (auto* eta = panel->findChild<QLabel*>(QStringLiteral("txETA"))) {
        eta->setText(QString::fromStdString(r.eta));
        QPalette palette = eta->palette();
        // The normal colour is written back as well, taken from the panel, so the label leaves the
        // colour for a required ETA and follows a changed colour scheme.
        palette.setColor(QPalette::WindowText,
                         r.etaRequired ? OverlayColour(2) : panel->palette().color(QPalette::WindowText));
        eta->setPalette(palette);
    }
    for (const char* name : {"txXTE", "txXTEX"}) SetText(panel, name, r.xte);
    ShowCrossTrackUnit(panel, r.xteMetres);
    NameCompactReadouts(panel, r.xteMetres);
    SetText(panel, "txDev", r.deviation);
    if (auto* crs = panel->findChild<CourseDeviationPaint*>(QStringLiteral("PaintCrs")))
        crs->SetDeviation(r.courseDeviation);
    if (auto* xte = panel->findChild<CrossTrackBar*>(QStringLiteral("paintXTE")))
        xte->SetCrossTrack(r.crossTrack, r.laneHundredths);
}
