/*
 * Computes search patterns as lists of positions and hands them to the host as a route or a line,
 * or edits the shared SarQuadrants for the QRS type. Course, distance, iterations and width live
 * in integer members, with distance and width in tenths of a nautical mile; buttons and wheel
 * change them through the ChangingEx methods, and ShowValues writes them out. Route and Line run
 * GeneratePattern, which calls SarPatternPoints and passes the points on in order before
 * finishing. For QRS, activeQuadrant_ selects the quadrant that changes of course, distance and
 * start are written to at once, followed by a chart refresh.
 */
#include "routes/TSarDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/SarPattern.h"
#include "frame/core/OwnShipState.h"

namespace {

// Returns the widget with its own type, so it can be created, named and stored in one expression.
template <typename W>
W* Named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Edit index of the up-downs.
enum { kCourse = 0, kDistance = 1, kIterations = 2, kWidth = 3 };

}  // namespace

// Returns the start followed by one point per leg. The course should lie within 0 to 360, because
// the loop corrects it by a single turn at most.
std::vector<geodesy::LatLon> SarPatternPoints(SarPatternType type, const geodesy::LatLon& start, double courseDeg,
                                              double legNm, double widthNm, int iterations) {
    std::vector<geodesy::LatLon> points;
    // QRS has no track of points, and fewer than one iteration gives none either; both return an
    // empty list.
    if (type == SarPatternType::Qrs || iterations < 1) return points;
    const int n = iterations;
    // N counts legs, so the list holds N + 1 points: two iterations give 9 points for the square,
    // 6 for the parallel pattern and 15 for the sector.
    int N = 0;
    switch (type) {
        case SarPatternType::Sector:
            // Two rounds at most: the iterations only decide between one and two.
            N = std::min(7 * n, 14);
            break;
        case SarPatternType::ExpandingSquare:
            N = 4 * n;
            break;
        default:
            N = 2 * n + 1;
            break;
    }
    geodesy::LatLon P = start;
    double C = courseDeg;
    const double B = courseDeg;
    const double D = legNm;
    // The parallel pattern measures sideways from a centre line, hence half the width. There the
    // leg length is the spacing between crossings, not their length.
    double L = type == SarPatternType::Parallel ? widthNm / 2.0 : D;
    double A = 0.0;
    bool T = true;
    bool S = false;
    for (int i = 1; i <= N + 1; ++i) {
        // The point is stored first and the rest of the turn prepares the next one, so the first
        // entry is the unchanged start.
        points.push_back(P);
        if (type == SarPatternType::ExpandingSquare && i > 1) {
            // T is true on every other turn, so the length grows after each pair of legs. With a
            // leg of 1 NM the lengths run 1, 1, 2, 2, 3, 3, with a 90 degree turn to the right
            // between them.
            if (T) L += D;
            C += 90.0;
        } else if (type == SarPatternType::Sector) {
            L = T ? D : 2.0 * D;
            // With D as the leg, a round runs D, D, 2D, D, 2D, D, D. From course 0 the courses are
            // 0, 120, 240, 0, 120, 240, 0, so each direction adds up to 3D and the round ends at
            // the start, apart from the earth's curvature.
            if (i == 1 || i == 7 || i == 14) {
                L = D;
                T = false;
            }
            if (i == 8) {
                // The second round starts 30 degrees to the right of the last course, so its legs
                // fall between those of the first. Clearing T makes it true after the flip below,
                // which repeats the sequence of the first round.
                C += 30.0;
                T = false;
            } else if (i > 1) {
                C += 120.0;
            }
        } else if (type == SarPatternType::Parallel) {
            // Turns alternate between changing side and moving one spacing forward. With course 0
            // the points after the start are left at 0, left at D, right at D, right at 2D, left
            // at 2D.
            if (T)
                S = !S;
            else
                A += D;
            // Each point is measured afresh from the start along the centre line, so errors do not
            // add up from leg to leg.
            P = geodesy::GreatCircleDirect(start, B, A);
            C = S ? B - 90.0 : B + 90.0;
        }
        // One correction is enough because a turn adds at most 120 degrees and the parallel
        // pattern goes at most 90 below its base course.
        if (C >= 360.0) C -= 360.0;
        if (C < 0.0) C += 360.0;
        P = geodesy::GreatCircleDirect(P, C, L);
        T = !T;
    }
    return points;
}

TSarDlg::TSarDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TSarDlg"));
    setWindowTitle(QStringLiteral("S. A. R."));
    auto* outer = new QGridLayout(this);

    auto* type = Named(new QGroupBox(QStringLiteral(" Type "), this), QStringLiteral("rgType"));
    auto* typeLayout = new QVBoxLayout(type);
    // The order must match the values of SarPatternType, because Type() casts the button index to
    // it.
    const char* types[] = {"Sector", "Extended square", "Parallell", "QRS"};
    for (int i = 0; i < 4; ++i) {
        typeButtons_[i] =
            Named(new QRadioButton(QString::fromLatin1(types[i]), type), QStringLiteral("rgType%1").arg(i));
        typeLayout->addWidget(typeButtons_[i]);
        // clicked does not fire for setChecked, so code that selects a button has to call the
        // handler itself.
        connect(typeButtons_[i], &QRadioButton::clicked, this, [this] { rgTypeClick(); });
    }
    auto* start = Named(new QGroupBox(QStringLiteral(" Start from "), this), QStringLiteral("rgStart"));
    auto* startLayout = new QVBoxLayout(start);
    const char* starts[] = {"Own position", "Chart centre"};
    for (int i = 0; i < 2; ++i) {
        startButtons_[i] =
            Named(new QRadioButton(QString::fromLatin1(starts[i]), start), QStringLiteral("rgStart%1").arg(i));
        startLayout->addWidget(startButtons_[i]);
        connect(startButtons_[i], &QRadioButton::clicked, this, [this] { rgStartClick(); });
    }
    outer->addWidget(type, 0, 0, 2, 1);
    outer->addWidget(start, 2, 0);

    auto* values = new QGridLayout();
    const char* captions[] = {"Start course", "Leg distanse", "Iterations", "Field width"};
    const char* edits[] = {"edCourse", "edDistanse", "edIterations", "edWidth"};
    const char* ups[] = {"udCourse", "udDistanse", "udIterations", "udWidth"};
    const char* labels[] = {"txCourse", "txDistance", "txIterations", "txWidth"};
    QLineEdit* made[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(QString::fromLatin1(captions[i]), this);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QString::fromLatin1(labels[i]));
        if (i == kIterations) lbIterations = label;
        if (i == kWidth) lbWidth = label;
        made[i] = Named(new QLineEdit(this), QString::fromLatin1(edits[i]));
        // The text is never parsed. A read-only field can still take the focus, which
        // FormMouseWheel uses to pick the value to step.
        made[i]->setReadOnly(true);
        made[i]->setFixedWidth(80);
        values->addWidget(label, i, 0);
        values->addWidget(made[i], i, 1);
        for (int d = 0; d < 2; ++d) {
            auto* b = Named(new QToolButton(this), QString::fromLatin1(ups[i]) + QLatin1String(d == 0 ? "Up" : "Down"));
            b->setArrowType(d == 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setAutoRepeat(true);
            // Without focus of its own the button leaves it in the field, so the wheel keeps
            // working on the same value.
            b->setFocusPolicy(Qt::NoFocus);
            values->addWidget(b, i, 2 + d);
            upDowns_[i][d] = b;
            const int step = d == 0 ? 1 : -1;
            // i and step are copied because the loop variables are gone by the time of a click;
            // the current value is read from the member at each click, auto-repeat included.
            connect(b, &QToolButton::clicked, this, [this, i, step] {
                switch (i) {
                    case kCourse:
                        udCourseChangingEx(course_ + 10 * step);
                        break;
                    case kDistance:
                        udDistanseChangingEx(distance_ + step);
                        break;
                    case kIterations:
                        udIterationsChangingEx(iterations_ + step);
                        break;
                    default:
                        udWidthChangingEx(width_ + step);
                        break;
                }
            });
        }
    }
    edCourse = made[kCourse];
    edDistanse = made[kDistance];
    edIterations = made[kIterations];
    edWidth = made[kWidth];
    outer->addLayout(values, 0, 1);

    auto* qrs = Named(new QGroupBox(QStringLiteral(" QRS "), this), QStringLiteral("gbQrs"));
    auto* qrsLayout = new QHBoxLayout(qrs);
    for (int n = 1; n <= 4; ++n) {
        ckQrs[n - 1] = Named(new QCheckBox(QString::number(n), qrs), QStringLiteral("ckQrs%1").arg(n));
        qrsLayout->addWidget(ckQrs[n - 1]);
        connect(ckQrs[n - 1], &QCheckBox::clicked, this, [this, n] { ckQrsClick(n); });
    }
    outer->addWidget(qrs, 1, 1);

    auto* buttons = new QHBoxLayout();
    btnRoute = Named(new QPushButton(QStringLiteral("Route"), this), QStringLiteral("btnRoute"));
    btnLine = Named(new QPushButton(QStringLiteral("Line"), this), QStringLiteral("btnLine"));
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnRoute, btnLine, btnCancel}) {
        // Keeps Enter from pressing one of these buttons merely because it has the focus or comes
        // first.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(btnRoute, &QPushButton::clicked, this, [this] { btnRouteClick(); });
    connect(btnLine, &QPushButton::clicked, this, [this] { btnLineClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    outer->addLayout(buttons, 2, 1);

    // Start values: sector, own position, course 0, 0.5 NM, 2 iterations, 1.0 NM width.
    typeButtons_[0]->setChecked(true);
    startButtons_[0]->setChecked(true);
    // Needed here because rgTypeClick writes the values out only for QRS.
    ShowValues();
    rgTypeClick();
    setFixedSize(sizeHint());
}

SarPatternType TSarDlg::Type() const {
    for (int i = 0; i < 4; ++i)
        if (typeButtons_[i]->isChecked()) return static_cast<SarPatternType>(i);
    return SarPatternType::Sector;
}

void TSarDlg::ShowValues() {
    edCourse->setText(QString::number(course_) + QStringLiteral(" \u00b0"));
    edDistanse->setText(QString::number(distance_ * 0.1, 'f', 1) + QStringLiteral(" NM"));
    edIterations->setText(QString::number(iterations_));
    edWidth->setText(QString::number(width_ * 0.1, 'f', 1) + QStringLiteral(" NM"));
}

// Read at the moment of the call, so the own position is the latest one. Without a host or a chart
// centre the second choice gives 0, 0.
geodesy::UnitPoint TSarDlg::StartPoint() const {
    if (startButtons_[0]->isChecked()) return geodesy::ToUnits({OwnShipState.position1Lat, OwnShipState.position1Lon});
    if (host_ != nullptr) {
        if (const auto c = host_->ChartCentre()) return *c;
    }
    return {0, 0};
}

// Selects the button without running rgStartClick, so the origin of an active quadrant is left as
// it is.
void TSarDlg::SetStartCentre() {
    const QSignalBlocker block(startButtons_[1]);
    startButtons_[1]->setChecked(true);
}

void TSarDlg::rgTypeClick() {
    const SarPatternType type = Type();
    // The sector type disables the iterations field, yet SarPatternPoints still reads the held
    // value: 1 gives one round, 2 or more gives two.
    const bool iterations = type == SarPatternType::ExpandingSquare || type == SarPatternType::Parallel;
    const bool width = type == SarPatternType::Parallel;
    for (QWidget* w : std::initializer_list<QWidget*>{lbIterations, edIterations, upDowns_[kIterations][0],
                                                      upDowns_[kIterations][1]})
        w->setEnabled(iterations);
    for (QWidget* w : std::initializer_list<QWidget*>{lbWidth, edWidth, upDowns_[kWidth][0], upDowns_[kWidth][1]})
        w->setEnabled(width);
    const bool stored = type != SarPatternType::Qrs;
    btnRoute->setEnabled(stored);
    btnLine->setEnabled(stored);
    for (QCheckBox* box : ckQrs) box->setEnabled(!stored);
    // After a change of type no quadrant follows the values until a QRS box is ticked.
    activeQuadrant_ = 0;
    if (!stored) {
        SetStartCentre();
        course_ = 180;
        // QRS starts with 1.0 or 2.0 NM: 20 is kept and any other distance becomes 10. The width
        // then comes to 110 in both cases, as 11 times 20 is capped.
        if (distance_ != 20) distance_ = 10;
        width_ = std::min(110, distance_ * 11);
        iterations_ = 16;
        ShowValues();
        bool any = false;
        for (QCheckBox* box : ckQrs) any = any || box->isChecked();
        if (!any) {
            ckQrs[0]->setChecked(true);
            // Called by hand because setChecked does not emit clicked. Boxes already ticked keep
            // their quadrants untouched.
            ckQrsClick(1);
        }
        btnCancel->setText(QStringLiteral("OK"));
    } else {
        btnCancel->setText(QString::fromStdString(host_ != nullptr ? host_->CancelCaption() : std::string("Cancel")));
    }
}

// Ticking makes quadrant n the active one and gives it a new origin, course and size. Unticking
// hides it but keeps those values, and leaves no quadrant active even if others are still shown.
void TSarDlg::ckQrsClick(int n) {
    if (n < 1 || n > 4) return;
    SarQuadrant& q = SarQuadrants[static_cast<std::size_t>(n - 1)];
    q.shown = ckQrs[n - 1]->isChecked();
    if (q.shown) {
        activeQuadrant_ = n;
        SetStartCentre();
        if (host_ != nullptr) {
            // Without a chart centre the quadrant keeps its earlier origin.
            if (const auto c = host_->ChartCentre()) q.origin = *c;
        }
        course_ = 180;
        q.course = 180.0;
        if (distance_ != 20) distance_ = 10;
        // Stored in the same tenths as distance_, so 10 stands for 1.0 NM.
        q.cellSize = distance_;
        ShowValues();
    } else {
        activeQuadrant_ = 0;
    }
    if (host_ != nullptr) host_->RequestChartRefresh();
}

void TSarDlg::rgStartClick() {
    // Without an active quadrant the choice takes effect later, when GeneratePattern reads the
    // start point.
    if (activeQuadrant_ < 1) return;
    SarQuadrants[static_cast<std::size_t>(activeQuadrant_ - 1)].origin = StartPoint();
    if (host_ != nullptr) host_->RequestChartRefresh();
}

void TSarDlg::udCourseChangingEx(int position) {
    // Wraps round: 350 up gives 0, 0 down gives 350.
    course_ = ((position % 360) + 360) % 360;
    ShowValues();
    if (activeQuadrant_ < 1) return;
    SarQuadrants[static_cast<std::size_t>(activeQuadrant_ - 1)].course = course_;
    if (host_ != nullptr) host_->RequestChartRefresh();
}

void TSarDlg::udDistanseChangingEx(int position) {
    // A step past either end, 0.1 or 10.0 NM, is ignored and the old value stays.
    if (position < 1 || position > 100) return;
    distance_ = position;
    ShowValues();
    if (activeQuadrant_ < 1) return;
    SarQuadrants[static_cast<std::size_t>(activeQuadrant_ - 1)].cellSize = distance_;
    if (host_ != nullptr) host_->RequestChartRefresh();
}

void TSarDlg::udIterationsChangingEx(int position) {
    if (position < 1 || position > 100) return;
    iterations_ = position;
    ShowValues();
}

void TSarDlg::udWidthChangingEx(int position) {
    // The upper end is 11.0 NM, the same width that rgTypeClick sets for QRS.
    if (position < 1 || position > 110) return;
    width_ = position;
    ShowValues();
}

void TSarDlg::btnRouteClick() {
    GeneratePattern(false);
    hide();
}

void TSarDlg::btnLineClick() {
    GeneratePattern(true);
    hide();
}

// Hiding comes first, so the host gets Hidden() before CancelPressed(). Quadrants already shown
// are not taken back, which fits the OK caption this button has for QRS.
void TSarDlg::btnCancelClick() {
    hide();
    if (host_ != nullptr) host_->CancelPressed();
}

void TSarDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Reached however the window is hidden, so Route and Line report it too, after their points
    // have been handed over.
    if (host_ != nullptr) host_->Hidden();
}

void TSarDlg::FormMouseWheel(int delta) {
    // Uses the same step sizes as the arrow buttons and leaves range checks and wrapping to the
    // ChangingEx methods.
    const int step = delta > 0 ? 1 : -1;
    if (edCourse->hasFocus())
        udCourseChangingEx(course_ + 10 * step);
    else if (edDistanse->hasFocus())
        udDistanseChangingEx(distance_ + step);
    else if (edIterations->hasFocus())
        udIterationsChangingEx(iterations_ + step);
    else if (edWidth->hasFocus())
        udWidthChangingEx(width_ + step);
}

void TSarDlg::wheelEvent(QWheelEvent* event) {
    FormMouseWheel(event->angleDelta().y());
    event->accept();
}

void TSarDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Goes through the Cancel button's path so the host hears of it; the Esc handling in
        // QDialog would skip CancelPressed().
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSarDlg::GeneratePattern(bool asLine) {
    // Start, course and distance are remembered before the type is looked at, so they are updated
    // for QRS as well.
    patternStart_ = StartPoint();
    lastCourse_ = course_;
    lastDistance_ = distance_;
    const SarPatternType type = Type();
    if (type == SarPatternType::Qrs) {
        // The quadrants are already up to date from the handlers, so a redraw is enough.
        OverlayRedrawPending = true;
        return;
    }
    const std::vector<geodesy::LatLon> points =
        SarPatternPoints(type, geodesy::FromUnits(patternStart_), course_, distance_ * 0.1, width_ * 0.1, iterations_);
    if (host_ == nullptr) return;
    int counter = 0;
    // Numbering begins with 1 for the start position. All points must be handed over before the
    // finishing call below closes the route or line.
    for (const geodesy::LatLon& p : points) host_->AddPatternPoint(geodesy::ToUnits(p), ++counter, asLine);
    if (asLine)
        host_->FinishLine();
    else
        host_->FinishRoute();
    OverlayRedrawPending = true;
}
