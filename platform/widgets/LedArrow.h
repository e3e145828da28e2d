#pragma once
// A direction lamp shaped as an arrow (up, down, left or right): lit in its active
// colour, else in its inactive colour. GUI thread only.
#include <QColor>
#include <QWidget>

class LedArrow : public QWidget {
public:
    enum class Direction { Up, Down, Left, Right };

    explicit LedArrow(Direction direction, QWidget* parent = nullptr);

    void SetActive(bool active);
    bool IsActive() const { return active_; }
    void SetActiveColour(const QColor& colour);
    void SetInactiveColour(const QColor& colour);
    const QColor& ActiveColour() const { return activeColour_; }
    const QColor& InactiveColour() const { return inactiveColour_; }
    // The colour the arrow is drawn in now.
    QColor CurrentColour() const { return active_ ? activeColour_ : inactiveColour_; }
    Direction ArrowDirection() const { return direction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction direction_;
    bool active_ = false;
    QColor activeColour_ = Qt::green;
    QColor inactiveColour_ = Qt::gray;
};
