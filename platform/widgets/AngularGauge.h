#pragma once
// A round instrument scale: the range min..max laid over an arc that starts at a given
// angle and runs clockwise over a given sweep (angles in degrees, counter-clockwise from
// three o'clock, as on a compass rose turned to the mathematical sense), with ticks, tick
// labels, a caption in the middle and a second caption below it, and one coloured
// section (from..to) painted along the arc. GUI thread only.
#include <QColor>
#include <QString>
#include <QWidget>

class AngularGauge : public QWidget {
public:
    explicit AngularGauge(QWidget* parent = nullptr);

    // Ignored unless min < max.
    void SetRange(double minimum, double maximum);
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    // Number of major (long) ticks from minimum to maximum, both ends included; ignored
    // below 2. Every other major tick carries its value.
    void SetMajorTicks(int count);
    int MajorTicks() const { return majorIntervals_ + 1; }
    // Where the minimum lies and how far clockwise the arc runs to the maximum.
    void SetArc(double startDeg, double sweepDeg);
    double ArcStart() const { return arcStart_; }
    double ArcSweep() const { return arcSweep_; }
    void SetLabel(const QString& label);
    void SetSecondLabel(const QString& label);
    const QString& Label() const { return label_; }
    const QString& SecondLabel() const { return secondLabel_; }
    void SetTickColour(const QColor& colour);
    void SetLabelColour(const QColor& colour);
    const QColor& TickColour() const { return tickColour_; }
    const QColor& LabelColour() const { return labelColour_; }

    // The section painted along the arc; values outside the range are drawn at its ends.
    void SetSection(double from, double to, const QColor& colour);
    double SectionFrom() const { return sectionFrom_; }
    double SectionTo() const { return sectionTo_; }
    const QColor& SectionColour() const { return sectionColour_; }

    // The angle (degrees, counter-clockwise from three o'clock) of a value, limited to the arc.
    double AngleOf(double value) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double minimum_ = 0.0, maximum_ = 100.0;
    int majorIntervals_ = 8;
    double arcStart_ = 225.0, arcSweep_ = 270.0;
    QString label_, secondLabel_;
    QColor tickColour_ = Qt::black;
    QColor labelColour_ = Qt::black;
    double sectionFrom_ = 0.0, sectionTo_ = 0.0;
    QColor sectionColour_ = Qt::green;
};
