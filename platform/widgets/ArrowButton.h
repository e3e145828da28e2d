#pragma once
// A push button shaped as a lit arrow (left or right): reports the press and the release
// of the left mouse button, and shows its active colour while held. GUI thread only.
#include <QColor>
#include <QWidget>

class ArrowButton : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Left, Right };

    explicit ArrowButton(Direction direction, QWidget* parent = nullptr);

    Direction ArrowDirection() const { return direction_; }
    bool IsHeld() const { return held_; }
    void SetActiveColour(const QColor& colour);
    void SetInactiveColour(const QColor& colour);
    const QColor& ActiveColour() const { return activeColour_; }
    const QColor& InactiveColour() const { return inactiveColour_; }
    // The colour the arrow is drawn in now.
    QColor CurrentColour() const { return held_ ? activeColour_ : inactiveColour_; }

signals:
    void pressed();
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Direction direction_;
    bool held_ = false;
    QColor activeColour_ = Qt::green;
    QColor inactiveColour_ = QColor(120, 0, 0);
};
