/*
 * Flows layout items into rows of equal height. Arrange does the work for both questions and
 * action: heightForWidth reaches it through RowsAt as a dry run that only counts rows, and
 * setGeometry runs it again to move the items, so the height asked for and the rows laid out
 * follow the same wrapping rule. Empty items take neither width nor spacing.
 */
#include "platform/widgets/WrappingRowLayout.h"

#include <algorithm>
#include <vector>

#include <QWidget>

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int rowHeight, int spacing)
    : QLayout(parent), rowHeight_(rowHeight) {
    setSpacing(spacing);
}

// The layout owns its items; takeAt gives null once the list is empty, which ends the loop.
WrappingRowLayout::~WrappingRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrappingRowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrappingRowLayout::sizeHint() const {
    // All on one row.
    const QMargins m = contentsMargins();
    int width = 0, shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width();
        ++shown;
    }
    // Three shown items have two gaps; with none shown, max keeps the width from going negative.
    width += std::max(0, shown - 1) * spacing();
    return {width + m.left() + m.right(), rowHeight_ + m.top() + m.bottom()};
}

QSize WrappingRowLayout::minimumSize() const {
    // The widest item alone on a row: no item is ever cut.
    const QMargins m = contentsMargins();
    int width = 0;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) width = std::max(width, item->sizeHint().width());
    }
    return {width + m.left() + m.right(), rowHeight_ + m.top() + m.bottom()};
}

int WrappingRowLayout::RowsAt(int width) const { return Arrange(QRect(0, 0, width, rowHeight_), false); }

int WrappingRowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return RowsAt(width) * rowHeight_ + m.top() + m.bottom();
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int WrappingRowLayout::Arrange(const QRect& rect, bool apply) const {
    const QRect inside = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        int row;
        int x;
        int width;
    };
    std::vector<Placed> placed;
    int row = 0, x = inside.left();
    for (int i = 0; i < items_.size(); ++i) {
        QLayoutItem* item = items_.at(i);
        if (item->isEmpty()) continue;
        const int width = item->sizeHint().width();
        // A row's first item stays on it, however narrow the room.
        if (x > inside.left() && x + width - 1 > inside.right()) {
            // QRect's right() is the last pixel inside, hence the - 1 above: with room for pixels
            // 0 to 99, an item at 60 fits when 40 wide (ends on 99) and wraps when 41 wide.
            ++row;
            x = inside.left();
        }
        placed.push_back({item, row, x, width});
        x += width + spacing();
    }
    if (!apply) return row + 1;
    // The trailing items on the last of their rows move to its right end, together.
    int shiftRow = -1, shift = 0;
    const auto trailing = [&](const Placed& p) {
        // The index counts hidden items too, as it refers to items_ and not to placed.
        return trailingFrom_ >= 0 && items_.indexOf(p.item) >= trailingFrom_;
    };
    if (!placed.empty() && trailing(placed.back())) {
        shiftRow = placed.back().row;
        // In a row 200 wide, a last item at 120 and 50 wide gives a shift of 30. An item wider
        // than the room would give a negative shift, so max leaves it at the left edge.
        shift = std::max(0, inside.right() + 1 - (placed.back().x + placed.back().width));
    }
    // Each item gets its row's height; it stands in it as its size policy lets it.
    for (const Placed& p : placed) {
        // Trailing items that wrapped onto an earlier row stay where they fell.
        const int dx = trailing(p) && p.row == shiftRow ? shift : 0;
        p.item->setGeometry(QRect(p.x + dx, inside.top() + p.row * rowHeight_, p.width, rowHeight_));
    }
    return row + 1;
}
