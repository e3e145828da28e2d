#include "platform/widgets/ObjectInspector.h"

#include <algorithm>
#include <utility>

#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace widgets {

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Tool tips guess rich text from the text itself; a chart value such as "<b>" must show
// as it stands, so it is escaped inside an explicit rich-text frame.
QString PlainToolTip(const QString& text) {
    return QStringLiteral("<qt style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

ObjectInspector::ObjectInspector(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ObjectInspector"));
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("lstObjects"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    table_ = new QTableWidget(0, 3);
    table_->setObjectName(QStringLiteral("tblAttributes"));
    table_->setHorizontalHeaderLabels({tr("Attribute"), tr("Value"), tr("Acronym")});
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);

    // The list keeps the width of its names when the window grows or shrinks; the
    // attribute table takes the change.
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->addWidget(list_);
    splitter_->addWidget(table_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row == selected_) return;
        SelectObjectAt(row);
    });
    // A click on the object already selected reports it again, as any other pick does.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row == selected_) SelectObjectAt(row);
    });
}

void ObjectInspector::SetObjects(std::vector<InspectedObject> objects) {
    objects_ = std::move(objects);
    selected_ = -1;
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const InspectedObject& o : objects_) {
        const QString name = Text(o.className.empty() ? o.classAcronym : o.className);
        auto* item = new QListWidgetItem(name, list_);
        if (!o.classAcronym.empty()) item->setToolTip(PlainToolTip(Text(o.classAcronym)));
    }
    list_->setCurrentRow(-1);
    ShowAttributes(-1);
    FitPanes();
}

bool ObjectInspector::SelectObjectAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= objects_.size()) return false;
    selected_ = index;
    {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(index);
    }
    ShowAttributes(index);
    emit SelectObject(Text(objects_[static_cast<std::size_t>(index)].identity));
    return true;
}

void ObjectInspector::ShowAttributes(int index) {
    table_->clearContents();
    if (index < 0 || static_cast<std::size_t>(index) >= objects_.size()) {
        table_->setRowCount(0);
        return;
    }
    const std::vector<InspectedAttribute>& rows = objects_[static_cast<std::size_t>(index)].attributes;
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const InspectedAttribute& a = rows[static_cast<std::size_t>(r)];
        const QString name = Text(a.name.empty() ? a.acronym : a.name);
        const QString value = Text(a.value);
        table_->setItem(r, 0, Cell(name));
        QTableWidgetItem* valueCell = Cell(value);
        if (!value.isEmpty()) valueCell->setToolTip(PlainToolTip(value));
        table_->setItem(r, 1, valueCell);
        table_->setItem(r, 2, Cell(Text(a.acronym)));
    }
}

void ObjectInspector::SetFonts(const QFont& objects, const QFont& attributes, const QFont& header) {
    list_->setFont(objects);
    table_->setFont(attributes);
    table_->horizontalHeader()->setFont(header);
    FitPanes();
}

int ObjectInspector::ListWholeWidth() const {
    const QFontMetrics metrics(list_->font());
    int widest = 0;
    for (int r = 0; r < list_->count(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(list_->item(r)->text()));
    // The item's own margins, the frame and a vertical scroll bar when the rows need one.
    return widest + 8 + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width();
}

int ObjectInspector::TableWholeWidth() const {
    const QHeaderView* header = table_->horizontalHeader();
    int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    // A cell's text with the room the style leaves round it, and a little more.
    const int margin = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1) + 4;
    const QFontMetrics metrics(table_->font());
    // Every listed object's attributes, not only the selected one's: the window takes its
    // width (and its place beside the alarm list or above it) once, and a click on another
    // object never moves it.
    std::vector<int> columns;
    for (int c = 0; c < table_->columnCount(); ++c) columns.push_back(header->sectionSizeHint(c));
    const auto widen = [&](std::size_t c, const QString& text) {
        if (c < columns.size()) columns[c] = std::max(columns[c], metrics.horizontalAdvance(text) + margin);
    };
    for (const InspectedObject& o : objects_) {
        for (const InspectedAttribute& a : o.attributes) {
            widen(0, Text(a.name.empty() ? a.acronym : a.name));
            widen(1, Text(a.value));
            widen(2, Text(a.acronym));
        }
    }
    for (int c = 0; c < table_->columnCount(); ++c) {
        for (int r = 0; r < table_->rowCount(); ++r) {
            if (const QTableWidgetItem* item = table_->item(r, c)) widen(static_cast<std::size_t>(c), item->text());
        }
    }
    for (const int column : columns) width += column;
    return width;
}

int ObjectInspector::WholeWidth() const { return ListWholeWidth() + splitter_->handleWidth() + TableWholeWidth(); }

void ObjectInspector::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitPanes();
}

void ObjectInspector::FitPanes() {
    const int total = splitter_->width() - splitter_->handleWidth();
    if (total <= 0) return;
    const int list = std::clamp(ListWholeWidth(), 1, std::max(1, total / 2));
    splitter_->setSizes({list, std::max(1, total - list)});
}

}  // namespace widgets
