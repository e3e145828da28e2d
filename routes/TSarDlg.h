#pragma once
// The search-and-rescue window "S. A. R.": lays out a search pattern from a start point
// (own ship or the chart centre): the sector search, the expanding square and the
// parallel track search are stored point by point as a route or a line named "S.A.R.";
// the QRS grid is not stored but drawn over the chart for up to four quadrants
// (SarQuadrants, which the static overlay layer reads).
//
// Positions are on the great circle; distances in nautical miles. The window reaches the
// main window through SarWindowHost. GUI thread only.
#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "platform/geodesy/Geodesy.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Pattern types in the order of the type choice.
enum class SarPatternType { Sector = 0, ExpandingSquare = 1, Parallel = 2, Qrs = 3 };

// The turning points of a stored pattern from `start`: first leg along `courseDeg`, leg
// distance `legNm`, field width `widthNm` (parallel track), `iterations`. The first point
// is the start. Nothing for QRS.
std::vector<geodesy::LatLon> SarPatternPoints(SarPatternType type, const geodesy::LatLon& start, double courseDeg,
                                              double legNm, double widthNm, int iterations);

// What the window asks of the main window. The defaults do nothing.
class SarWindowHost {
public:
    virtual ~SarWindowHost() = default;
    // The main chart's centre (engine units), none without a chart.
    virtual std::optional<geodesy::UnitPoint> ChartCentre() const { return std::nullopt; }
    // Stores `position` as point `counter` (1 starts a new object named "S.A.R.") of the
    // pattern route or line.
    virtual void AddPatternPoint(const geodesy::UnitPoint& /*position*/, int /*counter*/, bool /*asLine*/) {}
    // Finishes the stored route (drawn in the current route buffer) or line.
    virtual void FinishRoute() {}
    virtual void FinishLine() {}
    // Cancel (or OK for QRS) after the window hid: the route OK command.
    virtual void CancelPressed() {}
    // The window hid: the main window's button is released and the chart pick ends.
    virtual void Hidden() {}
    // The chart is redrawn shortly (a quadrant changed).
    virtual void RequestChartRefresh() {}
    // The current language's word for Cancel.
    virtual std::string CancelCaption() const { return "Cancel"; }
};

class TSarDlg : public QDialog {
public:
    explicit TSarDlg(QWidget* parent = nullptr);
    void SetHost(SarWindowHost* host) { host_ = host; }

    // Handlers (public for the main window and tests).
    void rgTypeClick();
    void rgStartClick();
    void udCourseChangingEx(int position);
    void udDistanseChangingEx(int position);
    void udIterationsChangingEx(int position);
    void udWidthChangingEx(int position);
    void ckQrsClick(int n);  // n 1..4
    void btnRouteClick();
    void btnLineClick();
    void btnCancelClick();
    // Steps the focused edit's up-down by one (up for a positive delta).
    void FormMouseWheel(int delta);
    void GeneratePattern(bool asLine);

    // Up-down positions: course (degrees), leg distance and field width (0.1 NM),
    // iterations; and the active quadrant (0 none, 1..4).
    int CoursePosition() const { return course_; }
    int DistancePosition() const { return distance_; }
    int IterationsPosition() const { return iterations_; }
    int WidthPosition() const { return width_; }
    int ActiveQuadrant() const { return activeQuadrant_; }
    SarPatternType Type() const;
    geodesy::UnitPoint PatternStart() const { return patternStart_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowValues();
    void SetStartCentre();
    geodesy::UnitPoint StartPoint() const;

    SarWindowHost* host_ = nullptr;
    int course_ = 0;      // 0..350 by 10, wrapping
    int distance_ = 5;    // 1..100 (0.1 NM)
    int iterations_ = 2;  // 1..100
    int width_ = 10;      // 1..110 (0.1 NM)
    int activeQuadrant_ = 0;
    geodesy::UnitPoint patternStart_{0, 0};
    double lastCourse_ = 0.0;
    int lastDistance_ = 0;

    QRadioButton* typeButtons_[4] = {};
    QRadioButton* startButtons_[2] = {};
    QLineEdit *edCourse = nullptr, *edDistanse = nullptr, *edIterations = nullptr, *edWidth = nullptr;
    QLabel* lbIterations = nullptr;
    QLabel* lbWidth = nullptr;
    QToolButton* upDowns_[4][2] = {};
    QCheckBox* ckQrs[4] = {};
    QPushButton *btnRoute = nullptr, *btnLine = nullptr, *btnCancel = nullptr;
};
