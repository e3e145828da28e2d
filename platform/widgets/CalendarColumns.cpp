#include "platform/widgets/CalendarColumns.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace {

void Fit(QCalendarWidget* calendar) {
    QAbstractItemView* view = calendar->findChild<QTableView*>();
    const QAbstractItemModel* model = view != nullptr ? view->model() : nullptr;
    if (model == nullptr || model->columnCount() <= 0) return;
    // The cells draw their text inside these margins, and elide what does not fit.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    int column = 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        // What the cells' delegate asks for the shown rows, in the faces it draws with...
        column = std::max(column, view->sizeHintForColumn(c));
        // ...and every row measured, shown or not (a cell's own font sets only what
        // differs from the view's).
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, c);
            const QVariant own = index.data(Qt::FontRole);
            const QFont font = own.isValid() ? own.value<QFont>().resolve(view->font()) : view->font();
            column = std::max(column, QFontMetrics(font).horizontalAdvance(index.data().toString()) + margins);
        }
    }
    // The view shares its width among the columns; around it are its frame and the
    // calendar's own margins.
    const QMargins outer = calendar->layout() != nullptr ? calendar->layout()->contentsMargins() : QMargins();
    calendar->setMinimumWidth(model->columnCount() * column + 2 * view->frameWidth() + outer.left() + outer.right());
}

// Fits its calendar again each time it is shown: the font or locale may have changed
// since (the calendar handles their changes after its filters).
class CalendarFitter : public QObject {
public:
    explicit CalendarFitter(QCalendarWidget* calendar) : QObject(calendar), calendar_(calendar) {
        setObjectName(QStringLiteral("CalendarFitter"));
        calendar->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == calendar_ && event->type() == QEvent::Show) Fit(calendar_);
        return false;
    }

private:
    QCalendarWidget* calendar_;
};

}  // namespace

void FitCalendarColumns(QCalendarWidget* calendar) {
    if (calendar == nullptr) return;
    if (calendar->findChild<QObject*>(QStringLiteral("CalendarFitter"), Qt::FindDirectChildrenOnly) == nullptr)
        new CalendarFitter(calendar);
    Fit(calendar);
}
