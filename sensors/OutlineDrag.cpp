/*
 * Moves a window by dragging only its outline. Press stores the cursor and window positions, Move
 * erases the last outline and draws the next into the frame bitmap, and Release or Cancel ends the
 * drag. outline_ holds the rectangle now drawn, so it must be erased before it is replaced.
 */
#include "sensors/OutlineDrag.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <array>

namespace {

// The four one-pixel-wide edges of a rectangle outline, widened by one pixel each side.
std::array<QRect, 4> OutlineStrips(const QRect& r) {
    // A 20 pixel square at (10,10) grows to 9..30 on both axes: the top strip covers rows 9 to 11,
    // the bottom one rows 28 to 30.
    const QRect o = r.adjusted(-1, -1, 1, 1);
    return {QRect(o.left(), o.top(), o.width(), 3), QRect(o.left(), o.bottom() - 2, o.width(), 3),
            QRect(o.left(), o.top(), 3, o.height()), QRect(o.right() - 2, o.top(), 3, o.height())};
}

QRegion OutlineRegion(const QRect& r) {
    // Joining only the edge strips keeps the window's interior out of the repaint.
    QRegion region;
    for (const QRect& s : OutlineStrips(r)) region += s;
    return region;
}

bool CanvasUsable(const DockingDragCanvas& c) {
    return c.box != nullptr && c.frame != nullptr && c.chart != nullptr && !c.frame->isNull() && !c.chart->isNull();
}

}  // namespace

bool OutlineDrag::HandleMouseEvent(QEvent* event, QWidget& window, const QRect& shape) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::LeftButton) return false;
            Press(window, m->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            Move(window, static_cast<QMouseEvent*>(event)->globalPosition().toPoint(), shape);
            return dragging_;
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::LeftButton) return false;
            Release(window, m->globalPosition().toPoint());
            return true;
        }
        default:
            return false;
    }
}

void OutlineDrag::Press(const QWidget& window, const QPoint& global) {
    dragging_ = true;
    pressGlobal_ = global;
    startPos_ = window.pos();
    // A null outline means nothing is drawn, so the first move erases nothing.
    outline_ = QRect();
}

void OutlineDrag::Move(const QWidget& window, const QPoint& global, const QRect& shape) {
    if (!dragging_) return;
    const DockingDragCanvas canvas = Canvas();
    if (!CanvasUsable(canvas)) return;
    EraseOutline(canvas);
    // Measured from the press, not from the last move: a window at (100,100), pressed at (500,300)
    // with the cursor now at (520,290), goes to (120,90).
    const QPoint topLeft = startPos_ + (global - pressGlobal_);
    const QRect r(canvas.box->mapFromGlobal(topLeft + shape.topLeft()), shape.size());
    {
        // Into the frame bitmap: the paint box shows it, and the next frame or the erase
        // puts the chart back.
        QPainter painter(canvas.frame);
        painter.setPen(QPen(window.palette().color(QPalette::WindowText), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than the given size, so the
        // rectangle shrinks by one to stay inside r.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    outline_ = r;
    canvas.box->update(OutlineRegion(r));
}

void OutlineDrag::Release(QWidget& window, const QPoint& global) {
    if (!dragging_) return;
    dragging_ = false;
    const DockingDragCanvas canvas = Canvas();
    if (CanvasUsable(canvas)) EraseOutline(canvas);
    // The window moves even when there is no canvas to draw on.
    window.move(startPos_ + (global - pressGlobal_));
    if (canvas.box != nullptr) canvas.box->update();
}

void OutlineDrag::Cancel() {
    if (!dragging_) return;
    dragging_ = false;
    const DockingDragCanvas canvas = Canvas();
    if (CanvasUsable(canvas)) EraseOutline(canvas);
}

DockingDragCanvas OutlineDrag::Canvas() const { return canvas_ ? canvas_() : DockingDragCanvas{}; }

void OutlineDrag::EraseOutline(const DockingDragCanvas& canvas) {
    if (outline_.isNull()) return;
    // The two bitmaps may differ in size; only pixels that both have are copied.
    const QRect bounds = canvas.frame->rect() & canvas.chart->rect();
    {
        QPainter painter(canvas.frame);
        // Source mode replaces pixels instead of blending, so transparent chart pixels also remove
        // the dashes.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& strip : OutlineStrips(outline_)) {
            const QRect s = strip & bounds;
            if (!s.isEmpty()) painter.drawImage(s.topLeft(), *canvas.chart, s);
        }
    }
    canvas.box->update(OutlineRegion(outline_));
    outline_ = QRect();
}
