#include "alarms/ColouredGridDelegate.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"

ColouredGridDelegate::ColouredGridDelegate(ColourRule rule, bool outlined, QObject* parent)
    : QStyledItemDelegate(parent), rule_(std::move(rule)), outlined_(outlined) {}

void ColouredGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const std::optional<GridCellColours> colours = rule_ ? rule_(index.row(), index.column()) : std::nullopt;
    if (!colours) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    // The row keeps the hues of its kind; its field and words are set to read in the
    // scheme in use: dark fields with light words at dusk and night.
    const ReadablePair shown = ReadableInScheme(colours->background, colours->text, AppliedOverlayScheme());
    const QRect grown = option.rect.adjusted(-1, -1, 1, 1);
    if (outlined_) {
        painter->setPen(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        painter->setBrush(shown.field);
        painter->drawRect(grown.adjusted(0, 0, -1, -1));
    } else {
        painter->fillRect(grown, shown.field);
    }
    painter->setPen(shown.text);
    painter->setFont(option.font);
    const QRect textArea = option.rect.adjusted(2, 2, 0, 0);
    // Chart texts are shown as they stand: never taken as markup. A text wider than its
    // column wraps into the lines its row was grown by.
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
    painter->restore();
}

namespace {

ReadablePair HeaderColours(const QPalette& palette) {
    return ReadableInScheme(palette.color(QPalette::Button), palette.color(QPalette::ButtonText),
                            AppliedOverlayScheme());
}

}  // namespace

ReadableHeaderView::ReadableHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {}

void ReadableHeaderView::paintEvent(QPaintEvent* event) {
    // The room beyond the last column takes the heads' field too.
    {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), HeaderColours(palette()).field);
    }
    QHeaderView::paintEvent(event);
}

void ReadableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    const ReadablePair shown = HeaderColours(palette());
    painter->save();
    painter->fillRect(rect, shown.field);
    // A thin line between the heads, in the words' hue half way to the field.
    QColor line = shown.text;
    line.setAlphaF(0.35);
    painter->setPen(line);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setPen(shown.text);
    painter->setFont(font());
    const QString text = model() != nullptr ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(rect.adjusted(4, 0, -4, 0), static_cast<int>(defaultAlignment()), text);
    painter->restore();
}
