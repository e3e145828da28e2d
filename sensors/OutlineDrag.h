#pragma once
// Moving a floating window by dragging one of its pictures: while the button is held, a
// dashed outline of the window's shape is drawn into the chart's frame bitmap where the
// window would go (the window itself stays put, so nothing repaints under a moving
// window); the release moves the window there. The outline is put back from the chart
// bitmap under the frame's items.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>

class QEvent;
class QWidget;

// Where a drag of the window draws its outline: the chart paint box, the frame bitmap it
// shows and the chart bitmap under the frame's items (to put back what the outline
// covered). Any of them null: the drag draws no outline.
struct DockingDragCanvas {
    QWidget* box = nullptr;
    QImage* frame = nullptr;
    const QImage* chart = nullptr;
};

class OutlineDrag {
public:
    // `canvas` is asked at each step (the main window may install it late); unset: no
    // outline, the release still moves the window.
    explicit OutlineDrag(std::function<DockingDragCanvas()> canvas) : canvas_(std::move(canvas)) {}

    // Left press, moves and left release of the dragged picture, in global pixels;
    // returns true when the event was taken. `shape` is the window's outline in its own
    // coordinates.
    bool HandleMouseEvent(QEvent* event, QWidget& window, const QRect& shape);

    void Press(const QWidget& window, const QPoint& global);
    void Move(const QWidget& window, const QPoint& global, const QRect& shape);
    void Release(QWidget& window, const QPoint& global);
    // The window was hidden mid-drag: the outline goes, the window stays.
    void Cancel();

    bool Dragging() const { return dragging_; }
    const QRect& Outline() const { return outline_; }

private:
    DockingDragCanvas Canvas() const;
    void EraseOutline(const DockingDragCanvas& canvas);

    std::function<DockingDragCanvas()> canvas_;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QPoint startPos_;
    QRect outline_;
};
