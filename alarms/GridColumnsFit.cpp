#include "alarms/GridColumnsFit.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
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
    return total;
}
