#include "alarms/ColouredGridDelegate.h"

#include <QApplication>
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
