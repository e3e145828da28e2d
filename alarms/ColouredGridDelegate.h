#pragma once
// Paints the data cells of the alarm windows' grids in the colours their window decides
// (class, acknowledge state, section), the text as plain text 2 pixels in from the top
// left corner. Cells for which the window gives no colours are painted as usual.
#include <functional>
#include <optional>

#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>

struct GridCellColours {
    QColor background;
    QColor text;
};

class ColouredGridDelegate : public QStyledItemDelegate {
public:
    // row and column of the table widget (data rows from 0).
    using ColourRule = std::function<std::optional<GridCellColours>(int row, int column)>;

    // outlined: the cell's rectangle, grown by one pixel, gets a grey outline.
    ColouredGridDelegate(ColourRule rule, bool outlined, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ColourRule rule_;
    bool outlined_;
};

// A grid's column heads in the palette's button colours, set to read as the rows read in
// the scheme in use (a dark field with light words at dusk and night).
class ReadableHeaderView : public QHeaderView {
public:
    ReadableHeaderView(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
};
