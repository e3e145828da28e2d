#pragma once
// A rotary knob of the instrument pack: whole positions from a minimum to a maximum laid
// over an arc of 300 degrees, turned by dragging its cap round (one position for each
// step of the arc the pointer turns) or by the mouse wheel (one step a notch). Its indicator line is drawn in the
// active colour while the knob is held and in the inactive colour otherwise; the current position shows in its centre
// with a unit text after it. GUI thread only.
#include <QColor>
#include <QString>
#include <QWidget>

class InstrumentKnob : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentKnob(QWidget* parent = nullptr);

    // Ignored unless minimum < maximum; the position is brought into the new range.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // Limited to the range; emits positionChanged when the position changes.
    void SetPosition(int position);
    int Position() const { return position_; }
    // Positions a wheel notch moves (at least 1).
    void SetWheelStep(int step);
    int WheelStep() const { return wheelStep_; }
    // Shown after the position in the centre ("°").
    void SetUnit(const QString& unit);
    const QString& Unit() const { return unit_; }

    void SetIndicatorActiveColour(const QColor& colour);
    void SetIndicatorInactiveColour(const QColor& colour);
    const QColor& IndicatorActiveColour() const { return activeColour_; }
    const QColor& IndicatorInactiveColour() const { return inactiveColour_; }
    // Held with the mouse: the indicator shows its active colour.
    bool IsHeld() const { return held_; }
    // The colour the indicator is drawn in now.
    QColor IndicatorColour() const { return held_ ? activeColour_ : inactiveColour_; }

    // 0 dark cap (dusk and night), 1 light cap (day).
    void SetKnobStyle(int style);
    int KnobStyle() const { return style_; }
    void SetLabelColour(const QColor& colour);
    const QColor& LabelColour() const { return labelColour_; }

    // The indicator's angle for a position: degrees clockwise from twelve o'clock,
    // -150 at the minimum, +150 at the maximum.
    double AngleOf(int position) const;
    // The angle of a point of the widget round the centre: degrees clockwise from twelve
    // o'clock, -180..180.
    double PointAngle(const QPointF& point) const;

signals:
    void positionChanged(int position);
    void pressed();
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int minimum_ = 0, maximum_ = 100;
    int position_ = 0;
    int wheelStep_ = 1;
    QString unit_;
    QColor activeColour_ = Qt::green;
    QColor inactiveColour_ = Qt::red;
    QColor labelColour_ = Qt::black;
    int style_ = 1;
    bool held_ = false;
    int wheelRemainder_ = 0;
    double dragAngle_ = 0.0;  // pointer angle at the last step of a drag
    double dragTurn_ = 0.0;   // degrees turned since then, not yet a whole position
};
