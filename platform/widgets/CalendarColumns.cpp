#include "platform/widgets/CalendarColumns.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QLayout>
#include <QStyle>
#include <QTableView>
#include <algorithm>

void FitCalendarColumns(QCalendarWidget* calendar) {
    if (calendar == nullptr) return;
    auto* view = calendar->findChild<QTableView*>();
    const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
    if (model == nullptr || model->columnCount() <= 0) return;
    // The cells draw their text inside these margins, and elide what does not fit.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
            widest = std::max(widest, metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()));
        }
    // The view shares its width among the columns; around it are its frame and the
    // calendar's own margins.
    const QMargins outer = calendar->layout() != nullptr ? calendar->layout()->contentsMargins() : QMargins();
    const int width = model->columnCount() * (widest + margins) + 2 * view->frameWidth() + outer.left() + outer.right();
    calendar->setMinimumWidth(width);
}
