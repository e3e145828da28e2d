#pragma once
// A horizontal slider of the instrument pack: whole positions from a minimum to a
// maximum along a groove with a thumb, major ticks with their values and minor ticks
// between them. A click on the groove jumps the thumb there and drags it while held; the
// arrow keys move it by one, Page Up and Page Down by the page step, the wheel by one a
// notch. positionChangeFinished follows each mouse release and each key or wheel move,
// when the navigator has let go. GUI thread only.
#include <QColor>
#include <QWidget>

class InstrumentSlider : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentSlider(QWidget* parent = nullptr);

    // Ignored unless minimum < maximum; the position is brought into the new range.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // Limited to the range; emits positionChanged when the position changes.
    void SetPosition(int position);
    int Position() const { return position_; }
    void SetPageStep(int step);
    int PageStep() const { return pageStep_; }
    // Major ticks (at least 2: both ends) carry their values; minor ticks between each two.
    void SetTickCounts(int major, int minor);
    int MajorTicks() const { return majorTicks_; }
    int MinorTicks() const { return minorTicks_; }
    void SetLabelColour(const QColor& colour);
    const QColor& LabelColour() const { return labelColour_; }
    void SetThumbColour(const QColor& colour);
    const QColor& ThumbColour() const { return thumbColour_; }
    bool IsHeld() const { return held_; }

    // The position at a horizontal pixel of the widget (nearest, limited to the range).
    int PositionAtX(double x) const;
    // The thumb's centre pixel for a position.
    double XOfPosition(int position) const;

signals:
    void positionChanged(int position);
    void positionChangeFinished();
    void pressed();
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double GrooveLeft() const;
    double GrooveRight() const;

    int minimum_ = 0, maximum_ = 100;
    int position_ = 0;
    int pageStep_ = 10;
    int majorTicks_ = 4, minorTicks_ = 1;
    QColor labelColour_ = Qt::black;
    QColor thumbColour_ = QColor(200, 200, 204);
    bool held_ = false;
    int wheelRemainder_ = 0;
};
