#pragma once
// The controls of the course-deviation panel WpPanel by name: the route name pnRouteName
// on top; the full form (pnWpCts) with boxCTS, txCTS, txCTS2, txDTGend, txDTGwp, txTTG,
// txETA, txXTE, txDev, the ship outline PaintCrs and the cross-track bar paintXTE; the
// compact form (pnWpCtsX) with boxCTSX, txCTSX, txCTS2X, txTTGX, txXTEX. The full form's
// readouts carry their names and units (lbCTS, lbCTS2, lbDTGwp, lbDTGend, lbTTG, lbETA,
// lbXTE or lbXTEm, lbDev); the compact form's show them as hints. Route names and waypoint
// texts come from charts and other equipment: every label shows plain text. GUI thread only.
#include <QWidget>

#include "routes/RouteHost.h"

// The ship outline turned by the course deviation (45 x 45 pixels, centre 22, 22).
class CourseDeviationPaint : public QWidget {
public:
    explicit CourseDeviationPaint(QWidget* parent = nullptr);
    void SetDeviation(double degrees);
    double Deviation() const { return deviation_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double deviation_ = 0.0;
};

// The cross-track bar: from the centre, half the width for one lane, to the left for a
// ship to port (overlay colour 1), to the right otherwise (overlay colour 3).
class CrossTrackBar : public QWidget {
public:
    explicit CrossTrackBar(QWidget* parent = nullptr);
    void SetCrossTrack(double crossTrackNm, double laneHundredths);
    // The bar as drawn: its pixels from the centre (negative to the left) and colour.
    int BarLength() const;
    QColor BarColour() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double crossTrack_ = 0.0;
    double lane_ = 0.0;
};

// Creates the controls inside the panel's full and compact forms (missing ones only); the
// route name pnRouteName heads both forms, as a child of the panel.
void BuildWpPanelControls(QWidget* full, QWidget* compact);
// Shows the full or the compact form of `panel`: the panel takes the height of the form
// shown, its ETA buttons btnWpEta and btnWpSpd at the foot.
void LayOutWpPanel(QWidget* panel, bool compactShown);
// Writes one tick's readouts into the controls found below `panel`.
void ShowMonitorReadouts(QWidget* panel, const MonitorReadouts& readouts);
