/*
 * Clears the picture's white pixels once, when it is set, and leaves the turning to paintEvent,
 * which draws the stored picture about the widget's centre at the last accepted angle.
 */
#include "platform/widgets/WindArrow.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>

WindArrow::WindArrow(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

void WindArrow::SetPicture(const QImage& picture) {
    if (picture.isNull()) {
        picture_ = QImage();
    } else {
        // 32 bits a pixel with alpha, so a row can be read as QRgb and cleared.
        picture_ = picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < picture_.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture_.scanLine(y));
            for (int x = 0; x < picture_.width(); ++x) {
                // The mask ignores alpha; near-white such as 0xFEFFFF stays.
                if ((row[x] & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
            }
        }
    }
    update();
}

void WindArrow::SetAngle(double angleDeg) {
    // NaN or an infinity leaves the last angle standing.
    if (!std::isfinite(angleDeg) || angleDeg == angle_) return;
    angle_ = angleDeg;
    update();
}

void WindArrow::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre first, so the rotation turns about it.
    painter.translate(width() / 2.0, height() / 2.0);
    // The painter turns clockwise on screen.
    painter.rotate(-angle_);
    painter.drawImage(QPointF(-picture_.width() / 2.0, -picture_.height() / 2.0), picture_);
}

void WindArrow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}
