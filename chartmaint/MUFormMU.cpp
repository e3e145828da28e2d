/*
 * Builds the manual-update window, with the history at the left and a stack of pages at the right,
 * and passes its signals on to the ManualUpdateManager. The coordinate grid is handled here:
 * `points` holds the data, and grid row r shows points[r - 1], between a head row and a closing
 * "*" row. A cell's text goes from the delegate through cellChanged into the pending fields, is
 * parsed into `points`, and is written back in standard form. loadingGrid_ marks the code's own
 * writes, so that they don't count as typing.
 */
#include "chartmaint/MUFormMU.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUPictures.h"
#include "chartmaint/ManualUpdateManager.h"

using manupdate::GeoPoint;
using manupdate::ManualUpdateManager;

namespace {

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    // Read as UTF-8 because the captions of the arrow buttons lie outside Latin-1.
    auto* button = Named(new QPushButton(QString::fromUtf8(caption), parent), name);
    // Enter belongs to the editors (grid, find box); it never presses a button by itself.
    button->setAutoDefault(false);
    return button;
}

QTreeWidget* Tree(QWidget* parent, const char* name) {
    auto* t = Named(new QTreeWidget(parent), name);
    t->setHeaderHidden(true);
    t->setIndentation(19);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

// Input masks of the coordinate cells: degrees, minutes and thousandths of a minute, then
// the hemisphere letter (upper case). A blank place reads '_' while editing.
const QString kLatitudeMask = QStringLiteral(" 09\u00B0 09.000' >A;_");
// Both masks give 14 characters with the same places: degrees end at 2, minutes are 5 and 6,
// thousandths 8 to 10, the letter 13. The latitude mask fills place 0 with a fixed blank to keep
// them aligned, and IsDigitPlace and BlankEndsPlace rely on these numbers.
const QString kLongitudeMask = QStringLiteral("009\u00B0 09.000' >A;_");
constexpr QChar kMaskBlank = u'_';

// The places of digits in a cell text (from 0): the degrees, minutes and thousandths.
bool IsDigitPlace(int i, bool latitude) {
    return (i == 0 && !latitude) || i == 1 || i == 2 || i == 5 || i == 6 || i == 8 || i == 9 || i == 10;
}

// A blank typed in a coordinate editor ends the place it is typed in, as the navigator
// writes "38 58 123 N": degrees and minutes typed short are right-aligned ("5" is 05),
// thousandths are the minute's decimals ("5" is 500), and the cursor goes on to the next
// place. At a place's first position the blank only separates (the mask has moved on
// after the last place was filled) and is dropped. Nothing of a place is lost.
void BlankEndsPlace(QLineEdit* line, bool latitude) {
    struct Place {
        int first, last;
        bool decimals;
    };
    // Latitude degrees begin at 1, since place 0 is the mask's fixed blank. Only the thousandths
    // are filled from the right with zeros.
    const Place places[] = {{latitude ? 1 : 0, 2, false}, {5, 6, false}, {8, 10, true}};
    const int cursor = line->cursorPosition();
    // displayText keeps the unfilled places as '_', so the fixed indices hold; text() would leave
    // them out and shift everything after them.
    QString text = line->displayText();
    for (std::size_t k = 0; k < std::size(places); ++k) {
        const Place& p = places[k];
        // 13 is the hemisphere letter, where the cursor goes after the thousandths.
        const int next = k + 1 < std::size(places) ? places[k + 1].first : 13;
        if (cursor <= p.first || cursor >= next) continue;
        QString digits;
        // Takes the digits from the start of the place up to the cursor; the bound p.last + 1
        // matters when the cursor already stands among the separators. In the latitude degrees,
        // "5" with the cursor at 2 gives "05" and the cursor moves to 5. In the thousandths, "5"
        // with the cursor at 9 gives "500" and it moves to 13.
        for (int i = p.first; i < std::min(cursor, p.last + 1); ++i)
            if (text[i].isDigit()) digits += text[i];
        const int width = p.last - p.first + 1;
        digits = p.decimals ? digits.leftJustified(width, u'0') : digits.rightJustified(width, u'0');
        for (int i = 0; i < width; ++i) text[p.first + i] = digits[i];
        line->setText(text.replace(kMaskBlank, u' '));
        // Set after setText, which moves the cursor itself.
        line->setCursorPosition(next);
        return;
    }
}

// The latitude and longitude cells take their texts through input masks. The editor
// opens with the cell's own text (the blanks of "%3d" as zeros, so that the digits
// keep their places) and hands back the whole fixed-width text, blanks included, so
// that an incomplete entry is refused rather than shifted.
class CoordinateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only columns 1 and 2 get a mask. The other methods of the delegate recognise a
        // coordinate editor by its mask and leave the rest to the base class.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && (index.column() == 1 || index.column() == 2)) {
            line->setInputMask(index.column() == 1 ? kLatitudeMask : kLongitudeMask);
            open_ = line;
        }
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || line->inputMask().isEmpty()) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        QString text = index.data().toString();
        if (text.size() >= 14) {
            for (int i = 0; i < 11; ++i)
                if (text[i] == u' ' && IsDigitPlace(i, index.column() == 1)) text[i] = u'0';
        } else {
            text.clear();
        }
        line->setText(text);
        // With everything selected, the first key typed replaces the old value.
        line->selectAll();
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line || line->inputMask().isEmpty()) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        QString text = line->displayText();
        // Nothing typed: the cell keeps its text.
        if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); })) return;
        // The text keeps its 14 characters with blanks where nothing was typed. The later length
        // tests (more than 10) therefore see an incomplete entry as an entry to refuse, not as an
        // empty cell.
        text.replace(kMaskBlank, u' ');
        model->setData(index, text);
    }
    // The coordinate editor open now, if any.
    QLineEdit* OpenEditor() const { return open_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* line = qobject_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::KeyPress && line != nullptr && !line->inputMask().isEmpty() &&
            static_cast<QKeyEvent*>(event)->text() == QStringLiteral(" ")) {
            BlankEndsPlace(line, line->inputMask() == kLatitudeMask);
            // Consumed, so the line edit doesn't handle the blank a second time.
            return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    // Mutable because createEditor is const. The QPointer turns null by itself when the view
    // deletes the editor.
    mutable QPointer<QLineEdit> open_;
};

// The number column as wide as its head or its highest number in the grid's font,
// whatever words the language gives the head.
void FitNumberColumn(QTableWidget* grid, const QString& head, int points) {
    const QFontMetrics metrics(grid->font());
    const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 8;
    const int widest =
        std::max(metrics.horizontalAdvance(head), metrics.horizontalAdvance(QString::number(std::max(points, 1))));
    // The column is never narrower than 40, and an empty list is measured as if it had one point.
    grid->setColumnWidth(0, std::max(40, widest + padding));
}

}  // namespace

// The order matters: the manager is made when the widgets exist, and Connect needs both, since its
// handlers hold the manager's plain pointer.
TFormMU::TFormMU(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TFormMU"));
    setWindowTitle(QStringLiteral("Manual Update"));
    Build();
    points = {GeoPoint{0, 0}};
    manager_ = std::make_unique<ManualUpdateManager>(this);
    Connect();
    resize(1000, 300);
}

TFormMU::~TFormMU() {
    points.clear();
    // Released here while the child widgets still exist; QWidget's destructor deletes them only
    // after this body and the members are done.
    manager_.reset();
}

void TFormMU::Build() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    PanelMUHistory = Named(new QWidget(this), "PanelMUHistory");
    PanelMUHistory->setFixedWidth(500);
    root->addWidget(PanelMUHistory);
    auto* left = new QVBoxLayout(PanelMUHistory);
    left->setContentsMargins(0, 0, 0, 0);
    ComboMUDatabase = Named(new QComboBox(PanelMUHistory), "ComboMUDatabase");
    left->addWidget(ComboMUDatabase);
    TreeUpdateHistory = Tree(PanelMUHistory, "TreeUpdateHistory");
    left->addWidget(TreeUpdateHistory, 1);
    auto* buttons = new QHBoxLayout;
    BtnMUHighlight = Button(PanelMUHistory, "BtnMUHighlight", "Highlight");
    BtnMUReject = Button(PanelMUHistory, "BtnMUReject", "Reject");
    buttons->addWidget(BtnMUHighlight);
    buttons->addWidget(BtnMUReject);
    left->addLayout(buttons);

    PagesMURight = Named(new QStackedWidget(this), "PagesMURight");
    root->addWidget(PagesMURight, 1);
    // The order of these calls gives the pages their indices in the stack. ShowPage passes its
    // page constant straight to setCurrentIndex, so a page added or moved here needs its constant
    // changed with it.
    auto page = [this](const char* name) {
        auto* p = Named(new QWidget(PagesMURight), name);
        PagesMURight->addWidget(p);
        return p;
    };
    // Initial.
    TabMUInitial = page("TabMUInitial");
    {
        auto* v = new QVBoxLayout(TabMUInitial);
        auto* bar = new QHBoxLayout;
        BtnMUAddNew = Button(TabMUInitial, "BtnMUAddNew", "Add New");
        BtnMUAttributesEdit = Button(TabMUInitial, "BtnMUAttributesEdit", "Modify Attributes");
        BtnMUMetricsEdit = Button(TabMUInitial, "BtnMUMetricsEdit", "Modify Metrics");
        BtnMUDeleteObject = Button(TabMUInitial, "BtnMUDeleteObject", "Delete Object");
        for (QPushButton* b : {BtnMUAddNew, BtnMUAttributesEdit, BtnMUMetricsEdit, BtnMUDeleteObject})
            bar->addWidget(b);
        bar->addStretch();
        v->addLayout(bar);
        MemoMUHistory = Named(new QPlainTextEdit(TabMUInitial), "MemoMUHistory");
        MemoMUHistory->setReadOnly(true);
        v->addWidget(MemoMUHistory, 1);
    }
    // Attributes.
    TabMUAttributes = page("TabMUAttributes");
    {
        auto* h = new QHBoxLayout(TabMUAttributes);
        PanelMUAttrComplex = Named(new QWidget(TabMUAttributes), "PanelMUAttrComplex");
        PanelMUAttrComplex->setFixedWidth(220);
        auto* cv = new QVBoxLayout(PanelMUAttrComplex);
        LblMUAttrComplexCaption =
            Named(new QLabel(QStringLiteral("Modify Attributes"), PanelMUAttrComplex), "LblMUAttrComplexCaption");
        cv->addWidget(LblMUAttrComplexCaption);
        TreeComplexAttributes = Tree(PanelMUAttrComplex, "TreeComplexAttributes");
        cv->addWidget(TreeComplexAttributes, 1);
        ComboMUAttrComplex = Named(new QComboBox(PanelMUAttrComplex), "ComboMUAttrComplex");
        cv->addWidget(ComboMUAttrComplex);
        auto* cb = new QHBoxLayout;
        BtnMUAttrComplexAdd = Button(PanelMUAttrComplex, "BtnMUAttrComplexAdd", "Add");
        BtnMUAttrComplexDel = Button(PanelMUAttrComplex, "BtnMUAttrComplexDel", "Delete");
        cb->addWidget(BtnMUAttrComplexAdd);
        cb->addWidget(BtnMUAttrComplexDel);
        cv->addLayout(cb);
        PanelMUAttrComplex->hide();
        h->addWidget(PanelMUAttrComplex);
        PanelMUAttributes = Named(new QWidget(TabMUAttributes), "PanelMUAttributes");
        h->addWidget(PanelMUAttributes, 1);
        auto* av = new QVBoxLayout(PanelMUAttributes);
        auto* bar = new QHBoxLayout;
        LblMUAttrCaption =
            Named(new QLabel(QStringLiteral("Modify Attributes"), PanelMUAttributes), "LblMUAttrCaption");
        bar->addWidget(LblMUAttrCaption);
        bar->addStretch();
        BtnMUAttrSave = Button(PanelMUAttributes, "BtnMUAttrSave", "Save");
        BtnMUAttrCancel = Button(PanelMUAttributes, "BtnMUAttrCancel", "Cancel");
        bar->addWidget(BtnMUAttrSave);
        bar->addWidget(BtnMUAttrCancel);
        av->addLayout(bar);
        ListMUAttributes = Named(new QListWidget(PanelMUAttributes), "ListMUAttributes");
        av->addWidget(ListMUAttributes, 1);
        auto* valueBar = new QHBoxLayout;
        LabelMUAttrValues = Named(new QLabel(QStringLiteral("Value"), PanelMUAttributes), "LabelMUAttrValues");
        EditMUAttrValue = Named(new QLineEdit(PanelMUAttributes), "EditMUAttrValue");
        ComboMUAttrValue = Named(new QComboBox(PanelMUAttributes), "ComboMUAttrValue");
        BtnMUAttrValueEdit = Button(PanelMUAttributes, "BtnMUAttrValueEdit", "Edit");
        valueBar->addWidget(LabelMUAttrValues);
        valueBar->addWidget(EditMUAttrValue, 1);
        valueBar->addWidget(ComboMUAttrValue, 1);
        valueBar->addWidget(BtnMUAttrValueEdit);
        // The page starts with the plain text field; SetValueEditorMode swaps the three value
        // controls later.
        ComboMUAttrValue->hide();
        BtnMUAttrValueEdit->hide();
        av->addLayout(valueBar);
    }
    // Metrics.
    TabMUMetrics = page("TabMUMetrics");
    {
        auto* v = new QVBoxLayout(TabMUMetrics);
        auto* bar = new QHBoxLayout;
        LabelMUMetrics = Named(new QLabel(QStringLiteral("Modify Metrics"), TabMUMetrics), "LabelMUMetrics");
        LabelMUMetricsNote = Named(new QLabel(TabMUMetrics), "LabelMUMetricsNote");
        LabelMUMetricsNote->setWordWrap(true);
        BtnMUMetricsSave = Button(TabMUMetrics, "BtnMUMetricsSave", "Save");
        BtnMUMetricsCancel = Button(TabMUMetrics, "BtnMUMetricsCancel", "Cancel");
        bar->addWidget(LabelMUMetrics);
        bar->addWidget(LabelMUMetricsNote, 1);
        bar->addWidget(BtnMUMetricsSave);
        bar->addWidget(BtnMUMetricsCancel);
        v->addLayout(bar);
        // Three rows are the head, one point and the "*" row, as LayOutGrid makes them for a
        // single point. The head is an ordinary row of cells, which is why Qt's own headers are
        // hidden.
        GridMUMetrics = Named(new QTableWidget(3, 3, TabMUMetrics), "GridMUMetrics");
        GridMUMetrics->horizontalHeader()->hide();
        GridMUMetrics->verticalHeader()->hide();
        GridMUMetrics->setColumnWidth(0, 40);
        // setItemDelegate doesn't take ownership, so the grid is made the parent. CommitOpenEditor
        // casts this pointer back to CoordinateDelegate, so no other type may be stored in it.
        coordinateDelegate_ = new CoordinateDelegate(GridMUMetrics);
        GridMUMetrics->setItemDelegate(coordinateDelegate_);
        // The filter sees the keys sent to the grid itself; an open cell editor is a widget of its
        // own with the delegate as its filter.
        GridMUMetrics->installEventFilter(this);
        v->addWidget(GridMUMetrics, 1);
    }
    // Add.
    TabMUAdd = page("TabMUAdd");
    {
        auto* v = new QVBoxLayout(TabMUAdd);
        auto* bar = new QHBoxLayout;
        LabelMUAddCaption = Named(new QLabel(QStringLiteral("Add New Object"), TabMUAdd), "LabelMUAddCaption");
        RadioMUAddPoint = Named(new QRadioButton(QStringLiteral("Point"), TabMUAdd), "RadioMUAddPoint");
        RadioMUAddLine = Named(new QRadioButton(QStringLiteral("Line"), TabMUAdd), "RadioMUAddLine");
        RadioMUAddArea = Named(new QRadioButton(QStringLiteral("Area"), TabMUAdd), "RadioMUAddArea");
        BtnMUAddOk = Button(TabMUAdd, "BtnMUAddOk", "Continue");
        BtnMUAddCancel = Button(TabMUAdd, "BtnMUAddCancel", "Cancel");
        bar->addWidget(LabelMUAddCaption);
        for (QWidget* w : std::initializer_list<QWidget*>{RadioMUAddPoint, RadioMUAddLine, RadioMUAddArea}) {
            w->setEnabled(false);
            bar->addWidget(w);
        }
        bar->addStretch();
        bar->addWidget(BtnMUAddOk);
        bar->addWidget(BtnMUAddCancel);
        v->addLayout(bar);
        TreeObjectTypes = Tree(TabMUAdd, "TreeObjectTypes");
        v->addWidget(TreeObjectTypes, 1);
        auto* bottom = new QHBoxLayout;
        CheckMUAddFromNotice =
            Named(new QCheckBox(QStringLiteral("From Notice to Mariners"), TabMUAdd), "CheckMUAddFromNotice");
        EditMUAddFind = Named(new QLineEdit(TabMUAdd), "EditMUAddFind");
        BtnMUAddFind = Button(TabMUAdd, "BtnMUAddFind", "Find");
        bottom->addWidget(CheckMUAddFromNotice);
        bottom->addWidget(Named(new QLabel(QStringLiteral("Search:"), TabMUAdd), "LabelMUAddFind"));
        bottom->addWidget(EditMUAddFind, 1);
        bottom->addWidget(BtnMUAddFind);
        EditMUAddFind->installEventFilter(this);
        v->addLayout(bottom);
    }
    // FromMariner.
    TabMUFromMariner = page("TabMUFromMariner");
    {
        auto* v = new QVBoxLayout(TabMUFromMariner);
        v->addWidget(Named(new QLabel(QStringLiteral("Add new Object from Notice to Mariners"), TabMUFromMariner),
                           "LabelMUMarinerCaption"));
        // Builds one line of the form: a label of fixed width, so that the fields line up, and one
        // or two fields sharing the rest. Without a name the label gets an empty object name.
        auto row = [&](const char* label, QWidget* a, QWidget* b = nullptr, const char* name = "") {
            auto* h = new QHBoxLayout;
            auto* l = new QLabel(QString::fromLatin1(label), TabMUFromMariner);
            l->setObjectName(QString::fromLatin1(name));
            l->setFixedWidth(200);
            h->addWidget(l);
            h->addWidget(a, 1);
            if (b) h->addWidget(b, 1);
            v->addLayout(h);
        };
        ComboMUMarinerDatabase = Named(new QComboBox(TabMUFromMariner), "ComboMUMarinerDatabase");
        EditMUMarinerNotice = Named(new QLineEdit(TabMUFromMariner), "EditMUMarinerNotice");
        ComboMUMarinerAgency = Named(new QComboBox(TabMUFromMariner), "ComboMUMarinerAgency");
        EditMUMarinerAgency = Named(new QLineEdit(TabMUFromMariner), "EditMUMarinerAgency");
        EditMUMarinerAgency->setReadOnly(true);
        ComboMUMarinerSource = Named(new QComboBox(TabMUFromMariner), "ComboMUMarinerSource");
        row("Database", ComboMUMarinerDatabase, nullptr, "LabelMUMarinerDatabase");
        row("Notice", EditMUMarinerNotice, nullptr, "LabelMUMarinerNotice");
        row("Source Producing Agency", ComboMUMarinerAgency, EditMUMarinerAgency);
        row("Source Identification code", ComboMUMarinerSource, nullptr, "LabelMUMarinerSource");
        auto* bar = new QHBoxLayout;
        BtnMUMarinerOk = Button(TabMUFromMariner, "BtnMUMarinerOk", "Continue");
        BtnMUMarinerCancel = Button(TabMUFromMariner, "BtnMUMarinerCancel", "Cancel");
        BtnMUMarinerShow = Button(TabMUFromMariner, "BtnMUMarinerShow", "Show");
        bar->addStretch();
        bar->addWidget(BtnMUMarinerShow);
        bar->addWidget(BtnMUMarinerOk);
        bar->addWidget(BtnMUMarinerCancel);
        v->addLayout(bar);
        v->addStretch();
    }
    // MultiAttribute.
    TabMUMultiAttr = page("TabMUMultiAttr");
    {
        auto* v = new QVBoxLayout(TabMUMultiAttr);
        LblMultiAttrCaption =
            Named(new QLabel(QStringLiteral("Edit Attribute"), TabMUMultiAttr), "LblMultiAttrCaption");
        LblMultiAttrCaption->setTextFormat(Qt::PlainText);
        v->addWidget(LblMultiAttrCaption);
        auto* titles = new QHBoxLayout;
        titles->addWidget(
            Named(new QLabel(QStringLiteral("Available values"), TabMUMultiAttr), "LblMultiAttrAvailable"), 1);
        titles->addWidget(Named(new QLabel(QStringLiteral("Selected values"), TabMUMultiAttr), "LblMultiAttrSelected"),
                          1);
        v->addLayout(titles);
        auto* h = new QHBoxLayout;
        ListMultiAttrAvailable = Named(new QListWidget(TabMUMultiAttr), "ListMultiAttrAvailable");
        ListMultiAttrSelected = Named(new QListWidget(TabMUMultiAttr), "ListMultiAttrSelected");
        auto* arrows = new QVBoxLayout;
        BtnMultiAttrAdd = Button(TabMUMultiAttr, "BtnMultiAttrAdd", "\u2192");
        BtnMultiAttrRemove = Button(TabMUMultiAttr, "BtnMultiAttrRemove", "\u2190");
        arrows->addWidget(BtnMultiAttrAdd);
        arrows->addWidget(BtnMultiAttrRemove);
        h->addWidget(ListMultiAttrAvailable, 1);
        h->addLayout(arrows);
        h->addWidget(ListMultiAttrSelected, 1);
        v->addLayout(h, 1);
        auto* bar = new QHBoxLayout;
        BtnMultiAttrOk = Button(TabMUMultiAttr, "BtnMultiAttrOk", "Ok");
        BtnMultiAttrCancel = Button(TabMUMultiAttr, "BtnMultiAttrCancel", "Cancel");
        bar->addStretch();
        bar->addWidget(BtnMultiAttrOk);
        bar->addWidget(BtnMultiAttrCancel);
        v->addLayout(bar);
    }
    // Labels that may show texts of charts and files stay plain.
    for (QLabel* l : findChildren<QLabel*>()) l->setTextFormat(Qt::PlainText);
}

// Keeps the window from taking input while the command runs, even if the command processes events.
// It enables the window unconditionally at the end, so a command must not rely on the window
// staying disabled after a nested call.
void TFormMU::Locked(const std::function<void()>& command) {
    setEnabled(false);
    command();
    setEnabled(true);
}

void TFormMU::Connect() {
    ManualUpdateManager* m = manager_.get();
    // Takes a function without arguments, so the handlers needn't accept the checked flag that
    // clicked carries.
    auto click = [this](QPushButton* b, std::function<void()> f) { connect(b, &QPushButton::clicked, this, f); };
    // activated comes only from a choice by the user, so filling the box from code doesn't reload
    // the history.
    connect(ComboMUDatabase, qOverload<int>(&QComboBox::activated), this,
            [this, m] { Locked([m] { m->RefreshHistory(); }); });
    // Unlike activated, currentItemChanged also comes when code changes the current node, for
    // instance while the tree is refilled.
    connect(TreeUpdateHistory, &QTreeWidget::currentItemChanged, this, [this, m] {
        Locked([m] { m->ShowSelectionInfo(); });
        // The redraw hook is optional, and it runs after the manager has dealt with the new
        // selection.
        if (overlayRedraw_) overlayRedraw_();
    });
    click(BtnMUHighlight, [this, m] {
        m->HighlightSelection();
        if (overlayRedraw_) overlayRedraw_();
    });
    click(BtnMUReject, [this, m] { Locked([m] { m->RejectSelection(); }); });
    click(BtnMUAddNew, [m] { m->OnAddNew(); });
    click(BtnMUAttributesEdit, [m] { m->OnModifyAttributes(); });
    click(BtnMUMetricsEdit, [m] { m->OnModifyMetrics(); });
    click(BtnMUDeleteObject, [this, m] { Locked([m] { m->OnDeleteObject(); }); });
    click(BtnMUAttrSave, [m] { m->OnAttributesSave(); });
    click(BtnMUAttrCancel, [m] { m->OnAttributesCancel(); });
    connect(ListMUAttributes, &QListWidget::currentRowChanged, this, [m] { m->OnAttributeClick(); });
    click(BtnMUAttrValueEdit, [m] { m->EditAttribute(); });
    connect(TreeComplexAttributes, &QTreeWidget::currentItemChanged, this, [m] { m->OnComplexAttributeChange(); });
    click(BtnMUAttrComplexAdd, [m] { m->OnComplexAdd(); });
    click(BtnMUAttrComplexDel, [m] { m->OnComplexDelete(); });
    connect(ListMultiAttrAvailable, &QListWidget::itemDoubleClicked, this, [m] { m->OnAddValue(); });
    connect(ListMultiAttrSelected, &QListWidget::itemDoubleClicked, this, [m] { m->OnRemoveValue(); });
    click(BtnMultiAttrAdd, [m] { m->OnAddValue(); });
    click(BtnMultiAttrRemove, [m] { m->OnRemoveValue(); });
    click(BtnMultiAttrOk, [m] { m->OnMultiValueOk(); });
    click(BtnMultiAttrCancel, [m] { m->OnMultiValueCancel(); });
    click(BtnMUMetricsSave, [this] { MetricsSaveClick(); });
    click(BtnMUMetricsCancel, [m] { m->OnMetricsCancel(); });
    click(BtnMUAddOk, [m] { m->OnAddContinue(); });
    click(BtnMUAddCancel, [m] { m->OnAddCancel(); });
    click(BtnMUAddFind, [m] { m->FindItem(); });
    connect(TreeObjectTypes, &QTreeWidget::currentItemChanged, this, [m] { m->OnObjectTypeChange(); });
    click(BtnMUMarinerOk, [m] { m->OnNoticeContinue(); });
    click(BtnMUMarinerCancel, [m] { m->OnNoticeCancel(); });
    click(BtnMUMarinerShow, [m] { m->OnNoticeShow(); });
    connect(ComboMUMarinerDatabase, qOverload<int>(&QComboBox::activated), this, [m] { m->OnNoticeDatabaseSelect(); });
    connect(ComboMUMarinerAgency, qOverload<int>(&QComboBox::activated), this, [m] { m->OnNoticeAgencySelect(); });
    // A text the editor hands back is taken at once: the point then holds what the cell
    // shows, or the cell is reset with the reason beside the page's caption.
    connect(GridMUMetrics, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // setText on an item raises cellChanged as well. Without this test each write by
        // SetCellText would be taken for typed text and parsed again.
        if (loadingGrid_) return;
        GridSetEditText(row, column, CellText(row, column));
        // No pending cell has row or column 0, so (0, 0) means "the user has left the cell" and
        // commits at once.
        GridMUMetricsGetEditText(0, 0);
    });
    connect(GridMUMetrics, &QTableWidget::cellPressed, this, [this](int row, int column) { GridClick(row, column); });
    connect(PagesMURight, &QStackedWidget::currentChanged, this, [this](int page) {
        // Runs only when the page really changes; showing the metrics page again while it is open
        // keeps the note and the pending cell.
        if (page != kMetrics) return;
        LabelMUMetricsNote->clear();
        // Recomputes the column widths from the viewport as it is now and leaves the points'
        // coordinate cells alone; those are LoadGrid's work.
        LayOutGrid();
        // Cleared before SelectRow, which commits pending text: a leftover from an earlier visit
        // would otherwise be written into the points now loaded.
        pendingText.clear();
        pendingRow = pendingColumn = 0;
        SelectRow(1);
    });
}

bool TFormMU::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == EditMUAddFind && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            manager_->FindItem();
            return true;
        }
        if (watched == GridMUMetrics && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down ||
                                         key == Qt::Key_Insert || key == Qt::Key_Delete)) {
            // Returning true keeps QTableWidget's own handling of these keys from running after
            // GridKey.
            GridKey(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormMU::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Escape by rejecting the whole dialog; here it only leaves the open
    // page. With a modifier held the key goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        EscapePressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormMU::EscapePressed() {
    QPushButton* cancel = nullptr;
    switch (ActivePage()) {
        case kInitial:
            close();
            return;
        case kAttributes:
            cancel = BtnMUAttrCancel;
            break;
        case kMetrics:
            cancel = BtnMUMetricsCancel;
            break;
        case kAdd:
            cancel = BtnMUAddCancel;
            break;
        case kFromMariner:
            cancel = BtnMUMarinerCancel;
            break;
        case kMultiAttribute:
            cancel = BtnMultiAttrCancel;
            break;
        default:
            return;
    }
    // Clicking the button sends Escape down the same path as the mouse, and a page that has
    // disabled its Cancel stays open.
    if (cancel->isEnabled()) cancel->click();
}

void TFormMU::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored. It
    // must not throw the user back to the first page or reload the databases.
    if (event->spontaneous() || !manager_) return;
    if (shownHook_) shownHook_(true);
    setEnabled(false);
    if (QWidget* main = parentWidget()) {
        const int width = chartPanelWidth_ ? chartPanelWidth_() : main->width();
        // The window sits on the lower edge of its parent and keeps its height: with a parent 900
        // high and this window 300, its top lies 600 below the parent's. The width comes from the
        // chart panel if a hook supplies it. Without a parent the geometry is left as it is.
        const QPoint topLeft = main->mapToGlobal(QPoint(0, main->height() - height()));
        setGeometry(topLeft.x(), topLeft.y(), width, height());
    }
    // Through EnableHistoryPanel this already calls the manager's ShowSelectionInfo, which on the
    // first show therefore runs before BindControls and LoadDatabases.
    ShowPage(kInitial);
    manager_->BindControls();
    manager_->LoadDatabases();
    SetValueEditorMode(kListValues);
    setEnabled(true);
}

void TFormMU::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // Minimising gives a spontaneous hide, which is not reported, to match showEvent, where a
    // spontaneous show isn't either.
    if (!event->spontaneous() && shownHook_) shownHook_(false);
}

// An index outside the six pages is ignored. The history is locked before another page opens and
// freed only after the first page is back, so the user can't change the selection under an open
// page. Going back also refreshes the selection's details.
void TFormMU::ShowPage(int page) {
    if (page < kInitial || page > kMultiAttribute) return;
    if (page == kInitial) {
        PagesMURight->setCurrentIndex(kInitial);
        EnableHistoryPanel(true);
    } else {
        EnableHistoryPanel(false);
        PagesMURight->setCurrentIndex(page);
    }
}

void TFormMU::EnableHistoryPanel(bool on) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{PanelMUHistory, TreeUpdateHistory, BtnMUHighlight, ComboMUDatabase})
        w->setEnabled(on);
    // Reject needs reviewFlag as well, so unlocking the panel alone doesn't enable it.
    BtnMUReject->setEnabled(on && reviewFlag);
    if (on && manager_) manager_->ShowSelectionInfo();
}

// A choice shows only the combo box, and a list shows a disabled, read-only field with the Edit
// button beside it. Text and number both show the plain field, so numericValue has to remember
// which of the two is meant.
void TFormMU::SetValueEditorMode(int mode) {
    EditMUAttrValue->setVisible(mode != kChoiceValue);
    EditMUAttrValue->setEnabled(mode != kListValues);
    EditMUAttrValue->setReadOnly(mode == kListValues);
    ComboMUAttrValue->setVisible(mode == kChoiceValue);
    BtnMUAttrValueEdit->setVisible(mode == kListValues);
    numericValue = mode == kNumberValue;
}

void TFormMU::ShowComplexPanel(bool on) {
    LblMUAttrCaption->setVisible(!on);
    PanelMUAttrComplex->setVisible(on);
    // Applies again the mode that the controls show now, read back from their visibility and, for
    // the plain field, from numericValue. isVisibleTo is used because isVisible is false for
    // everything while the window itself is hidden.
    SetValueEditorMode(ComboMUAttrValue->isVisibleTo(this)     ? kChoiceValue
                       : BtnMUAttrValueEdit->isVisibleTo(this) ? kListValues
                       : numericValue                          ? kNumberValue
                                                               : kTextValue);
}

void TFormMU::SetTreeColours(const QColor& background, const QColor& text) {
    for (QTreeWidget* t : {TreeUpdateHistory, TreeComplexAttributes, TreeObjectTypes}) {
        QPalette p = t->palette();
        p.setColor(QPalette::Base, background);
        p.setColor(QPalette::Text, text);
        t->setPalette(p);
        // The node pictures are drawn again for the tree's new colours.
        const bool history = t == TreeUpdateHistory;
        // The iterator visits the nodes of all levels, and those without a stored picture number
        // are passed over. The palette `p` already holds the new colours.
        for (QTreeWidgetItemIterator it(t); *it; ++it) {
            const QVariant image = (*it)->data(0, manupdate::kImageRole);
            if (!image.isValid()) continue;
            (*it)->setIcon(0, history ? manupdate::HistoryPicture(image.toInt(), p)
                                      : manupdate::ClassTreePicture(image.toInt(), p));
        }
    }
}

// ---------------------------------------------------------------- geometry grid

QString TFormMU::CellText(int row, int column) const {
    const QTableWidgetItem* item = GridMUMetrics->item(row, column);
    return item ? item->text() : QString();
}

// Writes a cell without raising the typed-text handling, and creates the item if there is none.
// The flag is put back to its earlier value, not to false, because LayOutGrid calls this with the
// flag already set and needs it to last.
void TFormMU::SetCellText(int row, int column, const QString& text) {
    const bool was = loadingGrid_;
    loadingGrid_ = true;
    QTableWidgetItem* item = GridMUMetrics->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        GridMUMetrics->setItem(row, column, item);
    }
    item->setText(text);
    loadingGrid_ = was;
}

void TFormMU::SetMetricsSaveContinues(bool continues) {
    metricsSaveContinues_ = continues;
    BtnMUMetricsSave->setText(continues ? continueWord_ : saveWord_);
}

void TFormMU::SetSaveWord(const QString& word) {
    saveWord_ = word;
    // Applying the unchanged flag again puts the new word on the button if it is the one showing.
    SetMetricsSaveContinues(metricsSaveContinues_);
}

void TFormMU::SetContinueWord(const QString& word) {
    continueWord_ = word;
    SetMetricsSaveContinues(metricsSaveContinues_);
}

void TFormMU::SetHead(int column, const QString& head) {
    // The column must be 0 to 2, the heads that LayOutGrid reads; it isn't checked here.
    heads_[column] = head;
    // The grid shown now takes the new head at once.
    if (GridMUMetrics->rowCount() > 0 && GridMUMetrics->item(0, column) != nullptr) {
        SetCellText(0, column, head);
        // Only column 0 depends on the text of its head; the other two share the remaining width.
        if (column == 0) FitNumberColumn(GridMUMetrics, head, PointCount());
    }
}

void TFormMU::LayOutGrid() {
    const int n = PointCount();
    const bool was = loadingGrid_;
    loadingGrid_ = true;
    // The head, n points and the "*" row: three points make five rows. Rows that remain keep their
    // coordinate texts, so after a change of `points` LoadGrid has to fill them.
    GridMUMetrics->setRowCount(n + 2);
    for (int c = 0; c < 3; ++c) SetCellText(0, c, heads_[c]);
    // Without the editable and selectable flags a head can't be opened for editing. The point
    // numbers below can be selected but not edited.
    for (int c = 0; c < 3; ++c) GridMUMetrics->item(0, c)->setFlags(Qt::ItemIsEnabled);
    for (int r = 1; r <= n; ++r) {
        SetCellText(r, 0, QString::number(r));
        GridMUMetrics->item(r, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // This row has no entry in `points`; a click on it appends one (GridClick).
    SetCellText(n + 1, 0, QStringLiteral("*"));
    SetCellText(n + 1, 1, QString());
    SetCellText(n + 1, 2, QString());
    FitNumberColumn(GridMUMetrics, heads_[0], n);
    // What the number column leaves is halved, with 60 as the least width: a viewport of 480 and a
    // number column of 40 give 434, so 217 each.
    const int rest = GridMUMetrics->viewport()->width() - GridMUMetrics->columnWidth(0) - 6;
    GridMUMetrics->setColumnWidth(1, std::max(60, rest / 2));
    GridMUMetrics->setColumnWidth(2, std::max(60, rest / 2));
    loadingGrid_ = was;
}

// Makes `points` the given list and writes every row from it. A null list leaves one empty point
// with blank cells. Called with &points it only redraws, which the editing methods do after each
// change of the list.
void TFormMU::LoadGrid(const std::vector<GeoPoint>* list) {
    if (!list) {
        points = {GeoPoint{0, 0}};
        LayOutGrid();
        SetCellText(1, 1, QString());
        SetCellText(1, 2, QString());
        return;
    }
    if (list != &points) points = *list;
    UpdateSaveState();
    LayOutGrid();
    for (int r = 1; r <= PointCount(); ++r) {
        const GeoPoint& p = points[static_cast<std::size_t>(r - 1)];
        SetCellText(r, 1, manupdate::FormatLatitude(p.lat));
        // This overwrites what the cells showed, so a row that was blank now shows a formatted
        // value; the callers that want a blank row clear it afterwards.
        SetCellText(r, 2, manupdate::FormatLongitude(p.lon));
    }
}

void TFormMU::UpdateSaveState() {
    int filled = 0;
    for (const GeoPoint& p : points) filled += manupdate::IsEmptyPoint(p) ? 0 : 1;
    // Kind 2 needs three filled points, kind 1 two, any other kind one. A kind 1 list with one
    // filled and one empty point keeps Save disabled.
    const int needed = geometryKind == 2 ? 3 : geometryKind == 1 ? 2 : 1;
    BtnMUMetricsSave->setEnabled(filled >= needed);
}

// Tells whether a row may be left for a new one. Row 0 passes because pendingRow is 0 when no cell
// is pending. A point's row needs text in both cells, which also stops a second blank row being
// added after the first.
bool TFormMU::RowIsValid(int row) const {
    if (row == 0) return true;
    if (row < 0 || row > PointCount()) return false;
    for (int c = 1; c <= 2; ++c) {
        const QString text = CellText(row, c);
        if (text.isEmpty()) return false;
        const std::int32_t v = c == 1 ? manupdate::ParseLatitude(text) : manupdate::ParseLongitude(text);
        // The parsers' 0 is ambiguous, so a long text that gives 0 passes only if it really is an
        // entry of zero.
        if (v == 0 && text.size() > 10 && !manupdate::IsZeroEntry(text)) return false;
    }
    return true;
}

// Makes one cell current and pending, with or without opening its editor. GridKey uses the pending
// column, and the selection behaviour set here, to tell editing a cell from having a row selected.
void TFormMU::EditCell(int row, int column, bool withEditor) {
    if (row < 1 || row > PointCount()) return;
    GridMUMetrics->setSelectionBehavior(QAbstractItemView::SelectItems);
    GridMUMetrics->setCurrentCell(row, column);
    if (withEditor) GridMUMetrics->editItem(GridMUMetrics->item(row, column));
    pendingRow = row;
    pendingColumn = column;
}

void TFormMU::SelectRow(int row) {
    if (row < 1 || row > PointCount()) return;
    // Commits the cell being left while pendingRow still names it; the two fields are reset below.
    // A row outside the points returns earlier and changes nothing, not even the pending cell.
    GridMUMetricsGetEditText(0, 0);
    GridMUMetrics->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridMUMetrics->setCurrentCell(row, 0);
    GridMUMetrics->selectRow(row);
    pendingRow = 0;
    pendingColumn = 0;
}

// Records a text as pending for its cell. Mind the order of arguments: this takes row and column,
// GridMUMetricsGetEditText column and row.
void TFormMU::GridSetEditText(int row, int column, const QString& text) {
    // Moving on to another cell commits the text typed into the last one.
    if (pendingRow != 0 && pendingColumn != 0 && (row != pendingRow || column != pendingColumn))
        GridMUMetricsGetEditText(column, row);
    pendingText = text;
    pendingRow = row;
    pendingColumn = column;
}

// Commits the pending text to `points` unless the given cell is the pending one, that is, unless
// the user is still in it. With latitude text pending in row 2, (1, 2) does nothing, while (2, 2)
// and (0, 0) store it in points[1].lat.
void TFormMU::GridMUMetricsGetEditText(int column, int row) {
    if (pendingColumn == 0 || pendingRow == 0) return;
    if (column == pendingColumn && row == pendingRow) return;
    // The pending row may be the "*" row or one whose point has gone, so it is checked before it
    // is used as an index.
    if (pendingRow > PointCount() || pendingText.isEmpty()) return;
    GeoPoint& p = points[static_cast<std::size_t>(pendingRow - 1)];
    const bool latitude = pendingColumn == 1;
    const std::int32_t v = latitude ? manupdate::ParseLatitude(pendingText) : manupdate::ParseLongitude(pendingText);
    // A parse result of 0 or 95 is not stored. Such a text is reported if it is longer than 10
    // characters and no zero entry; otherwise it is dropped and the cell stays as it is.
    if (v != 0 && v != 95) {
        (latitude ? p.lat : p.lon) = v;
        UpdateSaveState();
        // The cell takes the standard form of the stored value, so it shows what `points` holds
        // and not what was typed.
        SetCellText(pendingRow, pendingColumn, latitude ? manupdate::FormatLatitude(v) : manupdate::FormatLongitude(v));
        LabelMUMetricsNote->clear();
    } else if (pendingText.size() > 10 && !manupdate::IsZeroEntry(pendingText)) {
        // Refused: the cell shows the stored value again and the navigator reads why.
        LabelMUMetricsNote->setText(manupdate::RefusalText(pendingText, latitude));
        SetCellText(pendingRow, pendingColumn,
                    latitude ? manupdate::FormatLatitude(p.lat) : manupdate::FormatLongitude(p.lon));
    }
    // Only the text is cleared. The pending row and column stay, and Enter in GridKey depends on
    // them to know which cell was just finished.
    pendingText.clear();
}

void TFormMU::AppendPoint(const GeoPoint& p) {
    // Kind 0 has no further points, and an unfinished pending row has to be completed first. In
    // either case nothing changes.
    if (geometryKind == 0 || !RowIsValid(pendingRow)) return;
    points.push_back(p);
    LoadGrid(&points);
    const int last = PointCount();
    // LoadGrid has just written the new point as a formatted value; the cells are blanked so that
    // the editor opens empty.
    SetCellText(last, 1, QString());
    SetCellText(last, 2, QString());
    EditCell(last, 1, true);
}

void TFormMU::InsertPoint(int row, const GeoPoint& p) {
    if (geometryKind == 0 || row < 1 || row > PointCount() || !RowIsValid(pendingRow)) return;
    // The new point takes the number `row` and the later ones move down: inserted at row 2 it
    // becomes points[1], and the old row 2 is now row 3.
    points.insert(points.begin() + (row - 1), p);
    LoadGrid(&points);
    // The cell becomes current without an editor, unlike in AppendPoint.
    EditCell(row, 1, false);
    SetCellText(row, 1, QString());
    SetCellText(row, 2, QString());
}

void TFormMU::DeletePoint(int row) {
    const int n = PointCount();
    // A list of kind 1 keeps at least two points and one of kind 2 at least three, so Delete does
    // nothing at that length.
    if (geometryKind == 0 || (geometryKind == 1 && n <= 2) || (geometryKind == 2 && n <= 3)) return;
    if (row < 1 || row > n || n <= 1) return;
    points.erase(points.begin() + (row - 1));
    LoadGrid(&points);
    // Selects the row above the deleted one. After row 1 this asks for row 0, which SelectRow
    // ignores.
    SelectRow(row - 1);
}

void TFormMU::RemoveEmptyPoints() {
    // Changes `points` alone, without redrawing, so rows and points match again only after the
    // next LoadGrid. The list can come out empty.
    std::erase_if(points, [](const GeoPoint& p) { return manupdate::IsEmptyPoint(p); });
}

void TFormMU::GridClick(int row, int column) {
    // Commits the cell being left before LoadGrid redraws the grid from `points`; the other way
    // round the typed text would be overwritten on screen first.
    GridMUMetricsGetEditText(column, row);
    LoadGrid(&points);
    if (row == 0) return;
    if (row > PointCount()) {
        AppendPoint({0, 0});
    } else if (column > 0) {
        EditCell(row, column, false);
    } else {
        SelectRow(row);
    }
}

void TFormMU::GridKey(int key) {
    // A text still in the cell editor counts as typed before the key.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) CommitOpenEditor();
    const int r = GridMUMetrics->currentRow();
    const int c = GridMUMetrics->currentColumn();
    const int n = PointCount();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // After the last point the new one is appended, anywhere else inserted: with three
            // points, Enter on row 1 makes a new row 2, Enter on row 3 a new row 4.
            auto insertAfter = [&] {
                if (r < n)
                    InsertPoint(r + 1, {0, 0});
                else
                    AppendPoint({0, 0});
            };
            // Enter walks through the cells: from latitude to longitude of the same row, then on
            // to a new row. With a whole row selected it adds a row at once.
            if (pendingColumn == 1) {
                EditCell(r, 2, true);
            } else if (pendingColumn == 2) {
                // Column 0 never equals the pending column, so the longitude is committed whatever
                // the row.
                GridMUMetricsGetEditText(0, r + 1);
                LoadGrid(&points);
                insertAfter();
            } else if (GridMUMetrics->selectionBehavior() == QAbstractItemView::SelectRows) {
                insertAfter();
            }
            break;
        }
        case Qt::Key_Down:
            if (r == n) AppendPoint({0, 0});
            break;
        case Qt::Key_Insert:
            InsertPoint(r, {0, 0});
            break;
        case Qt::Key_Delete:
            // Leaving the row first commits its pending text while the numbering still holds;
            // after the deletion the same number would mean another point.
            SelectRow(r - 1);
            // For row 1 the SelectRow above does nothing and the pending cell survives; column 0
            // makes later commits ignore it.
            pendingColumn = 0;
            DeletePoint(r);
            // If the last point was deleted, r is now the "*" row, whose cells stay blank.
            if (c >= 1 && r == PointCount() + 1) SetCellText(r, c, QString());
            break;
        default:
            break;
    }
}

// Puts a position from the chart into the current row and moves on, so that successive positions
// fill successive rows. Returns false, changing nothing, if the metrics page isn't open or the
// current row holds no point.
bool TFormMU::SetMetricsPointFromChart(const GeoPoint& position) {
    if (ActivePage() != kMetrics || points.empty()) return false;
    const int r = GridMUMetrics->currentRow();
    if (r < 1 || r > PointCount()) return false;
    points[static_cast<std::size_t>(r - 1)] = position;
    LoadGrid(&points);
    // With two points of kind 1 and row 2 current, points[1] is replaced, a third point is
    // appended and row 3 selected. For kind 0 nothing is appended, so the next row is out of range
    // and row 1 stays current.
    if (r == PointCount()) AppendPoint({0, 0});
    SelectRow(r + 1);
    const int now = GridMUMetrics->currentRow();
    if (now >= 1 && now <= PointCount()) {
        // The placeholder of an empty row is written so that it parses as a zero entry.
        const QString blankStart = QStringLiteral("   \u00B0");
        // Fills the cells of the next row that are blank or don't parse with a written zero. Only
        // the cells change, not `points`, so the row still counts as it did for Save.
        for (int c = 1; c <= 2; ++c) {
            const QString text = CellText(now, c);
            const std::int32_t v = c == 1 ? manupdate::ParseLatitude(text) : manupdate::ParseLongitude(text);
            if (text.isEmpty() || text.startsWith(blankStart) || (v == 0 && !manupdate::IsZeroEntry(text)))
                SetCellText(now, c,
                            c == 1 ? QStringLiteral("  0\u00B0 00.000' N") : QStringLiteral("  0\u00B0 00.000' E"));
        }
    }
    return true;
}

void TFormMU::CommitOpenEditor() {
    auto* delegate = static_cast<CoordinateDelegate*>(coordinateDelegate_);
    // The editor may have been closed but not yet deleted, hence the test for visibility.
    // commitData makes the view call setModelData, and from there the text reaches `points`
    // through cellChanged before this returns.
    if (QLineEdit* editor = delegate->OpenEditor(); editor && editor->isVisible()) emit delegate->commitData(editor);
}

// The steps build on each other: the open editor hands over its text, the pending text goes into
// `points`, and only then are the empty points dropped and the list left to the manager. Dropping
// them earlier would shift the indices under a pending row.
void TFormMU::MetricsSaveClick() {
    CommitOpenEditor();
    GridMUMetricsGetEditText(0, 0);
    RemoveEmptyPoints();
    manager_->OnMetricsSave();
}
