#include "platform/widgets/ValueDisplay.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

ValueDisplay::ValueDisplay(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

void ValueDisplay::SetValue(double value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void ValueDisplay::SetDecimals(int decimals) {
    decimals = std::clamp(decimals, 0, 6);
    if (decimals == decimals_) return;
    decimals_ = decimals;
    update();
}

void ValueDisplay::SetUnit(const QString& unit) {
    if (unit == unit_) return;
    unit_ = unit;
    update();
}

void ValueDisplay::SetFontColour(const QColor& colour) {
    if (colour == fontColour_) return;
    fontColour_ = colour;
    update();
}

QString ValueDisplay::Text() const {
    // A value that is no number shows as dashes rather than "nan".
    if (!std::isfinite(value_)) return QStringLiteral("---") + unit_;
    QString number = QString::number(value_, 'f', decimals_);
    // -0.0 rounds to a minus sign the navigator would read as a direction.
    if (number.startsWith(QLatin1Char('-')) && number.mid(1).toDouble() == 0.0) number.remove(0, 1);
    return number + unit_;
}

void ValueDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    f.setBold(true);
    const QRect room = rect().adjusted(2, 0, -2, 0);
    const QString text = Text();
    // A value with its unit that is wider than the box is set smaller rather than cut.
    int size = std::max(8, height() * 3 / 4);
    f.setPixelSize(size);
    while (size > 8 && QFontMetrics(f).horizontalAdvance(text) > room.width()) f.setPixelSize(--size);
    painter.setFont(f);
    painter.setPen(fontColour_);
    painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter, text);
}

void ValueDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::mousePressEvent(event);
}
