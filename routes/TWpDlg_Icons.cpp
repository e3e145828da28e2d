// The leg-type icons of the route table's column 1, drawn here: a background that tells
// the route check's finding (check invalid, danger, caution, none) and a line that tells
// the leg type (rhumb line, great circle, great circle of a complete route, other).
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "routes/TWpDlg.h"

namespace {

constexpr int kIconSize = 20;

QIcon DrawLegIcon(int group, int legKind) {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1.5, 1.5, kIconSize - 3, kIconSize - 3);
    // Background by the route check's finding.
    switch (group) {
        case 0:  // check invalid: the leg is too long to be checked
            p.setPen(QPen(QColor(96, 96, 96), 1));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(box);
            break;
        case 1:  // danger
            p.setPen(QPen(QColor(140, 0, 0), 1));
            p.setBrush(QColor(235, 60, 60));
            p.drawRect(box);
            break;
        case 2:  // caution
            p.setPen(QPen(QColor(150, 110, 0), 1));
            p.setBrush(QColor(250, 205, 40));
            p.drawRect(box);
            break;
        default:  // plain
            break;
    }
    const QPointF from(4, kIconSize - 5);
    const QPointF to(kIconSize - 4, 5);
    QPen pen(group == 1 ? Qt::white : QColor(20, 20, 20), 2);
    pen.setCapStyle(Qt::RoundCap);
    switch (legKind) {
        case 0:  // rhumb line: straight
            p.setPen(pen);
            p.drawLine(from, to);
            break;
        case 1:    // great circle: an arc
        case 2: {  // great circle of a complete route: the arc with its ends marked
            QPainterPath path(from);
            path.quadTo(QPointF(4, 4), to);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
            if (legKind == 2) {
                p.setBrush(pen.color());
                p.drawEllipse(from, 1.8, 1.8);
                p.drawEllipse(to, 1.8, 1.8);
            }
            break;
        }
        default:  // other leg types: dotted
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawLine(from, to);
            break;
    }
    if (group == 0) {
        // A question mark: the check could not judge this leg.
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(60, 60, 60));
        p.drawText(QRectF(kIconSize / 2.0, 0, kIconSize / 2.0, kIconSize / 2.0), Qt::AlignCenter, QStringLiteral("?"));
    }
    p.end();
    return QIcon(pixmap);
}

}  // namespace

const std::array<QIcon, 16>& LegTypeIcons() {
    static const std::array<QIcon, 16> icons = [] {
        std::array<QIcon, 16> out;
        for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(i)] = DrawLegIcon(i / 4, i % 4);
        return out;
    }();
    return icons;
}

int LegTypeIconIndex(int rowCode) {
    int index;
    if (rowCode >= 48)
        index = rowCode - 48;
    else if (rowCode >= 32)
        index = rowCode - 28;
    else if (rowCode < 16)
        index = rowCode + 12;
    else
        index = rowCode - 8;
    // A code outside the four groups (a damaged record) shows the plain "other" icon.
    return (index >= 0 && index < 16) ? index : 15;
}
