#include "chartview/MapWindow.h"

void MapWindow::SetClientSize(int width, int height) {
    std::lock_guard lock(mutex_);
    size_ = QSize(width, height);
}

QSize MapWindow::ClientSize() const {
    std::lock_guard lock(mutex_);
    return size_;
}

void MapWindow::SetCursorPosition(QPoint position) {
    std::lock_guard lock(mutex_);
    cursor_ = position;
}

QPoint MapWindow::CursorPosition() const {
    std::lock_guard lock(mutex_);
    return cursor_;
}

void MapWindow::SetCoverMargins(QMargins margins) {
    std::lock_guard lock(mutex_);
    cover_ = margins;
}

QMargins MapWindow::CoverMargins() const {
    std::lock_guard lock(mutex_);
    return cover_;
}
