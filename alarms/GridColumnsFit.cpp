#include "alarms/GridColumnsFit.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
#include <QRect>
#include <QScrollBar>
#include <QTableWidget>

int FitGridColumns(QTableWidget* grid, const std::vector<int>& designed, int yielding, int extra, int widest) {
    if (grid == nullptr) return 0;
    const QFontMetrics cells(grid->font());
    const QFontMetrics header(grid->horizontalHeader()->font());
    // Cell margins and the frame the delegates draw inside each cell.
    constexpr int kPadding = 12;
    const int columns = grid->columnCount();
    std::vector<int> widths(static_cast<std::size_t>(columns), 0);
    for (int c = 0; c < columns; ++c) {
        int& w = widths[static_cast<std::size_t>(c)];
        w = c < static_cast<int>(designed.size()) ? designed[static_cast<std::size_t>(c)] : 0;
        if (const QTableWidgetItem* title = grid->horizontalHeaderItem(c))
            w = std::max(w, header.horizontalAdvance(title->text()) + kPadding);
        for (int r = 0; r < grid->rowCount(); ++r)
            if (const QTableWidgetItem* item = grid->item(r, c))
                w = std::max(w, cells.horizontalAdvance(item->text()) + kPadding);
    }
    const int chrome = 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width() + extra;
    int total = chrome;
    for (int w : widths) total += w;
    if (total > widest && yielding >= 0 && yielding < columns) {
        int& w = widths[static_cast<std::size_t>(yielding)];
        const int floor =
            yielding < static_cast<int>(designed.size()) ? designed[static_cast<std::size_t>(yielding)] : 0;
        const int cut = std::min(total - widest, w - floor);
        if (cut > 0) {
            w -= cut;
            total -= cut;
        }
    }
    for (int c = 0; c < columns; ++c) grid->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    // A text still wider than the yielding column wraps: its row grows by whole lines so
    // that nothing of it is cut. Other rows keep the grid's row height.
    if (yielding >= 0 && yielding < columns) {
        const int lineWidth = std::max(1, widths[static_cast<std::size_t>(yielding)] - kPadding);
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        for (int r = 0; r < grid->rowCount(); ++r) {
            int height = rowHeight;
            if (const QTableWidgetItem* item = grid->item(r, yielding)) {
                if (cells.horizontalAdvance(item->text()) + kPadding > widths[static_cast<std::size_t>(yielding)]) {
                    const QRect wrapped =
                        cells.boundingRect(QRect(0, 0, lineWidth, 1 << 16), Qt::TextWordWrap, item->text());
                    height = std::max(rowHeight, wrapped.height() + 4);
                }
            }
            if (grid->rowHeight(r) != height) grid->setRowHeight(r, height);
        }
    }
    return total;
}
