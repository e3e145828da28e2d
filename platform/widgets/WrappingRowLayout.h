#pragma once
// A row of controls that wraps: its items stand left to right, each at its size hint, and
// an item that would pass the right edge starts the next row. Every row has the same
// height. The items from a given index on stand at the right end of their row (a row's
// trailing buttons). Its minimum width is its widest item's, its height follows its width
// (heightForWidth). GUI thread only.
#include <QLayout>
#include <QList>

class WrappingRowLayout : public QLayout {
public:
    // `rowHeight`: the height of each row (pixels); `spacing`: between items of a row.
    WrappingRowLayout(QWidget* parent, int rowHeight, int spacing);
    ~WrappingRowLayout() override;

    // The items from `index` on stand at the right end of the row they fall in.
    void SetTrailingFrom(int index) { trailingFrom_ = index; }
    int RowHeight() const { return rowHeight_; }
    // How many rows the shown items take at `width` (at least one).
    int RowsAt(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (moving them when `apply`); returns the rows taken.
    int Arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int rowHeight_;
    int trailingFrom_ = -1;
};
