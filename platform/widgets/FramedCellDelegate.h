#pragma once
// Grid cells drawn as usual, then framed in the grey-text colour one pixel beyond the
// cell on every side (the chart windows' and the sensor window's grids).
#include <QPainter>
#include <QStyledItemDelegate>

class FramedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option.rect.adjusted(-1, -1, 0, 0));
        painter->restore();
    }
};
