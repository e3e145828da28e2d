#pragma once
// The chart window a view draws for: its client size, the mouse position and the
// covered margins. The host (a widget) writes them on the GUI thread; the view's
// drawing thread reads the client size, so every field is guarded.
#include <mutex>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class MapWindow {
public:
    MapWindow() = default;
    MapWindow(int width, int height) : size_(width, height) {}

    // Client size in pixels (any thread).
    void SetClientSize(int width, int height);
    QSize ClientSize() const;
    QRect ClientRect() const { return QRect(QPoint(0, 0), ClientSize()); }

    // Mouse position in client pixels; (-1, -1) when the mouse is outside.
    void SetCursorPosition(QPoint position);
    QPoint CursorPosition() const;

    // Margins of the client area covered by other windows (pixels).
    void SetCoverMargins(QMargins margins);
    QMargins CoverMargins() const;

private:
    mutable std::mutex mutex_;
    QSize size_{0, 0};
    QPoint cursor_{-1, -1};
    QMargins cover_;
};
